/*
 * Tests the single-node dialogs of the directory. It covers proposals for the next community,
 * block and indoor phone drawn from the store, the checks run on Confirm, the rows built from
 * confirmed values and the questions asked before a delete. A check returns a Result holding an
 * optional Refusal: an error when the store cannot be read, a refusal whose message is shown, or
 * nothing on a pass. Most tests open a fresh CoreFixture, and the expected texts rely on its
 * communities 0001 to 0003 and blocks 00010001 to 00010003. Some tests use a DirectoryStore that
 * was never opened, to get errors.
 */
#include "CoreFixture.h"

#include "core/directory/NodeDeletion.h"
#include "core/directory/NodeInput.h"

namespace {

// "" when the check passed, the refusal's text, or "error: " and the Error's text.
QString verdict(const Result<Refusal> &result)
{
    if (!result)
        return "error: " + result.error();
    return result->has_value() ? (*result)->message : QString();
}

} // namespace

// QTest data columns need these field types declared as Qt metatypes.
Q_DECLARE_METATYPE(IndoorPhoneFields)
Q_DECLARE_METATYPE(BlockFields)

class TestNodeInput : public QObject
{
    Q_OBJECT

private slots:
    void proposalsCountOnFromTheSiblings()
    {
        CoreFixture f;
        // The fixture holds communities up to 0003, so the next is 0004, named after its number. A
        // block proposal also carries 64 floors above and 0 below, and the empty community 0003
        // starts its blocks at 0001.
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
        // The store is declared after the temporary directory, so it is destroyed before the
        // directory is removed.
        QTemporaryDir dir;
        DirectoryStore store;
        QVERIFY(store.open(dir.filePath("empty.mdb")).ok());
        // An empty directory proposes the first community, 0001, and the row built from it takes
        // that number as its Id.
        const CommunityFields proposed = *proposeCommunity(store);
        QCOMPARE(proposed, (CommunityFields{"Community 0001", "0001"}));
        QCOMPARE(communityRow(proposed).Id, QString("0001"));
    }

    // The questions before a delete, counted from the store: a phone names its cards, a block
    // with phones asks again naming them, a community with blocks is refused, an empty
    // community asks once.
    void deleteQuestions_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("second");  // "" for none
        QTest::addColumn<QString>("refusal"); // "" for none
        // Each question begins with a blank, as the dialog shows it.
        QTest::newRow("indoor phone with a card")
            << "000100010101"
            << " Are you sure want to delete it?\n1 card is deleted with it."
            << ""
            << "";
        QTest::newRow("block with phones")
            << "00010001"
            << " Are you sure want to delete it?"
            << " Delete the Block will delete all the Indoor phone, are you sure you want to "
               "delete it?\n2 indoor phones and 1 card are deleted with it."
            << "";
        QTest::newRow("community with blocks")
            << "0001"
            << " Are you sure want to delete it?"
            << ""
            << " Please delete the sub-nodes or sub-equipment first!";
        // Community 0003 has no blocks, so it gets only the first question.
        QTest::newRow("empty community") << "0003"
                                         << " Are you sure want to delete it?"
                                         << ""
                                         << "";
    }
    void deleteQuestions()
    {
        QFETCH(QString, id);
        QFETCH(QString, question);
        QFETCH(QString, second);
        QFETCH(QString, refusal);
        CoreFixture f;
        // The card is added for phone 000100010101 first, so that phone and block A each report 1
        // card.
        QVERIFY(f.store.insertCard({"0000000001", "000100010101", "000000000000000000"}).ok());
        const auto plan = planDelete(f.store, id);
        QVERIFY2(plan.ok(), qPrintable(plan.error()));
        QCOMPARE(plan->question(), question);
        QCOMPARE(plan->secondQuestion().value_or(QString()), second);
        QCOMPARE(plan->refusal().value_or(QString()), refusal);
        // An Id with no node is an error from planDelete, not a refusal.
        QVERIFY(!planDelete(f.store, "0009").ok());
    }

    void proposalFailsWithTheStore()
    {
        DirectoryStore closed;
        // A store that was never opened gives errors instead of proposals.
        QVERIFY(!proposeCommunity(closed).ok());
        QVERIFY(!proposeIndoorPhone(closed, NodeRow{}).ok());
    }

    void indoorPhoneChecks_data()
    {
        QTest::addColumn<QString>("block");
        QTest::addColumn<IndoorPhoneFields>("fields");
        QTest::addColumn<QString>("edited"); // the phone being edited; empty when adding
        QTest::addColumn<QString>("expected");

        // The row names rely on what each block holds: a has tom and Baker, b has 40 host names
        // beginning with A or a, and c has 39 with that initial.
        const QString a = "00010001", b = "00010002", c = "00010003";
        const QString adding;
        const QString editingTom = "000100010101";
        const QString editingA1 = "000100020101";
        // Builds fields on floor 1 with password 6824 and ring 2, leaving host, room, distributor
        // and port to the row.
        auto phone = [](QString host, QString room, QString distributor, QString port) {
            return IndoorPhoneFields{host, room, "1", distributor, port, "6824", "2"};
        };

        // Room 0101 and port 2/3 are also taken in block a, yet the empty host name is reported,
        // so the host name is checked before room and port.
        QTest::newRow("empty host name comes first")
            << a << phone("", "0101", "2", "3") << adding << "User name can not be empty !";
        QTest::newRow("host name beginning with a digit")
            << a << phone("1Tom", "0301", "7", "1") << adding
            << "User name's first letter is must Non-digital !";
        // Host names are compared ignoring case, so Tom clashes with tom.
        QTest::newRow("host name used in the block, other case")
            << a << phone("Tom", "0301", "7", "1") << adding
            << "Host Name already exists, please re-enter oter name ,For example Tom1";
        // The 40 counts A and a together, and the message names the initial as typed.
        QTest::newRow("40 host names with A and a")
            << b << phone("Anna", "0301", "7", "1") << adding
            << "Have exceeded the number of Host name's first letter is A !";
        QTest::newRow("initial in the other case, as typed")
            << b << phone("anna", "0301", "7", "1") << adding
            << "Have exceeded the number of Host name's first letter is a !";
        QTest::newRow("39 with the initial allow one more")
            << c << phone("Anna", "0301", "7", "1") << adding << "";
        // When editing, the edited phone is left out of counts and clashes, so keeping A1 or
        // renaming it to Anna does not make a 41st A.
        QTest::newRow("unchanged phone") << b << phone("A1", "0101", "50", "1") << editingA1 << "";
        QTest::newRow("renamed phone keeps its place among the 40")
            << b << phone("Anna", "0101", "50", "1") << editingA1 << "";
        QTest::newRow("a change of case only is the same phone")
            << a << phone("Tom", "0101", "2", "3") << editingTom << "";
        // Rooms are padded before they are compared, so 101 meets 0101.
        QTest::newRow("room used, typed without leading zeros")
            << a << phone("Zed", "101", "7", "1") << adding
            << "Indoor Phone already exists, please re-enter oter Number !";
        QTest::newRow("own room typed without leading zeros")
            << a << phone("tom", "101", "2", "3") << editingTom << "";
        QTest::newRow("renumbered onto another phone's room")
            << a << phone("tom", "102", "2", "3") << editingTom
            << "Indoor Phone already exists, please re-enter oter Number !";
        QTest::newRow("distributor port used in the block")
            << a << phone("Zed", "0301", "2", "3") << adding
            << "The Port No.  already Used, please change !";
        // Ports are compared only within the block.
        QTest::newRow("distributor port used only in another block")
            << c << phone("Zed", "0301", "2", "3") << adding << "";
        QTest::newRow("own distributor port")
            << a << phone("tom", "0101", "2", "3") << editingTom << "";
        // Here a distributor that is not a number comes back as a refusal carrying the parse text,
        // so verdict adds no "error: " prefix.
        QTest::newRow("distributor that is not a number")
            << a << phone("Zed", "0301", "", "1") << adding << "'' is not a valid integer value";
    }
    void indoorPhoneChecks()
    {
        QFETCH(QString, block);
        QFETCH(IndoorPhoneFields, fields);
        QFETCH(QString, edited);
        QFETCH(QString, expected);
        CoreFixture f;
        QCOMPARE(verdict(checkIndoorPhone(f.store, block, fields, edited)), expected);
    }

    // Every field's rule, whatever was typed or pasted, checked again on Confirm: one line
    // naming the field, the value and the rule. Block A has 18 floors above and 2 below.
    void refusedValues_data()
    {
        QTest::addColumn<IndoorPhoneFields>("fields");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("reason");
        // These fields pass for block A. Each row changes one field through a pointer to member,
        // so each refusal comes from that field alone.
        const IndoorPhoneFields good{"Zed", "0301", "1", "7", "1", "6824", "2"};
        auto with = [&good](QString IndoorPhoneFields::*field, const QString &value) {
            IndoorPhoneFields fields = good;
            fields.*field = value;
            return fields;
        };
        using F = IndoorPhoneFields;
        // "-Ob'x 12" breaks both the first-letter and the allowed-characters rules, but only the
        // first-letter rule is reported, so that rule is checked first.
        QTest::newRow("host name pasted with signs")
            << with(&F::hostName, "-Ob'x 12")
            << "The Host Name \"-Ob'x 12\" must begin with a letter !"
            << "hostname \"-Ob'x 12\" must begin with a letter";
        QTest::newRow("host name with a quote")
            << with(&F::hostName, "Ob'x")
            << "The Host Name \"Ob'x\" may hold only letters, digits and blanks !"
            << "hostname \"Ob'x\" may hold only letters, digits and blanks";
        QTest::newRow("host name of 11 characters")
            << with(&F::hostName, "Abcdefghijk")
            << "The Host Name \"Abcdefghijk\" must have at most 10 characters !"
            << "hostname \"Abcdefghijk\" must have at most 10 characters";
        // A room must have 1 to 4 digits and must not be 0; an empty or lettered room fails the
        // digit rule.
        QTest::newRow("empty room")
            << with(&F::roomNumber, "") << "The Indoor Phone number \"\" must have 1 to 4 digits !"
            << "room \"\" must have 1 to 4 digits";
        QTest::newRow("room 0") << with(&F::roomNumber, "0")
                                << "The Indoor Phone number \"0\" must not be 0 !"
                                << "room \"0\" must not be 0";
        QTest::newRow("room with a letter")
            << with(&F::roomNumber, "10a")
            << "The Indoor Phone number \"10a\" must have 1 to 4 digits !"
            << "room \"10a\" must have 1 to 4 digits";
        // Distributors run from 1 to 253, ports from 1 to 4 and rings from 1 to 3; an empty port
        // gets the range message.
        QTest::newRow("distributor 254")
            << with(&F::distributor, "254") << "The Distributor \"254\" must be from 1 to 253 !"
            << "distributor \"254\" must be from 1 to 253";
        QTest::newRow("distributor 0")
            << with(&F::distributor, "0") << "The Distributor \"0\" must be from 1 to 253 !"
            << "distributor \"0\" must be from 1 to 253";
        QTest::newRow("no port chosen")
            << with(&F::port, "") << "The Port No. \"\" must be from 1 to 4 !"
            << "port \"\" must be from 1 to 4";
        // The password must be exactly 4 digits, so empty, signed and 3-digit values all fail.
        QTest::newRow("empty password")
            << with(&F::password, "") << "The Password \"\" must have 4 digits !"
            << "password \"\" must have 4 digits";
        QTest::newRow("password pasted with signs")
            << with(&F::password, "-Ob'") << "The Password \"-Ob'\" must have 4 digits !"
            << "password \"-Ob'\" must have 4 digits";
        QTest::newRow("password of three digits")
            << with(&F::password, "123") << "The Password \"123\" must have 4 digits !"
            << "password \"123\" must have 4 digits";
        QTest::newRow("ring 4") << with(&F::ring, "4")
                                << "The Ring type \"4\" must be from 1 to 3 !"
                                << "ring \"4\" must be from 1 to 3";
        // Block A's floors are -2 and -1 below ground and 1 to 18 above. 19, -3 and 0 fall
        // outside, and the message lists both ranges.
        QTest::newRow("floor above the block")
            << with(&F::floor, "19")
            << "The Floor \"19\" must be a floor of the block: -2 to -1 or 1 to 18 !"
            << "floor \"19\" must be a floor of the block: -2 to -1 or 1 to 18";
        QTest::newRow("floor below the block")
            << with(&F::floor, "-3")
            << "The Floor \"-3\" must be a floor of the block: -2 to -1 or 1 to 18 !"
            << "floor \"-3\" must be a floor of the block: -2 to -1 or 1 to 18";
        QTest::newRow("floor 0")
            << with(&F::floor, "0")
            << "The Floor \"0\" must be a floor of the block: -2 to -1 or 1 to 18 !"
            << "floor \"0\" must be a floor of the block: -2 to -1 or 1 to 18";
        QTest::newRow("lowest and highest floors pass") << with(&F::floor, "-2") << ""
                                                        << "";
        QTest::newRow("the highest floor passes") << with(&F::floor, "18") << ""
                                                  << "";
    }
    void refusedValues()
    {
        QFETCH(IndoorPhoneFields, fields);
        QFETCH(QString, message);
        QFETCH(QString, reason);
        CoreFixture f;
        // The message is what the dialog shows; reason() is the shorter text naming the field, the
        // value and the rule.
        const Result<Refusal> verdict = checkIndoorPhone(f.store, "00010001", fields);
        QVERIFY(verdict.ok());
        QCOMPARE(verdict->has_value() ? (*verdict)->message : QString(), message);
        QCOMPARE(verdict->has_value() ? (*verdict)->reason() : QString(), reason);
    }

    // A phone stored before these rules, on distributor 254, is shown as it is and refused
    // until it is mended: it is never confirmed onto another phone's port. A store that cannot
    // be read is an error, never a pass.
    void storedValuesAreCheckedAgain()
    {
        CoreFixture f;
        // The phone is inserted straight into the store, past the checks, with distributor 254
        // outside the range.
        NodeRow old = coreNode("000100010201", NodeKind::IndoorPhone, "Old", "254", "1");
        old.upfloor = "1";
        QVERIFY(f.store.insertNode(old).ok());
        IndoorPhoneFields renamed = indoorPhoneFieldsOf(old);
        renamed.hostName = "Older";
        // The edit keeps the stored distributor, so the range rule refuses even a rename until the
        // distributor is changed to 9.
        QCOMPARE(verdict(checkIndoorPhone(f.store, "00010001", renamed, old.Id)),
                 QString("The Distributor \"254\" must be from 1 to 253 !"));
        renamed.distributor = "9";
        QCOMPARE(verdict(checkIndoorPhone(f.store, "00010001", renamed, old.Id)), QString());

        DirectoryStore closed;
        const IndoorPhoneFields tom{"tom", "0101", "1", "2", "3", "6824", "2"};
        // An unopened store gives an error, so an unreadable block does not pass.
        QVERIFY(!checkIndoorPhone(closed, "00010001", tom, "000100010101").ok());
    }

    // The 251st phone of a block is refused, however it comes.
    void aBlockHoldsAt250Phones()
    {
        CoreFixture f;
        // The 248 phones go in one transaction, and a failed insert is returned from the lambda so
        // the run stops there. With tom and Baker, block A then holds 250.
        QVERIFY(f.store
                    .inTransaction([&]() -> Status {
                        for (int i = 0; i < 248; ++i) {
                            // Initials cycle through the 24 letters from B, 10 or 11 phones each,
                            // so no initial reaches 40; the number keeps the names distinct.
                            const QString host = QChar(u'B' + i % 24) + QString::number(i);
                            // Rooms run from 1000 to 1247, with four phones on each distributor
                            // from 100 to 161, using ports 1 to 4, so no room or port clashes.
                            NodeRow row = coreNode(
                                "00010001" + QString::number(1000 + i), NodeKind::IndoorPhone, host,
                                QString::number(100 + i / 4), QString::number(i % 4 + 1));
                            row.upfloor = "1";
                            if (Status added = f.store.insertNode(row); !added)
                                return added;
                        }
                        return Status::success();
                    })
                    .ok());
        const IndoorPhoneFields last{"Zed", "0301", "1", "7", "1", "6824", "2"};
        // Zed's room 0301 and port 7/1 are free, so only the count refuses it.
        QCOMPARE(verdict(checkIndoorPhone(f.store, "00010001", last)),
                 QString("Indoor phone count can not be more than 250 !"));
        // Editing one of the 250 is not adding one.
        QCOMPARE(
            verdict(checkIndoorPhone(f.store, "00010001",
                                     {"tom", "0101", "1", "2", "3", "6824", "2"}, "000100010101")),
            QString());
    }

    void blockChecks_data()
    {
        QTest::addColumn<BlockFields>("fields");
        QTest::addColumn<QString>("initial");
        QTest::addColumn<QString>("expected");

        // initial is the block's number before the edit, and a number equal to it is not a clash.
        QTest::newRow("proposed values") << BlockFields{"B", "0004", "64", "0"} << "0004"
                                         << "";
        QTest::newRow("64 above and 8 below") << BlockFields{"B", "0004", "64", "8"} << "0004"
                                              << "";
        // A block allows up to 64 floors above and 8 below. A negative count is out of range,
        // while an empty or lettered count gives the parse text.
        QTest::newRow("65 above") << BlockFields{"B", "0004", "65", "0"} << "0004"
                                  << "Number of floors out of range !";
        QTest::newRow("9 below") << BlockFields{"B", "0004", "64", "9"} << "0004"
                                 << "Number of floors out of range !";
        QTest::newRow("negative count") << BlockFields{"B", "0004", "-1", "0"} << "0004"
                                        << "Number of floors out of range !";
        QTest::newRow("empty count") << BlockFields{"B", "0004", "", "0"} << "0004"
                                     << "'' is not a valid integer value";
        QTest::newRow("letters below") << BlockFields{"B", "0004", "64", "x"} << "0004"
                                       << "'x' is not a valid integer value";
        // "2" is padded to 0002 before it is compared, and block 0002 exists in community 0001.
        QTest::newRow("door station used in the community")
            << BlockFields{"B", "2", "64", "0"} << "0004"
            << "Door Station 0002 already exists in this community, please enter another number !";
        QTest::newRow("own number kept") << BlockFields{"B", "0002", "64", "0"} << "0002"
                                         << "";
        // The number is checked before the floors, since 65 above would also be refused.
        QTest::newRow("five digits, before the floors")
            << BlockFields{"B", "12345", "65", "0"} << "0004"
            << "The Door Station number \"12345\" must have 1 to 4 digits !";
        QTest::newRow("letters in the number")
            << BlockFields{"B", "A1", "64", "0"} << "0004"
            << "The Door Station number \"A1\" must have 1 to 4 digits !";
        QTest::newRow("empty number") << BlockFields{"B", "", "64", "0"} << "0004"
                                      << "The Door Station number \"\" must have 1 to 4 digits !";
    }
    void blockChecks()
    {
        QFETCH(BlockFields, fields);
        QFETCH(QString, initial);
        QFETCH(QString, expected);
        CoreFixture f;
        QCOMPARE(verdict(checkBlock(f.store, "0001", fields, initial)), expected);
    }

    // A block keeps the floors of its indoor phones: room 0101 is on floor 1 of block A, so
    // the block needs one floor above ground; one below it is on floor -2 once moved there.
    void blockFloorsKeepItsPhones()
    {
        CoreFixture f;
        // Passing the block's Id makes the check read its phones. tom in room 0101 is on floor 1,
        // so 1 floor above suffices and 0 is refused.
        QCOMPARE(verdict(checkBlock(f.store, "0001", {"A", "0001", "1", "0"}, "0001", "00010001")),
                 QString());
        QCOMPARE(verdict(checkBlock(f.store, "0001", {"A", "0001", "0", "2"}, "0001", "00010001")),
                 QString("The +Floor count \"0\" must be at least 1: indoor phone 0101 is on "
                         "floor 1 !"));
        NodeRow low = coreNode("000100010150", NodeKind::IndoorPhone, "Low", "9", "1");
        low.upfloor = "-2";
        // With Low on floor -2, one floor below ground no longer holds it.
        QVERIFY(f.store.insertNode(low).ok());
        QCOMPARE(verdict(checkBlock(f.store, "0001", {"A", "0001", "18", "1"}, "0001", "00010001")),
                 QString("The - Floor count \"1\" must be at least 2: indoor phone 0150 is on "
                         "floor -2 !"));
    }

    void communityNumberChecks()
    {
        CoreFixture f;
        // The number is padded and compared with the existing communities. The last argument is
        // the community's own number, and it is empty for a new one.
        QCOMPARE(verdict(checkNodeNumber(f.store, NodeKind::Community, {}, "0004", "0004")),
                 QString());
        QCOMPARE(verdict(checkNodeNumber(f.store, NodeKind::Community, {}, "3", "0004")),
                 QString("Community 0003 already exists, please enter another number !"));
        // The ten-thousandth community would not fit its Id group.
        QCOMPARE(verdict(checkNodeNumber(f.store, NodeKind::Community, {}, "10000", "10000")),
                 QString("The Community number \"10000\" must have 1 to 4 digits !"));
        // A new community has no number of its own to keep.
        QCOMPARE(verdict(checkNodeNumber(f.store, NodeKind::Community, {}, "1", {})),
                 QString("Community 0001 already exists, please enter another number !"));
    }

    void rowsFromConfirmedValues()
    {
        // The third column is 0 for a community, 1 for a block and 2 for an indoor phone. A
        // community or block row takes both names from the typed name, and password 6824.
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

// Runs the slots with a console application object, since the tests need no widgets.
QTEST_GUILESS_MAIN(TestNodeInput)
#include "test_node_input.moc"
