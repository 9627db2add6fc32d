// The transfer window, the door-station dialog and the main window's Down, Read and Clear,
// offscreen, against the door-station simulator with the pacing scaled down.

#include "DirectoryFixture.h"
#include "DoorStationSimulator.h"
#include "MainWindowParts.h"
#include "ModalCloser.h"
#include "ScriptedPrompt.h"

#include "core/link/SerialLink.h"
#include "core/transfer/TransferJobs.h"
#include "core/transfer/TransferSession.h"
#include "core/transfer/TransferSettings.h"
#include "core/transfer/TransferTexts.h"
#include "ui/app/AppContext.h"
#include "ui/app/Unit_main.h"
#include "ui/transfer/TransferController.h"
#include "ui/transfer/Unit_down.h"
#include "ui/transfer/Unit_Selzjbh.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTreeWidget>

#include <functional>
#include <memory>

namespace {

constexpr double Scale = 0.05;
constexpr int Timeout = 10000;

const QString Station = QStringLiteral("000101");

QStringList listTexts(QTreeWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QStringList cells;
        for (int column = 0; column < list->columnCount(); ++column)
            cells << list->topLevelItem(i)->text(column);
        texts << cells.join(u'|');
    }
    return texts;
}

// The texts of the rows a filter leaves in sight.
QStringList visibleTexts(QTreeWidget *list)
{
    QStringList texts;
    const QStringList all = listTexts(list);
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        if (!list->topLevelItem(i)->isHidden())
            texts << all.at(i);
    }
    return texts;
}

StoredPhone stored(const QString &host, const QString &room, quint16 index)
{
    StoredPhone phone;
    phone.nameIndex = static_cast<quint8>(host.at(0).toUpper().unicode() - 0x40);
    phone.hostName = host;
    phone.room = room;
    // Each record on a port of its own, as a block's phones must be.
    phone.distributor = 2;
    phone.port = static_cast<quint8>(index);
    phone.password = QStringLiteral("1111");
    phone.ring = 1;
    phone.recordIndex = index;
    phone.floor = 4;
    return phone;
}

TIndoorPhoneItem job(const QString &room, const QString &host, int port)
{
    return {"00010001" + room, room, host, 1, port, "1234", "1", 1};
}

// Fills the door-station dialog and confirms it.
void confirmDoorStation(QDialog *dialog, const QString &number, bool withHost, bool clear)
{
    auto *selzjbh = qobject_cast<Tfrm_Selzjbh *>(dialog);
    QVERIFY(selzjbh);
    selzjbh->Edit1->setText(number);
    if (withHost)
        selzjbh->RadioButton1->setChecked(true);
    selzjbh->CheckBox1->setChecked(clear);
    selzjbh->Button1->click();
}

} // namespace

class TestWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir home;
    ProgramFolder folder{home.path()};
    std::unique_ptr<DoorStationSimulator> sim;
    std::unique_ptr<AppContext> context;
    std::unique_ptr<Tfrm_main> main;

    // The line to the simulator, at a pace of its own.
    TransferLine line(double scale = Scale, const QString &logFolder = {})
    {
        return {context->link,         context->receivers, context->prompt,
                TransferPacing(scale), logFolder,          {}};
    }

    qsizetype distinctRequests() const
    {
        return QSet<QByteArray>(sim->requests().cbegin(), sim->requests().cend()).size();
    }

    // Selects a node of the main window's tree.
    void select(const QString &id)
    {
        main->RefreshTreeView(id);
        QVERIFY(mainTree(main.get())->currentItem());
        QCOMPARE(main->selectedNode().Id, id);
    }

    // Closes the transfer window once its run has ended; reports what it showed then.
    void whenTransferEnds(std::function<void(Tfrm_down *)> inspect)
    {
        whenModalShown([inspect](QDialog *dialog) {
            auto *down = qobject_cast<Tfrm_down *>(dialog);
            QVERIFY(down);
            QTRY_VERIFY_WITH_TIMEOUT(!down->engine().isBusy(), Timeout);
            inspect(down);
        });
    }

private slots:
    void initTestCase() { writeFixtureDirectory(folder); }

    void init()
    {
        sim = std::make_unique<DoorStationSimulator>();
        QVERIFY(sim->open().ok());
        sim->setAcknowledge(true);
        sim->addStation(Station);
        QFile::remove(folder.portSettingsFile()); // no pace remembered
        context = std::make_unique<AppContext>(home.path(), TransferPacing(Scale));
        QVERIFY(context->link.open(PortSettings{.port = sim->slavePath()}).ok());
        main = std::make_unique<Tfrm_main>(*context);
        main->FormCreate();
        // No block remembers a door station from an earlier test.
        const auto stations = context->store.doorStationsBelow({});
        QVERIFY(stations.ok());
        for (const DoorStationRow &station : stations.value())
            QVERIFY(context->store.forgetDoorStation(station.blockId).ok());
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
    }

    void cleanup()
    {
        main.reset();
        context.reset();
        sim.reset();
    }

    // A short run: rows, counters, status panels; the failed job offered again.
    void runShownAsItGoes()
    {
        sim->faults().dropReply.numbers = {2, 3, 4};
        Tfrm_down window(line(), main.get());
        QVERIFY(window.engine()
                    .setDownload({Station,
                                  {job("0101", "Adams", 1), job("0102", "Baker", 2),
                                   job("0103", "Clark", 3)},
                                  false,
                                  true})
                    .ok());
        QCOMPARE(window.windowTitle(), QString("Download"));
        QCOMPARE(window.Label_suc->text(), QString("Success count : 0"));
        QVERIFY(window.RichEdit1->isHidden());
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(window.engine().redownOffered(), Timeout);

        const QStringList header{
            window.ListView1->headerItem()->text(0), window.ListView1->headerItem()->text(1),
            window.ListView1->headerItem()->text(2), window.ListView1->headerItem()->text(3)};
        QCOMPARE(header, (QStringList{"State", "Serial number", "Host Name", "Indoor phone"}));
        QCOMPARE(
            listTexts(window.ListView1),
            (QStringList{"success|1|Adams|0101", " fail|2|Baker|0102", "success|3|Clark|0103"}));
        QCOMPARE(window.Label_suc->text(), QString("The success of  count : 2"));
        QCOMPARE(window.Label_lost->text(), QString("The fail of  count : 1"));
        QCOMPARE(window.Label_pro->text(), QString("Current progress :  3/3"));
        QCOMPARE(window.statusPanel0->text(), QString("Download all finish!"));
        QCOMPARE(window.statusPanel1->text(), QString("100%"));
        QCOMPARE(window.ProgressBar1->value(), 100);
        QVERIFY(window.btn_redown->isVisible());

        // The re-down keeps every job in its row, and the counts are of jobs: no failure left.
        window.btn_redown->click();
        QVERIFY(!window.btn_redown->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(
            listTexts(window.ListView1),
            (QStringList{"success|1|Adams|0101", "success|2|Baker|0102", "success|3|Clark|0103"}),
            Timeout);
        QTRY_VERIFY_WITH_TIMEOUT(!window.engine().isBusy(), Timeout);
        QVERIFY(!window.btn_redown->isVisible());
        QCOMPARE(window.Label_suc->text(), QString("The success of  count : 3"));
        QCOMPARE(window.Label_lost->text(), QString("The fail of  count : 0"));
        QCOMPARE(window.Label_pro->text(), QString("Current progress :  3/3"));
    }

    // Close, Escape or Stop while the run goes on ask first; OK stops it where it stands, in a
    // pause or while a reply is awaited, and nothing more goes out; Resume goes on.
    void stopAsksThenStops_data()
    {
        QTest::addColumn<bool>("inPause");
        QTest::addColumn<QString>("how");
        QTest::newRow("close during a pause") << true << "close";
        QTest::newRow("Escape while a reply is awaited") << false << "escape";
        QTest::newRow("Stop while a reply is awaited") << false << "stop";
    }

    void stopAsksThenStops()
    {
        QFETCH(bool, inPause);
        QFETCH(QString, how);
        ScriptedPrompt prompt(context->prompt);
        prompt.answers << false << true;
        Tfrm_down window(line(), main.get());
        QVERIFY(window.engine()
                    .setDownload(
                        {Station, {job("0101", "Adams", 1), job("0102", "Baker", 2)}, false, true})
                    .ok());
        window.show();
        if (!inPause)
            QTRY_COMPARE_WITH_TIMEOUT(sim->requests().size(), 1, Timeout);
        QVERIFY(window.engine().isBusy());
        auto ask = [&] {
            if (how == "close")
                window.close();
            else if (how == "escape")
                QTest::keyClick(&window, Qt::Key_Escape);
            else
                window.btn_stop->click();
        };
        ask(); // Cancel: the run goes on
        QCOMPARE(prompt.shown, QStringList{"question: " + TransferText::StopQuestion});
        QVERIFY(window.engine().isBusy());
        QVERIFY(window.isVisible());
        ask(); // OK
        QVERIFY(!window.engine().isBusy());
        QVERIFY(window.isVisible());
        QVERIFY(window.btn_resume->isVisible());
        QVERIFY2(window.statusPanel0->text().startsWith("Stopped: "),
                 qPrintable(window.statusPanel0->text()));
        const qsizetype sent = sim->requests().size();
        const TransferPacing &pacing = window.engine().pacing();
        QTest::qWait(pacing.ms(Pace::BeforeLongRecord) + 2 * pacing.ms(Pace::LongResend));
        QCOMPARE(sim->requests().size(), sent);

        window.btn_resume->click();
        QVERIFY(!window.btn_resume->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(window.statusPanel0->text(), QString("Download all finish!"),
                                  Timeout);
        QCOMPARE(listTexts(window.ListView1),
                 (QStringList{"success|1|Adams|0101", "success|2|Baker|0102"}));
        // Nothing runs any more: Close closes without a question.
        window.Button1->click();
        QVERIFY(!window.isVisible());
        QCOMPARE(prompt.shown.size(), 2);
    }

    // What needs attention is found without scrolling: Failed only, then after a verify
    // Differences only; the run's time is shown as it goes and kept at its end.
    void filtersShowWhatNeedsAttention()
    {
        sim->faults().dropReply.numbers = {2, 3, 4};
        Tfrm_down window(line(), main.get());
        const QList<TIndoorPhoneItem> jobs{job("0101", "Adams", 1), job("0102", "Baker", 2),
                                           job("0103", "Clark", 3)};
        QVERIFY(window.engine().setDownload({Station, jobs, false, true}).ok());
        window.chk_failedOnly->setChecked(true); // rows sent from now on are filtered too
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(window.engine().redownOffered(), Timeout);
        QCOMPARE(visibleTexts(window.ListView1), QStringList{" fail|2|Baker|0102"});
        window.chk_failedOnly->setChecked(false);
        QCOMPARE(visibleTexts(window.ListView1).size(), 3);
        QVERIFY2(QRegularExpression("^Elapsed time : \\d+:\\d\\d$")
                     .match(window.Label_time->text())
                     .hasMatch(),
                 qPrintable(window.Label_time->text()));
        window.close();

        sim->faults().dropReply.numbers.clear();
        QVector<StoredPhone> held{stored("Adams", "0101", 1), stored("Baker", "0102", 2),
                                  stored("Clark", "0103", 3)};
        for (StoredPhone &phone : held) {
            phone.distributor = 1;
            phone.password = "1234";
            phone.floor = 1;
        }
        held[1].password = "4321";
        sim->setPhones(Station, held);
        Tfrm_down verify(line(), main.get());
        QVERIFY(verify.engine().setVerify({Station, jobs}).ok());
        verify.show();
        QTRY_VERIFY_WITH_TIMEOUT(verify.ListVerdicts->isVisible(), Timeout);
        QVERIFY(verify.chk_differencesOnly->isVisible());
        QVERIFY(!verify.chk_failedOnly->isVisible());
        const qsizetype all = visibleTexts(verify.ListVerdicts).size();
        verify.chk_differencesOnly->setChecked(true);
        const QStringList differing = visibleTexts(verify.ListVerdicts);
        QCOMPARE(differing.size(), 1);
        QVERIFY2(differing.first().contains("0102"), qPrintable(differing.first()));
        QVERIFY(all > 1);
    }

    // The transfer windows of the line run one after another on its session: a fast run to the
    // same door station goes on from what the run before learnt of it, instead of starting over.
    void runsOfTheLineGoOnFromWhatWasLearnt()
    {
        TransferLine shared = line();
        TransferSession session(
            [this](const QByteArray &frame) { return context->link.write(frame); }, shared.pacing);
        shared.session = &session;
        const QList<TIndoorPhoneItem> jobs{job("0101", "Adams", 1), job("0102", "Baker", 2),
                                           job("0103", "Clark", 3)};
        std::optional<double> learnt;
        {
            Tfrm_down first(shared, main.get());
            first.engine().setPaceMode(PaceMode::Fast);
            QVERIFY(first.engine().setDownload({Station, jobs, false, true}).ok());
            first.show();
            QTRY_VERIFY_WITH_TIMEOUT(
                !first.engine().isBusy() && first.Label_suc->text().endsWith("3"), Timeout);
            learnt = first.engine().adaptivePace().roundTripMs();
            QVERIFY(learnt);
        }
        Tfrm_down second(shared, main.get());
        second.engine().setPaceMode(PaceMode::Fast);
        QVERIFY(second.engine().setVerify({Station, jobs}).ok());
        second.show();
        QCOMPARE(second.engine().adaptivePace().roundTripMs(), learnt);
        QTRY_VERIFY_WITH_TIMEOUT(!second.engine().isBusy(), Timeout);
    }

    // Fast pacing's fall-back to the standard waits stays in sight for the rest of the run, not
    // only until the next row's text replaces it.
    void fallBackStaysInSight()
    {
        sim->faults().dropFirstSends = true;
        Tfrm_down window(line(0.05), main.get());
        window.engine().setPaceMode(PaceMode::Fast);
        QList<TIndoorPhoneItem> jobs;
        for (int room = 1; room <= 30; ++room)
            jobs << job(QStringLiteral("01%1").arg(room, 2, 10, QChar('0')), "Room",
                        (room - 1) % 4 + 1);
        QVERIFY(window.engine().setDownload({Station, jobs, false, true}).ok());
        QVERIFY(window.Label_pace->isHidden());
        window.show();
        QTRY_COMPARE_WITH_TIMEOUT(window.statusPanel0->text(), QString("Download all finish!"),
                                  Timeout);
        QVERIFY(window.Label_pace->isVisible());
        QCOMPARE(window.Label_pace->text(), TransferText::FastFellBack);
    }

    // While the stop question is open nothing is sent, not even a resend; Cancel goes on from
    // where the run was held and every phone is taken.
    void stopQuestionHoldsTheRun_data()
    {
        QTest::addColumn<bool>("replyLost");
        QTest::newRow("held in a pause") << false;
        QTest::newRow("held while a resend is due") << true;
    }

    void stopQuestionHoldsTheRun()
    {
        QFETCH(bool, replyLost);
        if (replyLost)
            sim->faults().dropReply.numbers = {1};
        ScriptedPrompt prompt(context->prompt);
        Tfrm_down window(line(), main.get());
        QList<TIndoorPhoneItem> jobs;
        for (int room = 1; room <= 4; ++room)
            jobs << job(QStringLiteral("01%1").arg(room, 2, 10, QChar('0')), "Room", room);
        QVERIFY(window.engine().setDownload({Station, jobs, false, true}).ok());
        window.show();
        QTRY_COMPARE_WITH_TIMEOUT(sim->requests().size(), 1, Timeout);
        const TransferPacing &pacing = window.engine().pacing();
        qsizetype sentWhileAsked = -1;
        prompt.whileAsking = [&] {
            const qsizetype before = sim->requests().size();
            QTest::qWait(pacing.ms(Pace::BeforeLongRecord) + 3 * pacing.ms(Pace::LongResend));
            sentWhileAsked = sim->requests().size() - before;
        };
        prompt.answers << false;
        window.btn_stop->click();
        QCOMPARE(sentWhileAsked, 0);
        QVERIFY(window.engine().isBusy());
        QTRY_COMPARE_WITH_TIMEOUT(window.statusPanel0->text(), QString("Download all finish!"),
                                  Timeout);
        QCOMPARE(window.Label_suc->text(), QString("The success of  count : 4"));
    }

    // A line that is down: "com error !" once, with the reason; the run stops instead of
    // ticking through every job, and can be resumed once the line is back.
    void deadLineStopsTheRun()
    {
        ScriptedPrompt prompt(context->prompt);
        context->link.close();
        Tfrm_down window(line(), main.get());
        QVERIFY(window.engine()
                    .setDownload(
                        {Station, {job("0101", "Adams", 1), job("0102", "Baker", 2)}, false, true})
                    .ok());
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(window.btn_resume->isVisible(), Timeout);
        QVERIFY(!window.engine().isBusy());
        QCOMPARE(prompt.shown, QStringList{"message: com error !\nThe serial port is not open"});
        QCOMPARE(window.statusPanel0->text(), QString("The serial port is not open"));
        QCOMPARE(window.Label_lost->text(), QString("The fail of  count : 1"));
        QCOMPARE(listTexts(window.ListView1), QStringList{" fail|1|Adams|0101"});
        QCOMPARE(sim->requests().size(), 0);

        // The line back: Resume sends the job that was left, the failed one is for re-down.
        QVERIFY(context->link.open(PortSettings{.port = sim->slavePath()}).ok());
        window.btn_resume->click();
        QTRY_COMPARE_WITH_TIMEOUT(window.statusPanel0->text(), QString("Download all finish!"),
                                  Timeout);
        QCOMPARE(listTexts(window.ListView1),
                 (QStringList{" fail|1|Adams|0101", "success|2|Baker|0102"}));
        QVERIFY(window.btn_redown->isVisible());
        QCOMPARE(prompt.shown.size(), 1);
    }

    // The peer of the line goes away mid-run (an unplugged adapter): the port's error ends
    // the run with "com error !" and its reason, rather than a silent door station.
    void peerGoneMidRun()
    {
        ScriptedPrompt prompt(context->prompt);
        Tfrm_down window(line(), main.get());
        QList<TIndoorPhoneItem> jobs;
        for (int i = 1; i <= 6; ++i)
            jobs << job(QStringLiteral("01%1").arg(i, 2, 10, QLatin1Char('0')),
                        QStringLiteral("Host%1").arg(i), i);
        QVERIFY(window.engine().setDownload({Station, jobs, false, true}).ok());
        window.show();
        QTRY_COMPARE_WITH_TIMEOUT(sim->requests().size(), 2, Timeout);
        sim.reset(); // the pseudo-terminal's other end closes
        QTRY_VERIFY_WITH_TIMEOUT(window.btn_resume->isVisible(), Timeout);
        QVERIFY(!window.engine().isBusy());
        QCOMPARE(prompt.shown.size(), 1);
        QVERIFY2(prompt.shown.first().startsWith("message: com error !\n"),
                 qPrintable(prompt.shown.first()));
        QVERIFY(window.presenter().succeeded() + window.presenter().failed() < 6);
    }

    // Every run writes its log, one file each under the log folder, with the time, the
    // direction, the frame and what it meant; the log pane shows the same lines, from the start
    // with the marker file, or when Log is pressed.
    void everyRunWritesItsLog()
    {
        QTemporaryDir work;
        const QString logs = work.filePath("logs");
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(work.path()));
        QFile marker(LogMarkerFile);
        QVERIFY(marker.open(QIODevice::WriteOnly));
        marker.close();
        QStringList paneLines;
        for (int run = 0; run < 2; ++run) {
            // Slow enough that a busy machine does not resend and log the request twice.
            Tfrm_down window(line(0.5, logs), main.get());
            QVERIFY(!window.RichEdit1->isHidden());
            QVERIFY(window.engine().setClear({Station, false}).ok());
            window.show();
            QTRY_VERIFY_WITH_TIMEOUT(!window.engine().isBusy(), Timeout);
            paneLines = window.RichEdit1->toPlainText().split(u'\n');
            window.Button1->click();
            QVERIFY(!window.isVisible());
        }
        QVERIFY(QFile::remove(LogMarkerFile));
        QVERIFY(QDir::setCurrent(before));

        const QStringList files = QDir(logs).entryList({"*.log"}, QDir::Files);
        QCOMPARE(files.size(), 2);
        QVERIFY2(files.first().endsWith("-000101.log"), qPrintable(files.first()));
        QFile log(QDir(logs).filePath(files.last()));
        QVERIFY(log.open(QIODevice::ReadOnly | QIODevice::Text));
        const QStringList lines = QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines, paneLines);
        const QRegularExpression sent("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}  >  "
                                      "55 FF 00 06 E7 00 01 00 00 00 6E  clear the indoor phones$");
        QVERIFY2(sent.match(lines.value(0)).hasMatch(), qPrintable(lines.value(0)));
        QVERIFY2(lines.value(1).contains("  <  55 FF 00 04 D6 00 01 00 ") &&
                     lines.value(1).endsWith("clear the indoor phones answered"),
                 qPrintable(lines.value(1)));

        // Without the marker the pane opens with Log.
        Tfrm_down window(line(), main.get());
        QVERIFY(window.RichEdit1->isHidden());
        window.btn_log->click();
        QVERIFY(!window.RichEdit1->isHidden());
    }

    void dialogVariants_data()
    {
        QTest::addColumn<int>("variant");
        QTest::addColumn<bool>("hostChoice");
        QTest::addColumn<bool>("clearBox");
        QTest::addColumn<bool>("fastBox");
        QTest::newRow("Down") << int(Tfrm_Selzjbh::Down) << true << true << true;
        QTest::newRow("Read") << int(Tfrm_Selzjbh::Read) << false << true << true;
        QTest::newRow("Clear") << int(Tfrm_Selzjbh::Clear) << true << false << false;
        QTest::newRow("Verify") << int(Tfrm_Selzjbh::Verify) << false << false << true;
    }

    void dialogVariants()
    {
        QFETCH(int, variant);
        QFETCH(bool, hostChoice);
        QFETCH(bool, clearBox);
        QFETCH(bool, fastBox);
        Tfrm_Selzjbh dialog(Tfrm_Selzjbh::Variant(variant), context->prompt, main.get());
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QString("door station "));
        QCOMPARE(dialog.GroupBox1->isVisible(), hostChoice);
        QCOMPARE(dialog.CheckBox1->isVisible(), clearBox);
        QCOMPARE(dialog.CheckBoxFast->isVisible(), fastBox);
        QVERIFY(!dialog.CheckBoxFast->isChecked()); // standard unless chosen
        QVERIFY(dialog.RadioButton2->isChecked());
        QVERIFY(dialog.CheckBox1->isChecked());
        QCOMPARE(dialog.Edit2->text(), QString("1"));
        QCOMPARE(dialog.height() < 230, !hostChoice);
    }

    // The door-station number has 1 to 4 digits and the gate port one digit; otherwise the
    // dialog says so and stays open.
    void dialogChecksTheDoorStation_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("gate");
        QTest::addColumn<QString>("stationCode"); // empty: refused
        QTest::newRow("door station 1") << "1"
                                        << "1"
                                        << "000101";
        QTest::newRow("door station 12, gate 3") << "12"
                                                 << "3"
                                                 << "001203";
        QTest::newRow("four digits") << "9999"
                                     << "0"
                                     << "999900";
        QTest::newRow("empty number") << ""
                                      << "1"
                                      << "";
        QTest::newRow("letters") << "12a"
                                 << "1"
                                 << "";
        QTest::newRow("empty gate port") << "1"
                                         << ""
                                         << "";
        QTest::newRow("gate port not a digit") << "1"
                                               << "x"
                                               << "";
    }

    void dialogChecksTheDoorStation()
    {
        QFETCH(QString, number);
        QFETCH(QString, gate);
        QFETCH(QString, stationCode);
        ScriptedPrompt prompt(context->prompt);
        Tfrm_Selzjbh dialog(Tfrm_Selzjbh::Down, context->prompt, main.get());
        dialog.show();
        dialog.Edit1->setText(number);
        dialog.Edit2->setText(gate);
        dialog.RadioButton1->setChecked(true);
        dialog.Button1Click();
        if (stationCode.isEmpty()) {
            QVERIFY(dialog.isVisible());
            QCOMPARE(prompt.shown.size(), 1);
            QVERIFY(prompt.shown[0].startsWith("message: The "));
        } else {
            QVERIFY(!dialog.isVisible());
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QCOMPARE(dialog.choice().stationCode, stationCode);
            QVERIFY(dialog.choice().withHostInfo);
            QVERIFY(prompt.shown.isEmpty());
        }
    }

    void commandsNeedTheirNode_data()
    {
        QTest::addColumn<QString>("selected"); // empty: nothing selected
        QTest::addColumn<bool>("read");
        QTest::addColumn<QString>("message");
        QTest::newRow("Down, nothing selected")
            << "" << false << "Please select the Block or indoor phone!";
        QTest::newRow("Down on a community")
            << "0001" << false << "Please select the Block or indoor phone!";
        QTest::newRow("Read, nothing selected") << "" << true << "Please select the Block !";
        QTest::newRow("Read on a community") << "0001" << true << "Please select the Block !";
        QTest::newRow("Read on an indoor phone")
            << "000100010101" << true << "Please select the Block !";
    }

    void commandsNeedTheirNode()
    {
        QFETCH(QString, selected);
        QFETCH(bool, read);
        QFETCH(QString, message);
        ScriptedPrompt prompt(context->prompt);
        if (!selected.isEmpty())
            select(selected);
        runCommand(main.get(), read ? "tbtn_read" : "tbtn_down");
        QCOMPARE(prompt.shown, QStringList{"message: " + message});
        QVERIFY(sim->requests().isEmpty());
    }

    // Down from the main window: the block's phones, or the one phone, in host-name order.
    void downFromTheMainWindow_data()
    {
        QTest::addColumn<QString>("node");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("block") << "00010001"
                               << QStringList{"success|1|Adams|0101", "success|2|Baker|0102",
                                              "success|3|Clark|0201"};
        QTest::newRow("indoor phone") << "000100010102" << QStringList{"success|1|Baker|0102"};
        QTest::newRow("block without phones") << "00010002" << QStringList{};
    }

    void downFromTheMainWindow()
    {
        ScriptedPrompt prompt(context->prompt); // "Clear the old data" asks once: OK
        QFETCH(QString, node);
        QFETCH(QStringList, rows);
        select(node);
        QStringList shown;
        QString status;
        whenModalShown([&](QDialog *dialog) {
            whenTransferEnds([&](Tfrm_down *down) {
                shown = listTexts(down->ListView1);
                status = down->statusPanel0->text();
            });
            confirmDoorStation(dialog, "1", true, true);
        });
        runCommand(main.get(), "tbtn_down");
        QCOMPARE(shown, rows);
        QCOMPARE(status, QString("Download all finish!"));
        // The outcome stays in the main window's status bar.
        QCOMPARE(mainStatus(main.get()),
                 QString("Download to door station 0001 (gate port 1): %1 succeeded, 0 failed")
                     .arg(rows.size()));
        QCOMPARE(distinctRequests(), rows.size() + 2); // the two clears first
        QStringList held;
        for (const StoredPhone &phone : sim->station(Station).phones)
            held << phone.hostName;
        QStringList hosts;
        for (const QString &row : rows)
            hosts << row.section(u'|', 2, 2);
        QCOMPARE(held, hosts);
    }

    // More phones than the job table holds are refused before anything is sent.
    void downRefusesTooManyPhones()
    {
        DirectoryStore &store = context->store;
        QVERIFY(store.insertNode(fixtureNode("00020001", NodeKind::Block, "Big")).ok());
        QVERIFY(store
                    .inTransaction([&]() -> Status {
                        for (int i = 1; i <= MaxDownloadJobs + 1; ++i) {
                            const QString room =
                                QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'));
                            if (Status s = store.insertNode(fixtureNode(
                                    "00020001" + room, NodeKind::IndoorPhone, room, "H" + room));
                                !s)
                                return s;
                        }
                        return Status::success();
                    })
                    .ok());
        ScriptedPrompt prompt(context->prompt);
        select("00020001");
        // Nothing closes a transfer window here: the command returns only if none was shown.
        whenModalShown([&](QDialog *dialog) { confirmDoorStation(dialog, "1", false, false); });
        runCommand(main.get(), "tbtn_down");
        QCOMPARE(prompt.shown.size(), 1);
        QVERIFY2(prompt.shown[0].contains("999"), qPrintable(prompt.shown[0]));
        QVERIFY(sim->requests().isEmpty());
        QVERIFY(store.deleteNode("00020001").ok());
    }

    // Read from the main window fills the block and selects it in the rebuilt tree.
    void readFromTheMainWindow_data()
    {
        QTest::addColumn<bool>("clear");
        QTest::addColumn<QStringList>("phones");
        QTest::newRow("keeping the other phones")
            << false << QStringList{"0101", "0102", "0201", "0301"};
        QTest::newRow("clearing the old data") << true << QStringList{"0101", "0301"};
    }

    void readFromTheMainWindow()
    {
        ScriptedPrompt prompt(context->prompt); // "Clear the old data" asks once: OK
        QFETCH(bool, clear);
        QFETCH(QStringList, phones);
        DirectoryStore &store = context->store;
        const auto before = store.children("00010001", NodeKind::IndoorPhone);
        sim->setPhones(Station, {stored("Nash", "0101", 1), stored("Quinn", "0301", 2)});
        select("00010001");
        QStringList shown;
        whenModalShown([&](QDialog *dialog) {
            QVERIFY(!qobject_cast<Tfrm_Selzjbh *>(dialog)->GroupBox1->isVisible());
            whenTransferEnds([&](Tfrm_down *down) { shown = listTexts(down->ListView1); });
            confirmDoorStation(dialog, "1", false, clear);
        });
        runCommand(main.get(), "tbtn_read");
        QCOMPARE(shown, (QStringList{" success|1|0101|Nash", " success|2|0301|Quinn"}));
        QStringList rooms;
        const auto after = store.children("00010001", NodeKind::IndoorPhone);
        for (const NodeRow &row : after.value())
            rooms << row.EquipNum;
        QCOMPARE(rooms, phones);
        QCOMPARE(main->selectedNode().Id, QString("00010001"));
        QCOMPARE(mainTree(main.get())->currentItem()->childCount(), phones.size());

        // Put the fixture back for the other tests.
        QVERIFY(store.deleteIndoorPhones("00010001").ok());
        for (const NodeRow &row : before.value())
            QVERIFY(store.insertNode(row).ok());
    }

    // A read-back that did not read every record asks before it keeps what it read; Cancel
    // leaves the block as it was, and the status bar says so.
    void readPartlyAnswered_data()
    {
        QTest::addColumn<bool>("keep");
        QTest::addColumn<QStringList>("phones");
        QTest::addColumn<QString>("status");
        QTest::newRow("kept") << true << QStringList{"0101"}
                              << "Block A: 1 indoor phone read back; 2 indoor phones removed";
        QTest::newRow("not kept") << false << QStringList{"0101", "0102", "0201"}
                                  << "Nothing read back was kept: Block A is as it was.";
    }

    void readPartlyAnswered()
    {
        QFETCH(bool, keep);
        QFETCH(QStringList, phones);
        QFETCH(QString, status);
        ScriptedPrompt prompt(context->prompt);
        prompt.answers << true << keep; // "Clear the old data", then the partial read
        DirectoryStore &store = context->store;
        const auto before = store.children("00010001", NodeKind::IndoorPhone);
        sim->setPhones(Station, {stored("Nash", "0101", 1), stored("Quinn", "0301", 2)});
        sim->faults().dropReply.numbers = {3, 4, 5}; // the second record and its resends
        select("00010001");
        whenModalShown([&](QDialog *dialog) {
            whenTransferEnds([](Tfrm_down *) {});
            confirmDoorStation(dialog, "1", false, true);
        });
        runCommand(main.get(), "tbtn_read");
        QCOMPARE(prompt.shown.size(), 2);
        QVERIFY2(prompt.shown[0].contains("Block A (3 indoor phones)"),
                 qPrintable(prompt.shown[0]));
        QCOMPARE(prompt.shown[1],
                 QString("question: Only 1 of the 2 records of the door station were read. Keep "
                         "the indoor phone read in Block A? 2 indoor phones not read back will be "
                         "removed. Cancel leaves Block A as it was."));
        QStringList rooms;
        const auto after = store.children("00010001", NodeKind::IndoorPhone);
        for (const NodeRow &row : after.value())
            rooms << row.EquipNum;
        QCOMPARE(rooms, phones);
        QCOMPARE(mainStatus(main.get()), status);

        QVERIFY(store.deleteIndoorPhones("00010001").ok());
        for (const NodeRow &row : before.value())
            QVERIFY(store.insertNode(row).ok());
    }

    void clearFromTheMainWindow_data()
    {
        QTest::addColumn<bool>("withHost");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<qsizetype>("writes");
        QTest::addColumn<QString>("panel");
        QTest::newRow("indoor phones")
            << false << true << qsizetype(1) << "clear the old indoor phone success !";
        QTest::newRow("with host names")
            << true << true << qsizetype(2) << "clear the old host name success !";
        QTest::newRow("no answer") << false << false << qsizetype(3) << "clear the old data fail !";
    }

    void clearFromTheMainWindow()
    {
        QFETCH(bool, withHost);
        QFETCH(bool, answered);
        QFETCH(qsizetype, writes);
        QFETCH(QString, panel);
        if (!answered)
            sim->faults().dropReply.every = 1;
        whenModalShown([&](QDialog *dialog) {
            QVERIFY(!qobject_cast<Tfrm_Selzjbh *>(dialog)->CheckBox1->isVisible());
            confirmDoorStation(dialog, "1", withHost, false);
        });
        ScriptedPrompt prompt(
            context->prompt); // the question names the door station and what goes: OK
        runCommand(main.get(), "tbtn_Clear");
        QCOMPARE(prompt.shown.value(0),
                 QString("question: Clear every indoor phone%1 that door station 0001 (gate port "
                         "1) holds? They can be put back only by a download.")
                     .arg(withHost ? " and its host names" : ""));
        QCOMPARE(mainStatus(main.get()),
                 QString("clear the old indoor phone ,please waitting ..."));
        TransferEngine *run = main->findChild<TransferController *>()->clearRun();
        QVERIFY(run);
        QCOMPARE(run->RepeatTimer().objectName(), QString("RepeatTimer"));
        QTRY_COMPARE_WITH_TIMEOUT(mainStatus(main.get()), panel, Timeout);
        QTRY_VERIFY_WITH_TIMEOUT(!run->isBusy(), Timeout);
        // Unanswered, the request goes out three times; answered, each once (or again, on a
        // machine too busy to answer within the scaled interval).
        QCOMPARE(answered ? distinctRequests() : sim->requests().size(), writes);
    }

    // Cancel to the Clear's question sends nothing.
    void clearCancelledSendsNothing()
    {
        whenModalShown([&](QDialog *dialog) { confirmDoorStation(dialog, "1", true, false); });
        ScriptedPrompt prompt(context->prompt);
        prompt.answers << false;
        runCommand(main.get(), "tbtn_Clear");
        QTest::qWait(50);
        QVERIFY(sim->requests().isEmpty());
        QCOMPARE(prompt.shown.size(), 1);
    }

    // Verify with an indoor phone selected verifies its block; the dialog names the block and,
    // the first time, proposes the block's own door-station number.
    void verifyFromAPhone()
    {
        const auto block = downloadJobs(context->store, "00010001");
        QVERIFY(block.ok());
        sim->setPhones(Station, phonesDownloaded(block.value(), Station).value());
        select("000100010102");
        QString title;
        QString proposed;
        QString status;
        whenModalShown([&](QDialog *dialog) {
            auto *selzjbh = qobject_cast<Tfrm_Selzjbh *>(dialog);
            title = selzjbh->windowTitle();
            proposed = selzjbh->Edit1->text() + "/" + selzjbh->Edit2->text();
            whenTransferEnds([&](Tfrm_down *down) { status = down->statusPanel0->text(); });
            selzjbh->Button1->click();
        });
        runCommand(main.get(), "tbtn_verify");
        QCOMPARE(title, QString("door station for Block A"));
        QCOMPARE(proposed, QString("0001/1"));
        QCOMPARE(status, QString("3 same, 0 differ, 0 missing, 0 extra"));
    }

    // Pictures for the manual and the README: INTERCOM_SCREENSHOTS=DIR saves them there.

    // Safe defaults: one indoor phone is sent without clearing the door station; clearing asks
    // once, naming the door station; the number field has the focus; the door station last
    // used for a block is offered again.
    void doorStationDialogDefaults()
    {
        ScriptedPrompt prompt(context->prompt);
        bool clearTicked = true;
        bool numberFocused = false;
        select("000100010102");
        whenModalShown([&](QDialog *dialog) {
            auto *selzjbh = qobject_cast<Tfrm_Selzjbh *>(dialog);
            clearTicked = selzjbh->CheckBox1->isChecked();
            numberFocused = selzjbh->focusWidget() == selzjbh->Edit1;
            whenTransferEnds([](Tfrm_down *) {});
            selzjbh->Edit1->setText("7");
            selzjbh->Edit2->setText("2");
            selzjbh->Button1->click();
        });
        runCommand(main.get(), "tbtn_down");
        QVERIFY(!clearTicked);
        QVERIFY(numberFocused);
        QCOMPARE(prompt.shown, QStringList{}); // nothing cleared, nothing asked

        // The block: ticked, offered door station 0007 gate 2 as used last; clearing asks.
        select("00010001");
        QString number, gate;
        prompt.answers << false; // Cancel: nothing is sent
        whenModalShown([&](QDialog *dialog) {
            auto *selzjbh = qobject_cast<Tfrm_Selzjbh *>(dialog);
            clearTicked = selzjbh->CheckBox1->isChecked();
            number = selzjbh->Edit1->text();
            gate = selzjbh->Edit2->text();
            selzjbh->Button1->click();
        });
        const qsizetype sent = sim->requests().size();
        runCommand(main.get(), "tbtn_down");
        QVERIFY(clearTicked);
        QCOMPARE(number, QString("0007"));
        QCOMPARE(gate, QString("2"));
        QCOMPARE(prompt.shown,
                 QStringList{"question: " + TransferText::ClearStationQuestion.arg("0007", "2")});
        QCOMPARE(sim->requests().size(), sent);
    }

    // Verify from the main window: each room with its verdict, the counts, nothing changed; the
    // block's download offered from the window goes to the door station just verified, after
    // which every room is the same.
    void verifyFromTheMainWindow()
    {
        ScriptedPrompt prompt(context->prompt); // "Clear the old data" asks once: OK
        QVector<StoredPhone> held{stored("Adams", "0101", 1), stored("Zed", "0909", 2)};
        held[0].distributor = 1;
        held[0].port = 1;
        held[0].password = "6824";
        held[0].floor = 1;
        held[0].hostName.clear(); // downloaded without host information
        sim->setPhones(Station, held);
        select("00010001");

        QStringList verdicts;
        QString status;
        bool offered = false;
        whenModalShown([&](QDialog *dialog) {
            whenTransferEnds([&](Tfrm_down *down) {
                QTRY_VERIFY(down->ListVerdicts->isVisible());
                verdicts = listTexts(down->ListVerdicts);
                status = down->statusPanel0->text();
                offered = down->btn_download->isVisible();
                // Download the block: the usual Down dialog, filled in with this door station.
                whenModalShown([this](QDialog *downDialog) {
                    auto *selzjbh = qobject_cast<Tfrm_Selzjbh *>(downDialog);
                    QVERIFY(selzjbh);
                    QCOMPARE(selzjbh->Edit1->text(), QString("0001"));
                    QCOMPARE(selzjbh->Edit2->text(), QString("1"));
                    // The door station lacks a host name: they go along.
                    QVERIFY(selzjbh->RadioButton1->isChecked());
                    whenTransferEnds([](Tfrm_down *) {});
                    selzjbh->CheckBox1->setChecked(true);
                    selzjbh->Button1->click();
                });
                down->btn_download->click();
            });
            confirmDoorStation(dialog, "1", false, false);
        });
        runCommand(main.get(), "tbtn_verify");
        QCOMPARE(verdicts,
                 (QStringList{"differs|0101|Adams|hostname directory=Adams station=(none)",
                              "missing|0102|Baker|", "missing|0201|Clark|", "extra|0909|Zed|"}));
        QCOMPARE(status, QString("0 same, 1 differ, 2 missing, 1 extra"));
        QVERIFY(offered);
        QTRY_COMPARE_WITH_TIMEOUT(sim->station(Station).phones.size(), 3, Timeout);

        // Verified again: every room the same.
        whenModalShown([&](QDialog *dialog) {
            whenTransferEnds([&](Tfrm_down *down) { status = down->statusPanel0->text(); });
            confirmDoorStation(dialog, "1", false, false);
        });
        runCommand(main.get(), "tbtn_verify");
        QCOMPARE(status, QString("3 same, 0 differ, 0 missing, 0 extra"));
        QCOMPARE(mainStatus(main.get()),
                 QString("Verify of door station 0001 (gate port 1): in step"));
    }

    // Fast transfer is chosen per run and offered again by the next door-station dialog.
    void fastTransferRemembered()
    {
        ScriptedPrompt prompt(context->prompt); // "Clear the old data" asks once: OK
        select("00010001");
        PaceMode paced = PaceMode::Standard;
        whenModalShown([&](QDialog *dialog) {
            whenTransferEnds([&](Tfrm_down *down) { paced = down->engine().paceMode(); });
            qobject_cast<Tfrm_Selzjbh *>(dialog)->CheckBoxFast->setChecked(true);
            confirmDoorStation(dialog, "1", true, true);
        });
        runCommand(main.get(), "tbtn_down");
        QCOMPARE(paced, PaceMode::Fast);
        QCOMPARE(sim->station(Station).phones.size(), 3);

        bool offeredFast = false;
        whenModalShown([&](QDialog *dialog) {
            offeredFast = qobject_cast<Tfrm_Selzjbh *>(dialog)->CheckBoxFast->isChecked();
        });
        runCommand(main.get(), "tbtn_read");
        QVERIFY(offeredFast);
        QCOMPARE(loadChosenPace(folder.portSettingsFile()), PaceMode::Fast);
        QVERIFY(saveChosenPace(folder.portSettingsFile(), PaceMode::Standard));
    }

    void screenshots()
    {
        const QString target = qEnvironmentVariable("INTERCOM_SCREENSHOTS");
        if (target.isEmpty())
            QSKIP("set INTERCOM_SCREENSHOTS=DIR to save screenshots");
        QDir().mkpath(target);

        Tfrm_Selzjbh dialog(Tfrm_Selzjbh::Down, context->prompt, main.get());
        dialog.Edit1->setText("1");
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(dialog.grab().save(QDir(target).filePath("selzjbh.png")));
        dialog.close();

        sim->faults().dropReply.numbers = {3, 4, 5};
        QList<TIndoorPhoneItem> jobs;
        const QStringList hosts{"Adams", "Baker", "Clark", "Davis", "Evans", "Fox"};
        for (int i = 0; i < hosts.size(); ++i)
            jobs << job(QStringLiteral("01%1").arg(i + 1, 2, 10, QLatin1Char('0')), hosts[i],
                        i + 1);
        Tfrm_down window(line(), main.get());
        QVERIFY(window.engine().setDownload({Station, jobs, false, true}).ok());
        // Mid-run: the third phone is being sent again.
        bool grabbed = false;
        connect(&window.presenter(), &TransferPresenter::rowChanged, &window, [&](int row) {
            if (!grabbed && window.presenter().rows().at(row).caption == "download..") {
                grabbed = true;
                QVERIFY(window.grab().save(QDir(target).filePath("transfer-running.png")));
            }
        });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY_WITH_TIMEOUT(grabbed, Timeout);
        // Asked to stop: the run is held while the question is open (the real message box,
        // painted over the window where it would stand).
        window.engine().hold();
        {
            QMessageBox question(QMessageBox::Warning, QStringLiteral("warning"),
                                 TransferText::StopQuestion, QMessageBox::Ok | QMessageBox::Cancel,
                                 &window);
            question.show();
            QVERIFY(QTest::qWaitForWindowExposed(&question));
            QPixmap both = window.grab();
            QPainter painter(&both);
            const QPixmap box = question.grab();
            painter.drawPixmap((both.width() - box.width()) / 2, (both.height() - box.height()) / 2,
                               box);
            painter.end();
            QVERIFY(both.save(QDir(target).filePath("transfer-stop-question.png")));
        }
        window.engine().release();
        QTRY_VERIFY_WITH_TIMEOUT(window.engine().redownOffered(), Timeout);
        QVERIFY(window.grab().save(QDir(target).filePath("transfer-finished.png")));
        window.close();

        // A verify whose door station holds one password of its own and a room of a stranger.
        sim->faults().dropReply.numbers.clear();
        QVector<StoredPhone> held = sim->station(Station).phones;
        held.resize(5);
        held[1].password = "4321";
        held[4].room = "0909";
        sim->setPhones(Station, held);
        Tfrm_down verify(line(), main.get());
        QVERIFY(verify.engine().setVerify({Station, jobs}).ok());
        verify.show();
        QVERIFY(QTest::qWaitForWindowExposed(&verify));
        QTRY_VERIFY_WITH_TIMEOUT(verify.ListVerdicts->isVisible(), Timeout);
        QVERIFY(verify.grab().save(QDir(target).filePath("transfer-verify.png")));
    }
};

QTEST_MAIN(TestWindow)
#include "test_window.moc"
