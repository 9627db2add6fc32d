// Card sheets: the cards of a block written in each format and read back, and the verdict of
// every row of a sheet before anything is imported.

#include "core/cards/CardSheet.h"
#include "core/exchange/AutoBackups.h"
#include "core/exchange/SheetReader.h"
#include "core/exchange/SheetWriter.h"
#include "core/store/DirectoryStore.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// Builds a node row for the setup below; the up and down values set the floors. Block 00010001,
// given "20" and "2", yields the floors 1-20,-1,-2 that the sheets expect.
NodeRow node(const QString &id, int type, const QString &up = "0", const QString &down = "0")
{
    return {id, id.right(4), type, id.right(4), {}, "1", "1", "1234", "1", up, down};
}

// Eighteen zeros: the floor field that the export shows as "none".
const QString NoFloors = QString(18, u'0');

} // namespace

// One store for the whole class. init empties its cards before each test, so only the node rows
// carry over.
class TestCardSheets : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    // Declared after dir, so it is destroyed first, while the folder holding its database still
    // exists.
    DirectoryStore store;

    QList<CardRow> cardsOf(const QString &nodeId)
    {
        const auto cards = store.cardsBelow(nodeId);
        return cards.value();
    }

private slots:
    void initTestCase()
    {
        // The database lives inside dir, so it disappears with the test case.
        QVERIFY(store.open(dir.filePath("database/indoorphone.mdb")).ok());
        for (const NodeRow &row :
             {node("0001", NodeKind::Community), node("00010001", NodeKind::Block, "20", "2"),
              node("000100010101", NodeKind::IndoorPhone),
              node("000100010102", NodeKind::IndoorPhone),
              node("00010002", NodeKind::Block, "8", "0"),
              node("000100020101", NodeKind::IndoorPhone)})
            QVERIFY(store.insertNode(row).ok());
    }

    // Deletes the cards the previous test left. roundTrip also calls it midway to empty the store
    // before importing.
    void init()
    {
        const auto cards = store.cardsBelow(QString());
        for (const CardRow &card : cards.value())
            QVERIFY(store.deleteCard(card.cardnumber).ok());
    }

    // Written and read back in each format, a block's cards come back exactly: ten digits with
    // their zeros, their rooms, their floors.
    void roundTrip_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::newRow("xlsx") << "cards.xlsx";
        QTest::newRow("xls") << "cards.xls";
        QTest::newRow("csv") << "cards.csv";
    }

    void roundTrip()
    {
        QFETCH(QString, fileName);
        // Ten-digit numbers keep their leading zeros, and 4294967295 is the largest card number
        // allowed. The list is already ordered by number, matching the sorted read-back it is
        // compared with.
        const QList<CardRow> cards{
            {"0000000011", "000100010102", "0103" + QString(14, u'0')},
            {"0087654321", "000100010101", QString(18, u'0')},
            {"4294967295", "000100010101", "03FFFF0F" + QString(10, u'0')},
        };
        for (const CardRow &card : cards)
            QVERIFY(store.insertCard(card).ok());
        const auto table = CardSheet::exportTable(store, "00010001");
        QVERIFY2(table.ok(), qPrintable(table.error()));
        QCOMPARE(table->titles, (QStringList{"Room", "Card number", "Floors"}));
        // The export begins with room 0101, and the all-zero floor field shows as "none".
        QCOMPARE(table->rows.first(), (QVariantList{"0101", "0087654321", "none"}));
        const QString file = dir.filePath(fileName);
        QVERIFY(writeSheetFile(file, *table).ok());

        const auto sheet = readFirstWorksheet(file);
        QVERIFY2(sheet.ok() && sheet->has_value(), qPrintable(sheet.error()));
        // Row 0 of the read sheet holds the titles, so at(2) is the second data row: the
        // 4294967295 card, with its floors read as 1-20,-1,-2.
        QCOMPARE((*sheet)->rows.at(2), (QStringList{"0101", "4294967295", "1-20,-1,-2"}));
        // Planned against a store that still holds the same cards, every row is unchanged, and
        // replace finds no card to remove.
        const CardSheet::ImportPlan plan =
            CardSheet::plan(store, "00010001", **sheet, {.replace = true});
        QCOMPARE(plan.unchanged, 3);
        QVERIFY(plan.removed.isEmpty());

        // Emptying the store turns the same sheet into three adds.
        init();
        const CardSheet::ImportPlan again = CardSheet::plan(store, "00010001", **sheet, {});
        QCOMPARE(again.toAdd, 3);
        const auto imported = CardSheet::import(store, again);
        QVERIFY2(imported.ok(), qPrintable(imported.error()));
        QCOMPARE(imported->added, 3);
        QList<CardRow> back = cardsOf("00010001");
        // Sorted by number to match cards; because the numbers are fixed ten-digit strings, they
        // sort like the numbers themselves.
        std::sort(back.begin(), back.end(),
                  [](const CardRow &a, const CardRow &b) { return a.cardnumber < b.cardnumber; });
        QCOMPARE(back, cards);
    }

    // Every row's verdict; one refused row and nothing is imported.
    void preview_data()
    {
        QTest::addColumn<bool>("move");
        QTest::addColumn<bool>("replace");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("summary");
        const QStringList firstRows{
            "Row 2: 0101  0005472177  1-4  add",
            "Row 3: 0102  0000000020  all  update",
        };
        QTest::newRow("refused rows")
            << false << false
            << firstRows +
                   QStringList{
                       "Row 4: 0103  0000000030  all  refused: room \"0103\" "
                       "is no indoor phone of the block",
                       "Row 5: 0101  12ab  none  refused: The card number "
                       "\"12ab\" is not a card number. A card number is up "
                       "to ten decimal digits (0087654321), eight "
                       "hexadecimal digits (05397FB1, 0x5397FB1 or "
                       "5397FB1h) or a 26-bit card's facility code and "
                       "number (123,45678).",
                       "Row 6: 0101  0005472177  all  refused: the card "
                       "stands twice in the sheet (row 2)",
                       "Row 7",
                       "Row 8: 0101  0000000040  1-30  refused: The floors "
                       "\"1-30\" name floor 21: the block has 1 to 20 and -1 "
                       "to -2.",
                       "Row 9: 0102  0000000050  all  refused: stored for "
                       "0002->0101 of another block",
                   }
            << "1 cards to add, 1 to update, 5 refused, 1 empty rows "
               "ignored. Nothing is imported while a row is refused.";
    }

    void preview()
    {
        QFETCH(bool, move);
        QFETCH(bool, replace);
        QFETCH(QStringList, lines);
        QFETCH(QString, summary);
        QVERIFY(store.insertCard({"0000000020", "000100010101", NoFloors}).ok());
        QVERIFY(store.insertCard({"0000000050", "000100020101", NoFloors}).ok());
        // Room 101 is read as 0101. 83,32689 is the same card as 0x537FB1, which is 5472177, so
        // row 6 repeats row 2.
        const Worksheet sheet{{
            {"Card number", "ROOM", "floors"}, // any order, case ignored
            {"0x537FB1", "101", "1-4"},
            {"20", "102", ""},
            {"30", "103", "all"},
            {"12ab", "101", "none"},
            {"83,32689", "0101", "all"},
            {},
            {"40", "101", "1-30"},
            {"50", "102", "all"},
        }};
        // Card 20 sits on 0101 but the sheet names 102, so row 3 is an update. Card 50 belongs to
        // block 00010002, so without move row 9 is refused and counted in elsewhere.
        const CardSheet::ImportPlan plan =
            CardSheet::plan(store, "00010001", sheet, {.replace = replace, .move = move});
        QStringList shown;
        for (const CardSheet::RowVerdict &row : plan.rows)
            shown << row.line();
        shown[5] = shown[5].left(5); // "Row 7: ignored (empty row)"
        QCOMPARE(shown, lines);
        QCOMPARE(plan.summary(), summary);
        QVERIFY(!plan.canImport());
        QCOMPARE(plan.elsewhere, 1);
        const int copies = AutoBackups::list(store.fileName()).size();
        // With any row refused the import fails, and the unchanged backup count shows that no
        // backup was taken.
        QVERIFY(!CardSheet::import(store, plan).ok());
        QCOMPARE(AutoBackups::list(store.fileName()).size(), copies);
        // Both cards inserted above still stand under community 0001.
        QCOMPARE(cardsOf("0001").size(), 2);
    }

    // With move a card of another block comes here; with replace the block's cards the sheet
    // does not hold go; all in one unit after a backup.
    void moveAndReplace()
    {
        QVERIFY(store.insertCard({"0000000020", "000100010101", NoFloors}).ok());
        QVERIFY(store.insertCard({"0000000021", "000100010102", NoFloors}).ok());
        QVERIFY(store.insertCard({"0000000050", "000100020101", NoFloors}).ok());
        // The sheet has no Floors column, so every row gets every floor of the block.
        const Worksheet sheet{{{"Room", "Card number"}, {"101", "20"}, {"102", "50"}}};
        const auto plan =
            CardSheet::plan(store, "00010001", sheet, {.replace = true, .move = true});
        QCOMPARE(plan.rows.at(1).line(), "Row 3: 0102  0000000050  all  move from 0002->0101");
        // 0000000021 is stored on Block A but is absent from the sheet, so replace removes it.
        QCOMPARE(plan.removed, QStringList{"0000000021"});
        QVERIFY(plan.summary().endsWith("1 cards of the block that the sheet does not hold will "
                                        "be removed"));
        const auto imported = CardSheet::import(store, plan);
        QVERIFY2(imported.ok(), qPrintable(imported.error()));
        QCOMPARE(imported->moved, 1);
        QCOMPARE(imported->removed, 1);
        QCOMPARE(imported->updated, 1); // every floor of the block now
        QCOMPARE(AutoBackups::list(store.fileName()).first().command,
                 AutoBackups::Command::CardImport);
        // The stored floor field the test expects for every floor of Block A, now set on both
        // cards.
        const QString all = "03FFFF0F" + QString(10, u'0');
        QCOMPARE(cardsOf("0001"), (QList<CardRow>{{"0000000020", "000100010101", all},
                                                  {"0000000050", "000100010102", all}}));
    }

    void sheetWithoutTitles()
    {
        // The only row is data rather than titles, so the plan finds none of the needed columns
        // and sets an error.
        const auto plan =
            CardSheet::plan(store, "00010001", Worksheet{{{"0101", "123", "all"}}}, {});
        QVERIFY(plan.error.contains("\"Room\", \"Card number\" and \"Floors\""));
        QVERIFY(!plan.canImport());
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, without any GUI.
QTEST_GUILESS_MAIN(TestCardSheets)
#include "test_sheets.moc"
