// What a read-back keeps of the records a door station answered: what the directory cannot hold
// at all is refused, everything else kept as the door station holds it (a basement widens the
// block, a host name beyond the typing rules is reported), in one unit with the cards of the
// phones it removes.

#include "DirectoryFixture.h"

#include "core/exchange/AutoBackups.h"
#include "core/store/DirectoryStore.h"
#include "core/transfer/ReadBackKeeping.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

const QString BlockId = QStringLiteral("00010001");

ReadBackRecord record(const QString &room, const QString &host, int floor,
                      const QString &distributor = QStringLiteral("1"),
                      const QString &port = QStringLiteral("1"))
{
    ReadBackRecord held;
    held.hostName = host;
    held.room = room;
    held.distributor = distributor;
    held.port = port;
    held.password = QStringLiteral("1234");
    held.ring = QStringLiteral("02");
    held.floor = floor;
    return held;
}

} // namespace

Q_DECLARE_METATYPE(ReadBackRecord)

class TestReadBack : public QObject
{
    Q_OBJECT

    QTemporaryDir home;
    DirectoryStore store;

    QStringList phones() const
    {
        QStringList texts;
        const auto rows = store.children(BlockId, NodeKind::IndoorPhone);
        for (const NodeRow &row : rows.value())
            texts << row.EquipNum + u' ' + row.Username + u' ' + row.upfloor;
        return texts;
    }

    QStringList cards() const
    {
        QStringList texts;
        const auto rows = store.cardsBelow(QString());
        for (const CardRow &card : rows.value())
            texts << card.cardnumber + u' ' + card.owner.right(4);
        return texts;
    }

private slots:
    void init()
    {
        QVERIFY(store.open(home.filePath("indoorphone.mdb")).ok());
        QVERIFY(store.deleteNode(QString()).ok());
        NodeRow block = fixtureNode(BlockId, NodeKind::Block, "Block A");
        block.upfloor = "64"; // the counts a new block gets
        block.downfloor = "0";
        QVERIFY(store.insertNode(fixtureNode("0001", NodeKind::Community, "Site")).ok());
        QVERIFY(store.insertNode(block).ok());
        QVERIFY(store.insertNode(fixtureNode("000100010101", NodeKind::IndoorPhone, "0101", "Old"))
                    .ok());
        QVERIFY(store
                    .insertNode(fixtureNode("000100010106", NodeKind::IndoorPhone, "0106", "Gone",
                                            "1", "2"))
                    .ok());
        QVERIFY(store.insertCard({"0000000001", "000100010101", QString(18, u'0')}).ok());
        QVERIFY(store.insertCard({"0000000006", "000100010106", QString(18, u'0')}).ok());
        // Left by an older directory: its phone is gone, and a record brings the room back.
        QVERIFY(store.insertCard({"0000000009", "000100010109", QString(18, u'0')}).ok());
    }

    void cleanup() { store.close(); }

    // Only what the directory cannot carry is refused; the reason names field, value and rule.
    void refusals_data()
    {
        QTest::addColumn<ReadBackRecord>("held");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("sound") << record("0101", "Adams", 1) << "";
        QTest::newRow("a basement floor") << record("0101", "Adams", -8) << "";
        QTest::newRow("a host name beyond the typing rules") << record("0101", "O'Brien", 1) << "";
        QTest::newRow("no host name") << record("0101", "", 1) << "";
        QTest::newRow("floor 0 from the decoder")
            << record("0101", "Adams", 0) << "floor \"0\" must be from -8 to -1 or 1 to 64";
        QTest::newRow("room with a letter")
            << record("0A01", "Adams", 1) << "room \"0A01\" must have 4 digits";
        QTest::newRow("room 0") << record("0000", "Adams", 1) << "room \"0000\" must not be 0";
        QTest::newRow("distributor 254")
            << record("0101", "Adams", 1, "254") << "distributor \"254\" must be from 1 to 253";
        QTest::newRow("distributor 0")
            << record("0101", "Adams", 1, "0") << "distributor \"0\" must be from 1 to 253";
        QTest::newRow("port 5") << record("0101", "Adams", 1, "1", "5")
                                << "port \"5\" must be from 1 to 4";
        ReadBackRecord ring = record("0101", "Adams", 1);
        ring.ring = "0A";
        QTest::newRow("ring that is no number") << ring << "ring \"0A\" must be a number";
    }

    void refusals()
    {
        QFETCH(ReadBackRecord, held);
        QFETCH(QString, refusal);
        QCOMPARE(ReadBackKeeping::refusalOf(held), refusal);
    }

    // Replacing: the block becomes what the door station holds; a phone not read back goes with
    // its card, a phone read back keeps its cards, basement floors widen the block, and what
    // breaks the typing rules is kept and listed.
    void keepReplacingTheBlock()
    {
        const QList<ReadBackRecord> records{record("0101", "O'Brien", -1, "1", "1"),
                                            record("0102", "Basement", -3, "1", "2"),
                                            record("0109", "Nine", 2, "1", "3")};
        const auto removed = ReadBackKeeping::removedBy(store, BlockId, records, true);
        QVERIFY(removed.ok());
        QCOMPARE(*removed, (SubtreeCount{0, 1, 1}));

        const auto kept = ReadBackKeeping::keep(store, BlockId, records, true);
        QVERIFY2(kept.ok(), qPrintable(kept.error()));
        QCOMPARE(kept->summary(),
                 QString("Block A: 3 indoor phones read back; 1 indoor phone and 1 "
                         "card removed; 1 value kept as the door station holds "
                         "it"));
        QCOMPARE(kept->notes, (QStringList{"Block A: floors below ground 0 → 3",
                                           "Indoor phone 0109 took over card 0000000009 that "
                                           "belonged to no indoor phone"}));
        QStringList warnings;
        for (const Violation &warning : kept->warnings)
            warnings << warning.line();
        QCOMPARE(warnings, (QStringList{"000100010101  hostname  O'Brien  may hold only letters, "
                                        "digits and blanks"}));
        QCOMPARE(phones(), (QStringList{"0101 O'Brien -1", "0102 Basement -3", "0109 Nine 2"}));
        QCOMPARE(cards(), (QStringList{"0000000001 0101", "0000000009 0109"}));
        const NodeRow block = **store.nodeById(BlockId);
        QCOMPARE(block.downfloor, QString("3"));
        QCOMPARE(block.upfloor, QString("64"));
        // The block as it was can be put back.
        QCOMPARE(AutoBackups::list(store.fileName()).first().command, QString("read"));
    }

    // Without clearing, the block keeps the phones that were not read back; a clash with them is
    // kept and reported on the record.
    void keepUpdatingTheBlock()
    {
        const QList<ReadBackRecord> records{record("0102", "Gone", 1, "1", "3")};
        const auto kept = ReadBackKeeping::keep(store, BlockId, records, false);
        QVERIFY2(kept.ok(), qPrintable(kept.error()));
        QCOMPARE(kept->removed, SubtreeCount{});
        QStringList warnings;
        for (const Violation &warning : kept->warnings)
            warnings << warning.line();
        QCOMPARE(warnings,
                 (QStringList{"000100010102  hostname  Gone  is used by indoor phone 0106 of the "
                              "block"}));
        QCOMPARE(phones(), (QStringList{"0101 Old 1", "0102 Gone 1", "0106 Gone 1"}));
        QCOMPARE(cards().size(), 3);
    }

    // How a run ends for the directory: nothing read, every record read, or a partial read that
    // asks, saying what would go.
    void endings_data()
    {
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("read");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("question");
        QTest::newRow("the total unanswered")
            << -1 << 0 << int(ReadBackKeeping::Ending::NothingRead) << "";
        QTest::newRow("an empty door station")
            << 0 << 0 << int(ReadBackKeeping::Ending::Whole) << "";
        QTest::newRow("every record") << 2 << 2 << int(ReadBackKeeping::Ending::Whole) << "";
        QTest::newRow("no record of three")
            << 3 << 0 << int(ReadBackKeeping::Ending::NothingRead) << "";
        QTest::newRow("one record of three")
            << 3 << 1 << int(ReadBackKeeping::Ending::Partial)
            << "Only 1 of the 3 records of the door station were read. Keep the indoor phone read "
               "in Block A? 1 indoor phone and 1 card not read back will be removed. Cancel "
               "leaves Block A as it was.";
    }

    void endings()
    {
        QFETCH(int, total);
        QFETCH(int, read);
        QFETCH(int, kind);
        QFETCH(QString, question);
        ReadBackKeeping::RecordsRead records;
        records.total = total;
        const QList<ReadBackRecord> held{record("0101", "Adams", 1), record("0102", "Baker", 1)};
        records.records = held.mid(0, read);
        const auto ending = ReadBackKeeping::endingOf(store, BlockId, records, true);
        QVERIFY(ending.ok());
        QCOMPARE(int(ending->kind), kind);
        QCOMPARE(ending->question, question);
        QCOMPARE(ending->unchanged, QString("Nothing read back was kept: Block A is as it was."));
    }
};

QTEST_GUILESS_MAIN(TestReadBack)
#include "test_readback.moc"
