// Saving the handover report from the desktop, offscreen: System › Report… for the selected
// node, and Save report… after a verify (the transfer window) and after Verify all (the door
// stations window), each against the door-station simulator, the PDF read back with pdftotext.

#include "DemoSite.h"
#include "DirectoryFixture.h"
#include "DoorStationSimulator.h"
#include "MainWindowParts.h"
#include "ModalCloser.h"
#include "PdfText.h"
#include "ScriptedPrompt.h"

#include "core/report/HandoverReport.h"
#include "core/report/ReportPdf.h"
#include "ui/app/AppContext.h"
#include "ui/report/ReportSaving.h"
#include "ui/transfer/Unit_down.h"
#include "ui/transfer/Unit_Selzjbh.h"
#include "ui/transfer/Unit_stations.h"

#include <QCheckBox>
#include <QDate>
#include <QFileInfo>
#include <QPushButton>
#include <QRadioButton>

#include <memory>

namespace {

// Scale goes to TransferPacing for every transfer these tests start, and Timeout bounds each QTRY
// wait in milliseconds.
constexpr double Scale = 0.05;
constexpr int Timeout = 20000;
// The simulator's one station, added in init with no rows. Verifying block 00010001, which has
// three phones, against it therefore reports differs (3).
const QString Station = QStringLiteral("000101");

// Builds the text ScriptedPrompt records for the save dialog. The suggested name is the title, "
// report ", today's date as yyyy-MM-dd and ".pdf", with ReportText::Filter as the filter. For
// example, saveAs("Green Park") starts "save as: Green Park report ".
QString saveAs(const QString &name)
{
    return QStringLiteral("save as: %1 report %2.pdf (%3)")
        .arg(name, QDate::currentDate().toString("yyyy-MM-dd"), ReportText::Filter);
}

} // namespace

// Each test gets a fresh simulator, context and main window from init, which cleanup destroys
// again. It answers the window's prompts through ScriptedPrompt and reads the saved PDF back as
// text.
class TestReportWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir home;
    ProgramFolder folder{home.path()};
    std::unique_ptr<DoorStationSimulator> sim;
    std::unique_ptr<AppContext> context;
    std::unique_ptr<Tfrm_main> main;

    DirectoryStore &store() { return context->store; }

private slots:
    void initTestCase() { writeFixtureDirectory(folder); }

    // The link opens on sim->slavePath(), so the simulator is opened first, and the link is opened
    // before the main window is built over the context.
    void init()
    {
        sim = std::make_unique<DoorStationSimulator>();
        QVERIFY(sim->open().ok());
        sim->setAcknowledge(true);
        sim->addStation(Station); // holds nothing
        context = std::make_unique<AppContext>(home.path(), TransferPacing(Scale));
        QVERIFY(context->link.open(PortSettings{.port = sim->slavePath()}).ok());
        main = std::make_unique<Tfrm_main>(*context);
        main->FormCreate();
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
    }

    // Teardown runs in reverse order of creation: the window first, since it is built over the
    // context, then the context whose link uses the simulator's port, then the simulator.
    void cleanup()
    {
        main.reset();
        context.reset();
        sim.reset();
    }

    // The file is asked for with a name from the title, ".pdf" added when typed without; the
    // passwords go in only when the question is answered OK.
    void fromTheSystemMenu_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("passwords");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("blocks");
        QTest::newRow("a block, without passwords")
            << "00010001"
            << "a.pdf" << false << "Block A" << QStringList{"Block A"};
        QTest::newRow("an indoor phone stands for its block, with passwords")
            << "000100010102"
            << "b" << true << "Block A" << QStringList{"Block A"};
        QTest::newRow("nothing selected: the whole directory")
            << ""
            << "c.pdf" << false << "All communities" << QStringList{"Block A", "Block B"};
    }
    void fromTheSystemMenu()
    {
        QFETCH(QString, selected);
        QFETCH(QString, typed);
        QFETCH(bool, passwords);
        QFETCH(QString, title);
        QFETCH(QStringList, blocks);
        ScriptedPrompt prompt(context->prompt);
        // Clearing the current item leaves nothing selected, so the report covers the whole
        // directory under the title "All communities".
        if (selected.isEmpty())
            mainTree(main.get())->setCurrentItem(nullptr);
        else
            main->RefreshTreeView(selected);
        // One file choice and one yes/no answer are queued before the command runs. For row "b"
        // the saving code appends ".pdf", and the expected path below does the same.
        prompt.fileChoices << home.filePath(typed);
        prompt.answers << passwords;
        runCommand(main.get(), "report1");

        const QString file = home.filePath(typed.endsWith(".pdf") ? typed : typed + ".pdf");
        // Selecting a block, or one of its phones, gives the totals of that block alone. With
        // nothing selected, both fixture blocks are counted and the phone total stays 3.
        const QString totals = blocks.size() == 1 ? "1 block, 3 indoor phones, 0 cards"
                                                  : "2 blocks, 3 indoor phones, 0 cards";
        // The exact sequence is compared: save dialog, passwords question, then the message naming
        // the written file and its totals.
        QCOMPARE(prompt.shown,
                 (QStringList{saveAs(title), "question: " + ReportText::PasswordsQuestion,
                              "message: " + ReportText::written(file, totals)}));
        const QString text = pdfPages(file).join(u'\n');
        QVERIFY(text.contains(title));
        for (const QString &block : blocks)
            QVERIFY(text.contains(block));
        QVERIFY(text.contains("Adams"));
        QCOMPARE(text.contains("6824"), passwords);
    }

    void cancelledFileChoiceWritesNothing()
    {
        // No fileChoices are queued, so the save dialog yields no file. Only that dialog may be
        // shown, and the set of PDFs in home must stay the same.
        ScriptedPrompt prompt(context->prompt); // no file chosen
        main->RefreshTreeView("0001");
        // The listing is taken both before and after, so PDFs left by earlier tests in the shared
        // home do not count against this one.
        const QStringList before = QDir(home.path()).entryList({"*.pdf"});
        runCommand(main.get(), "report1");
        QCOMPARE(prompt.shown, QStringList{saveAs("Green Park")});
        QCOMPARE(QDir(home.path()).entryList({"*.pdf"}), before);
    }

    // After a verify the transfer window offers the block's report, which tells of the verify
    // just made: its outcome and the rooms it found missing.
    void verifyOffersTheBlockReport()
    {
        ScriptedPrompt prompt(context->prompt);
        main->RefreshTreeView("00010001");
        const QString file = home.filePath("verified.pdf");
        prompt.fileChoices << file;
        prompt.answers << false;
        bool offeredBefore = true;
        // The handlers are nested. The outer one catches the Tfrm_Selzjbh dialog that tbtn_verify
        // opens first, types 1 and confirms it. Before doing so it arms the inner handler for the
        // Tfrm_down window that follows.
        whenModalShown([&](QDialog *dialog) {
            whenModalShown([&](QDialog *shown) {
                auto *down = qobject_cast<Tfrm_down *>(shown);
                QVERIFY(down);
                // Records whether the report button is already visible when the window appears. It
                // must start hidden, and the QTRY then waits for it to show once the verify ends.
                offeredBefore = down->btn_report->isVisible();
                QTRY_VERIFY_WITH_TIMEOUT(down->btn_report->isVisible(), Timeout);
                down->btn_report->click();
            });
            auto *selzjbh = qobject_cast<Tfrm_Selzjbh *>(dialog);
            QVERIFY(selzjbh);
            selzjbh->Edit1->setText("1");
            selzjbh->Button1->click();
        });
        runCommand(main.get(), "tbtn_verify");
        // Checked only after runCommand returns, because a failing QVERIFY inside the handler
        // leaves just the lambda.
        QVERIFY(!offeredBefore);
        QCOMPARE(prompt.shown.last(),
                 "message: " + ReportText::written(file, "1 block, 3 indoor phones, 0 cards"));
        const QStringList pages = pdfPages(file);
        // Page one carries the verify's outcome and page two its differences. Room 0102 must be
        // listed there as missing from the empty station.
        QVERIFY(pages.value(0).contains("differs (3)"));
        QVERIFY(pages.value(1).contains("Differences found by the last check"));
        QVERIFY(QRegularExpression("0102\\s+missing").match(pages.value(1)).hasMatch());
    }

    // After Verify all the door stations window offers the report of every block it covered.
    void verifyAllOffersTheReportOfItsBlocks()
    {
        // Gives block 00010001 the door station that the simulator holds, so Verify all has
        // something to compare. Block B is left without one.
        QVERIFY(store().setDoorStation("00010001", "0001", "1").ok());
        // Built from the context's link, receivers and prompt, with the program folder's log
        // folder. examplePages passes an empty one instead.
        const TransferLine line{context->link,         context->receivers, context->prompt,
                                TransferPacing(Scale), folder.logFolder(), {}};
        Tfrm_stations window(store(), line, QString(), main.get());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The report button stays hidden until a Verify all has run.
        QVERIFY(!window.btn_report->isVisible());
        window.btn_verifyAll->click();
        // Verify all runs while the event loop spins, so the test polls isBusy rather than
        // returning straight away.
        QTRY_VERIFY_WITH_TIMEOUT(!window.isBusy(), Timeout);
        QVERIFY(window.btn_report->isVisible());

        ScriptedPrompt prompt(context->prompt);
        const QString file = home.filePath("site.pdf");
        prompt.fileChoices << file;
        prompt.answers << false;
        window.btn_report->click();
        QCOMPARE(prompt.shown.first(), saveAs("Green Park"));
        QCOMPARE(prompt.shown.last(),
                 "message: " + ReportText::written(file, "2 blocks, 3 indoor phones, 0 cards"));
        const QString summary = pdfPages(file).value(0);
        // Block A's row must read differs (3). Block B, which has no phones and no door station,
        // must read 0, 0 and none.
        QVERIFY(
            QRegularExpression("00010001\\s+Block A.*differs \\(3\\)").match(summary).hasMatch());
        QVERIFY(
            QRegularExpression("00010002\\s+Block B\\s+0\\s+0\\s+none").match(summary).hasMatch());
    }

    // The pictures for the README and the manual, INTERCOM_SCREENSHOTS=DIR: the first two pages
    // of the demo site's report after Verify all (Block B's door station differs in two rooms,
    // Block C's is empty).
    void examplePages()
    {
        // Skipped unless the variable names a directory, so ordinary runs write no pictures and
        // need no pdftoppm.
        const QString target = qEnvironmentVariable("INTERCOM_SCREENSHOTS");
        if (target.isEmpty())
            QSKIP("set INTERCOM_SCREENSHOTS=DIR to save screenshots");
        const QString pdftoppm = QStandardPaths::findExecutable("pdftoppm");
        QVERIFY2(!pdftoppm.isEmpty(), "pdftoppm is missing: scripts/setup installs poppler-utils");
        // Drops the fixture-based window, context and simulator from init, so that a demo site's
        // can take their place.
        cleanup();
        ScriptedPrompt prompt(context->prompt);
        QTemporaryDir demo;
        sim = std::make_unique<DoorStationSimulator>();
        QVERIFY(sim->open().ok());
        sim->setAcknowledge(true);
        // DemoSite::build fills both the directory under demo and the simulator's stations. The
        // status line checked below follows from that data.
        QVERIFY(DemoSite::build(demo.path(), *sim).ok());
        context = std::make_unique<AppContext>(demo.path(), TransferPacing(Scale));
        QVERIFY(context->link.open(PortSettings{.port = sim->slavePath()}).ok());
        main = std::make_unique<Tfrm_main>(*context);
        main->FormCreate();
        const TransferLine line{
            context->link, context->receivers, context->prompt, TransferPacing(Scale), {}, {}};
        {
            Tfrm_stations window(store(), line);
            window.show();
            window.btn_verifyAll->click();
            QTRY_VERIFY_WITH_TIMEOUT(!window.isBusy(), Timeout);
            // Verify all must raise no prompt at all, and any text that appears is printed on
            // failure.
            QVERIFY2(prompt.shown.isEmpty(), qPrintable(prompt.shown.join(u'\n')));
            QCOMPARE(window.Label_status->text(),
                     "3 blocks: 1 in step, 2 differ, 0 failed, 0 without a door station");
        }
        // The report is collected and written directly, without the save dialog. pdftoppm then
        // renders pages 1 and 2 at 80 dpi as PNG files named after report-page.
        const auto report = HandoverReport::collect(store(), "0001", {});
        QVERIFY(report.ok());
        const QString file = demo.filePath("report.pdf");
        QVERIFY(ReportPdf::write(*report, file).ok());
        QDir().mkpath(target);
        QCOMPARE(QProcess::execute(pdftoppm, {"-r", "80", "-png", "-f", "1", "-l", "2", file,
                                              QDir(target).filePath("report-page")}),
                 0);
    }
};

// QTEST_MAIN creates a full application, since these tests show real windows.
QTEST_MAIN(TestReportWindow)
#include "test_report_window.moc"
