// intercomctl report: its arguments and exit status, and a report written with no display (as
// over ssh), read back with pdftotext.

#include "CtlProcess.h"
#include "DirectoryFixture.h"
#include "PdfText.h"

#include <QFileInfo>

// Each test runs intercomctl as a child process against a fixture directory written once into a
// temporary home, then checks its exit code, what it wrote to standard error or output, and the
// PDF it left behind.
class TestReportCtl : public QObject
{
    Q_OBJECT

    QTemporaryDir home;
    // Built from home's path, so the fixture and every PDF the runs write sit inside the temporary
    // directory and are removed with it.
    ProgramFolder folder{home.path()};

    // intercomctl with neither a display nor a platform named.
    CtlRun report(const QStringList &args)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // With these three variables gone the child has no display to reach, so a passing run
        // shows the report is written headlessly, as over ssh.
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QString::fromLatin1(name));
        return runIntercomctl(QStringList{"--home", home.path(), "report"} + args, 60000,
                              environment);
    }

private slots:
    void initTestCase() { writeFixtureDirectory(folder); }

    void argumentsAndExitStatus_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("said");
        const QString pdf = home.filePath("out.pdf");
        // Usage faults exit with 2, while a file that cannot be written exits with 1, as the last
        // row expects.
        QTest::newRow("no Id") << QStringList{} << 2 << "an Id is needed";
        QTest::newRow("no file") << QStringList{"0001"} << 2 << "the file to write is needed";
        QTest::newRow("no node") << QStringList{"0009", pdf} << 2 << "no node has the Id 0009";
        QTest::newRow("title without text")
            << QStringList{"0001", pdf, "--title"} << 2 << "--title needs a text";
        QTest::newRow("unknown option")
            << QStringList{"0001", pdf, "--colour"} << 2 << "unknown argument --colour";
        QTest::newRow("folder that does not exist")
            << QStringList{"0001", home.filePath("none/out.pdf")} << 1 << "Cannot write";
    }
    void argumentsAndExitStatus()
    {
        QFETCH(QStringList, args);
        const CtlRun run = report(args);
        QFETCH(int, exitCode);
        QCOMPARE(run.exitCode, exitCode);
        QFETCH(QString, said);
        QVERIFY2(run.err.contains(said), qPrintable(run.err));
        // Every row checks that no out.pdf appears, including the rows that name that file but
        // fail before writing it.
        QVERIFY(!QFileInfo::exists(home.filePath("out.pdf")));
    }

    void writesTheReportWithoutADisplay_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("passwords");
        QTest::newRow("the node's name") << QStringList{} << "Green Park" << false;
        QTest::newRow("title and passwords")
            << QStringList{"--title", "Handover to the caretaker", "--with-passwords"}
            << "Handover to the caretaker" << true;
    }
    void writesTheReportWithoutADisplay()
    {
        QFETCH(QStringList, options);
        QFETCH(bool, passwords);
        // The data tag names the file, so the two rows write distinct PDFs into the same home.
        const QString file = home.filePath(QString(QTest::currentDataTag()) + ".pdf");
        const CtlRun run = report(QStringList{"0001", file} + options);
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        // The totals line must match exactly, and ", with passwords" is appended only for the row
        // that passes --with-passwords.
        QCOMPARE(run.out.trimmed(), file + ": 2 blocks, 3 indoor phones, 0 cards" +
                                        (passwords ? ", with passwords" : ""));
        const QString text = pdfPages(file).join(u'\n');
        QFETCH(QString, title);
        QVERIFY(text.contains(title));
        QVERIFY(text.contains("Adams"));
        QVERIFY(text.contains("Clark"));
        // The text 6824 must appear exactly when passwords were asked for, so without the option
        // that value is left out of the PDF.
        QCOMPARE(text.contains("6824"), passwords);
    }
};

// A GUI-less main suits the test, which itself shows nothing, just as the child runs without a
// display.
QTEST_GUILESS_MAIN(TestReportCtl)
#include "test_report_ctl.moc"
