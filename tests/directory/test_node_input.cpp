#include "CoreFixture.h"

#include "directory/NodeInput.h"

namespace {

// "" when the check passed, the refusal's text, or "error: " and the Error's text.
QString verdict(const Result<Refusal> &result)
{
    if (!result)
        return "error: " + result.error();
    return result->value_or(QString());
}

} // namespace

Q_DECLARE_METATYPE(IndoorPhoneFields)
Q_DECLARE_METATYPE(IndoorPhoneInitial)
Q_DECLARE_METATYPE(BlockFields)

class TestNodeInput : public QObject
{
    Q_OBJECT

private slots:
    void proposalsCountOnFromTheSiblings()
    {
        CoreFixture f;
        QCOMPARE(*proposeCommunity(f.store), (CommunityFields{"Community 0004", "0004"}));
        QCOMPARE(*proposeBlock(f.store, "0001"), (BlockFields{"Block  0004", "0004", "64", "0"}));
        QCOMPARE(proposeBlock(f.store, "0003")->number, QString("0001"));

        // Host name empty, next room, floor 1, the port after distributor 3 port 2, and the
        // password and ring type of the block's row.
        const NodeRow blockA = **f.store.nodeById("00010001");
        QCOMPARE(*proposeIndoorPhone(f.store, blockA),
                 (IndoorPhoneFields{"", "0103", "1", "3", "3", "1357", "3"}));
        // After port 4 the next distributor starts at port 1.
        const NodeRow blockB = **f.store.nodeById("00010002");
        const IndoorPhoneFields b = *proposeIndoorPhone(f.store, blockB);
        QCOMPARE(b.distributor + "/" + b.port, QString("60/1"));
        QCOMPARE(b.roomNumber, QString("0141"));
    }

    void firstCommunityOfAnEmptyDirectory()
    {
        QTemporaryDir dir;
        DirectoryStore store;
        QVERIFY(store.open(dir.filePath("empty.mdb")).ok());
        const CommunityFields proposed = *proposeCommunity(store);
        QCOMPARE(proposed, (CommunityFields{"Community 0001", "0001"}));
        QCOMPARE(communityRow(proposed).Id, QString("0001"));
    }

    void proposalFailsWithTheStore()
    {
        DirectoryStore closed;
        QVERIFY(!proposeCommunity(closed).ok());
        QVERIFY(!proposeIndoorPhone(closed, NodeRow{}).ok());
    }

    void indoorPhoneChecks_data()
    {
        QTest::addColumn<QString>("block");
        QTest::addColumn<IndoorPhoneFields>("fields");
        QTest::addColumn<IndoorPhoneInitial>("initial");
        QTest::addColumn<QString>("expected");

        const QString a = "00010001", b = "00010002", c = "00010003";
        const IndoorPhoneInitial adding{"", "0301", "7", "1"}; // as proposed for a new phone
        const IndoorPhoneInitial editingTom{"tom", "0101", "2", "3"};
        const IndoorPhoneInitial editingA1{"A1", "0101", "50", "1"};
        auto phone = [](QString host, QString room, QString distributor, QString port) {
            return IndoorPhoneFields{host, room, "1", distributor, port, "6824", "2"};
        };

        QTest::newRow("empty host name comes first")
            << a << phone("", "0101", "2", "3") << adding << "User name can not be empty !";
        QTest::newRow("host name beginning with a digit")
            << a << phone("1Tom", "0301", "7", "1") << adding
            << "User name's first letter is must Non-digital !";
        QTest::newRow("host name used in the block, other case")
            << a << phone("Tom", "0301", "7", "1") << adding
            << "Host Name already exists, please re-enter oter name ,For example Tom1";
        QTest::newRow("40 host names with A and a")
            << b << phone("Anna", "0301", "7", "1") << adding
            << "Have exceeded the number of Host name's first letter is A !";
        QTest::newRow("initial in the other case, as typed")
            << b << phone("anna", "0301", "7", "1") << adding
            << "Have exceeded the number of Host name's first letter is a !";
        QTest::newRow("39 with the initial allow one more")
            << c << phone("Anna", "0301", "7", "1") << adding << "";
        QTest::newRow("unchanged host name skips its checks")
            << b << phone("A1", "0101", "50", "1") << editingA1 << "";
        QTest::newRow("renamed phone keeps its place among the 40")
            << b << phone("Anna", "0101", "50", "1") << editingA1 << "";
        QTest::newRow("a change of case only is the same phone")
            << a << phone("Tom", "0101", "2", "3") << editingTom << "";
        QTest::newRow("room used, typed without leading zeros")
            << a << phone("Zed", "101", "7", "1") << adding
            << "Indoor Phone already exists, please re-enter oter Number !";
        QTest::newRow("own room typed without leading zeros")
            << a << phone("tom", "101", "2", "3") << editingTom << "";
        QTest::newRow("room with a letter") << a << phone("Zed", "10a", "7", "1") << adding
                                            << "The Indoor Phone number must have 1 to 4 digits !";
        QTest::newRow("distributor port used in the block")
            << a << phone("Zed", "0301", "2", "3") << adding
            << "The Port No.  already Used, please change !";
        QTest::newRow("distributor port used only in another block")
            << c << phone("Zed", "0301", "2", "3") << adding << "";
        QTest::newRow("unchanged distributor port skips its check")
            << a << phone("tom", "0101", "2", "3") << editingTom << "";
        QTest::newRow("distributor that is not a number")
            << a << phone("Zed", "0301", "", "1") << adding
            << "error: '' is not a valid integer value";
        QTest::newRow("distributor beyond 253") << a << phone("Zed", "0301", "254", "1") << adding
                                                << "The Distributor must be from 1 to 253 !";
    }
    void indoorPhoneChecks()
    {
        QFETCH(QString, block);
        QFETCH(IndoorPhoneFields, fields);
        QFETCH(IndoorPhoneInitial, initial);
        QFETCH(QString, expected);
        CoreFixture f;
        QCOMPARE(verdict(checkIndoorPhone(f.store, block, fields, initial)), expected);
    }

    // An unchanged phone is confirmed without asking the store; a changed one whose query fails
    // is an error, never a pass.
    void unchangedPhoneNeedsNoQuery()
    {
        DirectoryStore closed;
        const IndoorPhoneFields tom{"tom", "0101", "1", "2", "3", "6824", "2"};
        QCOMPARE(verdict(checkIndoorPhone(closed, "00010001", tom, {"tom", "0101", "2", "3"})),
                 QString());
        const Result<Refusal> renamed =
            checkIndoorPhone(closed, "00010001", tom, {"Tim", "0101", "2", "3"});
        QVERIFY(!renamed.ok());
        QVERIFY(!renamed.error().isEmpty());
    }

    void blockChecks_data()
    {
        QTest::addColumn<BlockFields>("fields");
        QTest::addColumn<QString>("initial");
        QTest::addColumn<QString>("expected");

        QTest::newRow("proposed values") << BlockFields{"B", "0004", "64", "0"} << "0004"
                                         << "";
        QTest::newRow("64 above and 8 below") << BlockFields{"B", "0004", "64", "8"} << "0004"
                                              << "";
        QTest::newRow("65 above") << BlockFields{"B", "0004", "65", "0"} << "0004"
                                  << "Number of floors out of range !";
        QTest::newRow("9 below") << BlockFields{"B", "0004", "64", "9"} << "0004"
                                 << "Number of floors out of range !";
        QTest::newRow("negative count") << BlockFields{"B", "0004", "-1", "0"} << "0004"
                                        << "Number of floors out of range !";
        QTest::newRow("empty count") << BlockFields{"B", "0004", "", "0"} << "0004"
                                     << "error: '' is not a valid integer value";
        QTest::newRow("letters below") << BlockFields{"B", "0004", "64", "x"} << "0004"
                                       << "error: 'x' is not a valid integer value";
        QTest::newRow("door station used in the community")
            << BlockFields{"B", "2", "64", "0"} << "0004"
            << "Door Station 0002 already exists in this community, please enter another number !";
        QTest::newRow("own number kept") << BlockFields{"B", "0002", "64", "0"} << "0002"
                                         << "";
        QTest::newRow("five digits, before the floors")
            << BlockFields{"B", "12345", "65", "0"} << "0004"
            << "The Door Station number must have 1 to 4 digits !";
        QTest::newRow("letters in the number")
            << BlockFields{"B", "A1", "64", "0"} << "0004"
            << "The Door Station number must have 1 to 4 digits !";
    }
    void blockChecks()
    {
        QFETCH(BlockFields, fields);
        QFETCH(QString, initial);
        QFETCH(QString, expected);
        CoreFixture f;
        QCOMPARE(verdict(checkBlock(f.store, "0001", fields, initial)), expected);
    }

    void communityNumberChecks()
    {
        CoreFixture f;
        QCOMPARE(verdict(checkNodeNumber(f.store, NodeKind::Community, {}, "0004", "0004")),
                 QString());
        QCOMPARE(verdict(checkNodeNumber(f.store, NodeKind::Community, {}, "3", "0004")),
                 QString("Community 0003 already exists, please enter another number !"));
        // The ten-thousandth community would not fit its Id group.
        QCOMPARE(verdict(checkNodeNumber(f.store, NodeKind::Community, {}, "10000", "10000")),
                 QString("The community number must have 1 to 4 digits !"));
    }

    void rowsFromConfirmedValues()
    {
        QCOMPARE(communityRow({"Community 0001", "1"}),
                 (NodeRow{"0001", "0001", 0, "Community 0001", "Community 0001", "1", "1", "6824",
                          "1", "0", "0"}));
        // A door station typed as 7 forms the group 0007; counts that are not numbers fall back.
        QCOMPARE(blockRow("0001", {"Block  0007", "7", "x", ""}),
                 (NodeRow{"00010007", "0007", 1, "Block  0007", "Block  0007", "1", "1", "6824",
                          "1", "1", "0"}));
        QCOMPARE(blockRow("0001", {"B", "0002", "20", "2"}).upfloor, QString("20"));
        // The room is padded, so the Id has twelve characters; the floor goes in as picked.
        QCOMPARE(
            indoorPhoneRow("00010001", {"Tom", "301", "-3", "4", "1", "0123", "2"}),
            (NodeRow{"000100010301", "0301", 2, "0301", "Tom", "4", "1", "0123", "2", "-3", "0"}));
    }
};

QTEST_GUILESS_MAIN(TestNodeInput)
#include "test_node_input.moc"
