#include "ui/transfer/TransferController.h"

#include "core/common/SelectionTexts.h"
#include "core/directory/DirectoryTexts.h"
#include "core/link/DoorCommands.h"
#include "core/link/SerialLink.h"
#include "core/store/DirectoryStore.h"
#include "core/store/NodeId.h"
#include "core/transfer/ReadBackKeeping.h"
#include "core/transfer/StationChecks.h"
#include "core/transfer/TransferPlans.h"
#include "core/transfer/TransferSettings.h"
#include "core/transfer/TransferTexts.h"
#include "core/transfer/Verification.h"
#include "ui/common/DirectoryView.h"
#include "ui/common/Prompt.h"
#include "ui/report/ReportSaving.h"
#include "ui/transfer/PaceChoice.h"
#include "ui/transfer/Unit_down.h"
#include "ui/transfer/Unit_Selzjbh.h"
#include "ui/transfer/Unit_stations.h"

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QTreeWidget>

namespace {

// Lines of what a read-back kept beyond the typing rules shown in its message; the rest counted.
constexpr int ReportedWarnings = 20;

// How a command asks for its door station.
struct DoorStationAsk
{
    Tfrm_Selzjbh::Variant variant = Tfrm_Selzjbh::Down;
    QString blockId = {};       // the door station last used for this block is offered again
    QString presetStation = {}; // else this one (6 digits), when given
    bool clearTicked = true;
    bool withHostInfo = false; // Down: "with the host information" chosen from the start
    QString blockName = {};    // Read: the block replaced
    QString blockHolds = {};   // and what it holds, "48 indoor phones and 12 cards"
};

// The question "Clear the old data" asks once, naming the door station (and, for Read, the block
// it replaces and what the block holds); empty for none.
QString clearQuestion(Tfrm_Selzjbh::Variant variant, const QString &stationCode,
                      const QString &blockName, const QString &blockHolds)
{
    const QString number = stationCode.left(4);
    const QString gate = QString::number(stationCode.mid(4, 2).toInt());
    switch (variant) {
    case Tfrm_Selzjbh::Down:
        return TransferText::ClearStationQuestion.arg(number, gate);
    case Tfrm_Selzjbh::Read:
        return TransferText::ReplaceBlockQuestion.arg(number, gate, blockName, blockHolds);
    case Tfrm_Selzjbh::Clear: // asked by the Clear itself, naming what goes
    case Tfrm_Selzjbh::Verify:
        break;
    }
    return {};
}

// The door station the user chose, or nothing when the dialog was cancelled or the clearing it
// asks for was not confirmed. The pace and, per block, the door station are offered again next
// time.
std::optional<SelzjbhChoice> askDoorStation(QWidget *window, const TransferLine &line,
                                            DirectoryStore &store, const DoorStationAsk &ask)
{
    Tfrm_Selzjbh frm_Selzjbh(ask.variant, line.prompt, window, chosenPace(line));
    QString remembered;
    QString proposed; // the block's own number, gate 1, before it remembers one
    if (!ask.blockId.isEmpty()) {
        const auto own = store.doorStationOf(ask.blockId);
        if (!own)
            line.prompt.errorReport(window, own.error());
        else if (own->has_value())
            remembered = (*own)->stationCode();
        if (const auto block = store.nodeById(ask.blockId); block && block->has_value()) {
            frm_Selzjbh.setWindowTitle(frm_Selzjbh.windowTitle().trimmed() +
                                       QStringLiteral(" for ") + (*block)->cn_name);
            if (const auto code = makeStationCode((*block)->EquipNum, QStringLiteral("1")))
                proposed = *code;
        }
    }
    const QString preset = !ask.presetStation.isEmpty() ? ask.presetStation
                           : !remembered.isEmpty()      ? remembered
                                                        : proposed;
    if (!preset.isEmpty())
        frm_Selzjbh.presetStation(preset);
    frm_Selzjbh.CheckBox1->setChecked(ask.clearTicked);
    if (ask.withHostInfo)
        frm_Selzjbh.RadioButton1->setChecked(true);
    if (frm_Selzjbh.exec() != QDialog::Accepted)
        return std::nullopt;
    const SelzjbhChoice choice = frm_Selzjbh.choice();
    if (ask.variant != Tfrm_Selzjbh::Clear) {
        if (const QString notKept = rememberPace(line, choice.pace); !notKept.isEmpty())
            line.prompt.warning(window, notKept);
    }
    if (!ask.blockId.isEmpty() && remembered != choice.stationCode) {
        if (Status kept = StationChecks::remember(store, ask.blockId, choice.stationCode); !kept)
            line.prompt.errorReport(window, kept.error());
    }
    if (const QString question =
            clearQuestion(ask.variant, choice.stationCode, ask.blockName, ask.blockHolds);
        choice.clearOldData && !question.isEmpty() && !line.prompt.question(window, question))
        return std::nullopt;
    return choice;
}

} // namespace

TransferController::TransferController(DirectoryStore &store, const TransferLine &line,
                                       DirectoryView &view, QObject *parent)
    : QObject(parent), m_store(store), m_line(line), m_view(view),
      m_registration(&line.receivers, this, {ReceiverRole::DirectoryReplies})
{}

TransferController::~TransferController() = default;

void TransferController::stopClearRun()
{
    if (m_clearRun)
        m_clearRun->abandon();
}

void TransferController::tbtn_downClick()
{
    QWidget *window = m_view.commandWindow();
    const NodeRow &selected = m_view.selectedNode();
    // Without a node there is nothing to download.
    if (!m_view.directoryTree()->currentItem() || selected.type <= NodeKind::Community) {
        m_view.prompt().message(window, SelectionText::SelectBlockOrPhone);
        return;
    }
    downloadNode(selected.Id, {}, false);
}

void TransferController::downloadNode(const QString &nodeId, const QString &presetStation,
                                      bool withHostInfo)
{
    QWidget *window = m_view.commandWindow();
    // Clearing a door station before sending one indoor phone would wipe all the others.
    const bool onePhone = NodeId::kindOf(nodeId) == NodeKind::IndoorPhone;
    const QString blockId = NodeId::blockOf(nodeId);
    const auto choice = askDoorStation(window, m_line, m_store,
                                       {.variant = Tfrm_Selzjbh::Down,
                                        .blockId = blockId,
                                        .presetStation = presetStation,
                                        .clearTicked = !onePhone,
                                        .withHostInfo = withHostInfo});
    if (!choice)
        return;

    const auto download = downloadOf(m_store, nodeId, choice->stationCode, choice->clearOldData,
                                     choice->withHostInfo);
    if (!download) {
        m_view.prompt().errorReport(window, download.error());
        return;
    }
    Tfrm_down frm_down(m_line, window);
    frm_down.engine().setPaceMode(choice->pace);
    const Status set = frm_down.engine().setDownload(*download);
    if (!set) {
        m_view.prompt().message(window, set.error());
        return;
    }
    stopClearRun();
    frm_down.exec();
    m_view.showCommandStatus(TransferText::runOutcome(TransferText::DownloadTo, choice->stationCode,
                                                      frm_down.presenter().summary()));
}

std::optional<QString> TransferController::selectedBlock() const
{
    if (!m_view.directoryTree()->currentItem() || m_view.selectedNode().type != NodeKind::Block) {
        m_view.prompt().message(m_view.commandWindow(), SelectionText::SelectBlock);
        return std::nullopt;
    }
    return m_view.selectedNode().Id;
}

void TransferController::tbtn_readClick()
{
    QWidget *window = m_view.commandWindow();
    const auto block = selectedBlock();
    if (!block)
        return;
    const QString blockId = *block;
    const auto below = m_store.countBelow(blockId);
    if (!below) {
        m_view.prompt().errorReport(window, below.error());
        return;
    }
    const QString holds = below->isEmpty() ? QStringLiteral("no indoor phones")
                                           : DirectoryTexts::countsInWords(*below);
    const auto choice = askDoorStation(window, m_line, m_store,
                                       {.variant = Tfrm_Selzjbh::Read,
                                        .blockId = blockId,
                                        .blockName = m_view.selectedNode().cn_name,
                                        .blockHolds = holds});
    if (!choice)
        return;

    Tfrm_down frm_down(m_line, window);
    frm_down.engine().setPaceMode(choice->pace);
    if (const Status set = frm_down.engine().setReadBack({choice->stationCode}); !set) {
        m_view.prompt().errorReport(window, set.error());
        return;
    }
    stopClearRun();
    frm_down.exec();
    // Nothing was written while the run went on: what it read goes in now, in one unit.
    keepReadBack(blockId, choice->clearOldData, frm_down.engine());
    m_view.RefreshTreeView(blockId);
}

void TransferController::keepReadBack(const QString &blockId, bool replaceBlock,
                                      const TransferEngine &run)
{
    QWidget *window = m_view.commandWindow();
    const ReadBackKeeping::RecordsRead read =
        ReadBackKeeping::recordsRead(run.jobs(), run.recordTotal());
    const auto ending = ReadBackKeeping::endingOf(m_store, blockId, read, replaceBlock);
    if (!ending) {
        m_view.prompt().errorReport(window, ending.error());
        return;
    }
    if (ending->kind == ReadBackKeeping::Ending::NothingRead ||
        (ending->kind == ReadBackKeeping::Ending::Partial &&
         !m_view.prompt().question(window, ending->question))) {
        m_view.showCommandStatus(ending->unchanged);
        return;
    }
    const auto kept = ReadBackKeeping::keep(m_store, blockId, read.records, replaceBlock);
    if (!kept) {
        m_view.prompt().message(window, kept.error());
        m_view.showCommandStatus(ending->unchanged);
        return;
    }
    m_view.showCommandStatus(kept->summary());
    QStringList said = kept->notes;
    for (const Violation &warning : kept->warnings.mid(0, ReportedWarnings))
        said << warning.line();
    if (kept->warnings.size() > ReportedWarnings)
        said << QStringLiteral("... and %1 more; \"intercomctl check\" lists them all.")
                    .arg(kept->warnings.size() - ReportedWarnings);
    if (!said.isEmpty())
        m_view.prompt().warning(window, kept->summary() + u'\n' + said.join(u'\n'));
}

void TransferController::tbtn_verifyClick()
{
    QWidget *window = m_view.commandWindow();
    // A phone selected: its block is verified (the door station holds the whole block).
    const bool phone = m_view.directoryTree()->currentItem() &&
                       m_view.selectedNode().type == NodeKind::IndoorPhone;
    const auto block =
        phone ? std::optional(NodeId::blockOf(m_view.selectedNode().Id)) : selectedBlock();
    if (!block)
        return;
    const QString blockId = *block;
    const auto choice = askDoorStation(window, m_line, m_store,
                                       {.variant = Tfrm_Selzjbh::Verify, .blockId = blockId});
    if (!choice)
        return;
    const auto verify = verifyOf(m_store, blockId, choice->stationCode);
    if (!verify) {
        m_view.prompt().errorReport(window, verify.error());
        return;
    }

    bool downloadAsked = false;
    bool withHostInfo = false;
    {
        Tfrm_down frm_down(m_line, window);
        frm_down.engine().setPaceMode(choice->pace);
        if (const Status set = frm_down.engine().setVerify(*verify); !set) {
            m_view.prompt().message(window, set.error());
            return;
        }
        // How the door station stood is kept with it: the last status says why a run failed.
        // Kept once per pass, when the window closes or before a report tells of it.
        std::optional<RunEnd> ended;
        int ends = 0, keptEnds = 0;
        QString lastStatus;
        connect(&frm_down.engine(), &TransferEngine::runEnded, this, [&](RunEnd end) {
            ended = end;
            ++ends;
        });
        connect(&frm_down.engine(), &TransferEngine::statusTextChanged, this,
                [&lastStatus](const QString &text) { lastStatus = text; });
        auto keepOutcome = [&] {
            if (!ended || keptEnds == ends)
                return;
            keptEnds = ends;
            const Status kept = StationChecks::recordVerify(
                m_store, blockId, *ended, frm_down.presenter().verdicts(), lastStatus);
            if (!kept)
                m_view.prompt().errorReport(window, kept.error());
        };
        frm_down.setReportSaver([&] {
            keepOutcome();
            ReportSaving::saveBlocksReport(&frm_down, m_view.prompt(), m_store, {blockId});
        });
        stopClearRun();
        frm_down.exec();
        downloadAsked = frm_down.downloadAsked();
        const QList<RoomVerdict> verdicts = frm_down.presenter().verdicts();
        withHostInfo = downloadNeedsHostInfo(verdicts);
        if (ended)
            m_view.showCommandStatus(TransferText::runOutcome(
                TransferText::VerifyOf, choice->stationCode,
                StationChecks::verifyEnding(*ended, verdicts, lastStatus)));
        keepOutcome();
    }
    // The usual Down of the block, to the door station just verified; host names go along when
    // the door station lacks them.
    if (downloadAsked)
        downloadNode(blockId, choice->stationCode, withHostInfo);
}

void TransferController::doorstations1Click()
{
    // The selected block's row is selected, ready to take a door station from a scan.
    const NodeRow &selected = m_view.selectedNode();
    const bool block = m_view.directoryTree()->currentItem() && selected.type == NodeKind::Block;
    Tfrm_stations frm_stations(m_store, m_line, block ? selected.Id : QString(),
                               m_view.commandWindow());
    stopClearRun();
    frm_stations.exec();
    // What the last scan, verify or sync there came to stays in sight.
    if (const QString said = frm_stations.Label_status->text(); !said.isEmpty())
        m_view.showCommandStatus(said);
}

TransferEngine &TransferController::makeClearRun()
{
    SerialLink &link = m_line.link;
    m_clearRun = std::make_unique<TransferEngine>(
        [&link](const QByteArray &frame) { return link.write(frame); }, m_line.pacing);
    TransferEngine *run = m_clearRun.get();
    connect(run, &TransferEngine::statusTextChanged, this,
            [this](const QString &text) { m_view.showCommandStatus(text); });
    connect(run, &TransferEngine::lineError, this,
            [this](const QString &text, const QString &reason) {
                m_view.prompt().message(m_view.commandWindow(), text + u'\n' + reason);
            });
    connect(&link, &SerialLink::portErrorOccurred, run, &TransferEngine::lineFailed);
    return *run;
}

void TransferController::tbtn_ClearClick()
{
    QWidget *window = m_view.commandWindow();
    const auto choice = askDoorStation(window, m_line, m_store,
                                       {.variant = Tfrm_Selzjbh::Clear, .clearTicked = false});
    if (!choice)
        return;
    // What a Clear removes cannot be read back: it is said, naming the door station, first.
    const QString question = TransferText::ClearQuestion.arg(
        choice->stationCode.left(4), QString::number(choice->stationCode.mid(4).toInt()),
        choice->withHostInfo ? TransferText::AndHostNames : QString());
    if (!m_view.prompt().question(window, question))
        return;

    TransferEngine &run = m_clearRun ? *m_clearRun : makeClearRun();
    // The Clear goes on in the background; replies and the timer finish it.
    if (Status set = run.setClear({choice->stationCode, choice->withHostInfo}); !set) {
        m_view.prompt().message(window, TransferText::ClearNotSent + set.error());
        return;
    }
    run.start();
}

void TransferController::receivePayload(quint32 code, const QByteArray &payload)
{
    if (m_clearRun)
        m_clearRun->receivePayload(code, payload);
}
