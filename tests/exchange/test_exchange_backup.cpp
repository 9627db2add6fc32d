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

#include <sys/stat.h>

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

// Runs statements on a file through a connection of its own; false when one fails.
bool execute(const QString &file, const QStringList &statements)
{
    bool done = true;
    {
        auto db = QSqlDatabase::addDatabase("QSQLITE", "raw");
        db.setDatabaseName(file);
        done = db.open();
        for (const QString &statement : statements) {
            QSqlQuery query(db);
            done = done && query.exec(statement);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("raw");
    return done;
}

QString journalMode(const QString &file)
{
    QString mode;
    {
        auto db = QSqlDatabase::addDatabase("QSQLITE", "mode");
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec("PRAGMA journal_mode") && query.next())
                mode = query.value(0).toString();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("mode");
    return mode;
}

QStringList namesOf(const QList<AutoBackups::AutoBackup> &copies)
{
    QStringList names;
    for (const AutoBackups::AutoBackup &copy : copies)
        names << QFileInfo(copy.file).fileName();
    return names;
}

bool hasFts5()
{
    QTemporaryDir dir;
    return execute(dir.filePath("probe.db"), {"CREATE VIRTUAL TABLE t USING fts5(x)"});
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
        // Each copy of another content: an unchanged directory is not kept twice.
        auto keep = [&](int second, const QString &spare = {}) {
            if (!store.insertNode(community(QString::asprintf("%04d", second + 2), "More")))
                return QString();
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

        auto restored = restoreDatabase(store, database, folder + "/" + *name,
                                        QDateTime(QDate(2010, 1, 2), QTime(3, 4, 5)));
        QVERIFY2(restored.ok(), qPrintable(restored.error()));
        QVERIFY(store.isOpen());
        QCOMPARE(store.communities()->size(), 1);
        // The directory replaced is the automatic backup before restore.
        const QString safety = restored->safetyCopy;
        QCOMPARE(namesOf(AutoBackups::list(database)),
                 QStringList{"20100102-030405-000-restore.mdb"});
        QCOMPARE(AutoBackups::list(database).first().file, safety);
        QCOMPARE(communityNames(safety), (QStringList{"Green Park", "Added Later"}));
        QCOMPARE(restored->audit.summary(), QString("1 nodes checked, 0 problems"));
        // Nothing else is left in the database folder.
        QCOMPARE(QFileInfo(database).dir().entryList(QDir::Files), QStringList{"indoorphone.mdb"});
    }

    void restoreRefusesWhatIsNoDirectory_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("says"); // a part of the reason; "" when any will do
        QTest::newRow("nothing chosen") << ""
                                        << "No backup file was chosen.";
        QTest::newRow("missing file") << "missing"
                                      << "There is no file ";
        QTest::newRow("text file") << "text"
                                   << "";
        QTest::newRow("empty file") << "empty"
                                    << "";
        QTest::newRow("database without the tables") << "other database"
                                                     << "";
        QTest::newRow("directory with damaged pages") << "damaged"
                                                      << "damaged pages";
        // A sound directory and something that would act on it behind the program's back.
        QTest::newRow("trigger") << "trigger"
                                 << "holds trigger t1, which a directory does not hold";
        QTest::newRow("view") << "view"
                              << "holds view everyone, which a directory does not hold";
        QTest::newRow("another table") << "table"
                                       << "holds table notes, which";
        QTest::newRow("another column") << "column"
                                        << "holds column Tusers.note, which";
        QTest::newRow("another column of the door stations") << "station column"
                                                             << "holds column Tstation.note, which";
        QTest::newRow("virtual table") << "virtual table"
                                       << "holds virtual table search, which";
        // What is no file is never opened: a pipe would block, a device never end.
        QTest::newRow("link to a device") << "device"
                                          << "is not a file.";
        QTest::newRow("pipe") << "pipe"
                              << "is not a file.";
        QTest::newRow("folder") << "folder"
                                << "is not a file.";
    }
    void restoreRefusesWhatIsNoDirectory()
    {
        QFETCH(QString, kind);
        QFETCH(QString, says);
        const QString run = dir.filePath(QStringLiteral("run%1/").arg(runs));
        // The directory as backed up, then changed by statements.
        auto backupWith = [&](const QStringList &statements) {
            const QString copy = run + "changed.mdb";
            if (!copyDatabase(database, copy) || !execute(copy, statements))
                return QString();
            return copy;
        };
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
            QVERIFY(execute(chosen, {"CREATE TABLE Tusers (Id TEXT)"}));
        } else if (kind == "trigger") {
            // The next indoor phone added would take every card and phone with it.
            chosen = backupWith({"CREATE TRIGGER t1 AFTER INSERT ON Tusers BEGIN DELETE FROM "
                                 "Tcard; DELETE FROM Tusers WHERE type=2 AND Id<>new.Id; END"});
        } else if (kind == "view") {
            chosen = backupWith({"CREATE VIEW everyone AS SELECT * FROM Tusers"});
        } else if (kind == "table") {
            chosen = backupWith({"CREATE TABLE notes (text TEXT)"});
        } else if (kind == "column") {
            chosen = backupWith({"ALTER TABLE Tusers ADD COLUMN note TEXT"});
        } else if (kind == "station column") {
            chosen = backupWith({"ALTER TABLE Tstation ADD COLUMN note TEXT"});
        } else if (kind == "virtual table") {
            if (!hasFts5())
                QSKIP("this SQLite has no full-text search");
            chosen = backupWith({"CREATE VIRTUAL TABLE search USING fts5(name)"});
        } else if (kind == "device") {
            chosen = run + "zero.mdb";
            QVERIFY(QFile::link("/dev/zero", chosen));
        } else if (kind == "pipe") {
            chosen = run + "pipe.mdb";
            QCOMPARE(::mkfifo(QFile::encodeName(chosen).constData(), 0600), 0);
        } else if (kind == "folder") {
            chosen = run + "folder.mdb";
            QVERIFY(QDir().mkpath(chosen));
        }
        QVERIFY(!kind.isEmpty() == !chosen.isEmpty());
        const QByteArray before = digest(database);
        const QStringList filesBefore = QFileInfo(database).dir().entryList(QDir::Files);
        int problems = 0;
        RestoreHooks hooks;
        hooks.problem = [&problems](const Violation &) {
            ++problems;
        };

        auto restored = restoreDatabase(store, database, chosen, Moment, hooks);
        QVERIFY(!restored.ok());
        // The user's file is named, never the copy staged beside the database.
        if (!chosen.isEmpty())
            QVERIFY2(restored.error().contains(QDir::toNativeSeparators(chosen)),
                     qPrintable(restored.error()));
        QVERIFY2(restored.error().contains(says), qPrintable(restored.error()));
        QVERIFY2(!restored.error().contains(".recovering"), qPrintable(restored.error()));
        QVERIFY(store.isOpen());
        QCOMPARE(digest(database), before);
        QCOMPARE(QFileInfo(database).dir().entryList(QDir::Files), filesBefore);
        QCOMPARE(store.communities()->size(), 1);
        // A refused restore changes nothing, so it keeps no automatic backup.
        QCOMPARE(AutoBackups::list(database).size(), 0);
        QCOMPARE(problems, 0);
    }

    // What an older version or SQLite itself left in a sound directory is restored, in the
    // program's journal mode whatever the backup's.
    void restoreTakesWhatADirectoryHolds_data()
    {
        QTest::addColumn<QStringList>("statements"); // run on a copy of the directory
        QTest::newRow("written in WAL mode") << QStringList{"PRAGMA journal_mode=WAL"};
        QTest::newRow("made before the index of card owners")
            << QStringList{"DROP INDEX TcardOwner", "PRAGMA user_version = 0"};
        QTest::newRow("with the statistics of ANALYZE") << QStringList{"ANALYZE"};
        QTest::newRow("made before door stations were kept")
            << QStringList{"DROP TABLE Tstation", "PRAGMA user_version = 1"};
    }
    void restoreTakesWhatADirectoryHolds()
    {
        QFETCH(QStringList, statements);
        const QString backup = dir.filePath(QStringLiteral("run%1/backup.mdb").arg(runs));
        QVERIFY(copyDatabase(database, backup).ok());
        QVERIFY(execute(backup, statements + QStringList{"INSERT INTO Tusers VALUES ('0002', "
                                                         "'0002', 0, 'River Side', 'River Side', "
                                                         "1, 1, '6824', 1, 0, 0)"}));

        auto restored = restoreDatabase(store, database, backup, Moment);
        QVERIFY2(restored.ok(), qPrintable(restored.error()));
        QCOMPARE(store.communities()->size(), 2);
        QVERIFY(store.doorStationsBelow({}).ok()); // an older file is brought up to date
        store.close();
        QCOMPARE(journalMode(database), QString("delete"));
        QCOMPARE(QFileInfo(database).dir().entryList(QDir::Files), QStringList{"indoorphone.mdb"});
        // The file's header says rollback journal too, for whatever opens it next.
        QFile file(database);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.read(20).mid(18), QByteArray("\x01\x01", 2));
    }

    // Refused restores keep no automatic backup: 21 of them leave the newest 20 copies as they
    // were, the copy before the last import among them.
    void refusedRestoresLeaveTheAutomaticBackups()
    {
        const QDateTime start(QDate(2026, 12, 13), QTime(5, 0, 0));
        for (int i = 0; i < AutoBackups::Kept; ++i) {
            QVERIFY(store.insertNode(community(QString::asprintf("%04d", i + 2), "More")).ok());
            QVERIFY(
                AutoBackups::keepBefore(database, AutoBackups::Command::Import, start.addSecs(i))
                    .ok());
        }
        const QStringList kept = namesOf(AutoBackups::list(database));
        const QString wrong = dir.filePath(QStringLiteral("run%1/other.mdb").arg(runs));
        QVERIFY(execute(wrong, {"CREATE TABLE Tusers (Id TEXT)"}));
        for (int i = 0; i <= AutoBackups::Kept; ++i)
            QVERIFY(!restoreDatabase(store, database, wrong, start.addSecs(100 + i)).ok());
        QCOMPARE(namesOf(AutoBackups::list(database)), kept);
    }

    // A copy of the same bytes as the newest one is not kept again: the newest stands for it.
    void unchangedDirectoryIsNotKeptTwice()
    {
        const QDateTime start(QDate(2026, 12, 13), QTime(5, 0, 0));
        const auto first = AutoBackups::keepBefore(database, AutoBackups::Command::Delete, start);
        QVERIFY(first.ok());
        const auto again =
            AutoBackups::keepBefore(database, AutoBackups::Command::Import, start.addSecs(1));
        QCOMPARE(*again, *first);
        QCOMPARE(namesOf(AutoBackups::list(database)),
                 QStringList{"20261213-050000-000-delete.mdb"});

        QVERIFY(store.insertNode(community("0002", "River Side")).ok());
        const auto changed =
            AutoBackups::keepBefore(database, AutoBackups::Command::Import, start.addSecs(2));
        QVERIFY(*changed != *first);
        QCOMPARE(AutoBackups::list(database).size(), 2);
    }

    // The copies an earlier version kept beside the database before a restore are listed with
    // the automatic backups and go with them: the newest 20 together.
    void safetyCopiesArePrunedWithTheAutomaticBackups()
    {
        const QString folder = QFileInfo(database).absolutePath();
        for (int day = 1; day <= 25; ++day)
            QVERIFY(copyDatabase(database,
                                 folder + QStringLiteral("/indoorphone-before-recover-200901%1-"
                                                         "120000.mdb")
                                              .arg(day, 2, 10, QChar(u'0')))
                        .ok());
        QList<AutoBackups::AutoBackup> listed = AutoBackups::list(database);
        QCOMPARE(listed.size(), 25);
        QCOMPARE(listed.first().description(), QString("2009-01-25 12:00:00  before restore"));

        const QString backup = dir.filePath(QStringLiteral("run%1/backup.mdb").arg(runs));
        QVERIFY(copyDatabase(database, backup).ok());
        QVERIFY(store.insertNode(community("0002", "River Side")).ok());
        QVERIFY(
            restoreDatabase(store, database, backup, QDateTime(QDate(2010, 1, 2), QTime(3, 4, 5)))
                .ok());
        listed = AutoBackups::list(database);
        QCOMPARE(listed.size(), AutoBackups::Kept);
        QCOMPARE(QFileInfo(listed.first().file).fileName(),
                 QString("20100102-030405-000-restore.mdb"));
        QCOMPARE(QFileInfo(listed.last().file).fileName(),
                 QString("indoorphone-before-recover-20090107-120000.mdb"));
        QVERIFY(!QFile::exists(folder + "/indoorphone-before-recover-20090106-120000.mdb"));
    }

    // What a killed copy left (a copy under its own name plus ".partial", and its journal) goes
    // at the next start, in the database folder and in auto/; a file of another name stays, and
    // so does a copy another program is writing now.
    void leftoversOfKilledCopiesGo()
    {
        store.close();
        const QDir folder = QFileInfo(database).absoluteDir();
        const QDir autoFolder(AutoBackups::folderOf(database));
        QVERIFY(QDir().mkpath(autoFolder.path()));
        const QStringList left = {
            folder.filePath("indoorphone.mdb.partial"),
            folder.filePath("indoorphone.mdb.recovering.partial-journal"),
            folder.filePath("indoorphone-before-recover-20090101-000000.mdb.partial"),
            autoFolder.filePath("20261213-052301-123-import.mdb.partial"),
            autoFolder.filePath("20261213-052301-123-import.mdb.partial-journal"),
        };
        const QStringList foreign = {
            folder.filePath("holiday.partial"),
            folder.filePath("notes.mdb.partial"),
            autoFolder.filePath("mine.mdb.partial"),
        };
        for (const QString &file : left + foreign)
            writeFile(file, "half a copy");
        // A copy being written: its connection holds the file.
        const QString writing = autoFolder.filePath("20261213-060000-000-delete.mdb.partial");
        auto db = QSqlDatabase::addDatabase("QSQLITE", "writing");
        db.setDatabaseName(writing);
        QVERIFY(db.open());
        QSqlQuery(db).exec("BEGIN IMMEDIATE");
        QVERIFY(QSqlQuery(db).exec("CREATE TABLE Tusers (Id TEXT)"));

        settleDatabaseFolder(database);
        for (const QString &file : left)
            QVERIFY2(!QFile::exists(file), qPrintable(file));
        for (const QString &file : foreign + QStringList{writing})
            QVERIFY2(QFile::exists(file), qPrintable(file));

        QSqlQuery(db).exec("ROLLBACK");
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase("writing");
        settleDatabaseFolder(database);
        QVERIFY(!QFile::exists(writing));
    }

    // A restore stopped after each of its steps, as a killed program stops: the database is
    // still the old one, and the next start removes what the restore left.
    void interruptedRestoreLeavesTheDatabase_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<QStringList>("kept"); // the automatic backups after the next start
        QTest::newRow("after the backup was staged") << int(RestoreStep::Staged) << QStringList{};
        QTest::newRow("after the safety copy, before the rename")
            << int(RestoreStep::SafetyKept) << QStringList{"20090927-153005-000-restore.mdb"};
    }
    void interruptedRestoreLeavesTheDatabase()
    {
        QFETCH(int, step);
        QFETCH(QStringList, kept);
        const QString folder = dir.filePath(QStringLiteral("run%1/backups").arg(runs));
        const QString backup = folder + "/" + *backupDatabase(database, folder, Moment);
        QVERIFY(store.insertNode(community("0002", "Added Later")).ok());
        const QByteArray before = digest(database);

        RestoreHooks hooks;
        hooks.interrupted = [step](RestoreStep reached) {
            return int(reached) == step;
        };
        auto restored = restoreDatabase(store, database, backup, Moment, hooks);
        QVERIFY(!restored.ok());
        QCOMPARE(digest(database), before);
        QVERIFY(QFileInfo::exists(database + ".recovering"));

        const FolderState state = settleDatabaseFolder(database);
        QCOMPARE(state.done, QString("An interrupted restore of the directory was undone: the "
                                     "directory is as it was before it."));
        QCOMPARE(state.missingCopy, QString());
        QCOMPARE(QFileInfo(database).dir().entryList(QDir::Files), QStringList{"indoorphone.mdb"});
        QCOMPARE(namesOf(AutoBackups::list(database)), kept);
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

        // Copies before other commands are no copies of a restore.
        QVERIFY(AutoBackups::keepBefore(newest.fileName(), AutoBackups::Command::Import,
                                        QDateTime(QDate(2011, 1, 1), QTime(0, 0)))
                    .ok());

        FolderState state = settleDatabaseFolder(database);
        QCOMPARE(state.done, QString());
        QCOMPARE(state.missingCopy, newest.fileName());
        QVERIFY(!QFileInfo::exists(database));
        QCOMPARE(QDir(folder).entryList({"*.partial"}, QDir::Files), QStringList());

        // A restore now keeps its copy with the automatic backups: the newest is named.
        QVERIFY(execute(newest.fileName(), {"DELETE FROM Tusers"}));
        const auto kept = AutoBackups::keepBefore(newest.fileName(), AutoBackups::Command::Restore,
                                                  QDateTime(QDate(2010, 6, 1), {}));
        QVERIFY(kept.ok());
        state = settleDatabaseFolder(database);
        QCOMPARE(state.missingCopy, *kept);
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
