// intercomctl import, export, backup and restore on a --home folder.

#include "../directory/OldDirectory.h"
#include "CtlProcess.h"
#include "DirectoryFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

// Each test drives the intercomctl program as a separate process against the temporary home folder
// and reads its exit code, stdout and stderr. Exit code 1 marks a refused or failed command, and 2
// a wrong use of the command line.
class TestExchangeCtl : public QObject
{
    Q_OBJECT

    QTemporaryDir home;
    // Members are built in declaration order, so home exists before folder takes its path.
    ProgramFolder folder{home.path()};
    // Sheets, backups and stray files go here, outside the home folder. A command that lists or
    // replaces the home folder's contents therefore never sees them.
    QTemporaryDir files;

    // The whole printed tree serves as a snapshot of the directory. Comparing it before and after
    // a command shows that nothing changed.
    QString tree() { return runIntercomctl({"--home", home.path(), "tree"}).out; }

    // Writes the seven title columns and then the given rows, and returns the path. With empty
    // rows the sheet holds titles only. WriteOnly truncates, so a name used twice holds only the
    // latest rows.
    QString file(const QString &name, const QByteArray &rows)
    {
        const QString path = files.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("indoorphone,Username,Floor,MacNO,MacPort,Password,ring\n" + rows);
        return path;
    }

private slots:
    // Runs before every test function and every data row. The database is rebuilt from the
    // fixture, but the folder of automatic backups is kept, so tests that count backups clear it
    // themselves.
    void init()
    {
        QFile::remove(folder.databaseFile());
        writeFixtureDirectory(folder);
    }

    // Automatic backups: made before a delete with nodes below and an import, listed newest
    // first, one put back by its number; a restore keeps the directory it replaces in turn.
    void automaticBackupsUndoADelete()
    {
        // Starts the listing from nothing, so backup 1 is the newest copy this test makes.
        QDir(folder.databaseFolder() + "auto").removeRecursively();
        auto ctl = [this](const QStringList &args) {
            return runIntercomctl(QStringList{"--home", home.path()} + args);
        };
        QCOMPARE(ctl({"delete", "000100010101"}).exitCode, 0); // nothing below it: no copy
        // The matrix writes rooms into the second block, which is a change that is preceded by a
        // backup.
        QCOMPARE(ctl({"matrix", "00010002", "--rooms", "0101-0102", "--per-floor", "2"}).exitCode,
                 0);
        QCOMPARE(ctl({"backups"}).lines().first().contains("before matrix"), true);
        // Number 1 is the newest listed backup, the one taken before the matrix.
        QCOMPARE(ctl({"restore", "--auto", "1"}).exitCode, 0); // the matrix undone
        QVERIFY(!tree().contains("000100020101"));
        // Cleared again so that only the delete and the import copies are counted below.
        QDir(folder.databaseFolder() + "auto").removeRecursively();
        QCOMPARE(ctl({"delete", "00010001", "--with-children"}).exitCode, 0);
        QCOMPARE(ctl({"import", "00010002", file("one.csv", "101,Dale,1,1,1,0123,1\n")}).exitCode,
                 0);
        // Expected listing: the import copy first as newest, then the delete copy, then a count
        // line. The fields are separated by two spaces.
        CtlRun listed = ctl({"backups"});
        QCOMPARE(listed.exitCode, 0);
        QStringList lines = listed.lines();
        QCOMPARE(lines.size(), 3);
        QVERIFY2(
            QRegularExpression("^1  \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d  before import  ")
                .match(lines[0])
                .hasMatch(),
            qPrintable(lines[0]));
        QVERIFY2(lines[1].contains("  before delete  "), qPrintable(lines[1]));
        QCOMPARE(lines[2], QString("2 automatic backups"));
        QVERIFY(!tree().contains("00010001"));

        // Number 2 is the older copy, the one made before the delete. The whole directory goes
        // back, so the import into the second block is undone as well and Dale disappears.
        const CtlRun restored = ctl({"restore", "--auto", "2"});
        QCOMPARE(restored.exitCode, 0);
        QVERIFY(tree().contains("000100010102  0102  (Baker)"));
        QVERIFY(!tree().contains("Dale"));
        // The restore keeps the directory it replaced as the newest automatic backup.
        QVERIFY2(ctl({"backups"}).lines().first().contains("before restore"),
                 qPrintable(ctl({"backups"}).out));

        // A number beyond the list and a value that is no number are both usage errors, with exit
        // code 2.
        QCOMPARE(ctl({"restore", "--auto", "9"}).exitCode, 2);
        QCOMPARE(ctl({"restore", "--auto", "none"}).exitCode, 2);
        // The copies of these restores are not for the tests that follow.
        QDir(folder.databaseFolder() + "auto").removeRecursively();
    }

    // Without a copy nothing is removed.
    void noAutomaticBackupNoDelete()
    {
        // A plain file takes the name of the backup folder, so the folder cannot be made.
        const QString autoFolder = folder.databaseFolder() + "auto";
        QDir(autoFolder).removeRecursively();
        QFile blocker(autoFolder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const CtlRun run =
            runIntercomctl({"--home", home.path(), "delete", "00010001", "--with-children"});
        // Removed before the checks, because a failing QCOMPARE returns at once and would
        // otherwise leave the blocker for later tests.
        QFile::remove(autoFolder);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains("The automatic backup could not be made, so nothing was changed"),
                 qPrintable(run.err));
        // The phone below the block is still there, so the delete did not run.
        QVERIFY(tree().contains("000100010101"));
    }

    // --dry-run: every row's verdict and the counts; nothing changes.
    void importDryRun()
    {
        const QString before = tree();
        // Sheet rows count the title row as row 1. Dale is row 2 and is good. Eve is row 3 with a
        // ring that is no number. Row 4 is all empty and ends the data, so Fox in row 5 is
        // ignored. Of the block's three phones, 0101 is replaced by Dale, so 0102 and 0201 would
        // go.
        const CtlRun run = runIntercomctl(
            {"--home", home.path(), "import", "00010001",
             file("dry.csv", "101,Dale,2,1,1,0123,1\n102,Eve,2,1,2,6824,loud\n,,,,,,\n"
                             "110,Fox,2,1,3,0123,1\n"),
             "--dry-run"});
        QCOMPARE(run.lines(),
                 (QStringList{"Row 2: 0101 Dale  import",
                              "Row 3: 0102 Eve  refused: ring \"loud\" must be from 1 to 3",
                              "Row 5: ignored, after the end of the data", "0102 Baker  removed",
                              "0201 Clark  removed",
                              "1 row to import, 1 refused, 1 ignored after the end of the data; 2 "
                              "indoor phones will be removed",
                              "Nothing was changed."}));
        // A dry run that finds a refused row exits 1. One with only good rows exits 0, as shown
        // below. Neither writes anything.
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(tree(), before);
        QCOMPARE(runIntercomctl({"--home", home.path(), "import", "00010001",
                                 file("ok.csv", "101,Dale,2,1,1,0123,1\n"), "--dry-run"})
                     .exitCode,
                 0);
        QCOMPARE(tree(), before);
    }

    // The phones a sheet does not hold go with their cards: no card is left to a phone made
    // later with the same room.
    void importExportAndImportIntoAnotherBlock()
    {
        {
            // The store is opened in its own scope so it is closed before intercomctl opens the
            // database. The card belongs to room 0201, which the sheet does not hold, so the
            // import has to remove it together with its phone.
            DirectoryStore store;
            QVERIFY(store.open(folder.databaseFile()).ok());
            QVERIFY(store.insertCard({"0000000201", "000100010201", QString(18, u'0')}).ok());
        }
        const CtlRun imported = runIntercomctl({"--home", home.path(), "import", "00010001",
                                                file("three.csv", "101,Dale,1,1,1,0123,1\n"
                                                                  "102,Eve,-2,1,2,6824,2\n"
                                                                  "110,Fox,18,2,1,0007,3\n")});
        QCOMPARE(imported.exitCode, 0);
        QCOMPARE(imported.out, QString("Removed: 1 indoor phone and 1 card that the sheet does not "
                                       "hold.\nImport of data finish!\n"));
        // check passes, so no card is left without its phone.
        QCOMPARE(runIntercomctl({"--home", home.path(), "check", "00010001"}).exitCode, 0);

        // The path is given without an extension, and the export writes block-a.xls.
        const CtlRun exported = runIntercomctl(
            {"--home", home.path(), "export", "00010001", files.filePath("block-a")});
        QCOMPARE(exported.exitCode, 0);
        QCOMPARE(exported.out, QString("Data Export finish ! \n"));
        QVERIFY(QFile::exists(files.filePath("block-a.xls")));

        const CtlRun copied = runIntercomctl(
            {"--home", home.path(), "import", "00010002", files.filePath("block-a.xls")});
        QCOMPARE(copied.exitCode, 0);
        DirectoryStore store;
        QVERIFY(store.open(folder.databaseFile()).ok());
        // The copy in the second block must match the first block's phones field for field, except
        // that Id carries the other block's prefix in front of the same EquipNum.
        const auto a = store.children("00010001", NodeKind::IndoorPhone);
        const auto b = store.children("00010002", NodeKind::IndoorPhone);
        QCOMPARE(b->size(), 3);
        for (int i = 0; i < 3; ++i) {
            NodeRow expected = a->at(i);
            expected.Id = "00010002" + expected.EquipNum;
            QCOMPARE(b->at(i), expected);
        }
    }

    void importRefusals_data()
    {
        // Arguments follow --home. A file argument is a bare name, resolved in files by the test.
        QTest::addColumn<QStringList>("args"); // after --home
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        // A 12-digit phone id is given where a block is expected.
        QTest::newRow("not a block")
            << QStringList{"import", "000100010101", "x.csv"} << 1 << "Please select the Block !\n";
        // dup.csv holds the host name Dale twice. The message suggests the name with 1 appended.
        QTest::newRow("failed check")
            << QStringList{"import", "00010001", "dup.csv"} << 1
            << "Host Name already exists, please re-enter oter name ,For example Dale1\n"
               "Import of data stopped: nothing was imported, the block is unchanged.\n";
        // Without --skip-bad-rows, one refused row stops the whole import.
        QTest::newRow("refused row not skipped")
            << QStringList{"import", "00010001", "bad.csv"} << 1
            << QString::fromUtf8("data error ,is ignored？\n"
                                 "Row 2: ring \"loud\" must be from 1 to 3\n"
                                 "Import of data stopped: nothing was imported, the block is "
                                 "unchanged.\n");
        // Without the file argument this is a usage error, with nothing on stdout.
        QTest::newRow("missing arguments") << QStringList{"import", "00010001"} << 2 << "";
    }
    void importRefusals()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        // Both files are written for every row, so whichever name a row uses exists.
        file("dup.csv", "101,Dale,1,1,1,6824,1\n102,Dale,1,1,2,6824,1\n");
        file("bad.csv", "101,Dale,1,1,1,6824,loud\n");
        // Only the rows with three arguments name a file.
        if (args.size() == 3)
            args[2] = files.filePath(args[2]);
        const QString before = tree();
        const CtlRun run = runIntercomctl(QStringList{"--home", home.path()} + args);
        QCOMPARE(run.exitCode, exitCode);
        QCOMPARE(run.out, out);
        // No refusal may change the directory.
        QCOMPARE(tree(), before);
    }

    // A sheet without a single data row, or bytes that are not text, never empty the block.
    void importOfNothing()
    {
        // A sheet of titles alone would empty the block. Without --allow-empty, the command
        // reports the question and stops with exit code 1.
        const QString before = tree();
        CtlRun run =
            runIntercomctl({"--home", home.path(), "import", "00010001", file("titles.csv", "")});
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.out, QString("The sheet holds no indoor phone: remove all 3 indoor phones of "
                                  "the block?\nImport of data stopped: nothing was imported, the "
                                  "block is unchanged.\n"));
        QCOMPARE(tree(), before);

        const QString random = files.filePath("random.csv");
        QFile f(random);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Unsigned multiplication wraps around, and each hex number is followed by a byte from 0
        // to 31. The control bytes, NUL among them, make the file no text.
        for (int i = 0; i < 4096; ++i)
            f.write(QByteArray::number(i * 2654435761u, 16) + char(i % 32));
        f.close();
        run = runIntercomctl({"--home", home.path(), "import", "00010001", random});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains("is not text"), qPrintable(run.err));
        QCOMPARE(tree(), before);

        // --allow-empty accepts the titles-only sheet and removes every phone, Adams among them.
        run = runIntercomctl(
            {"--home", home.path(), "import", "00010001", file("titles.csv", ""), "--allow-empty"});
        QCOMPARE(run.exitCode, 0);
        QVERIFY(!tree().contains("Adams"));
    }

    void importSkippingRefusedRows()
    {
        // Row 2 is refused and skipped, and only Eve goes in. The phones 0101 and 0201 are not
        // held by the imported rows, which gives the 2 removals reported.
        const CtlRun run = runIntercomctl({"--home", home.path(), "import", "00010001",
                                           file("skip.csv", "101,Dale,1,1,1,6824,loud\n"
                                                            "102,Eve,1,1,2,6824,1\n"),
                                           "--skip-bad-rows"});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QString::fromUtf8("data error ,is ignored？\n"
                                            "Row 2: ring \"loud\" must be from 1 to 3\n"
                                            "Removed: 2 indoor phones that the sheet does not "
                                            "hold.\n"
                                            "Import of data finish!\n"));
        QVERIFY(tree().contains("000100010102  0102  (Eve)"));
        QVERIFY(!tree().contains("Dale"));
    }

    void backupAndRestore()
    {
        // The folder usb/backups does not exist yet, and the backup creates it.
        const QString backups = files.filePath("usb/backups");
        const CtlRun backup = runIntercomctl({"--home", home.path(), "backup", backups});
        QCOMPARE(backup.exitCode, 0);
        // The file name is a date and a time, 8 and 6 digits, with the .mdb extension.
        const QRegularExpressionMatch named =
            QRegularExpression("^backup success,the file name is (\\d{8}-\\d{6}\\.mdb)\n$")
                .match(backup.out);
        QVERIFY2(named.hasMatch(), qPrintable(backup.out));
        const QString copy = QDir(backups).filePath(named.captured(1));
        QVERIFY(QFile::exists(copy));

        const QString before = tree();
        // The import changes the directory, so the restore below has something to undo.
        QVERIFY(runIntercomctl({"--home", home.path(), "import", "00010001",
                                file("one.csv", "101,Dale,1,1,1,6824,1\n")})
                    .exitCode == 0);
        QVERIFY(tree() != before);

        // notes.mdb holds the title line and a line of text, not a database. The restore refuses
        // it and keeps the current directory.
        const CtlRun refused = runIntercomctl(
            {"--home", home.path(), "restore", file("notes.mdb", "not a database\n")});
        QCOMPARE(refused.exitCode, 1);
        QCOMPARE(refused.out, QString("recover data fail!\n"));
        QVERIFY(tree().contains("Dale"));

        const CtlRun restored = runIntercomctl({"--home", home.path(), "restore", copy});
        QCOMPARE(restored.exitCode, 0);
        QCOMPARE(restored.out, QString("recover data success!\n"));
        QCOMPARE(tree(), before);
        // The directory replaced is the newest automatic backup.
        const QStringList listed = runIntercomctl({"--home", home.path(), "backups"}).lines();
        QVERIFY2(listed.first().contains("  before restore  "), qPrintable(listed.first()));
        // Field 3 of a line split on two spaces is the path of the copy. The timestamp's single
        // inner blank keeps the date and time in one field.
        const QString safety = listed.first().section("  ", 3, 3);
        QVERIFY2(QFile::exists(safety), qPrintable(safety));

        // The database gone, its safety copy beside it: no command makes an empty directory in
        // its place; restore puts the copy back.
        QVERIFY(QFile::remove(folder.databaseFile()));
        // With the database missing, tree exits 1. It does not create a new database, and it names
        // the restore command and the safety copy in native separators.
        const CtlRun missing = runIntercomctl({"--home", home.path(), "tree"});
        QCOMPARE(missing.exitCode, 1);
        QVERIFY2(missing.err.contains("is missing") && missing.err.contains("intercomctl restore"),
                 qPrintable(missing.err));
        QVERIFY(!QFile::exists(folder.databaseFile()));
        QVERIFY2(missing.err.contains(QDir::toNativeSeparators(safety)), qPrintable(missing.err));
        // Restoring the safety copy brings back the directory that held Dale.
        QCOMPARE(runIntercomctl({"--home", home.path(), "restore", safety}).exitCode, 0);
        QVERIFY(tree().contains("Dale"));
        // No empty directory was made in its place first, to be kept as a copy.
        QCOMPARE(runIntercomctl({"--home", home.path(), "backups"}).lines(), listed);
    }

    // The restore checks the backup whole before it replaces anything, and lists what a door
    // station would refuse as it finds it, as check lists it.
    void restoreListsTheProblemsOfTheBackup()
    {
        const QString older = files.filePath("older.mdb");
        QFile::remove(older);
        // The file is removed first so writeOldDirectory starts from nothing.
        writeOldDirectory(older);
        const CtlRun run = runIntercomctl({"--home", home.path(), "restore", older});
        QCOMPARE(run.exitCode, 0);
        // The restore succeeds despite the problems. It prints each problem, then the count line,
        // then the success line.
        QCOMPARE(run.lines(), (OldDirectoryProblems + QStringList{"12 nodes checked, 18 problems",
                                                                  "recover data success!"}));
    }

    // A backup stopped by Ctrl+C or a termination signal leaves nothing in the folder. The
    // copy is held waiting for the database, which the test keeps locked.
    void interruptedBackupLeavesNoPart_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("Ctrl+C") << SIGINT;
        QTest::newRow("terminated") << SIGTERM;
    }
    void interruptedBackupLeavesNoPart()
    {
        QFETCH(int, signal);
        // Each signal gets its own folder, so one row cannot see the other's files.
        const QString backups = files.filePath(QStringLiteral("stopped-%1").arg(signal));
        // The named connection "lock" keeps this in-process handle apart from any default
        // connection. It is removed at the end of the test.
        auto db = QSqlDatabase::addDatabase("QSQLITE", "lock");
        db.setDatabaseName(folder.databaseFile());
        QVERIFY(db.open());
        QVERIFY(QSqlQuery(db).exec("BEGIN EXCLUSIVE"));

        QProcess backup;
        // Started asynchronously, so the test can watch the folder and signal the running process.
        backup.start(INTERCOMCTL_PATH, {"--home", home.path(), "backup", backups});
        // A .partial file shows that the copy has begun. The test waits for it for up to ten
        // seconds.
        QVERIFY(QTest::qWaitFor(
            [&] { return !QDir(backups).entryList({"*.partial"}, QDir::Files).isEmpty(); }, 10000));
        // A process that has ended has no id: kill(0) would hit the whole process group.
        const auto pid = pid_t(backup.processId());
        QVERIFY(pid > 0);
        ::kill(pid, signal);
        QVERIFY(backup.waitForFinished(10000));
        // A process ended by the signal reports CrashExit. Its folder must hold no file, not even
        // the partial one.
        QCOMPARE(backup.exitStatus(), QProcess::CrashExit);
        QCOMPARE(QDir(backups).entryList(QDir::Files), QStringList());

        // The lock is released. The handle is reset to a default QSqlDatabase before
        // removeDatabase, because Qt warns about removing a connection that is still referenced.
        QSqlQuery(db).exec("ROLLBACK");
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase("lock");
    }

    void backupWithoutFolder()
    {
        // An empty folder argument is refused with exit code 1. No folder argument at all is a
        // usage error with exit code 2.
        const CtlRun run = runIntercomctl({"--home", home.path(), "backup", ""});
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.err, QString("intercomctl: Unable to create directory\n"));
        QCOMPARE(runIntercomctl({"--home", home.path(), "backup"}).exitCode, 2);
    }
};

// main runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestExchangeCtl)
#include "test_exchange_ctl.moc"
