// Backup of the directory database into a folder and restore from a backup.

#include "core/exchange/AutoBackups.h"
#include "core/exchange/DatabaseBackup.h"
#include "core/store/DirectoryStore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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

    // Automatic backups: a consistent copy named by moment and command, listed newest first,
    // the newest 20 kept (never the one a restore is about to put back).
    void automaticBackupsKeepTheNewest()
    {
        const QDateTime start(QDate(2026, 12, 13), QTime(5, 0, 0));
        auto keep = [&](int second, const QString &spare = {}) {
            const auto kept = AutoBackups::keepBefore(database, AutoBackups::Command::Import,
                                                      start.addSecs(second), spare);
            return kept ? *kept : QString();
        };
        const QString first = keep(0);
        for (int i = 1; i < AutoBackups::Kept; ++i)
            QVERIFY(!keep(i).isEmpty());
        QCOMPARE(AutoBackups::list(database).size(), AutoBackups::Kept);

        // A restore about to put the oldest back: it stays.
        QVERIFY(!keep(AutoBackups::Kept, first).isEmpty());
        QList<AutoBackups::AutoBackup> listed = AutoBackups::list(database);
        QCOMPARE(listed.size(), AutoBackups::Kept + 1);
        QCOMPARE(listed.last().file, first);

        // Otherwise the oldest go.
        QVERIFY(!keep(AutoBackups::Kept + 1).isEmpty());
        listed = AutoBackups::list(database);
        QCOMPARE(listed.size(), AutoBackups::Kept);
        QVERIFY(!QFile::exists(first));
        QCOMPARE(listed.first().made, start.addSecs(AutoBackups::Kept + 1));
        QCOMPARE(listed.first().command, QString("import"));
        QCOMPARE(listed.first().description(), QString("2026-12-13 05:00:21  before import"));
        // Each is a whole directory database, readable on its own.
        DirectoryStore copy;
        QVERIFY(copy.open(listed.first().file).ok());
        QCOMPARE(copy.nodeById("0001").value()->cn_name, QString("Green Park"));
    }

    // No copy, no command: a backup that cannot be made says why, and that nothing changed.
    void automaticBackupThatCannotBeMade()
    {
        QFile blocker(AutoBackups::folderOf(database));
        QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
        blocker.close();
        const auto kept = AutoBackups::keepBefore(store, AutoBackups::Command::Delete);
        QVERIFY(!kept);
        QVERIFY2(kept.error().startsWith(
                     "The automatic backup could not be made, so nothing was changed: "),
                 qPrintable(kept.error()));
        QVERIFY(AutoBackups::list(database).isEmpty());
    }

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
                return name.failure();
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
        QTest::newRow("directory with damaged pages") << "damaged";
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
        } else if (kind == "damaged") {
            // A sound backup whose later pages were overwritten: its tables are still listed,
            // so only the check of every page finds it.
            chosen = run + "damaged.mdb";
            {
                DirectoryStore copy;
                QVERIFY(copy.open(chosen).ok());
                for (int i = 1; i <= 300; ++i)
                    QVERIFY(
                        copy.insertNode(community(QString::asprintf("%04d", i), QString(40, u'x')))
                            .ok());
            }
            QFile f(chosen);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // The last pages hold the communities' rows and their index.
            QVERIFY(f.size() > 8 * 4096);
            f.seek(f.size() - 2 * 4096);
            f.write(QByteArray(4096, '\xA5'));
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
        // The user's file is named, never the copy staged beside the database.
        if (!chosen.isEmpty())
            QVERIFY2(safety.error().contains(QDir::toNativeSeparators(chosen)),
                     qPrintable(safety.error()));
        QVERIFY2(!safety.error().contains(".recovering"), qPrintable(safety.error()));
        if (kind == "damaged")
            QVERIFY2(safety.error().contains("damaged pages"), qPrintable(safety.error()));
        QVERIFY(store.isOpen());
        QCOMPARE(digest(database), before);
        QCOMPARE(QFileInfo(database).dir().entryList(QDir::Files), filesBefore);
        QCOMPARE(store.communities()->size(), 1);
    }

    // A restore stopped after each of its steps, as a killed program stops: the database is
    // still the old one, and the next start removes what the restore left.
    void interruptedRestoreLeavesTheDatabase_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<QStringList>("kept"); // the database folder after the next start
        QTest::newRow("after the backup was staged")
            << int(RestoreStep::Staged) << QStringList{"indoorphone.mdb"};
        QTest::newRow("after the safety copy, before the rename")
            << int(RestoreStep::SafetyKept)
            << QStringList{"indoorphone-before-recover-20090927-153005.mdb", "indoorphone.mdb"};
    }
    void interruptedRestoreLeavesTheDatabase()
    {
        QFETCH(int, step);
        QFETCH(QStringList, kept);
        const QString folder = dir.filePath(QStringLiteral("run%1/backups").arg(runs));
        const QString backup = folder + "/" + *backupDatabase(database, folder, Moment);
        QVERIFY(store.insertNode(community("0002", "Added Later")).ok());
        const QByteArray before = digest(database);

        auto restored =
            restoreDatabase(store, database, backup, Moment,
                            [step](RestoreStep reached) { return int(reached) == step; });
        QVERIFY(!restored.ok());
        QCOMPARE(digest(database), before);
        QVERIFY(QFileInfo::exists(database + ".recovering"));

        const FolderState state = settleDatabaseFolder(database);
        QCOMPARE(state.done, QString("An interrupted restore of the directory was undone: the "
                                     "directory is as it was before it."));
        QCOMPARE(state.missingCopy, QString());
        QCOMPARE(QFileInfo(database).dir().entryList(QDir::Files), kept);
        QCOMPARE(communityNames(database), (QStringList{"Green Park", "Added Later"}));
    }

    // What an earlier version's restore left when killed between its two renames: no database,
    // the safety copy and the checked backup beside it. The next start finishes the restore.
    void restoreLeftBetweenTwoRenamesIsFinished()
    {
        store.close();
        const QString folder = QFileInfo(database).absolutePath();
        QVERIFY(QFile::copy(database, database + ".recovering"));
        {
            DirectoryStore old;
            QVERIFY(old.open(database).ok());
            QVERIFY(old.insertNode(community("0002", "Before The Restore")).ok());
        }
        QVERIFY(QFile::rename(database, folder + "/indoorphone-before-recover-x.mdb"));

        const FolderState state = settleDatabaseFolder(database);
        QCOMPARE(state.done, QString("An interrupted restore of the directory was finished."));
        QCOMPARE(state.missingCopy, QString());
        QCOMPARE(communityNames(database), QStringList{"Green Park"});
        QVERIFY(!QFileInfo::exists(database + ".recovering"));
    }

    // A missing database beside a safety copy is never replaced by an empty one unasked:
    // settling names the newest copy, and creates nothing.
    void missingDatabaseBesideItsCopies()
    {
        store.close();
        const QString folder = QFileInfo(database).absolutePath();
        QVERIFY(QFile::copy(database, folder + "/indoorphone-before-recover-20090101-000000.mdb"));
        QVERIFY(
            QFile::rename(database, folder + "/indoorphone-before-recover-20100101-000000.mdb"));
        QFile newest(folder + "/indoorphone-before-recover-20100101-000000.mdb");
        QVERIFY(newest.open(QIODevice::Append));
        newest.setFileTime(QDateTime::currentDateTime().addSecs(60),
                           QFileDevice::FileModificationTime);
        newest.close();
        // A copy cut short by a kill is of no use and goes.
        writeFile(folder + "/indoorphone-before-recover-20110101-000000.mdb.partial", "half");

        const FolderState state = settleDatabaseFolder(database);
        QCOMPARE(state.done, QString());
        QCOMPARE(state.missingCopy, newest.fileName());
        QVERIFY(!QFileInfo::exists(database));
        QCOMPARE(QDir(folder).entryList({"*.partial"}, QDir::Files), QStringList());
    }

    // A backup is written under a name of its own and renamed when complete: a copy that fails
    // leaves neither the backup's name nor its parts behind, and one that succeeds replaces a
    // backup of the same second whole.
    void backupAppearsOnlyWhenComplete()
    {
        const QString folder = dir.filePath(QStringLiteral("run%1/backups").arg(runs));
        QVERIFY(QDir().mkpath(folder));
        const QString notes = dir.filePath(QStringLiteral("run%1/notes.mdb").arg(runs));
        writeFile(notes, "not a database at all, long enough to look like a file header .....");
        QVERIFY(!backupDatabase(notes, folder, Moment).ok());
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList());

        writeFile(folder + "/20090927-153005.mdb", "an older backup of the same second");
        QVERIFY(backupDatabase(database, folder, Moment).ok());
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"20090927-153005.mdb"});
        QCOMPARE(communityNames(folder + "/20090927-153005.mdb"), QStringList{"Green Park"});
    }
};

QTEST_GUILESS_MAIN(TestExchangeBackup)
#include "test_exchange_backup.moc"
