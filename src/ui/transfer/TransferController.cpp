#include "ui/transfer/TransferController.h"

#include "core/common/SelectionTexts.h"
#include "core/exchange/AutoBackups.h"
#include "core/link/SerialLink.h"
#include "core/store/NodeId.h"
#include "core/transfer/TransferJobs.h"
#include "core/transfer/TransferSettings.h"
#include "core/transfer/TransferTexts.h"
#include "ui/common/AutoBackupPrompt.h"
#include "ui/common/DirectoryView.h"
#include "ui/common/Prompt.h"
#include "ui/transfer/PaceChoice.h"
#include "ui/transfer/Unit_down.h"
#include "ui/transfer/Unit_Selzjbh.h"

#include <QCheckBox>
#include <QTreeWidget>

namespace {

// How a command asks for its door station.
struct DoorStationAsk
{
    Tfrm_Selzjbh::Variant variant = Tfrm_Selzjbh::Down;
    QString blockId;       // the door station last used for this block is offered again
    QString presetStation; // else this one (6 digits), when given
    bool clearTicked = true;
};

// The question "Clear the old data" asks once, naming the door station; empty for none.
QString clearQuestion(Tfrm_Selzjbh::Variant variant, const QString &stationCode)
{
    const QString number = stationCode.left(4);
    const QString gate = QString::number(stationCode.mid(4, 2).toInt());
    switch (variant) {
    case Tfrm_Selzjbh::Down:
        return TransferText::ClearStationQuestion.arg(number, gate);
    case Tfrm_Selzjbh::Read:
        return TransferText::ReplaceBlockQuestion.arg(number, gate);
    case Tfrm_Selzjbh::Clear:
    case Tfrm_Selzjbh::Verify:
        break;
    }
    return {};
}

// The door station the user chose, or nothing when the dialog was cancelled or the clearing it
// asks for was not confirmed. The pace and, per block, the door station are offered again next
// time.
std::optional<SelzjbhChoice> askDoorStation(QWidget *window, const TransferLine &line,
                                            const DoorStationAsk &ask)
{
    Tfrm_Selzjbh frm_Selzjbh(ask.variant, window, chosenPace(line));
    const QString remembered = ask.blockId.isEmpty() || line.settingsFile.isEmpty()
                                   ? QString()
                                   : loadBlockStation(line.settingsFile, ask.blockId);
    if (const QString preset = ask.presetStation.isEmpty() ? remembered : ask.presetStation;
        !preset.isEmpty())
        frm_Selzjbh.presetStation(preset);
    frm_Selzjbh.CheckBox1->setChecked(ask.clearTicked);
    if (frm_Selzjbh.exec() != QDialog::Accepted)
        return std::nullopt;
    const SelzjbhChoice choice = frm_Selzjbh.choice();
    if (ask.variant != Tfrm_Selzjbh::Clear)
        rememberPace(line, choice.pace);
    if (!ask.blockId.isEmpty() && !line.settingsFile.isEmpty() && remembered != choice.stationCode)
        (void)saveBlockStation(line.settingsFile, ask.blockId, choice.stationCode);
    if (const QString question = clearQuestion(ask.variant, choice.stationCode);
        choice.clearOldData && !question.isEmpty() && !prompt().question(window, question))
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
        prompt().message(window, SelectionText::SelectBlockOrPhone);
        return;
    }
    downloadNode(selected.Id, {});
}

void TransferController::downloadNode(const QString &nodeId, const QString &presetStation)
{
    QWidget *window = m_view.commandWindow();
    // Clearing a door station before sending one indoor phone would wipe all the others.
    const bool onePhone = NodeId::kindOf(nodeId) == NodeKind::IndoorPhone;
    const auto choice = askDoorStation(
        window, m_line, {Tfrm_Selzjbh::Down, NodeId::blockOf(nodeId), presetStation, !onePhone});
    if (!choice)
        return;

    // A list that cannot be read is not run on in part.
    const auto jobs = downloadJobs(m_store, nodeId);
    if (!jobs) {
        prompt().errorReport(window, jobs.error());
        return;
    }
    Tfrm_down frm_down(m_line, window);
    frm_down.engine().setPaceMode(choice->pace);
    const Status set = frm_down.engine().setDownload(
        {choice->stationCode, *jobs, choice->clearOldData, choice->withHostInfo});
    if (!set) {
        prompt().message(window, set.error());
        return;
    }
    stopClearRun();
    frm_down.exec();
}

std::optional<QString> TransferController::selectedBlock() const
{
    if (!m_view.directoryTree()->currentItem() || m_view.selectedNode().type != NodeKind::Block) {
        prompt().message(m_view.commandWindow(), SelectionText::SelectBlock);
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
    const auto choice = askDoorStation(window, m_line, {Tfrm_Selzjbh::Read, blockId, {}, true});
    if (!choice)
        return;

    // With "Clear the old data" the block's phones are replaced: the directory is kept first.
    if (choice->clearOldData && !keptBefore(window, m_store, AutoBackups::Command::ReadBack))
        return;
    Tfrm_down frm_down(m_line, window);
    frm_down.engine().setPaceMode(choice->pace);
    // With "Clear the old data" the block's phones go once the door station has answered.
    const Status set = frm_down.engine().setReadBack(
        {choice->stationCode, blockId, choice->clearOldData, &m_store});
    if (!set) {
        prompt().errorReport(window, set.error());
        return;
    }
    stopClearRun();
    frm_down.exec();
    m_view.RefreshTreeView(blockId);
}

void TransferController::tbtn_verifyClick()
{
    QWidget *window = m_view.commandWindow();
    const auto block = selectedBlock();
    if (!block)
        return;
    const QString blockId = *block;
    const auto choice = askDoorStation(window, m_line, {Tfrm_Selzjbh::Verify, blockId, {}, true});
    if (!choice)
        return;
    const auto phones = downloadJobs(m_store, blockId);
    if (!phones) {
        prompt().errorReport(window, phones.error());
        return;
    }

    bool downloadAsked = false;
    {
        Tfrm_down frm_down(m_line, window);
        frm_down.engine().setPaceMode(choice->pace);
        if (const Status set = frm_down.engine().setVerify({choice->stationCode, *phones}); !set) {
            prompt().message(window, set.error());
            return;
        }
        stopClearRun();
        frm_down.exec();
        downloadAsked = frm_down.downloadAsked();
    }
    // The usual Down of the block, to the door station just verified.
    if (downloadAsked)
        downloadNode(blockId, choice->stationCode);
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
                prompt().message(m_view.commandWindow(), text + u'\n' + reason);
            });
    connect(&link, &SerialLink::portErrorOccurred, run, &TransferEngine::lineFailed);
    return *run;
}

void TransferController::tbtn_ClearClick()
{
    const auto choice =
        askDoorStation(m_view.commandWindow(), m_line, {Tfrm_Selzjbh::Clear, {}, {}, false});
    if (!choice)
        return;

    TransferEngine &run = m_clearRun ? *m_clearRun : makeClearRun();
    // The Clear goes on in the background; replies and the timer finish it.
    if (run.setClear({choice->stationCode, choice->withHostInfo}))
        run.start();
}

void TransferController::receivePayload(quint32 code, const QByteArray &payload)
{
    if (m_clearRun)
        m_clearRun->receivePayload(code, payload);
}
