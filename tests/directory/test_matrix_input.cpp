/*
 * Tests the matrix input, which fills a block with a rectangle of indoor phones in one go.
 * checkMatrixInput checks the typed fields against the block's floor counts. readMatrixPlan turns
 * the fields into a plan, and generateMatrix expands the plan into rows. planMatrix then sorts
 * those rows into accepted and refused against a block roster, and insertMatrix writes them as one
 * unit. Floor lists for the dialog come from floorListOf and floorListOfBlock. Tests that read or
 * write use a CoreFixture, whose block 00010001 already holds indoor phones.
 */
#include "CoreFixture.h"

#include "core/directory/BlockFloors.h"
#include "core/directory/MatrixInput.h"

namespace {

// Flattens a check result to one string so a table row can state it. A pass gives an empty string
// and a refusal gives its message. When the check itself failed, for instance on a value that is
// not a number, it gives "error: " plus the error text.
QString verdict(const Result<Refusal> &result)
{
    if (!result)
        return "error: " + result.error();
    return result->has_value() ? (*result)->message : QString();
}

// Parses the fields into a plan and ends the whole test run through qFatal when they cannot be
// read, so callers only pass fields that parse.
MatrixPlan plan(const MatrixFields &fields)
{
    const auto read = readMatrixPlan(fields);
    if (!read)
        qFatal("%s", qPrintable(read.error()));
    return *read;
}

// Builds fields for a rectangle from the first to the last room number and leaves every other
// field at the MatrixFields defaults. The phones per floor stay text, so a table row can also hand
// the check a non-number.
MatrixFields rectangle(const QString &first, const QString &last, const QString &perFloor = "4")
{
    MatrixFields fields;
    fields.firstPhone = first;
    fields.lastPhone = last;
    fields.perFloor = perFloor;
    return fields;
}

// One text per row: room, host name, distributor/port, stored floor.
QStringList describe(const QList<NodeRow> &rows)
{
    QStringList lines;
    for (const NodeRow &row : rows)
        lines << QStringLiteral("%1 %2 %3/%4 %5")
                     .arg(row.EquipNum, row.Username, row.MacNO, row.MacPort, row.upfloor);
    return lines;
}

} // namespace

// QTest data columns and QFETCH need these types declared as Qt metatypes; QStringList, QString
// and int already are.
Q_DECLARE_METATYPE(BlockFloors)
Q_DECLARE_METATYPE(MatrixFields)

class TestMatrixInput : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives the expected first and last entries of the floor list, its size and its
    // column count. Below-ground floors come first, from -1 downwards, then 1 upwards, so 20 above
    // and 2 below give 22 entries. With 9 below only -1 to -8 are listed, so 10 above and 9 below
    // give 10 + 8 = 18 entries.
    void floorList_data()
    {
        QTest::addColumn<BlockFloors>("floors");
        QTest::addColumn<QStringList>("first");
        QTest::addColumn<QStringList>("last");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("columns");
        const QStringList belowToFirst{"-1", "-2", "-3", "-4", "-5", "-6", "-7", "-8", "1"};
        QTest::newRow("20 above, 2 below") << BlockFloors{20, 2} << QStringList{"-1", "-2", "1"}
                                           << QStringList{"19", "20"} << 22 << 3;
        QTest::newRow("64 and 8") << BlockFloors{64, 8} << belowToFirst << QStringList{"64"} << 72
                                  << 8;
        QTest::newRow("none below")
            << BlockFloors{64, 0} << QStringList{"1", "2"} << QStringList{"64"} << 64 << 7;
        QTest::newRow("more than 8 below")
            << BlockFloors{10, 9} << belowToFirst << QStringList{"10"} << 18 << 2;
    }
    void floorList()
    {
        QFETCH(BlockFloors, floors);
        QFETCH(QStringList, first);
        QFETCH(QStringList, last);
        QFETCH(int, count);
        QFETCH(int, columns);
        const FloorList list = floorListOf(floors);
        QCOMPARE(list.entries.mid(0, first.size()), first);
        QCOMPARE(list.entries.mid(list.entries.size() - last.size()), last);
        QCOMPARE(list.entries.size(), count);
        QCOMPARE(list.columns, columns);
        // removeDuplicates returns how many entries it removed, so 0 means each floor appears
        // once; floor 0 is not offered at all.
        QStringList distinct = list.entries;
        QCOMPARE(distinct.removeDuplicates(), 0);
        QVERIFY(!list.entries.contains("0"));
    }

    void floorListOfAStoredBlock()
    {
        CoreFixture f;
        // 18 above and 2 below as stored.
        const FloorList stored = floorListOfBlock(f.store, "00010001");
        QCOMPARE(stored.entries.first(), QString("-1"));
        QCOMPARE(stored.entries.size(), 20);
        QCOMPARE(stored.columns, 2);
        // A block that cannot be read is offered as 2 above and 30 below.
        const FloorList unknown = floorListOfBlock(f.store, "00019999");
        // Even 30 stored floors below ground are offered as -1 to -8 only, the same limit as the
        // "more than 8 below" row. Those 8 plus the 2 above give these 10 entries.
        QCOMPARE(unknown.entries,
                 (QStringList{"-1", "-2", "-3", "-4", "-5", "-6", "-7", "-8", "1", "2"}));
        QCOMPARE(unknown.columns, 4);
    }

    void confirmChecks_data()
    {
        QTest::addColumn<MatrixFields>("fields");
        QTest::addColumn<BlockFloors>("floors");
        QTest::addColumn<QString>("expected");
        // The 64-floor block never limits these rows, while the 3-floor block lets the floor check
        // decide.
        const BlockFloors tall{64, 0}, low{3, 0};
        MatrixFields distributor254 = MatrixFields{};
        distributor254.firstDistributor = "254";
        MatrixFields port5 = MatrixFields{};
        port5.lastPort = "5";
        MatrixFields badDistributor = MatrixFields{};
        badDistributor.firstDistributor = "";

        QTest::newRow("defaults") << MatrixFields{} << tall << "";
        // The count comes from the rectangle, not from the phones per floor. 0101 to 1025 is 10
        // room floors of 25 rooms, 250 phones, the most allowed; 1026 makes 10 × 26 = 260.
        QTest::newRow("exactly 250") << rectangle("0101", "1025", "25") << tall << "";
        QTest::newRow("260") << rectangle("0101", "1026", "25") << tall
                             << "The number of indoor phone can not be more than 250 !";
        // The count refusal wins even with "x" per floor, so the count is checked before the
        // phones per floor are read.
        QTest::newRow("count comes before the phones per floor")
            << rectangle("0101", "1026", "x") << tall
            << "The number of indoor phone can not be more than 250 !";
        // 0101 to 0207 is 2 × 7 = 14 phones, which pass on 3 floors at 4 a floor; 0208 makes 16,
        // which are refused. The expected verdicts match a floor need of count divided by phones
        // per floor, rounded down: 14 / 4 = 3 fits and 16 / 4 = 4 does not.
        QTest::newRow("14 phones on 3 floors, 4 a floor") << rectangle("0101", "0207") << low << "";
        QTest::newRow("16 phones on 3 floors, 4 a floor")
            << rectangle("0101", "0208") << low << "Number of floors out of range!";
        // With 1 floor below ground the block has 3 + 1 = 4 floors, enough for the 16 phones.
        QTest::newRow("floors below ground count")
            << rectangle("0101", "0208") << BlockFloors{3, 1} << "";
        // A backwards rectangle passes the check; generation then yields no rows, as
        // emptyRectangleGeneratesNothing shows.
        QTest::newRow("last room before the first") << rectangle("0105", "0101") << low << "";
        QTest::newRow("typed without leading zeros") << rectangle("101", "1204") << tall << "";
        QTest::newRow("no phones per floor")
            << rectangle("0101", "0104", "0") << tall
            << "The Indoor phone numbers on each floor \"0\" must be at least 1 !";
        QTest::newRow("phones per floor not a number")
            << rectangle("0101", "0104", "x") << tall << "error: 'x' is not a valid integer value";
        // The error names the first two characters, so a room number is read as a two-character
        // floor part and a two-character room part; "-101" fails the same way on "-1".
        QTest::newRow("letter in a room number")
            << rectangle("1a01", "1204") << tall << "error: '1a' is not a valid integer value";
        QTest::newRow("sign in a room number")
            << rectangle("-101", "1204") << tall << "error: '-1' is not a valid integer value";
        QTest::newRow("first distributor beyond 253")
            << distributor254 << tall << "The Distributor \"254\" must be from 1 to 253 !";
        QTest::newRow("last port beyond 4")
            << port5 << tall << "The last Port No. \"5\" must be from 1 to 4 !";
        MatrixFields pastedPassword;
        pastedPassword.password = "12a'";
        QTest::newRow("password pasted with signs")
            << pastedPassword << tall << "The Password \"12a'\" must have 4 digits !";
        MatrixFields ring0;
        ring0.ring = "0";
        QTest::newRow("ring 0") << ring0 << tall << "The Ring type \"0\" must be from 1 to 3 !";
        // An empty distributor cannot be parsed, so it is an error rather than a range refusal
        // like 254.
        QTest::newRow("distributor not a number")
            << badDistributor << tall << "error: '' is not a valid integer value";
    }
    void confirmChecks()
    {
        QFETCH(MatrixFields, fields);
        QFETCH(BlockFloors, floors);
        QFETCH(QString, expected);
        QCOMPARE(verdict(checkMatrixInput(fields, floors)), expected);
    }

    void phoneNumbersArePaddedForTheDialog()
    {
        // A room typed with 3 digits is padded to 4 with a leading zero; a 4-digit room stays as
        // typed.
        const MatrixFields padded = padPhoneNumbers(rectangle("101", "1204"));
        QCOMPARE(padded.firstPhone, QString("0101"));
        QCOMPARE(padded.lastPhone, QString("1204"));
    }

    void workedExample()
    {
        // The default fields give rooms 0101 to 1204 at 4 phones a floor, 12 room floors of 4, so
        // 48 rows. Each phone takes the next port from 1 to 4, and every fourth phone moves on to
        // the next distributor, so phone 5 is 2/1. The stored floor also advances every 4 phones.
        const QList<NodeRow> rows = generateMatrix("00010001", plan(MatrixFields{}), {64, 0});
        QCOMPARE(rows.size(), 48);
        const QStringList lines = describe(rows);
        QCOMPARE(lines.mid(0, 5), (QStringList{"0101 A1 1/1 1", "0102 A2 1/2 1", "0103 A3 1/3 1",
                                               "0104 A4 1/4 1", "0201 A5 2/1 2"}));
        // Phone 39 is the last with A and phone 40 starts B, the letter change that
        // hostNamesChangeLetterEveryForty pins down.
        QCOMPARE(lines.mid(38, 2), (QStringList{"1003 A39 10/3 10", "1004 B40 10/4 10"}));
        QCOMPARE(lines.last(), QString("1204 B48 12/4 12"));
        // Each row's Id is the block Id followed by the room, and its display name is the room
        // itself.
        for (const NodeRow &row : rows) {
            QCOMPARE(row.Id, "00010001" + row.EquipNum);
            QCOMPARE(row.cn_name, row.EquipNum);
            QCOMPARE(row.type, NodeKind::IndoorPhone);
            QCOMPARE(row.pwd, QString("6824"));
            QCOMPARE(row.ring, QString("2"));
        }
    }

    void storedFloorsStartBelowGround()
    {
        // With 2 floors below ground, the first 4 phones go on -2, the next 4 on -1, then on 1
        // upwards. The stored floor follows the phone's position among the block's floors, not the
        // room number.
        const QList<NodeRow> rows = generateMatrix("00010001", plan(MatrixFields{}), {64, 2});
        QCOMPARE(rows.size(), 48);
        QStringList floors;
        for (int i = 0; i < rows.size(); i += 4)
            floors << rows[i].upfloor;
        QCOMPARE(floors,
                 (QStringList{"-2", "-1", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
    }

    void distributorsAndPorts()
    {
        MatrixFields twoPorts;
        twoPorts.lastPort = "2";
        // With ports 1 and 2 only, every second phone moves to the next distributor, whatever its
        // room floor: 0104 is 2/2 and 0201 is 3/1.
        QCOMPARE(describe(generateMatrix("00010001", plan(twoPorts), {64, 0})).mid(0, 5),
                 (QStringList{"0101 A1 1/1 1", "0102 A2 1/2 1", "0103 A3 2/1 1", "0104 A4 2/2 1",
                              "0201 A5 3/1 2"}));

        // Distributors 253, 254 and 255, then the generation stops.
        MatrixFields from253;
        from253.firstDistributor = "253";
        const QList<NodeRow> rows = generateMatrix("00010001", plan(from253), {64, 0});
        // Three distributors of 4 ports give 12 of the 48 rooms; planMatrix later refuses the rows
        // on 254 and 255.
        QCOMPARE(rows.size(), 12);
        QCOMPARE(rows.last().MacNO + "/" + rows.last().MacPort, QString("255/4"));
    }

    void generationStopsAboveTheTopFloor()
    {
        // 14 rooms pass the check on 3 floors, but the 13th phone would be on floor 4.
        const QList<NodeRow> rows =
            generateMatrix("00010001", plan(rectangle("0101", "0207")), {3, 0});
        // Phones 1 to 4 go on floor 1, 5 to 8 on floor 2 and 9 to 12 on floor 3. The 13th, room
        // 0206, would need floor 4 and is not generated. Since the stored floor comes from the
        // position, room 0205 is on floor 3.
        QCOMPARE(rows.size(), 12);
        QCOMPARE(rows.last().EquipNum, QString("0205"));
        QCOMPARE(rows.last().upfloor, QString("3"));
    }

    void emptyRectangleGeneratesNothing()
    {
        // 0105 to 0101 runs backwards in the room part and 0301 to 0104 in the floor part; either
        // gives no rows.
        QVERIFY(generateMatrix("00010001", plan(rectangle("0105", "0101")), {64, 0}).isEmpty());
        QVERIFY(generateMatrix("00010001", plan(rectangle("0301", "0104")), {64, 0}).isEmpty());
    }

    void hostNamesChangeLetterEveryForty()
    {
        // The letter is A plus the number divided by 40. 39 / 40 = 0 gives A, 40 gives B, 80 gives
        // C, and 250 / 40 = 6 gives G.
        QCOMPARE(matrixHostName(1), QString("A1"));
        QCOMPARE(matrixHostName(39), QString("A39"));
        QCOMPARE(matrixHostName(40), QString("B40"));
        QCOMPARE(matrixHostName(80), QString("C80"));
        const QList<NodeRow> rows =
            generateMatrix("00010001", plan(rectangle("0101", "1025", "25")), {64, 0});
        QCOMPARE(rows.size(), 250);
        QCOMPARE(rows.last().Username, QString("G250"));
    }

    // Every room is checked against the block's phones and the rooms before it, before
    // anything is written. Block A has rooms 0101 (tom, 2/3) and 0102 (Baker, 3/2).
    void planRefusesWhatTheBlockHasAlready()
    {
        CoreFixture f;
        MatrixFields fields = rectangle("0101", "0104");
        fields.firstDistributor = "2";
        // load reads the block's stored phones. Accepted 0104 keeps its generated values: port 2/4
        // and floor -2, the lowest of the block's 2 floors below ground.
        const MatrixCheck check = planMatrix(*BlockRoster::load(f.store, "00010001"), plan(fields));
        QStringList refused;
        for (const MatrixVerdict &verdict : check.refused)
            refused << verdict.row.EquipNum + "  " + verdict.refusal.reason();
        // 0101 and 0102 are refused for their rooms even though their ports are free. 0103's room
        // is free, but its port 2/3 is tom's.
        QCOMPARE(refused,
                 (QStringList{"0101  room \"0101\" is used by another indoor phone of the block",
                              "0102  room \"0102\" is used by another indoor phone of the block",
                              "0103  port \"2/3\" is used by indoor phone 0101 of the block"}));
        QCOMPARE(describe(check.accepted), QStringList{"0104 A4 2/4 -2"});
        // With at most 2 refusals listed, the third is summed up as "... and 1 more.", and the
        // question offers the one accepted row.
        QCOMPARE(DirectoryTexts::matrixRefused(check, 2, true),
                 QString("3 of the 4 indoor phones cannot be created:\n"
                         "0101  room \"0101\" is used by another indoor phone of the block\n"
                         "0102  room \"0102\" is used by another indoor phone of the block\n"
                         "... and 1 more.\n"
                         "Create the other 1?"));
    }

    // A second matrix input on the same block: its host names start again at A1, so every
    // room is refused instead of doubling the names; distributors 254 and 255 are refused.
    void secondMatrixAndDistributorsPast253()
    {
        CoreFixture f;
        // The roster is built from the block's row instead of being loaded from the store. The
        // first matrix's accepted rows are then added with put, as if they had been written.
        const BlockRoster empty(**f.store.nodeById("00010003"));
        BlockRoster full = empty;
        for (const NodeRow &row : planMatrix(empty, plan(rectangle("0201", "0204"))).accepted)
            full.put(row);
        // The second rectangle restarts host names at A1, so every row clashes with a name of the
        // first four.
        const MatrixCheck again = planMatrix(full, plan(rectangle("0301", "0304")));
        QCOMPARE(again.accepted.size(), 0);
        for (const MatrixVerdict &verdict : again.refused)
            QCOMPARE(verdict.refusal.clash, Violation::HostNameUsed);

        // 0201 to 0312 is 24 rooms, but generation stops after distributors 253 to 255, giving 12
        // rows. Only the 4 rows on 253 are accepted; the 8 on 254 and 255 are refused for their
        // distributor field.
        MatrixFields from253 = rectangle("0201", "0312");
        from253.firstDistributor = "253";
        const MatrixCheck check = planMatrix(empty, plan(from253));
        QCOMPARE(check.generated(), 12);
        QCOMPARE(check.accepted.size(), 4);
        for (const NodeRow &row : check.accepted)
            QCOMPARE(row.MacNO, QString("253"));
        for (const MatrixVerdict &verdict : check.refused)
            QCOMPARE(verdict.refusal.field, NodeField::Distributor);
    }

    void insertionIsOneUnit()
    {
        CoreFixture f;
        const QList<NodeRow> rows =
            generateMatrix("00010001", plan(rectangle("0103", "0104")), {18, 2});
        // The result holds the number of rows written.
        const auto inserted = insertMatrix(f.store, rows);
        QVERIFY2(inserted.ok(), qPrintable(inserted.error()));
        QCOMPARE(*inserted, 2);
        // The first phone of a block with 2 floors below ground gets host A1 and stored floor -2,
        // and downfloor is stored as 0.
        const NodeRow stored = **f.store.nodeById("000100010103");
        QCOMPARE(stored.Username, QString("A1"));
        QCOMPARE(stored.upfloor, QString("-2"));
        QCOMPARE(stored.downfloor, QString("0"));
    }

    void aFailedRowUndoesTheWholeRun()
    {
        CoreFixture f;
        QList<NodeRow> rows = generateMatrix("00010003", plan(rectangle("0201", "0210")), {64, 0});
        rows[7].MacNO = "x"; // refused by the integer column
        const auto outcome = insertMatrix(f.store, rows);
        QVERIFY(!outcome.ok());
        // Block 00010003 holds 39 indoor phones before the run, and after the failing eighth row
        // it still holds 39. So the seven rows before the failure were not kept either.
        QCOMPARE(*f.store.countIndoorPhones("00010003"), 39);
    }
};

// Runs the slots with a console application object, since the tests need no widgets.
QTEST_GUILESS_MAIN(TestMatrixInput)
#include "test_matrix_input.moc"
