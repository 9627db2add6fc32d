// Replacing a block's indoor phones by a sheet: the checks, their order and messages, the end
// of the data, all or nothing; and export followed by import in every file format.

#include "core/exchange/SheetImport.h"
#include "core/exchange/SheetReader.h"
#include "core/exchange/SheetWriter.h"
#include "core/store/DirectoryStore.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// Block ids are the community 0001 followed by a block number. A phone's id is its block id
// followed by a four-digit room.
const QString BlockA = QStringLiteral("00010001");
const QString BlockB = QStringLiteral("00010002");
// Column order used throughout: 0 room, 1 host name, 2 floor, 3 distributor, 4 port, 5 password, 6
// ring.
const QStringList Titles = {"indoorphone", "Username", "Floor", "MacNO",
                            "MacPort",     "Password", "ring"};

// For a phone, cn_name is the room, taken as the id's last four characters, and Username is the
// host. Every other kind gets the block name as both. A block spans floors 8 below to 64 above.
// For example, node("000100010101", IndoorPhone, "Adams") gives EquipNum "0101" and cn_name
// "0101".
NodeRow node(const QString &id, int type, const QString &host = {}, const QString &floor = "1",
             const QString &distributor = "1", const QString &port = "1",
             const QString &password = "6824", const QString &ring = "1")
{
    NodeRow row;
    row.Id = id;
    row.EquipNum = id.right(4);
    row.type = type;
    row.cn_name = type == NodeKind::IndoorPhone ? id.right(4) : QStringLiteral("Block  0001");
    row.Username = type == NodeKind::IndoorPhone ? host : row.cn_name;
    row.MacNO = distributor;
    row.MacPort = port;
    row.pwd = password;
    row.ring = ring;
    row.upfloor = type == NodeKind::Block ? QStringLiteral("64") : floor;
    row.downfloor = type == NodeKind::Block ? QStringLiteral("8") : QStringLiteral("0");
    return row;
}

// One data row of the sheet layout.
QStringList sheetRow(const QString &room, const QString &host, int distributor, int port,
                     const QString &password = "6824")
{
    // Floor and ring are always "1".
    return {room, host, "1", QString::number(distributor), QString::number(port), password, "1"};
}

QList<QStringList> withTitles(const QList<QStringList> &dataRows)
{
    return QList<QStringList>{Titles} + dataRows;
}

Worksheet sheetOf(const QList<QStringList> &dataRows)
{
    return Worksheet{withTitles(dataRows)};
}

// n rows with distinct rooms and ports; host names from the pattern (%1 = row number).
QList<QStringList> rows(int n, const QString &hostPattern)
{
    // Room 101+i. Distributor i/4+1 and port i%4+1 fill the four ports of one distributor before
    // moving on, so the 5th row (i=4) gets distributor 2 and port 1. Hosts are numbered from 1, so
    // "Name%1" gives Name1 to Namen.
    QList<QStringList> list;
    for (int i = 0; i < n; ++i)
        list << sheetRow(QString::number(101 + i), hostPattern.arg(i + 1), i / 4 + 1, i % 4 + 1);
    return list;
}

} // namespace

class TestExchangeImport : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    // Opened on a new file in init and closed in cleanup.
    DirectoryStore store;
    QList<NodeRow> oldPhones; // block A's phones before each test, in Id order
    // Each run gets its own file name, directory1.mdb, directory2.mdb and so on, because the
    // temporary folder lasts for the whole test class.
    int runs = 0;

    QList<NodeRow> phones(const QString &block)
    {
        // A failed read gives an empty list.
        auto list = store.children(block, NodeKind::IndoorPhone);
        return list ? *list : QList<NodeRow>{};
    }

private slots:
    void init()
    {
        // A fresh directory for every test and every row of a table.
        QVERIFY(store.open(dir.filePath(QStringLiteral("directory%1.mdb").arg(++runs))).ok());
        // Clark uses the upper limits: floor 64, distributor 253, port 4. O Brien lives below
        // ground.
        for (const NodeRow &row :
             {node("0001", NodeKind::Community), node(BlockA, NodeKind::Block),
              node(BlockB, NodeKind::Block),
              // Inserted out of room order; the export sorts them.
              node("000100010110", NodeKind::IndoorPhone, "Clark", "64", "253", "4", "0007", "3"),
              node("000100010101", NodeKind::IndoorPhone, "Adams", "1", "1", "1", "0123", "1"),
              node("000100010102", NodeKind::IndoorPhone, "O Brien", "-2", "1", "2", "6824", "2")})
            QVERIFY(store.insertNode(row).ok());
        // The card belongs to Adams in room 0101. Tests check whether it stays or goes with the
        // phone.
        QVERIFY(store.insertCard({"0000012345", "000100010101", "000000000000000000"}).ok());
        oldPhones = phones(BlockA);
        QCOMPARE(oldPhones.size(), 3);
    }
    void cleanup() { store.close(); }

    void exportThenImportGivesTheSamePhones_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("own BIFF stream") << "phones.xls";
        QTest::newRow("xlsx") << "phones.xlsx";
        QTest::newRow("csv") << "phones.csv";
    }
    void exportThenImportGivesTheSamePhones()
    {
        QFETCH(QString, name);
        // The rows come sorted by room: 0101 first and 0110 last, although 0110 was inserted
        // first.
        auto table = store.exportRows(BlockA);
        QVERIFY(table.ok());
        QCOMPARE(table->titles, Titles);
        QCOMPARE(table->rows.size(), 3);
        QCOMPARE(table->rows[0][0].toString(), QString("0101"));
        QCOMPARE(table->rows[2][0].toString(), QString("0110"));

        const QString file = dir.filePath(name);
        QVERIFY(writeSheetFile(file, *table).ok());
        // The result wraps an optional worksheet. has_value shows that a sheet was found, and
        // **sheet unwraps both.
        auto sheet = readFirstWorksheet(file);
        QVERIFY2(sheet.ok(), qPrintable(sheet.error()));
        QVERIFY(sheet->has_value());

        // Into the empty block B, all three phones go in unchanged apart from Id.
        const ImportOutcome outcome = importSheet(store, BlockB, **sheet);
        QCOMPARE(outcome.ending, ImportOutcome::Finished);
        QCOMPARE(outcome.imported, 3);
        QList<NodeRow> copied = phones(BlockB);
        QCOMPARE(copied.size(), 3);
        for (int i = 0; i < 3; ++i) {
            NodeRow expected = oldPhones[i];
            expected.Id = BlockB + expected.EquipNum;
            QCOMPARE(copied[i], expected);
        }

        // Into the block it came from: the same phones again, and their cards stay.
        QCOMPARE(importSheet(store, BlockA, **sheet).ending, ImportOutcome::Finished);
        // Re-importing 0101 keeps the phone, so the card of Adams stays with it.
        QCOMPARE(phones(BlockA), oldPhones);
        auto cards = store.cardsOfOwner("000100010101");
        QVERIFY(cards.ok());
        QCOMPARE(cards->size(), 1);
    }

    void checks_data()
    {
        // An empty message below means only that the outcome's message is empty on success, or
        // non-empty otherwise.
        QTest::addColumn<QList<QStringList>>("sheet"); // titles first
        QTest::addColumn<int>("ending");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("rooms"); // block A afterwards

        // Endings are stored as ints so they fit an int data column.
        const int finished = ImportOutcome::Finished, refused = ImportOutcome::CheckFailed,
                  failed = ImportOutcome::Failed;
        const QStringList unchanged = {"0101", "0102", "0110"};
        // roomsOf(5) gives 0101 to 0105.
        auto roomsOf = [](int n) {
            QStringList list;
            for (int i = 0; i < n; ++i)
                list << QString::number(101 + i).rightJustified(4, u'0');
            return list;
        };

        // "1" becomes "0001" and sorts before "0101".
        QTest::newRow("rooms typed as numbers are filled to four digits")
            << withTitles({sheetRow("101", "Adams", 1, 1), sheetRow("1", "Baker", 1, 2)})
            << finished << "" << QStringList{"0001", "0101"};
        {
            // The 251st phone would not fit the block; initials vary, so that only the count
            // refuses it.
            QList<QStringList> data;
            // The rooms are 1001 to 1251 and the distributors go up to 63. The initials cycle over
            // 26 letters, so no letter reaches 40 and only the count refuses the sheet.
            for (int i = 0; i < 251; ++i)
                data << sheetRow(QString::number(1001 + i),
                                 QChar(u'A' + i % 26) + QString::number(i), i / 4 + 1, i % 4 + 1);
            QTest::newRow("251 rows")
                << withTitles(data) << refused << "Indoor phone count can not be more than 250 !"
                << unchanged;
        }
        // At this level a titles-only sheet finishes and empties the block. Nothing asks first.
        QTest::newRow("titles only empty the block")
            << withTitles({}) << finished << "" << QStringList{};
        {
            QList<QStringList> data = rows(10, "Name%1");
            // The empty password in row 6 ends the data, so rows 1 to 5 go in and rows 7 to 10 are
            // not read.
            data[5][5] = ""; // row 6 has no password
            QTest::newRow("a row with an empty cell ends the data")
                << withTitles(data) << finished << "" << roomsOf(5);
        }
        {
            QList<QStringList> data = rows(8, "Name%1");
            // "name3" differs from Name3 only in case and is still a duplicate. The suggestion
            // appends 1 to the name as typed.
            data[7][1] = "name3";
            QTest::newRow("host name repeated in the 8th row, any case")
                << withTitles(data) << refused
                << "Host Name already exists, please re-enter oter name ,For example name31"
                << unchanged;
        }
        // Forty host names sharing the initial 'a' is the most allowed.
        QTest::newRow("40 host names with one initial")
            << withTitles(rows(40, "a%1")) << finished << "" << roomsOf(40);
        {
            // Every even row is changed to a capital A. The count still reaches 41, so initials
            // are counted regardless of case.
            QList<QStringList> data = rows(41, "a%1");
            for (int i = 0; i < 41; i += 2)
                data[i][1][0] = u'A';
            QTest::newRow("41st host name with one initial")
                << withTitles(data) << refused
                << "Have exceeded the number of  User name's first letter is A !" << unchanged;
        }
        // "101" is filled to "0101" and so repeats the first room.
        QTest::newRow("room repeated, once typed as a number")
            << withTitles({sheetRow("0101", "Adams", 1, 1), sheetRow("101", "Baker", 1, 2)})
            << refused << "Indoor Phone already exists, please re-enter oter Number !" << unchanged;
        QTest::newRow("distributor port repeated")
            << withTitles({sheetRow("101", "Adams", 2, 3), sheetRow("102", "Baker", 2, 3)})
            << refused << "The 2 Port No. 3  already Used, please change !" << unchanged;
        // Both the host name and the room repeat, and the host message is the one reported.
        QTest::newRow("host name is checked before the room")
            << withTitles({sheetRow("101", "Adams", 1, 1), sheetRow("101", "Adams", 1, 2)})
            << refused << "Host Name already exists, please re-enter oter name ,For example Adams1"
            << unchanged;
        {
            QList<QStringList> data = {sheetRow("101", "Adams", 1, 1),
                                       sheetRow("102", "Baker", 1, 2)};
            // A distributor that is no number fails the import rather than failing a check. The
            // message comes from the number conversion.
            data[1][3] = "two";
            QTest::newRow("distributor that is no number")
                << withTitles(data) << failed << "'two' is not a valid integer value" << unchanged;
        }
        QTest::newRow("sheet with six columns")
            << QList<QStringList>{Titles.mid(0, 6), {"101", "Adams", "1", "1", "1", "6824"}}
            << failed << "" << unchanged;
    }
    void checks()
    {
        QFETCH(QList<QStringList>, sheet);
        QFETCH(int, ending);
        QFETCH(QString, message);
        QFETCH(QStringList, rooms);

        // The rows here already include the titles, so no titles are added.
        const ImportOutcome outcome = importSheet(store, BlockA, Worksheet{sheet});
        QCOMPARE(int(outcome.ending), ending);
        if (!message.isEmpty())
            QCOMPARE(outcome.message, message);
        else if (ending == ImportOutcome::Finished)
            QCOMPARE(outcome.message, QString());
        else
            QVERIFY(!outcome.message.isEmpty());

        QStringList stored;
        for (const NodeRow &phone : phones(BlockA))
            stored << phone.EquipNum;
        QCOMPARE(stored, rooms);
        // After a refusal or failure, each stored field must match, not only the rooms.
        if (ending != ImportOutcome::Finished)
            QCOMPARE(phones(BlockA), oldPhones); // exactly as they were
        // Block B stays empty in every case.
        QCOMPARE(phones(BlockB), QList<NodeRow>{});
    }

    void importedRowTakesTheCellsAsTheyAre()
    {
        // Room and password typed as numbers are filled to four digits (0042 reads as 42).
        const Worksheet sheet =
            sheetOf({{"7", "O Hara", "-8", "253", "4", "42", "3", "ignored column"}});
        // The extra eighth cell is ignored. Room 7 becomes 0007 and password 42 becomes 0042.
        // Floor -8 is the lowest floor the block allows.
        QCOMPARE(importSheet(store, BlockA, sheet).ending, ImportOutcome::Finished);
        const QList<NodeRow> stored = phones(BlockA);
        QCOMPARE(stored.size(), 1);
        NodeRow expected =
            node("000100010007", NodeKind::IndoorPhone, "O Hara", "-8", "253", "4", "0042", "3");
        expected.cn_name = "0007";
        QCOMPARE(stored.first(), expected);
    }

    // A value that a door station cannot take refuses its row, with the reason, before
    // anything is stored; the answer Cancel leaves the block as it was.
    void valuesADoorStationRefuses_data()
    {
        // Column index into the second data row, the value put there, and the expected reason.
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("reason");
        QTest::newRow("room of five digits") << 0 << "10101"
                                             << "room \"10101\" must have 1 to 4 digits";
        // The reason quotes the room after it is filled to four digits. The other rows quote the
        // value as typed.
        QTest::newRow("room 0") << 0 << "0"
                                << "room \"0000\" must not be 0";
        QTest::newRow("host name with signs") << 1 << "-Ob'x 12"
                                              << "hostname \"-Ob'x 12\" must begin with a letter";
        QTest::newRow("host name with a quote")
            << 1 << "Ob'x"
            << "hostname \"Ob'x\" may hold only letters, digits and blanks";
        QTest::newRow("host name of 11 characters")
            << 1 << "Abcdefghijk"
            << "hostname \"Abcdefghijk\" must have at most 10 characters";
        QTest::newRow("floor the block does not have")
            << 2 << "65"
            << "floor \"65\" must be a floor of the block: -8 to -1 or 1 to 64";
        QTest::newRow("floor 0") << 2 << "0"
                                 << "floor \"0\" must be a floor of the block: -8 to -1 or 1 to 64";
        QTest::newRow("distributor 254") << 3 << "254"
                                         << "distributor \"254\" must be from 1 to 253";
        QTest::newRow("port 5") << 4 << "5"
                                << "port \"5\" must be from 1 to 4";
        QTest::newRow("password with letters") << 5 << "12a'"
                                               << "password \"12a'\" must have 4 digits";
        QTest::newRow("password of five digits") << 5 << "12345"
                                                 << "password \"12345\" must have 4 digits";
        QTest::newRow("ring 7") << 6 << "7"
                                << "ring \"7\" must be from 1 to 3";
        // A whole damaged line in one cell: refused by its length, and shown cut.
        QTest::newRow("host name of a megabyte")
            << 1 << "A" + QString(1024 * 1024, u'x')
            << "hostname \"A" + QString(36, u'x') + "...\" must have at most 10 characters";
    }
    void valuesADoorStationRefuses()
    {
        QFETCH(int, column);
        QFETCH(QString, value);
        QFETCH(QString, reason);
        QList<QStringList> data = {sheetRow("101", "Adams", 1, 1), sheetRow("102", "Baker", 1, 2)};
        // The second data row is sheet row 3, so every expected question begins with "3: ".
        data[1][column] = value;
        QStringList asked;
        ImportHooks hooks;
        // Returning false is the Cancel answer. One question is asked, since the first data row is
        // valid.
        hooks.skipRefusedRow = [&](int rowNumber, const QString &why) {
            asked << QStringLiteral("%1: %2").arg(rowNumber).arg(why);
            return false;
        };
        const ImportOutcome outcome = importSheet(store, BlockA, sheetOf(data), hooks);
        QCOMPARE(outcome.ending, ImportOutcome::Cancelled);
        QCOMPARE(asked, QStringList{"3: " + reason});
        QCOMPARE(phones(BlockA), oldPhones);
    }

    void refusedRow_data()
    {
        // 1 answers OK, 0 answers Cancel.
        QTest::addColumn<int>("answer"); // -1: no question hook
        QTest::addColumn<int>("ending");
        QTest::addColumn<QStringList>("rooms");
        // With OK, Baker's row 0102 is skipped. The old 0102 and 0110 are not held by the sheet
        // and are removed.
        QTest::newRow("skipped on OK")
            << 1 << int(ImportOutcome::Finished) << QStringList{"0101", "0103"};
        QTest::newRow("cancel keeps the old phones")
            << 0 << int(ImportOutcome::Cancelled) << QStringList{"0101", "0102", "0110"};
        QTest::newRow("nobody to ask keeps the old phones")
            << -1 << int(ImportOutcome::Cancelled) << QStringList{"0101", "0102", "0110"};
    }
    void refusedRow()
    {
        QFETCH(int, answer);
        QFETCH(int, ending);
        QFETCH(QStringList, rooms);
        QList<QStringList> data = {sheetRow("101", "Adams", 1, 1), sheetRow("102", "Baker", 1, 2),
                                   sheetRow("103", "Clark", 1, 3)};
        data[1][6] = "loud"; // the ring column holds numbers only
        int asked = 0;
        QString why;
        QList<int> done;
        ImportHooks hooks;
        if (answer >= 0)
            hooks.skipRefusedRow = [&](int rowNumber, const QString &reason) {
                ++asked;
                why = QStringLiteral("row %1: %2").arg(rowNumber).arg(reason);
                return answer == 1;
            };
        // The data rows are numbered from 1 here, and the skipped row counts as done. With OK this
        // gives 1, 2, 3 for two imports, while a cancel calls it never.
        hooks.rowDone = [&](int n) {
            done << n;
        };

        const ImportOutcome outcome = importSheet(store, BlockA, sheetOf(data), hooks);
        QCOMPARE(int(outcome.ending), ending);
        QCOMPARE(asked, answer >= 0 ? 1 : 0);
        // The title row is row 1, so the second data row is row 3.
        if (answer >= 0)
            QCOMPARE(why, QString("row 3: ring \"loud\" must be from 1 to 3"));
        // Every refused row is asked about before a row goes in.
        QCOMPARE(done, answer == 1 ? (QList<int>{1, 2, 3}) : (QList<int>{}));
        // Only the OK answer skips the refused row and imports the other two.
        QCOMPARE(outcome.skipped, answer == 1 ? 1 : 0);
        QCOMPARE(outcome.imported, answer == 1 ? 2 : 0);
        QStringList stored;
        for (const NodeRow &phone : phones(BlockA))
            stored << phone.EquipNum;
        QCOMPARE(stored, rooms);
    }

    // Cards follow their phones: a phone the sheet does not hold goes with its cards in the same
    // unit, one it holds again keeps them; the plan says so before anything is written, and a
    // card an older directory left without its phone is not taken over unannounced.
    void cardsFollowTheirPhones()
    {
        // The card belongs to room 0103, which has no phone in block A until the sheet brings one.
        QVERIFY(store.insertCard({"0000000103", "000100010103", "000000000000000000"}).ok());
        const Worksheet sheet =
            sheetOf({sheetRow("102", "Baker", 1, 2), sheetRow("103", "Dale", 1, 3)});
        const ImportPlan plan = planImport(store, BlockA, sheet);
        // The sheet holds 0102 and 0103, so 0101 with its card and 0110 go. That gives {0, 2, 1},
        // matching the summary's 2 phones and 1 card.
        QCOMPARE(plan.removed, (SubtreeCount{0, 2, 1}));
        // The one card with no phone is the one for room 0103.
        QCOMPARE(plan.adoptedCards, 1);
        QCOMPARE(plan.summary(),
                 QString("2 rows to import, 0 refused, 0 ignored after the end of the data; 2 "
                         "indoor phones and 1 card will be removed; 1 card that belonged to no "
                         "indoor phone will belong to the imported phones of their rooms"));
        // The preview names each phone that goes, with its cards.
        QCOMPARE(plan.previewLines().mid(2),
                 (QStringList{"0101 Adams  removed with 1 card", "0110 Clark  removed"}));

        const ImportOutcome outcome = importPlanned(store, plan);
        QCOMPARE(outcome.ending, ImportOutcome::Finished);
        QCOMPARE(outcome.removed, (SubtreeCount{0, 2, 1}));
        // The card of Adams went with the removed phone 0101.
        QVERIFY(store.cardByNumber("0000012345")->has_value() == false);
        // The orphan card now belongs to the imported phone of room 0103.
        QCOMPARE((*store.cardByNumber("0000000103"))->owner, QString("000100010103"));
    }

    // The dry run, the preview and the import read one plan: a sheet they could disagree on
    // gets one answer.
    void sheetsWithoutData_data()
    {
        // onlyEmpties: the plan would only empty the block. error: the plan's refusal message.
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::addColumn<bool>("onlyEmpties");
        QTest::addColumn<QString>("error");
        QTest::newRow("no row at all") << QList<QStringList>{} << true << "";
        QTest::newRow("titles only") << QList<QStringList>{Titles} << true << "";
        // Empty rows after the titles count as no data.
        QTest::newRow("rows of nothing") << QList<QStringList>{Titles, {}, {}} << true << "";
        // A missing column is an error, not an empty sheet. Nothing is planned for removal, and
        // the import fails with the phones kept.
        QTest::newRow("six columns of data")
            << QList<QStringList>{Titles.mid(0, 6), {"101", "Adams", "1", "1", "1", "6824"}}
            << false
            << "The sheet has 6 columns; the indoor phones of a block need 7: indoorphone, "
               "Username, Floor, MacNO, MacPort, Password, ring.";
    }
    void sheetsWithoutData()
    {
        QFETCH(QList<QStringList>, rows);
        QFETCH(bool, onlyEmpties);
        QFETCH(QString, error);
        const ImportPlan plan = planImport(store, BlockA, Worksheet{rows});
        QCOMPARE(plan.onlyEmptiesBlock(), onlyEmpties);
        QCOMPARE(plan.error, error);
        // Without an error, all 3 phones of block A are planned for removal.
        QCOMPARE(plan.removed.indoorPhones, error.isEmpty() ? 3 : 0);
        const ImportOutcome outcome = importPlanned(store, plan);
        QCOMPARE(outcome.ending, error.isEmpty() ? ImportOutcome::Finished : ImportOutcome::Failed);
        // The block ends empty exactly when there was no error.
        QCOMPARE(phones(BlockA).isEmpty(), error.isEmpty());
    }

    void spreadsheetApplicationWorkbook_data()
    {
        QTest::addColumn<QString>("file");
        // Workbooks saved by a spreadsheet application, read from the test data folder given at
        // build time.
        QTest::newRow("xls") << QStringLiteral(INTERCOM_TEST_DATA "/phones-libreoffice.xls");
        QTest::newRow("xlsx") << QStringLiteral(INTERCOM_TEST_DATA "/phones-libreoffice.xlsx");
    }
    void spreadsheetApplicationWorkbook()
    {
        QFETCH(QString, file);
        auto sheet = readFirstWorksheet(file);
        QVERIFY2(sheet.ok(), qPrintable(sheet.error()));
        QCOMPARE(importSheet(store, BlockA, **sheet).ending, ImportOutcome::Finished);
        QStringList stored;
        for (const NodeRow &phone : phones(BlockA))
            stored << QStringList{phone.EquipNum, phone.Username, phone.upfloor, phone.MacNO,
                                  phone.MacPort,  phone.pwd,      phone.ring}
                          .join(u' ');
        // The application's files give room 0201 on floor -2 and Baker on floor 12. Rooms and
        // passwords come back as four digits.
        QCOMPARE(stored, (QStringList{"0101 Adams 1 1 1 0123 1", "0102 Baker 12 1 2 6824 2",
                                      "0201 Clark -2 253 4 0007 3"}));
    }
};

// main runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestExchangeImport)
#include "test_exchange_import.moc"
