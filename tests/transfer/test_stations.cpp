// The door stations window (System › Door stations), offscreen, against the door-station
// simulator playing several door stations on one line, with the pacing scaled down: editing a
// block's door station in place, scanning the line and giving an answer to a block, Verify all
// and Sync of a small site, and Stop.

#include "DirectoryFixture.h"
#include "DoorStationSimulator.h"
#include "MainWindowParts.h"
#include "ModalCloser.h"
#include "ScriptedPrompt.h"

#include "core/link/SerialLink.h"
#include "core/transfer/SiteSync.h"
#include "ui/app/AppContext.h"
#include "ui/app/Unit_main.h"
#include "ui/transfer/Unit_stations.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>

#include <memory>

namespace {

constexpr double Scale = 0.05;
constexpr int Timeout = 20000;

const QString BlockA = QStringLiteral("00010001"); // Adams, Baker, Clark
const QString BlockB = QStringLiteral("00010002"); // Cid
const QString BlockC = QStringLiteral("00010003"); // Dan

// A record a door station holds.
StoredPhone held(const QString &host, const QString &room)
{
    StoredPhone phone;
    phone.nameIndex = quint8(host.at(0).toUpper().unicode() - 0x40);
    phone.hostName = host;
    phone.room = room;
    phone.distributor = 2;
    phone.port = 1;
    phone.password = QStringLiteral("1111");
    phone.ring = 2;
    phone.recordIndex = 1;
    phone.floor = 1;
    return phone;
}

QStringList listTexts(const QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

} // namespace

class TestStations : public QObject
{
    Q_OBJECT

    QTemporaryDir home;
    ProgramFolder folder{home.path()};
    std::unique_ptr<DoorStationSimulator> sim;
    std::unique_ptr<AppContext> context;
    std::unique_ptr<Tfrm_main> main;
    std::unique_ptr<Tfrm_stations> window;

    DirectoryStore &store() { return context->store; }

    // "0001/1" for door station 0001 gate 1, empty for none.
    QString stationOf(const QString &blockId)
    {
        const auto station = store().doorStationOf(blockId);
        if (!station || !station->has_value())
            return {};
        return (*station)->station + u'/' + (*station)->gate;
    }
    QString outcomeOf(const QString &blockId)
    {
        const auto station = store().doorStationOf(blockId);
        return station && station->has_value() ? (*station)->outcome : QString();
    }

    QString cellText(const QString &blockId, int column) const
    {
        const int row = window->rowOf(blockId);
        return row < 0 ? QStringLiteral("(no row)")
                       : window->StationTable->item(row, column)->text();
    }

    // The scan waits for each door station by the pace: a scan test gives it the real wait, so
    // that a busy machine does not take a late answer for silence.
    void openWindow(double scale = Scale)
    {
        const TransferLine line{context->link,         context->receivers, context->prompt,
                                TransferPacing(scale), folder.logFolder(), {}};
        window = std::make_unique<Tfrm_stations>(store(), line, QString(), main.get());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    // Runs Verify all or Sync to its end (a sync's question answered as the prompt says).
    void runToEnd(QPushButton *button)
    {
        button->click();
        QTRY_VERIFY_WITH_TIMEOUT(!window->isBusy(), Timeout);
    }

private slots:
    void initTestCase()
    {
        writeFixtureDirectory(folder);
        DirectoryStore fixture;
        QVERIFY(fixture.open(folder.databaseFile()).ok());
        for (const NodeRow &row :
             {fixtureNode("000100020101", NodeKind::IndoorPhone, "0101", "Cid"),
              fixtureNode(BlockC, NodeKind::Block, "Block C"),
              fixtureNode("000100030101", NodeKind::IndoorPhone, "0101", "Dan")})
            QVERIFY(fixture.insertNode(row).ok());
    }

    void init()
    {
        sim = std::make_unique<DoorStationSimulator>();
        QVERIFY(sim->open().ok());
        sim->setAcknowledge(true);
        sim->setOnlyDeclaredStations(true);
        context = std::make_unique<AppContext>(home.path(), TransferPacing(Scale));
        QVERIFY(context->link.open(PortSettings{.port = sim->slavePath()}).ok());
        main = std::make_unique<Tfrm_main>(*context);
        main->FormCreate();
        // Block A on door station 1 gate 1, the others on none.
        for (const QString &block : {BlockB, BlockC})
            QVERIFY(store().forgetDoorStation(block).ok());
        QVERIFY(store().forgetDoorStation(BlockA).ok());
        QVERIFY(store().setDoorStation(BlockA, "0001", "1").ok());
        QDir(folder.logFolder()).removeRecursively();
    }

    void cleanup()
    {
        window.reset();
        main.reset();
        context.reset();
        sim.reset();
    }

    // From the System menu: every block of the directory, the one selected in the tree chosen.
    void openedFromTheSystemMenu()
    {
        ScriptedPrompt prompt(context->prompt);
        main->show();
        main->RefreshTreeView(BlockB);
        QStringList blocks;
        int selected = -1, rowOfB = -2;
        whenModalShown([&](QDialog *dialog) {
            auto *stations = qobject_cast<Tfrm_stations *>(dialog);
            QVERIFY(stations);
            for (int row = 0; row < stations->StationTable->rowCount(); ++row) {
                QStringList cells;
                for (int column = 0; column < stations->StationTable->columnCount(); ++column)
                    cells << stations->StationTable->item(row, column)->text();
                blocks << cells.join(u'|');
            }
            selected = stations->StationTable->currentRow();
            rowOfB = stations->rowOf(BlockB);
        });
        runCommand(main.get(), "doorstations1");
        QCOMPARE(blocks, (QStringList{"00010001|Block A|0001|1|never|",
                                      "00010002|Block B||||no door station",
                                      "00010003|Block C||||no door station"}));
        QCOMPARE(selected, rowOfB);
        QCOMPARE(prompt.shown, QStringList{});
    }

    // A number or gate typed in the table is kept at once; one the door station cannot take
    // is refused with the rule it breaks, and the cell shows the old value again.
    void editedInPlace_data()
    {
        QTest::addColumn<QString>("block");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("refusal");
        const QString number = "The door-station number must have 1 to 4 digits";
        const QString gate = "The gate port must be one digit";
        QTest::newRow("a new door station, on the first gate")
            << BlockB << StationColumn::Number << "7"
            << "0007/1"
            << "";
        QTest::newRow("another gate") << BlockA << StationColumn::Gate << "3"
                                      << "0001/3"
                                      << "";
        QTest::newRow("four digits") << BlockA << StationColumn::Number << " 1234 "
                                     << "1234/1"
                                     << "";
        QTest::newRow("emptied: forgotten") << BlockA << StationColumn::Number << ""
                                            << ""
                                            << "";
        QTest::newRow("five digits") << BlockA << StationColumn::Number << "12345"
                                     << "0001/1" << number;
        QTest::newRow("a letter") << BlockA << StationColumn::Number << "12a"
                                  << "0001/1" << number;
        QTest::newRow("a gate of two digits") << BlockA << StationColumn::Gate << "12"
                                              << "0001/1" << gate;
        QTest::newRow("the gate emptied") << BlockA << StationColumn::Gate << ""
                                          << "0001/1" << gate;
        QTest::newRow("a gate alone") << BlockB << StationColumn::Gate << "2"
                                      << ""
                                      << "";
    }
    void editedInPlace()
    {
        QFETCH(QString, block);
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QFETCH(QString, refusal);
        ScriptedPrompt prompt(context->prompt);
        openWindow();
        const int row = window->rowOf(block);
        QVERIFY(row >= 0);
        // Typed into the cell's editor and confirmed with Enter.
        QTableWidget *table = window->StationTable;
        table->setCurrentCell(row, column);
        table->editItem(table->item(row, column));
        QPointer<QLineEdit> editor = table->viewport()->findChild<QLineEdit *>();
        QVERIFY(editor);
        editor->setText(typed);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(editor.isNull()); // committed and closed

        QCOMPARE(stationOf(block), kept);
        const QString shown = kept.isEmpty() ? "/" : kept;
        QCOMPARE(cellText(block, StationColumn::Number) + u'/' +
                     cellText(block, StationColumn::Gate),
                 shown);
        if (refusal.isEmpty())
            QCOMPARE(prompt.shown, QStringList{});
        else
            QCOMPARE(prompt.shown, QStringList{"message: " + refusal +
                                               "\nBlock A keeps door station 0001 gate 1."});
        QCOMPARE(cellText(block, StationColumn::Outcome),
                 kept.isEmpty() ? QString("no door station") : QString());
        QVERIFY(sim->requests().isEmpty());
    }

    // A number still being typed when the window closes is kept as if confirmed; a window gone
    // with an editor open takes nothing along.
    void closedWhileEditing()
    {
        ScriptedPrompt prompt(context->prompt);
        openWindow();
        QTableWidget *table = window->StationTable;
        const int row = window->rowOf(BlockB);
        table->setCurrentCell(row, StationColumn::Number);
        table->editItem(table->item(row, StationColumn::Number));
        auto *editor = table->viewport()->findChild<QLineEdit *>();
        QVERIFY(editor);
        editor->setText("5");
        window->btn_close->click();
        QVERIFY(!window->isVisible());
        QCOMPARE(stationOf(BlockB), QString("0005/1"));

        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        table->setCurrentCell(row, StationColumn::Gate);
        table->editItem(table->item(row, StationColumn::Gate));
        editor = table->viewport()->findChild<QLineEdit *>();
        QVERIFY(editor);
        editor->setText("6");
        window.reset();
        QCOMPARE(stationOf(BlockB), QString("0005/1"));
        QCOMPARE(prompt.shown, QStringList{});
    }

    // The scan lists the door stations that answer; one of them given to a block is kept at
    // once, nothing asked. A range that is no range is refused before anything is sent.
    void scanAndGiveToABlock()
    {
        ScriptedPrompt prompt(context->prompt);
        sim->setPhones("000101", {held("Adams", "0101"), held("Baker", "0102")});
        sim->addStation("000302");
        openWindow(1.0);

        const QList<std::pair<QLineEdit *, QString>> refused{
            {window->EditStations, "Numbers: \"16-1\" is no range FROM-TO of 1 to 9999"},
            {window->EditGates, "Gates: \"16-1\" is no range FROM-TO of 0 to 9"}};
        for (const auto &[field, message] : refused) {
            const QString was = field->text();
            field->setText("16-1");
            window->btn_scan->click();
            QCOMPARE(prompt.shown, QStringList{"message: " + message});
            QVERIFY(!window->isBusy());
            field->setText(was);
            prompt.shown.clear();
        }
        QVERIFY(sim->requests().isEmpty());

        window->EditStations->setText("1-3");
        window->EditGates->setText("1-2");
        runToEnd(window->btn_scan);
        QCOMPARE(listTexts(window->ScanList), (QStringList{"station 1 gate 1: 2 indoor phones",
                                                           "station 3 gate 2: 0 indoor phones"}));
        QCOMPARE(window->Label_status->text(), QString("2 door stations answered"));
        QCOMPARE(window->ProgressBar1->value(), 6);
        QCOMPARE(window->ProgressBar1->maximum(), 6);
        QCOMPARE(sim->requests().size(), 2);

        window->StationTable->selectRow(window->rowOf(BlockB));
        window->ScanList->setCurrentRow(1);
        QVERIFY(window->btn_give->isEnabled());
        window->btn_give->click();
        QCOMPARE(stationOf(BlockB), QString("0003/2"));
        QCOMPARE(cellText(BlockB, StationColumn::Number), QString("0003"));
        QCOMPARE(cellText(BlockB, StationColumn::Gate), QString("2"));
        QCOMPARE(cellText(BlockB, StationColumn::CheckedAt), QString("never"));
        QCOMPARE(prompt.shown, QStringList{});

        // Stopped at once: the code being asked is the last.
        window->EditStations->setText("1-16");
        window->EditGates->setText("1-4");
        window->btn_scan->click();
        QVERIFY(window->isBusy());
        QVERIFY(!window->btn_sync->isEnabled());
        window->btn_stop->click();
        QTRY_VERIFY_WITH_TIMEOUT(!window->isBusy(), Timeout);
        QCOMPARE(window->Label_status->text(),
                 QString("1 door station answered (stopped after 1 of 64 codes)"));
        QCOMPARE(prompt.shown, QStringList{});
    }

    // A site of three blocks. Block A is first synced alone; then Block B's door station holds
    // a stranger and Block C's does not answer. Verify all changes nothing; Sync asks, naming
    // the blocks, downloads Block B and verifies it again, goes on past Block C, and the
    // directory keeps every outcome. Each sync writes one log.
    void verifyAllAndSync()
    {
        ScriptedPrompt prompt(context->prompt);
        sim->addStation("000101");
        openWindow();
        runToEnd(window->btn_sync);
        QCOMPARE(prompt.shown, QStringList{"question: " + StationText::syncQuestion(1)});
        QCOMPARE(cellText(BlockA, StationColumn::Outcome), QString("updated (3 differed)"));
        QCOMPARE(sim->station("000101").phones.size(), 3);

        sim->setPhones("000201", {held("Zed", "0909")});
        QVERIFY(store().setDoorStation(BlockB, "0002", "1").ok());
        QVERIFY(store().setDoorStation(BlockC, "0003", "1").ok()); // no such door station
        prompt.shown.clear();

        runToEnd(window->btn_verifyAll);
        QCOMPARE(prompt.shown, QStringList{});
        const QList<std::pair<QString, QString>> verified{
            {BlockA, "in step"},
            {BlockB, "differs (2)"},
            {BlockC, "failed: read the total number fail !"}};
        for (const auto &[block, outcome] : verified) {
            QCOMPARE(cellText(block, StationColumn::Outcome), outcome);
            QCOMPARE(outcomeOf(block), outcome);
        }
        QCOMPARE(window->Label_status->text(),
                 QString("3 blocks: 1 in step, 1 differ, 1 failed, 0 without a door station"));
        QCOMPARE(sim->station("000201").phones.first().room, QString("0909"));

        // Cancelled: nothing sent.
        const qsizetype sent = sim->requests().size();
        prompt.answers << false;
        window->btn_sync->click();
        QVERIFY(!window->isBusy());
        QCOMPARE(prompt.shown, QStringList{"question: " + StationText::syncQuestion(3)});
        QCOMPARE(sim->requests().size(), sent);

        runToEnd(window->btn_sync);
        const QList<std::pair<QString, QString>> synced{
            {BlockA, "in step"},
            {BlockB, "updated (2 differed)"},
            {BlockC, "failed: read the total number fail !"}};
        for (const auto &[block, outcome] : synced) {
            QCOMPARE(cellText(block, StationColumn::Outcome), outcome);
            QCOMPARE(outcomeOf(block), outcome);
            QVERIFY(
                cellText(block, StationColumn::CheckedAt)
                    .contains(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$")));
        }
        QCOMPARE(window->Label_status->text(),
                 QString("3 blocks: 1 in step, 1 updated, 1 failed, 0 without a door station"));
        QCOMPARE(window->ProgressBar1->value(), 3);
        QCOMPARE(window->ProgressBar1->maximum(), 3);
        QCOMPARE(sim->station("000201").phones.size(), 1);
        QCOMPARE(sim->station("000201").phones.first().hostName, QString("Cid"));

        const QStringList logs =
            QDir(folder.logFolder()).entryList({"*-sync.log"}, QDir::Files, QDir::Name);
        QCOMPARE(logs.size(), 3);
        QCOMPARE(QFileInfo(window->logFile()).fileName(), logs.last());
        QFile log(window->logFile());
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray written = log.readAll();
        QVERIFY(written.contains(">  55 FF")); // frames of every block's runs, in one file
        QVERIFY(window->Label_log->text().endsWith(logs.last()));
    }

    // Stop asks; Cancel (and Close, answered Cancel) lets the sync go on; OK stops it with the
    // block in flight, and the blocks after it are not run. Nothing is kept of the stopped
    // block.
    void stopAsksAndStops()
    {
        ScriptedPrompt prompt(context->prompt);
        sim->addStation("000101");
        sim->addStation("000201");
        QVERIFY(store().setDoorStation(BlockB, "0002", "1").ok());
        openWindow();
        window->btn_sync->click();
        QVERIFY(window->isBusy());
        QCOMPARE(cellText(BlockA, StationColumn::Outcome), QString("verifying"));
        QCOMPARE(cellText(BlockB, StationColumn::Outcome), QString("waiting"));
        QVERIFY(!window->StationTable->editTriggers());

        prompt.shown.clear();
        prompt.answers << false << false << true;
        window->btn_stop->click();
        window->btn_close->click();
        QVERIFY(window->isBusy());
        QVERIFY(window->isVisible());
        window->btn_stop->click();
        QCOMPARE(prompt.shown, QStringList(3, "question: " + StationText::StopSyncQuestion));
        QTRY_VERIFY_WITH_TIMEOUT(!window->isBusy(), Timeout);

        QVERIFY(window->sync()->stopped());
        QCOMPARE(window->sync()->blocks().at(1).state, SyncBlock::State::Waiting);
        QCOMPARE(cellText(BlockA, StationColumn::Outcome), QString("failed: stopped"));
        QCOMPARE(outcomeOf(BlockA), QString());
        QCOMPARE(outcomeOf(BlockB), QString());
        QCOMPARE(window->Label_status->text(),
                 QString("The sync was stopped: 3 blocks: 0 in step, 0 updated, 1 failed, 1 "
                         "without a door station"));
        QVERIFY(window->StationTable->editTriggers());
        window->btn_close->click();
        QVERIFY(!window->isVisible());
    }

    // While the stop question is open the sync sends nothing and begins no phase; Cancel goes
    // on, and every block ends as if nobody had asked.
    void stopQuestionHoldsTheSync()
    {
        ScriptedPrompt prompt(context->prompt);
        sim->addStation("000101");
        sim->addStation("000201");
        QVERIFY(store().setDoorStation(BlockB, "0002", "1").ok());
        openWindow();
        prompt.answers << true; // the sync's own question
        window->btn_sync->click();
        QVERIFY(window->isBusy());
        qsizetype sentWhileAsked = -1;
        prompt.whileAsking = [&] {
            const qsizetype before = sim->requests().size();
            QTest::qWait(1500);
            sentWhileAsked = sim->requests().size() - before;
        };
        prompt.answers << false;
        window->btn_stop->click();
        QCOMPARE(sentWhileAsked, 0);
        QVERIFY(window->isBusy());
        QTRY_VERIFY_WITH_TIMEOUT(!window->isBusy(), Timeout);
        QVERIFY(!window->sync()->stopped());
        QVERIFY2(!cellText(BlockA, StationColumn::Outcome).startsWith("failed"),
                 qPrintable(cellText(BlockA, StationColumn::Outcome)));
        QVERIFY2(!cellText(BlockB, StationColumn::Outcome).startsWith("failed"),
                 qPrintable(cellText(BlockB, StationColumn::Outcome)));
    }

    // A line that cannot be written ends a scan and a sync at once, said once each.
    void deadLine()
    {
        ScriptedPrompt prompt(context->prompt);
        QVERIFY(store().setDoorStation(BlockB, "0002", "1").ok());
        openWindow();
        context->link.close();
        const QString said = "message: com error !\nThe serial port is not open";

        runToEnd(window->btn_scan);
        QCOMPARE(prompt.shown, QStringList{said});
        QCOMPARE(window->Label_status->text(), QString("0 door stations answered"));

        prompt.shown.clear();
        runToEnd(window->btn_verifyAll);
        QCOMPARE(prompt.shown, QStringList{said});
        QCOMPARE(window->Label_status->text(),
                 QString("The line failed: 3 blocks: 0 in step, 0 differ, 1 failed, 1 without a "
                         "door station"));
        QCOMPARE(cellText(BlockA, StationColumn::Outcome), QString("failed: com error !"));
        QCOMPARE(outcomeOf(BlockA), QString()); // the door station was never asked
        QVERIFY(window->btn_sync->isEnabled());
    }

    // The picture for the manual: INTERCOM_SCREENSHOTS=DIR saves it there.
    void screenshots()
    {
        const QString target = qEnvironmentVariable("INTERCOM_SCREENSHOTS");
        if (target.isEmpty())
            QSKIP("set INTERCOM_SCREENSHOTS=DIR to save screenshots");
        QDir().mkpath(target);
        ScriptedPrompt prompt(context->prompt);
        // Block A in step, Block B's door station holding a stranger, Block C's silent.
        sim->addStation("000101");
        openWindow(0.2);
        runToEnd(window->btn_sync);
        sim->setPhones("000201", {held("Zed", "0909")});
        sim->addStation("000302");
        QVERIFY(store().setDoorStation(BlockB, "0002", "1").ok());
        window->EditStations->setText("1-4");
        runToEnd(window->btn_scan);
        QVERIFY(store().setDoorStation(BlockC, "0004", "1").ok());
        runToEnd(window->btn_sync);
        window->StationTable->clearSelection();
        window->ScanList->setCurrentRow(2);
        QVERIFY(window->grab().save(QDir(target).filePath("door-stations.png")));
    }
};

QTEST_MAIN(TestStations)
#include "test_stations.moc"
