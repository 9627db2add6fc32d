/*
 * Tests DirectoryStore against a fresh SQLite file for each test. Nodes live as rows of Tusers,
 * whose Ids join community, block and room numbers; cards live in Tcard and door stations are kept
 * per block. init opens a new file in its own numbered folder and cleanup deletes the store, so no
 * test sees another's rows. The helpers build rows for the three node kinds and flatten results
 * into lists of Ids or card numbers, which are compared in order. scalarOnFile and execOnFile
 * reach the file through their own connection, to inspect it or to set up files and triggers
 * behind the store's back.
 */
#include "RawSql.h"

#include "core/store/DirectoryStore.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A community's Id is its bare number, such as 0001. Both name fields hold "Community 0001",
// MacNO, MacPort and ring are 1, pwd is 6824, and both floors are 0.
NodeRow community(const QString &number)
{
    const QString name = "Community " + number;
    return {number, number, NodeKind::Community, name, name, "1", "1", "6824", "1", "0", "0"};
}

// A block's Id is its community's Id followed by its number, so block("0001", "0002") gives
// 00010002. The name has two spaces after "Block", which later tests match exactly, and upfloor is
// 64.
NodeRow block(const QString &communityId, const QString &number)
{
    const QString name = "Block  " + number;
    return {communityId + number,
            number,
            NodeKind::Block,
            name,
            name,
            "1",
            "1",
            "6824",
            "1",
            "64",
            "0"};
}

// A phone's Id appends the room to its block's Id, so "00010001" and "0101" give 000100010101. The
// room also serves as EquipNum and cn_name and the host as Username; pwd is 0123, ring 2 and
// upfloor 3.
NodeRow phone(const QString &blockId, const QString &room, const QString &host,
              const QString &distributor = "1", const QString &port = "1")
{
    return {blockId + room,
            room,
            NodeKind::IndoorPhone,
            room,
            host,
            distributor,
            port,
            "0123",
            "2",
            "3",
            "0"};
}

// Ids come out in the order the store returned them, so each comparison checks the ordering as
// well as the membership.
QStringList ids(const Result<QList<NodeRow>> &rows)
{
    QStringList list;
    for (const NodeRow &row : rows.value())
        list << row.Id;
    return list;
}

QStringList cardNumbers(const Result<QList<CardRow>> &cards)
{
    QStringList list;
    for (const CardRow &card : cards.value())
        list << card.cardnumber;
    return list;
}

// The first value of a statement run on the file through a connection of the test's own.
QVariant scalarOnFile(const QString &file, const QString &statement)
{
    // Each call uses a new connection name, so it never clashes with the store's own connection or
    // with an earlier call's.
    static int serial = 0;
    const QString name = QStringLiteral("test-scalar-%1").arg(++serial);
    QVariant result;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
        db.setDatabaseName(file);
        // If opening or the statement fails, result stays an invalid QVariant, which toInt reads
        // as 0.
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(statement) && query.next())
                result = query.value(0);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

} // namespace

// m_store is allocated anew for each test, so cleanup can destroy it, and with it its connection,
// before the next init opens another file.
class TestStore : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_file;
    DirectoryStore *m_store = nullptr;
    // Gives each test its own folder (t1, t2, ...) inside the one temporary directory, so every
    // test starts from a file that has never existed.
    int m_serial = 0;

    DirectoryStore &store() { return *m_store; }

    // A failing QVERIFY2 here returns only from add, so the failure is recorded with the row's Id
    // and the store's error, but the calling test carries on.
    void add(const NodeRow &row)
    {
        Status added = store().insertNode(row);
        QVERIFY2(added.ok(), qPrintable(row.Id + ": " + added.error()));
    }

    // Community 0001 with blocks 0001 and 0002, community 0010 with block 0002: the Ids of
    // 0010's rows share their first characters with 0001's.
    void addTwoCommunities()
    {
        // The resulting Ids are 0001, then 00010001 with 000100010101, then 00010002 with
        // 000100020101 and 000100020102 (Cid on port 2), then 0010, then 00100002 with
        // 001000020101.
        add(community("0001"));
        add(block("0001", "0001"));
        add(phone("00010001", "0101", "Ann"));
        add(block("0001", "0002"));
        add(phone("00010002", "0101", "Bob"));
        add(phone("00010002", "0102", "Cid", "1", "2"));
        add(community("0010"));
        add(block("0010", "0002"));
        add(phone("00100002", "0101", "Dan"));
    }

private slots:
    void init()
    {
        // Any Qt warning, including one from the SQL module, fails the test.
        QTest::failOnWarning(QRegularExpression(".*"));
        QVERIFY(m_dir.isValid());
        // For example, the third test opens t3/database/indoorphone.mdb. That folder does not
        // exist beforehand, and the first test expects the file to exist once the store has opened
        // it.
        m_file = m_dir.filePath(QString("t%1/database/indoorphone.mdb").arg(++m_serial));
        m_store = new DirectoryStore;
        Status opened = m_store->open(m_file);
        QVERIFY2(opened.ok(), qPrintable(opened.error()));
    }

    void cleanup()
    {
        delete m_store;
        m_store = nullptr;
    }

    void newFileHasSchemaAndReopens()
    {
        QVERIFY(QFile::exists(m_file));
        // A newly created file reads back as an empty tree.
        QVERIFY(store().readTree()->isEmpty());
        add(community("0001"));
        store().close();
        QVERIFY(!store().isOpen());
        // After close, queries fail; the store does not reopen the file on its own.
        QVERIFY(!store().communities().ok());

        Status reopened = store().open(m_file);
        QVERIFY2(reopened.ok(), qPrintable(reopened.error()));
        QCOMPARE(ids(store().communities()), QStringList{"0001"});

        // The schema version lives in SQLite's user_version. Both tables must be declared STRICT,
        // which makes SQLite enforce their column types.
        QCOMPARE(scalarOnFile(m_file, "PRAGMA user_version").toInt(),
                 DirectoryStore::SchemaVersion);
        QCOMPARE(scalarOnFile(m_file, "SELECT count(*) FROM sqlite_master WHERE name IN "
                                      "('Tusers', 'Tcard') AND sql LIKE '%STRICT'")
                     .toInt(),
                 2);
    }

    void connectionIsRemovedWithTheStore()
    {
        // Comparing the connection lists shows that each store adds exactly one named connection
        // and its destructor removes it.
        const QStringList before = QSqlDatabase::connectionNames();
        {
            DirectoryStore second;
            QVERIFY(second.open(m_file).ok());
            QCOMPARE(QSqlDatabase::connectionNames().size(), before.size() + 1);
            // add writes through m_store while second reads the same file, so one store sees rows
            // the other has committed.
            add(community("0001"));
            QCOMPARE(ids(second.communities()), QStringList{"0001"});
        }
        QCOMPARE(QSqlDatabase::connectionNames(), before);
    }

    void filesThatAreNotDirectoriesAreRefusedUntouched_data()
    {
        QTest::addColumn<QByteArray>("text");        // written as the file, or empty
        QTest::addColumn<QStringList>("statements"); // run on a fresh SQLite file otherwise
        QTest::addColumn<QString>("reason");

        // Every row's error must contain the given reason and the file's path. For "empty file"
        // the empty text is written as a zero-byte file, while "newer schema" sets user_version 99
        // on an otherwise empty database.
        QTest::newRow("text file")
            << QByteArray("Id;EquipNum\n0001;0001\n") << QStringList{} << "file is not a database";
        QTest::newRow("empty file") << QByteArray() << QStringList{} << "no table Tusers";
        QTest::newRow("other tables")
            << QByteArray() << QStringList{"CREATE TABLE Other(x)"} << "no table Tusers";
        QTest::newRow("no card table")
            << QByteArray()
            << QStringList{"CREATE TABLE Tusers(Id, EquipNum, type, cn_name, Username, MacNO, "
                           "MacPort, pwd, ring, upfloor, downfloor)"}
            << "no table Tcard";
        QTest::newRow("column missing")
            << QByteArray()
            << QStringList{"CREATE TABLE Tusers(Id, EquipNum, type, cn_name, Username, MacNO, "
                           "MacPort, ring, upfloor, downfloor)",
                           "CREATE TABLE Tcard(cardnumber, owner, lift)"}
            << "table Tusers has no column pwd";
        QTest::newRow("newer schema")
            << QByteArray() << QStringList{"PRAGMA user_version = 99"} << "newer version";
    }
    void filesThatAreNotDirectoriesAreRefusedUntouched()
    {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, statements);
        QFETCH(QString, reason);

        const QString file = m_dir.filePath("other.mdb");
        // The path is removed first, since every row reuses the same file name.
        QFile::remove(file);
        if (statements.isEmpty()) {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(text);
        } else {
            execOnFile(file, statements);
        }
        // The raw bytes are kept so that, at the end, a refused open can be shown to leave the
        // file byte for byte unchanged.
        QFile in(file);
        QVERIFY(in.open(QIODevice::ReadOnly));
        const QByteArray before = in.readAll();
        in.close();

        DirectoryStore other;
        Status opened = other.open(file);
        QVERIFY(!opened.ok());
        QVERIFY2(opened.error().contains(file), qPrintable(opened.error()));
        QVERIFY2(opened.error().contains(reason), qPrintable(opened.error()));
        // After a refused open the store stays closed, and both reads and writes fail.
        QVERIFY(!other.isOpen());
        QVERIFY(!other.readTree().ok());
        QVERIFY(!other.insertNode(community("0001")).ok());

        QVERIFY(in.open(QIODevice::ReadOnly));
        QCOMPARE(in.readAll(), before);
    }

    void integerColumnsConvertNumericTextAndRefuseOtherText_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("stored"); // null: refused

        // For integer columns, numeric text is converted: blanks are trimmed, the minus sign is
        // kept and leading zeros are dropped. Letters, a quote or an empty string are refused. pwd
        // is a text column, so its "0012" stays as typed.
        QTest::newRow("distributor number") << "MacNO"
                                            << "12"
                                            << "12";
        QTest::newRow("port with blanks") << "MacPort"
                                          << " 3 "
                                          << "3";
        QTest::newRow("floor below ground") << "upfloor"
                                            << "-2"
                                            << "-2";
        QTest::newRow("ring with leading zero") << "ring"
                                                << "02"
                                                << "2";
        QTest::newRow("distributor letters") << "MacNO"
                                             << "abc" << QString();
        QTest::newRow("port digits then letter") << "MacPort"
                                                 << "3a" << QString();
        QTest::newRow("ring empty") << "ring"
                                    << "" << QString();
        QTest::newRow("floor with quote") << "upfloor"
                                          << "1'" << QString();
        // Text columns keep digits as typed.
        QTest::newRow("password leading zeros") << "pwd"
                                                << "0012"
                                                << "0012";
    }
    void integerColumnsConvertNumericTextAndRefuseOtherText()
    {
        QFETCH(QString, column);
        QFETCH(QString, given);
        QFETCH(QString, stored);

        add(community("0001"));
        add(block("0001", "0001"));
        NodeRow row = phone("00010001", "0101", "Ann");
        // A pointer to member selects the NodeRow field named by the row's column, and any name
        // not listed falls through to pwd.
        QString NodeRow::*field = column == "MacNO"     ? &NodeRow::MacNO
                                  : column == "MacPort" ? &NodeRow::MacPort
                                  : column == "upfloor" ? &NodeRow::upfloor
                                  : column == "ring"    ? &NodeRow::ring
                                                        : &NodeRow::pwd;
        row.*field = given;

        Status inserted = store().insertNode(row);
        // edited carries the same value, so the edit path is held to the same rule as the insert.
        NodeRow edited = phone("00010001", "0101", "Ann");
        edited.*field = given;
        if (stored.isNull()) {
            QVERIFY(!inserted.ok());
            QVERIFY2(inserted.error().contains(column), qPrintable(inserted.error()));
            // nodeById yields a Result holding an optional, and an empty optional shows the
            // refused insert left no row behind.
            QVERIFY(!store().nodeById(row.Id)->has_value());
            // The same refusal when an edit writes the value.
            add(phone("00010001", "0101", "Ann"));
            Status changed = store().changeNode(row.Id, edited);
            QVERIFY(!changed.ok());
            QCOMPARE(store().nodeById(row.Id)->value(), phone("00010001", "0101", "Ann"));
        } else {
            QVERIFY2(inserted.ok(), qPrintable(inserted.error()));
            // The value reads back normalised (" 3 " as 3, "02" as 2), and writing the same text
            // again through changeNode gives the same stored value.
            QCOMPARE(store().nodeById(row.Id)->value().*field, stored);
            QVERIFY(store().changeNode(row.Id, edited).ok());
            QCOMPARE(store().nodeById(row.Id)->value().*field, stored);
        }
    }

    void duplicatesAreRefused()
    {
        add(community("0001"));
        // SQLite's UNIQUE error shows up in the message, and the insert with the default downfloor
        // hits the same key.
        Status again = store().insertNode(community("0001"));
        QVERIFY(!again.ok());
        QVERIFY2(again.error().contains("UNIQUE"), qPrintable(again.error()));
        QVERIFY(!store().insertNodeWithDefaultDownfloor(community("0001")).ok());
        QCOMPARE(store().communities()->size(), 1);

        // Card numbers are unique too. The second insert fails, naming cardnumber, and the card
        // keeps its first owner.
        QVERIFY(store().insertCard({"0000000001", "000100010101", "FF"}).ok());
        Status card = store().insertCard({"0000000001", "000100010102", "00"});
        QVERIFY(!card.ok());
        QVERIFY2(card.error().contains("cardnumber"), qPrintable(card.error()));
        QCOMPARE(store().cardByNumber("0000000001")->value().owner, QString("000100010101"));
    }

    void hostNameChecksIgnoreCaseWithinTheBlock()
    {
        addTwoCommunities();
        add(phone("00010002", "0103", "carl", "1", "3"));
        add(phone("00010002", "0104", "Eve", "1", "4"));

        // Host names compare without case but must match in full, so "Bo" does not match Bob. Only
        // the given block's phones count, which is why Ann, in block 00010001, does not.
        QCOMPARE(store().hostNameUsed("00010002", "BOB").value(), true);
        QCOMPARE(store().hostNameUsed("00010002", "bob").value(), true);
        QCOMPARE(store().hostNameUsed("00010002", "Bo").value(), false);
        QCOMPARE(store().hostNameUsed("00010002", "Ann").value(), false); // another block
        // A block row carries its name as Username; it is not a host name.
        QCOMPARE(store().hostNameUsed("00010002", "Block  0002").value(), false);

        // Counts the block's phones whose host name starts with the letter, in either case: Cid
        // and carl for c. The % character matches nothing, so it is not treated as a LIKE
        // wildcard.
        QCOMPARE(store().countHostNamesWithInitial("00010002", u'c').value(), 2); // Cid, carl
        QCOMPARE(store().countHostNamesWithInitial("00010002", u'C').value(), 2);
        QCOMPARE(store().countHostNamesWithInitial("00010002", u'B').value(), 1);
        QCOMPARE(store().countHostNamesWithInitial("00010002", u'%').value(), 0);

        // "102" counts as used because 0102 exists, so rooms that differ only by leading zeros are
        // the same room.
        QCOMPARE(store().roomUsed("00010002", "0102").value(), true);
        QCOMPARE(store().roomUsed("00010002", "102").value(), true);
        QCOMPARE(store().roomUsed("00010002", "0105").value(), false);
        // portUsed takes the distributor, then the port. Cid sits on 1 and 2 in block 00010002,
        // and the same pair in block 00010001 is free.
        QCOMPARE(store().portUsed("00010002", 1, 2).value(), true);
        QCOMPARE(store().portUsed("00010002", 2, 1).value(), false);
        QCOMPARE(store().portUsed("00010001", 1, 2).value(), false);
    }

    void rowsOfOneNodeAreFoundByIdPrefixOnly()
    {
        addTwoCommunities();
        add(community("0100"));
        add(block("0100", "0001"));

        QCOMPARE(ids(store().communities()), (QStringList{"0001", "0010", "0100"}));
        // children matches on the beginning of the Id only. 00010001 contains 0010 in its middle,
        // yet only 00100002 begins with it.
        QCOMPARE(ids(store().children("0001", NodeKind::Block)),
                 (QStringList{"00010001", "00010002"}));
        QCOMPARE(ids(store().children("0010", NodeKind::Block)), QStringList{"00100002"});
        QCOMPARE(ids(store().children("00010002", NodeKind::IndoorPhone)),
                 (QStringList{"000100020101", "000100020102"}));
        QCOMPARE(store().countIndoorPhones("00010002").value(), 2);
        QCOMPARE(store().countIndoorPhones("00100002").value(), 1);
        // A full phone Id also works here: it is the beginning of that phone's own Id only.
        QCOMPARE(ids(store().indoorPhonesByHostName("000100020102")), QStringList{"000100020102"});
        // Wildcard characters in an Id match only themselves.
        QVERIFY(store().children("00_1", NodeKind::Block)->isEmpty());
        QVERIFY(store().children("%", NodeKind::Block)->isEmpty());
        // Numbering is per community. 0001 holds blocks 0001 and 0002, 0010 holds only 0002, and
        // 0100 holds only 0001, giving 0003, 0003 and 0002.
        QCOMPARE(store().nextNumber(NodeKind::Block, "0001").value(), QString("0003"));
        QCOMPARE(store().nextNumber(NodeKind::Block, "0010").value(), QString("0003"));
        QCOMPARE(store().nextNumber(NodeKind::Block, "0100").value(), QString("0002"));
        QCOMPARE(store().nodeById("00010002")->value().cn_name, QString("Block  0002"));
        // "0002" is no node's Id, even though block 00010002 ends with it.
        QVERIFY(!store().nodeById("0002")->has_value());
    }

    void nextNumber_data()
    {
        QTest::addColumn<QStringList>("equipNums"); // of blocks of community 0001
        QTest::addColumn<QString>("expected");

        // Each row's numbers become EquipNum of blocks in community 0001. The expected values fit
        // taking the highest EquipNum as text and adding one to its number. "door" sorts above
        // "0001" and reads as 0, giving 0001, and 9999 gives the five-digit 10000.
        QTest::newRow("no sibling") << QStringList{} << "0001";
        QTest::newRow("gap is not reused") << QStringList{"0001", "0003"} << "0004";
        QTest::newRow("highest by text") << QStringList{"0009", "0010", "0002"} << "0011";
        QTest::newRow("not a number counts as 0") << QStringList{"0001", "door"} << "0001";
        QTest::newRow("more than four digits") << QStringList{"9999", "0005"} << "10000";
    }
    void nextNumber()
    {
        QFETCH(QStringList, equipNums);
        QFETCH(QString, expected);

        add(community("0001"));
        add(community("0002"));
        // A block of another community with the higher number 0020, which must not count.
        add(block("0002", "0020")); // another community's block
        int serial = 0;
        for (const QString &number : equipNums) {
            // Ids stay distinct through serial, while EquipNum is overwritten with the row's
            // number, so in these rows the Id and the number can differ.
            NodeRow row = block("0001", QString::asprintf("%04d", ++serial));
            row.EquipNum = number;
            add(row);
        }
        QCOMPARE(store().nextNumber(NodeKind::Block, "0001").value(), expected);
    }

    void nextNumberOfCommunitiesAndPhones()
    {
        // With no communities yet the first number is 0001, and communities take no parent Id.
        QCOMPARE(store().nextNumber(NodeKind::Community).value(), QString("0001"));
        add(community("0001"));
        add(community("0003"));
        QCOMPARE(store().nextNumber(NodeKind::Community).value(), QString("0004"));
        add(block("0001", "0001"));
        QCOMPARE(store().nextNumber(NodeKind::IndoorPhone, "00010001").value(), QString("0001"));
        add(phone("00010001", "0101", "Ann"));
        add(phone("00010001", "0812", "Bob"));
        // For phones the highest room, 0812, gives 0813, still four digits; the gap between 0101
        // and 0812 is not filled.
        QCOMPARE(store().nextNumber(NodeKind::IndoorPhone, "00010001").value(), QString("0813"));
    }

    void nextFreePort_data()
    {
        QTest::addColumn<QStringList>("pairs"); // distributor:port of the block's phones
        QTest::addColumn<int>("distributor");
        QTest::addColumn<int>("port");

        // The next pair follows the highest distributor, compared as a number, and then its
        // highest port. Port 4 is the last, so 2:4 rolls over to 3:1, and 5:7 rolls over to 6:1.
        // After 253:4, or any stored distributor above 253, the lowest free pair is taken: 1:2 in
        // both rows.
        QTest::newRow("empty block") << QStringList{} << 1 << 1;
        QTest::newRow("next port") << QStringList{"1:1", "1:2"} << 1 << 3;
        QTest::newRow("port 4 rolls over") << QStringList{"1:1", "2:4", "2:3"} << 3 << 1;
        QTest::newRow("gap is not reused") << QStringList{"1:1", "1:3"} << 1 << 4;
        QTest::newRow("highest distributor first") << QStringList{"1:4", "2:1", "10:2"} << 10 << 3;
        QTest::newRow("port above 4 rolls over") << QStringList{"5:7"} << 6 << 1;
        // A door station addresses distributors up to 253: past it, the first free pair.
        QTest::newRow("after 253 port 4, the first gap")
            << QStringList{"1:1", "1:3", "253:4"} << 1 << 2;
        QTest::newRow("after a stored 254, the first gap") << QStringList{"1:1", "254:2"} << 1 << 2;
    }
    void nextFreePort()
    {
        QFETCH(QStringList, pairs);
        QFETCH(int, distributor);
        QFETCH(int, port);

        add(community("0001"));
        add(block("0001", "0001"));
        add(block("0001", "0002"));
        // A phone of the sibling block on 200:4 must not affect the answer for block 00010001.
        add(phone("00010002", "0101", "Other", "200", "4"));
        int room = 100;
        for (const QString &pair : pairs) {
            const QStringList parts = pair.split(':');
            ++room;
            // Rooms 0101, 0102 and so on, with hosts H101, H102 and so on, keep the phones
            // distinct, so only their pairs vary between rows.
            add(phone("00010001", QString::number(room).rightJustified(4, '0'),
                      "H" + QString::number(room), parts[0], parts[1]));
        }
        QCOMPARE(store().nextFreePort("00010001").value(), (DistributorPort{distributor, port}));
    }

    void renumberingMovesTheSubtreeAndItsCards()
    {
        addTwoCommunities();
        QVERIFY(store().insertCard({"0000000001", "000100020101", "AA"}).ok());
        QVERIFY(store().insertCard({"0000000002", "000100010101", "BB"}).ok());
        // Snapshot taken before the change, so that afterwards everything outside the renumbered
        // block can be compared whole.
        const DirectoryTree before = store().readTree().value();

        NodeRow renamed = block("0001", "0005");
        renamed.cn_name = "Tower";
        renamed.upfloor = "20";
        // Moving 00010002 to 00010005 rewrites the beginning of its phones' Ids and of their
        // cards' owners, so 000100020101 becomes 000100050101. Every other field of the phones
        // stays as it was.
        Status changed = store().changeNode("00010002", renamed);
        QVERIFY2(changed.ok(), qPrintable(changed.error()));

        QCOMPARE(ids(store().children("0001", NodeKind::Block)),
                 (QStringList{"00010001", "00010005"}));
        const QList<NodeRow> moved = store().children("00010005", NodeKind::IndoorPhone).value();
        const QList<NodeRow> old = before.communities[0].blocks[1].indoorPhones;
        QCOMPARE(moved.size(), old.size());
        for (qsizetype i = 0; i < moved.size(); ++i) {
            NodeRow expected = old[i];
            // The first eight characters are the block's Id, and mid(8) keeps the room part.
            expected.Id = "00010005" + old[i].Id.mid(8);
            QCOMPARE(moved[i], expected);
        }
        QVERIFY(store().children("00010002", NodeKind::IndoorPhone)->isEmpty());
        // Nothing else changed.
        const DirectoryTree after = store().readTree().value();
        // blocks[1] is still the renumbered block, because 00010005 sorts after 00010001. Block
        // 00010001 and community 0010 must equal the snapshot.
        QCOMPARE(after.communities[0].blocks[0], before.communities[0].blocks[0]);
        QCOMPARE(after.communities[1], before.communities[1]);
        QCOMPARE(after.communities[0].blocks[1].row.cn_name, QString("Tower"));
        QCOMPARE(after.communities[0].blocks[1].row.upfloor, QString("20"));

        QCOMPARE(store().cardByNumber("0000000001")->value().owner, QString("000100050101"));
        QCOMPARE(store().cardByNumber("0000000002")->value().owner, QString("000100010101"));

        // A community takes every level below it along.
        Status community10 = store().changeNode("0001", community("0007"));
        QVERIFY2(community10.ok(), qPrintable(community10.error()));
        QCOMPARE(ids(store().children("0007", NodeKind::IndoorPhone)),
                 (QStringList{"000700010101", "000700050101", "000700050102"}));
        QCOMPARE(store().cardByNumber("0000000001")->value().owner, QString("000700050101"));
        QCOMPARE(ids(store().children("0010", NodeKind::IndoorPhone)), QStringList{"001000020101"});
    }

    // A block's door station lives and dies with the block: renumbered with it (or with its
    // community), deleted with it, so that a new block given the old Id has none.
    void doorStationsFollowTheirBlocks()
    {
        addTwoCommunities();
        // Door stations are kept by block Id. stationCode yields 000201 for station 0002 with 1,
        // and the check recorded later is stored alongside.
        QVERIFY(store().setDoorStation("00010002", "0002", "1").ok());
        QVERIFY(store().setDoorStation("00100002", "0009", "3").ok());
        QVERIFY(store()
                    .recordCheck("00010002", "2026-12-13 05:23:01", "differs (1)",
                                 "0101  differs  pwd directory=6824 station=1234")
                    .ok());
        const DoorStationRow checked{
            "00010002",    "0002",
            "1",           "2026-12-13 05:23:01",
            "differs (1)", "0101  differs  pwd directory=6824 station=1234"};
        QCOMPARE(store().doorStationOf("00010002").value(), std::optional(checked));
        QCOMPARE(checked.stationCode(), QString("000201"));

        // The same door station again keeps its last check; another forgets it.
        QVERIFY(store().setDoorStation("00010002", "0002", "1").ok());
        QCOMPARE(store().doorStationOf("00010002").value(), std::optional(checked));
        QVERIFY(store().setDoorStation("00010002", "0003", "1").ok());
        QCOMPARE(store().doorStationOf("00010002").value()->outcome, QString());
        QVERIFY(store().setDoorStation("00010002", "0002", "1").ok());

        QVERIFY(store().changeNode("00010002", block("0001", "0005")).ok());
        QVERIFY(!store().doorStationOf("00010002")->has_value());
        QCOMPARE(store().doorStationOf("00010005").value()->station, QString("0002"));
        QVERIFY(store().changeNode("0001", community("0007")).ok());
        QCOMPARE(store().doorStationOf("00070005").value()->station, QString("0002"));
        // doorStationsBelow goes by the beginning of the Id, so 0010's station at 00100002 is the
        // only one below 0010.
        QCOMPARE(store().doorStationsBelow("0010")->size(), 1); // 0010 is not below 0001

        // Deleting community 0007 removes its door station. A new block at 00070005 therefore
        // starts with none, and recordCheck fails for a block that has no station.
        QVERIFY(store().deleteNode("0007").ok());
        QVERIFY(store().doorStationsBelow("0007")->isEmpty());
        add(community("0007"));
        add(block("0007", "0005"));
        QVERIFY(!store().doorStationOf("00070005")->has_value());
        QVERIFY(!store().recordCheck("00070005", "2026-12-13 05:23:01", "in step", {}).ok());
        // Once 0010's station is forgotten, an empty Id lists every station in the file, and none
        // is left.
        QVERIFY(store().forgetDoorStation("00100002").ok());
        QVERIFY(store().doorStationsBelow({})->isEmpty());
    }

    // A file of the first schema (no door stations) is brought up to date when opened, its
    // rows untouched.
    void aFileOfTheFirstSchemaIsMigrated()
    {
        add(community("0001"));
        store().close();
        // Dropping Tstation and setting user_version to 1 turns the file into one of the first
        // schema. Reopening must raise it to version 2 and restore the station table.
        execOnFile(m_file, {"DROP TABLE Tstation", "PRAGMA user_version = 1"});
        QVERIFY(store().open(m_file).ok());
        QCOMPARE(scalarOnFile(m_file, "PRAGMA user_version").toInt(), 2);
        QCOMPARE(ids(store().communities()), QStringList{"0001"});
        QVERIFY(store().doorStationsBelow({})->isEmpty());
    }

    void editingWithoutRenumberingKeepsIds()
    {
        addTwoCommunities();
        // Editing only the name leaves the Ids of all phones below 0001 unchanged.
        const QStringList before = ids(store().children("0001", NodeKind::IndoorPhone));
        NodeRow renamed = community("0001");
        renamed.cn_name = "Garden";
        QVERIFY(store().changeNode("0001", renamed).ok());
        QCOMPARE(ids(store().children("0001", NodeKind::IndoorPhone)), before);
        QCOMPARE(store().nodeById("0001")->value().cn_name, QString("Garden"));

        // An indoor phone: its room number moves its Id and its cards, nothing else.
        QVERIFY(store().insertCard({"0000000003", "000100020102", "CC"}).ok());
        // Changing room 0102 to 0109 moves the Id to 000100020109 and card 0000000003's owner with
        // it. The new host, distributor and port are written as given.
        NodeRow moved = phone("00010002", "0109", "Cyd", "3", "4");
        QVERIFY(store().changeNode("000100020102", moved).ok());
        QCOMPARE(store().nodeById("000100020109")->value(), moved);
        QVERIFY(!store().nodeById("000100020102")->has_value());
        QCOMPARE(store().cardByNumber("0000000003")->value().owner, QString("000100020109"));

        // Only the node's own columns are written.
        NodeRow blockEdit = block("0001", "0001");
        blockEdit.MacNO = "99";
        blockEdit.pwd = "0000";
        QVERIFY(store().changeNode("00010001", blockEdit).ok());
        QCOMPARE(store().nodeById("00010001")->value(), block("0001", "0001"));

        // Changing an Id that no row has is an error and creates nothing.
        Status missing = store().changeNode("0042", community("0042"));
        QVERIFY(!missing.ok());
        QVERIFY(!store().nodeById("0042")->has_value());
    }

    void aFailingSecondStatementUndoesTheFirst()
    {
        addTwoCommunities();
        // A stray block row with no community: renumbering 0001 to 0002 renames the community
        // itself, then collides while moving block 00010001 onto it.
        add(block("0002", "0001"));
        QVERIFY(store().insertCard({"0000000001", "000100010101", "AA"}).ok());
        const DirectoryTree before = store().readTree().value();

        // The change must be undone as a whole: tree, Ids and card owner all match the snapshot,
        // and no 0002 community remains.
        Status changed = store().changeNode("0001", community("0002"));
        QVERIFY(!changed.ok());
        QVERIFY2(changed.error().contains("UNIQUE"), qPrintable(changed.error()));
        QCOMPARE(store().readTree().value(), before);
        QVERIFY(!store().nodeById("0002")->has_value());
        QCOMPARE(store().cardByNumber("0000000001")->value().owner, QString("000100010101"));

        // Deleting a block: its phones go first, then the block row is refused.
        execOnFile(m_file, {"CREATE TRIGGER keep BEFORE DELETE ON Tusers WHEN old.type = 1 "
                            "BEGIN SELECT RAISE(ABORT, 'block is kept'); END"});
        const auto deleted = store().deleteNode("00010002");
        QVERIFY(!deleted.ok());
        QVERIFY2(deleted.error().contains("block is kept"), qPrintable(deleted.error()));
        QCOMPARE(store().readTree().value(), before);
    }

    void nestedUnitsKeepOrUndoTogether()
    {
        // The inner unit fails and the outer one goes on, then fails too. Nothing added at either
        // level survives, and the outer error is the one returned.
        Status outer = store().inTransaction([this]() -> Status {
            add(community("0001"));
            Status inner = store().inTransaction([this]() -> Status {
                add(community("0002"));
                return Error{"inner refused"};
            });
            if (inner.ok())
                return Error{"inner should have failed"};
            add(community("0003"));
            return Error{"outer refused"};
        });
        QCOMPARE(outer.error(), QString("outer refused"));
        QVERIFY(store().communities()->isEmpty());

        // When both levels succeed, the rows from both are kept.
        QVERIFY(store()
                    .inTransaction([this]() -> Status {
                        add(community("0001"));
                        return store().inTransaction([this]() -> Status {
                            add(community("0002"));
                            return Status::success();
                        });
                    })
                    .ok());
        QCOMPARE(ids(store().communities()), (QStringList{"0001", "0002"}));
    }

    // A node goes with everything below it and the cards of its indoor phones, so that no card
    // is left to a phone made later with the same room; other blocks and communities keep theirs.
    void deletingANodeTakesItsSubtreeAndCards()
    {
        addTwoCommunities();
        QVERIFY(store().insertCard({"0000000001", "000100020101", "AA"}).ok());
        QVERIFY(store().insertCard({"0000000002", "001000020101", "AA"}).ok());
        // The three counts fit blocks, indoor phones and cards. 00010002 holds 0, 2 and 1, and
        // 0001 holds 2, 3 and 1. Card 0000000002 belongs under 0010 and is not counted.
        QCOMPARE(store().countBelow("00010002").value(), (SubtreeCount{0, 2, 1}));
        QCOMPARE(store().countBelow("0001").value(), (SubtreeCount{2, 3, 1}));

        const auto deleted = store().deleteNode("00010002");
        QVERIFY2(deleted.ok(), qPrintable(deleted.error()));
        // deleteNode returns the same counts for what it removed.
        QCOMPARE(deleted.value(), (SubtreeCount{0, 2, 1}));
        QCOMPARE(ids(store().children("0001", NodeKind::Block)), QStringList{"00010001"});
        QCOMPARE(ids(store().children("0001", NodeKind::IndoorPhone)), QStringList{"000100010101"});
        QCOMPARE(ids(store().children("0010", NodeKind::IndoorPhone)), QStringList{"001000020101"});
        QVERIFY(!store().cardByNumber("0000000001")->has_value());
        QVERIFY(store().cardByNumber("0000000002")->has_value());

        // A community goes with its blocks and phones; an Id nobody has is not an error.
        QCOMPARE(store().deleteNode("0001").value(), (SubtreeCount{1, 1, 0}));
        QVERIFY(!store().nodeById("00010001")->has_value());
        // An unknown Id returns zero counts rather than failing.
        QCOMPARE(store().deleteNode("0042").value(), SubtreeCount{});

        // Unlike deleteNode, these two remove rows but keep the cards. Card 0000000002 of phone
        // 001000020101 is still there afterwards.
        QCOMPARE(store().deleteIndoorPhones("00100002").value(), 1);
        QCOMPARE(store().deleteChildren("0010", NodeKind::Block).value(), 1);
        QCOMPARE(ids(store().communities()), QStringList{"0010"});
        // Cards of phones replaced by an import or a read-back stay with their rooms.
        QVERIFY(store().cardByNumber("0000000002")->has_value());
    }

    void quotesAreStoredAndFoundAsTyped()
    {
        NodeRow row = community("0001");
        // Quotes and SQL-like text must be stored and searched verbatim. The Username x' OR '1'='1
        // must match only itself.
        row.cn_name = "O'Brien \"Court\"";
        row.Username = "x' OR '1'='1";
        add(row);
        add(block("0001", "0001"));
        NodeRow host = phone("00010001", "0101", "Tom's \"A\"");
        add(host);

        QCOMPARE(store().nodeById("0001")->value(), row);
        // Case is ignored for names with quotes as well. The community's Username is not a host
        // name in block 00010001.
        QCOMPARE(store().hostNameUsed("00010001", "tom's \"a\"").value(), true);
        QCOMPARE(store().hostNameUsed("00010001", "x' OR '1'='1").value(), false);
        // No host name starts with a quote, since Tom's starts with T.
        QCOMPARE(store().countHostNamesWithInitial("00010001", u'\'').value(), 0);
        QCOMPARE(store().indoorPhonesByHostName("00010001")->first(), host);

        const CardRow card{"0000000001", "000100010101", "A'\"B"};
        QVERIFY(store().insertCard(card).ok());
        QCOMPARE(store().cardByNumber("0000000001")->value(), card);

        NodeRow renamed = host;
        renamed.Username = "Ann \"O'Neil\"";
        QVERIFY(store().changeNode(host.Id, renamed).ok());
        QCOMPARE(store().nodeById(host.Id)->value().Username, renamed.Username);
        QCOMPARE(store().communities()->size(), 1);
    }

    // The given downfloor of 5 is ignored and 0 is stored.
    void insertWithoutDownfloorTakesTheDefault()
    {
        NodeRow row = phone("00010001", "0101", "Ann");
        row.downfloor = "5";
        QVERIFY(store().insertNodeWithDefaultDownfloor(row).ok());
        QCOMPARE(store().nodeById(row.Id)->value().downfloor, QString("0"));
    }

    void downloadAndExportOrders()
    {
        add(community("0001"));
        add(block("0001", "0001"));
        add(phone("00010001", "0201", "bea", "2", "1"));
        add(phone("00010001", "0101", "Carl", "1", "1"));
        add(phone("00010001", "0102", "Al", "1", "2"));
        NodeRow noRing = phone("00010001", "0103", "Dee", "1", "3");
        noRing.ring = QString();
        add(noRing);

        // Phones come out ordered by host name without case (Al, bea, Carl, Dee), not by room.
        QCOMPARE(ids(store().indoorPhonesByHostName("00010001")),
                 (QStringList{"000100010102", "000100010201", "000100010101", "000100010103"}));

        // Export rows are ordered by room, 0101 first and 0201 last, under these seven titles.
        // Floor comes back as a 64-bit integer (upfloor 3), and the phone with no ring, 0103 at
        // index 2, exports a null.
        const ExportTable table = store().exportRows("00010001").value();
        QCOMPARE(table.titles, (QStringList{"indoorphone", "Username", "Floor", "MacNO", "MacPort",
                                            "Password", "ring"}));
        QCOMPARE(table.rows.size(), 4);
        const QVariantList first = table.rows.first();
        QCOMPARE(first.at(0), QVariant("0101"));
        QCOMPARE(first.at(1), QVariant("Carl"));
        QCOMPARE(first.at(2).typeId(), int(QMetaType::LongLong));
        QCOMPARE(first.at(2).toInt(), 3);
        QCOMPARE(first.at(5), QVariant("0123"));
        QCOMPARE(first.at(6).toInt(), 2);
        QVERIFY(table.rows.at(2).at(6).isNull());
        QCOMPARE(table.rows.last().at(0), QVariant("0201"));
    }

    void cardStatements()
    {
        // Owners here are plain Ids with no phones behind them. Card 4's owner 000100100101 starts
        // with 0001 but not with 00010001, and card 5's owner starts with neither.
        QVERIFY(store().insertCard({"0000000003", "000100010101", "01"}).ok());
        QVERIFY(store().insertCard({"0000000001", "000100010102", "02"}).ok());
        QVERIFY(store().insertCard({"0000000002", "000100010101", "03"}).ok());
        QVERIFY(store().insertCard({"0000000004", "000100100101", "04"}).ok());
        QVERIFY(store().insertCard({"0000000005", "001000010101", "05"}).ok());

        // Both listings keep the order of insertion (3, 1, 2), not the order of the card numbers.
        QCOMPARE(cardNumbers(store().cardsOfOwner("000100010101")),
                 (QStringList{"0000000003", "0000000002"}));
        QCOMPARE(cardNumbers(store().cardsBelow("00010001")),
                 (QStringList{"0000000003", "0000000001", "0000000002"}));
        QCOMPARE(cardNumbers(store().cardsBelow("0001")),
                 (QStringList{"0000000003", "0000000001", "0000000002", "0000000004"}));
        // Card numbers must match in full, so "3" does not find 0000000003.
        QVERIFY(!store().cardByNumber("3")->has_value());

        // updateCard rewrites the owner and last field of an existing number. An unknown number
        // fails and adds nothing.
        QVERIFY(store().updateCard({"0000000003", "000100010102", "FF"}).ok());
        QCOMPARE(store().cardByNumber("0000000003")->value(),
                 (CardRow{"0000000003", "000100010102", "FF"}));
        QCOMPARE(cardNumbers(store().cardsOfOwner("000100010102")),
                 (QStringList{"0000000003", "0000000001"}));
        QVERIFY(!store().updateCard({"0000000009", "000100010102", "FF"}).ok());
        QVERIFY(!store().cardByNumber("0000000009")->has_value());

        QVERIFY(store().deleteCard("0000000003").ok());
        QVERIFY(!store().cardByNumber("0000000003")->has_value());
        // An empty Id lists every card, four after the delete.
        QCOMPARE(cardNumbers(store().cardsBelow("")).size(), 4);
    }

    void oneReadGivesTheTreeOfThePerLevelQueries()
    {
        addTwoCommunities();
        // Rows a hand-edited or older file may hold.
        add(block("0002", "0001"));               // block without its community
        add(phone("00020001", "0101", "Orphan")); // below it
        add(phone("00010001", "102", "Ann2"));    // short room: Id of 11 characters
        add(phone("0001", "0009", "Nested"));     // Id that begins no block's
        NodeRow odd = community("0003");
        odd.type = 7; // unknown kind
        add(odd);
        add(community("00")); // Id that begins 0001 and 0010 too
        NodeRow lower = block("00", "1x");
        add(lower);
        add(phone("001x", "0001", "Lower"));
        add(phone("001X", "0002", "Upper")); // same block, case ignored

        // The single read and the per-level queries must agree, even on these odd rows.
        const DirectoryTree oneRead = store().readTree().value();
        QCOMPARE(oneRead, store().readTreeByLevels().value());

        QStringList shape;
        for (const CommunityNode &c : oneRead.communities) {
            shape << c.row.Id;
            for (const BlockNode &b : c.blocks) {
                shape << "  " + b.row.Id;
                for (const NodeRow &p : b.indoorPhones)
                    shape << "    " + p.Id;
            }
        }
        const QStringList expected = {
            "00",
            "  00010001",
            "    000100010101",
            "    00010001102",
            "  00010002",
            "    000100020101",
            "    000100020102",
            "  00020001",
            "    000200010101",
            "  00100002",
            "    001000020101",
            "  001x",
            "    001x0001",
            "    001X0002",
            "0001",
            "  00010001",
            "    000100010101",
            "    00010001102",
            "  00010002",
            "    000100020101",
            "    000100020102",
            "0010",
            "  00100002",
            "    001000020101",
        };
        // Communities are sorted by Id, with 00 first, and the type-7 row is left out. A block
        // appears under every community whose Id begins its own, so 00010001 shows under both 00
        // and 0001, and 00020001 only under 00. Phones go under the block their Id begins with,
        // ignoring case. 00010009 begins no block's Id and appears nowhere.
        QCOMPARE(shape, expected);
    }
};

QTEST_GUILESS_MAIN(TestStore)
#include "test_store.moc"
