#include "ui/transfer/TransferController.h"

#include "core/common/SelectionTexts.h"
#include "core/exchange/AutoBackups.h"
#include "core/link/SerialLink.h"
#include "core/transfer/TransferJobs.h"
#include "ui/common/DirectoryView.h"
#include "ui/common/Prompt.h"
#include "ui/transfer/PaceChoice.h"
#include "ui/transfer/Unit_down.h"
#include "ui/transfer/Unit_Selzjbh.h"

#include <QTreeWidget>

namespace {

// The door station the user chose, or nothing when the dialog was cancelled. The pace chosen is
// offered again next time.
std::optional<SelzjbhChoice> askDoorStation(QWidget *window, const TransferLine &line,
                                            Tfrm_Selzjbh::Variant variant,
                                            const QString &presetStation = {})
{
    Tfrm_Selzjbh frm_Selzjbh(variant, window, chosenPace(line));
    if (!presetStation.isEmpty())
        frm_Selzjbh.presetStation(presetStation);
    if (frm_Selzjbh.exec() != QDialog::Accepted)
        return std::nullopt;
    if (variant != Tfrm_Selzjbh::Clear)
        rememberPace(line, frm_Selzjbh.choice().pace);
    return frm_Selzjbh.choice();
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
    const auto choice = askDoorStation(window, m_line, Tfrm_Selzjbh::Down, presetStation);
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
    const auto choice = askDoorStation(window, m_line, Tfrm_Selzjbh::Read);
    if (!choice)
        return;

    // With "Clear the old data" the block's phones are replaced: the directory is kept first.
    if (choice->clearOldData) {
        if (const auto kept = AutoBackups::keepBefore(m_store, AutoBackups::Command::ReadBack);
            !kept) {
            prompt().errorReport(window, kept.error());
            return;
        }
    }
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
    const auto choice = askDoorStation(window, m_line, Tfrm_Selzjbh::Verify);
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
    const auto choice = askDoorStation(m_view.commandWindow(), m_line, Tfrm_Selzjbh::Clear);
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
