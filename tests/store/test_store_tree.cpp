// intercomctl tree: the directory printed from a --home folder.

#include "CtlProcess.h"

#include "core/common/ProgramFolder.h"
#include "core/store/DirectoryStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Each test makes its own temporary home and runs intercomctl as a separate process against it, so
// no test sees another's database.
class TestStoreTree : public QObject
{
    Q_OBJECT

private slots:
    void newHomeGetsAnEmptyDatabase()
    {
        QTemporaryDir home;
        // The path is resolved the same way the program resolves it, so the test can show the file
        // is absent before the run and present after it.
        const QString file = ProgramFolder(home.path()).databaseFile();
        QVERIFY(!QFile::exists(file));

        const CtlRun run = runIntercomctl({"--home", home.path(), "tree"});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QString());
        QCOMPARE(run.err, QString());
        QVERIFY(QFile::exists(file));
        DirectoryStore store;
        // Opening the created file with the store shows it is a usable database and not just an
        // empty file.
        QVERIFY(store.open(file).ok());
    }

    void directoryIsPrintedAsAnIndentedTree()
    {
        QTemporaryDir home;
        {
            // The inner scope ends the store's lifetime before intercomctl works on the same file.
            DirectoryStore store;
            QVERIFY(store.open(ProgramFolder(home.path()).databaseFile()).ok());
            // Siblings are inserted out of order (0002 before 0001, 0102 before 0101), so the
            // expected output shows they are printed sorted by Id, not in insert order.
            const NodeRow rows[] = {
                {"0002", "0002", 0, "Park", "Park", "1", "1", "6824", "1", "0", "0"},
                {"0001", "0001", 0, "Community 0001", "Community 0001", "1", "1", "6824", "1", "0",
                 "0"},
                {"00010001", "0001", 1, "Block  0001", "Block  0001", "1", "1", "6824", "1", "64",
                 "0"},
                {"000100010102", "0102", 2, "0102", "Bob's", "1", "2", "6824", "1", "1", "0"},
                {"000100010101", "0101", 2, "0101", "Ann", "1", "1", "6824", "1", "1", "0"},
            };
            for (const NodeRow &row : rows)
                QVERIFY(store.insertNode(row).ok());
        }
        const CtlRun run = runIntercomctl({"--home", home.path(), "tree"});
        QCOMPARE(run.exitCode, 0);
        // Each level adds two spaces of indent; the phones, whose fifth field differs from the
        // fourth, show it in parentheses, and the doubled space in "Block  0001" is printed as
        // stored.
        QCOMPARE(run.out, QString("0001  Community 0001\n"
                                  "  00010001  Block  0001\n"
                                  "    000100010101  0101  (Ann)\n"
                                  "    000100010102  0102  (Bob's)\n"
                                  "0002  Park\n"));
    }

    void fileThatIsNotADatabaseIsReportedAndKept()
    {
        QTemporaryDir home;
        const QString file = ProgramFolder(home.path()).databaseFile();
        QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("not a database");
        out.close();

        const CtlRun run = runIntercomctl({"--home", home.path(), "tree"});
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.out, QString());
        QVERIFY2(run.err.contains(file), qPrintable(run.err));
        // Rereading the file shows the failed run neither replaced nor deleted it.
        QVERIFY(out.open(QIODevice::ReadOnly));
        QCOMPARE(out.readAll(), QByteArray("not a database"));

        // An extra argument after tree exits with 2, kept apart from the 1 of a bad database.
        QCOMPARE(runIntercomctl({"--home", home.path(), "tree", "extra"}).exitCode, 2);
    }
};

QTEST_GUILESS_MAIN(TestStoreTree)
#include "test_store_tree.moc"
