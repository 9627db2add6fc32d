// Backup of the directory database into a folder and restore from a backup.

#include "exchange/DatabaseBackup.h"
#include "store/DirectoryStore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace DatabaseBackup;

namespace {

const QDateTime Moment(QDate(2009, 9, 27), QTime(15, 30, 5));

NodeRow community(const QString &number, const QString &name)
{
    NodeRow row;
    row.Id = number;
    row.EquipNum = number;
    row.type = NodeKind::Community;
    row.cn_name = name;
    row.Username = name;
    row.MacNO = row.MacPort = row.ring = "1";
    row.pwd = "6824";
    row.upfloor = row.downfloor = "0";
    return row;
}

QStringList communityNames(const QString &file)
{
    DirectoryStore store;
    if (!store.open(file))
        return {QStringLiteral("(not a directory)")};
    const auto communities = store.communities();
    QStringList names;
    for (const NodeRow &row : communities.value())
        names << row.cn_name;
    return names;
}

QByteArray digest(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

void writeFile(const QString &file, const QByteArray &bytes)
{
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

class TestExchangeBackup : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    QString database;
    DirectoryStore store; // the program's own connection, open throughout
    int runs = 0;

private slots:
    void init()
    {
        const QString folder = dir.filePath(QStringLiteral("run%1/database").arg(++runs));
        database = folder + "/indoorphone.mdb";
        QVERIFY(store.open(database).ok());
        QVERIFY(store.insertNode(community("0001", "Green Park")).ok());
    }
    void cleanup() { store.close(); }

    void fileNameFromTheMoment_data()
    {
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<QString>("name");
        QTest::newRow("afternoon") << Moment << "20090927-153005.mdb";
        QTest::newRow("just after midnight")
            << QDateTime(QDate(2024, 1, 2), QTime(0, 4, 9)) << "20240102-000409.mdb";
        QTest::newRow("last second of the year")
            << QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59)) << "20231231-235959.mdb";
    }
    void fileNameFromTheMoment()
    {
        QFETCH(QDateTime, moment);
        QFETCH(QString, name);
        QCOMPARE(backupFileName(moment), name);
    }

    void backupIntoAMissingFolderWhileTheDatabaseIsOpen()
    {
        const QString folder = dir.filePath(QStringLiteral("run%1/usb/backups/2009").arg(runs));
        bool prepared = false;
        auto name = backupDatabase(database, folder, Moment, &prepared);
        QVERIFY2(name.ok(), qPrintable(name.error()));
        QVERIFY(prepared);
        QCOMPARE(*name, QString("20090927-153005.mdb"));
        QCOMPARE(communityNames(folder + "/" + *name), QStringList{"Green Park"});
        // The program's connection still works.
        QVERIFY(store.insertNode(community("0002", "River Side")).ok());
    }

    void secondBackupInTheSameSecondReplacesTheFirst()
    {
        const QString folder = dir.filePath(QStringLiteral("run%1/backups").arg(runs));
        QVERIFY(backupDatabase(database, folder, Moment).ok());
        QVERIFY(store.insertNode(community("0002", "River Side")).ok());
        QVERIFY(backupDatabase(database, folder, Moment).ok());
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"20090927-153005.mdb"});
        QCOMPARE(communityNames(folder + "/20090927-153005.mdb"),
                 (QStringList{"Green Park", "River Side"}));
    }

    void backupTakesOnlyWhatIsCommitted()
    {
        const QString folder = dir.filePath(QStringLiteral("run%1/backups").arg(runs));
        Status unit = store.inTransaction([&]() -> Status {
            if (Status added = store.insertNode(community("0002", "Half Done")); !added)
                return added;
            // Another connection sees the database as it was before this unit.
            auto name = backupDatabase(database, folder, Moment);
            if (!name)
                return Error{name.error()};
            return Status::success();
        });
        QVERIFY2(unit.ok(), qPrintable(unit.error()));
        QCOMPARE(communityNames(folder + "/20090927-153005.mdb"), QStringList{"Green Park"});
    }

    void backupRefused_data()
    {
        QTest::addColumn<QString>("folder");  // below the run's folder; "" for none
        QTest::addColumn<QString>("source");  // below the run's folder; "" for the database
        QTest::addColumn<bool>("prepared");   // the folder was ready; the copy failed
        QTest::addColumn<QString>("message"); // "" when any message will do
        QTest::newRow("no folder chosen") << ""
                                          << "" << false << "Unable to create directory";
        QTest::newRow("folder is a file") << "a-file"
                                          << "" << false << "Unable to create directory";
        QTest::newRow("database missing") << "backups"
                                          << "database/none.mdb" << true << "";
    }
    void backupRefused()
    {
        QFETCH(QString, folder);
        QFETCH(QString, source);
        QFETCH(bool, prepared);
        QFETCH(QString, message);
        const QString run = dir.filePath(QStringLiteral("run%1/").arg(runs));
        writeFile(run + "a-file", "x");
        const QString target = folder.isEmpty() ? QString() : run + folder;
        bool ready = !prepared;
        auto name =
            backupDatabase(source.isEmpty() ? database : run + source, target, Moment, &ready);
        QVERIFY(!name.ok());
        QCOMPARE(ready, prepared);
        if (!message.isEmpty())
            QCOMPARE(name.error(), message);
        if (prepared) // no half-made backup stays behind
            QCOMPARE(QDir(target).entryList(QDir::Files), QStringList{});
    }

    void restoreReplacesTheDatabaseAndKeepsASafetyCopy()
    {
        const QString folder = dir.filePath(QStringLiteral("run%1/backups").arg(runs));
        auto name = backupDatabase(database, folder, Moment);
        QVERIFY(name.ok());
        QVERIFY(store.insertNode(community("0002", "Added Later")).ok());

        auto safety = restoreDatabase(store, database, folder + "/" + *name,
                                      QDateTime(QDate(2010, 1, 2), QTime(3, 4, 5)));
        QVERIFY2(safety.ok(), qPrintable(safety.error()));
        QVERIFY(store.isOpen());
        QCOMPARE(store.communities()->size(), 1);
        QCOMPARE(QFileInfo(*safety).fileName(),
                 QString("indoorphone-before-recover-20100102-030405.mdb"));
        QCOMPARE(QFileInfo(*safety).absolutePath(), QFileInfo(database).absolutePath());
        QCOMPARE(communityNames(*safety), (QStringList{"Green Park", "Added Later"}));
        // Nothing else is left in the database folder.
        QCOMPARE(
            QFileInfo(database).dir().entryList(QDir::Files),
            (QStringList{"indoorphone-before-recover-20100102-030405.mdb", "indoorphone.mdb"}));
    }

    void restoreRefusesWhatIsNoDirectory_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("nothing chosen") << "";
        QTest::newRow("missing file") << "missing";
        QTest::newRow("text file") << "text";
        QTest::newRow("empty file") << "empty";
        QTest::newRow("database without the tables") << "other database";
    }
    void restoreRefusesWhatIsNoDirectory()
    {
        QFETCH(QString, kind);
        const QString run = dir.filePath(QStringLiteral("run%1/").arg(runs));
        QString chosen;
        if (kind == "missing") {
            chosen = run + "gone.mdb";
        } else if (kind == "text") {
            chosen = run + "notes.mdb";
            writeFile(chosen, "Green Park, Block A, 0101 Adams\n");
        } else if (kind == "empty") {
            chosen = run + "empty.mdb";
            writeFile(chosen, {});
        } else if (kind == "other database") {
            chosen = run + "other.mdb";
            {
                auto db = QSqlDatabase::addDatabase("QSQLITE", "other");
                db.setDatabaseName(chosen);
                QVERIFY(db.open());
                QVERIFY(QSqlQuery(db).exec("CREATE TABLE Tusers (Id TEXT)"));
                db.close();
            }
            QSqlDatabase::removeDatabase("other");
        }
        const QByteArray before = digest(database);
        const QStringList filesBefore = QFileInfo(database).dir().entryList(QDir::Files);

        auto safety = restoreDatabase(store, database, chosen, Moment);
        QVERIFY(!safety.ok());
        QVERIFY(store.isOpen());
        QCOMPARE(digest(database), before);
        QCOMPARE(QFileInfo(database).dir().entryList(QDir::Files), filesBefore);
        QCOMPARE(store.communities()->size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestExchangeBackup)
#include "test_exchange_backup.moc"
