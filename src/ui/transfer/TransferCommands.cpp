#include "ui/transfer/TransferCommands.h"

#include "core/common/SelectionTexts.h"
#include "core/link/SerialLink.h"
#include "core/transfer/TransferJobs.h"
#include "ui/app/Unit_main.h"
#include "ui/common/Prompt.h"
#include "ui/transfer/Unit_down.h"
#include "ui/transfer/Unit_Selzjbh.h"

#include <QLabel>
#include <QTreeWidget>

namespace {

const QString ClearRunName = QStringLiteral("ClearRun");

double g_pacingScale = 1.0;

TransferPacing pacing()
{
    return TransferPacing(g_pacingScale);
}

// The door station the user chose, or nothing when the dialog was cancelled.
std::optional<SelzjbhChoice> askDoorStation(Tfrm_main &main, Tfrm_Selzjbh::Variant variant)
{
    Tfrm_Selzjbh frm_Selzjbh(variant, &main);
    if (frm_Selzjbh.exec() != QDialog::Accepted)
        return std::nullopt;
    return frm_Selzjbh.choice();
}

// A Down or Read takes the line: a Clear still waiting for its replies gives way.
void stopClearRun(Tfrm_main &main)
{
    if (TransferEngine *run = TransferCommands::clearRun(main))
        run->abandon();
}

} // namespace

namespace TransferCommands {

void setPacingScale(double scale)
{
    g_pacingScale = scale;
}

double pacingScale()
{
    return g_pacingScale;
}

TransferEngine *clearRun(Tfrm_main &main)
{
    return main.findChild<TransferEngine *>(ClearRunName, Qt::FindDirectChildrenOnly);
}

void tbtn_downClick(Tfrm_main &main)
{
    // Without a node there is nothing to download.
    if (!main.TreeView1->currentItem() || main.SelectedNode.type <= NodeKind::Community) {
        prompt().message(&main, SelectionText::SelectBlockOrPhone);
        return;
    }
    const QString nodeId = main.SelectedNode.Id;
    const auto choice = askDoorStation(main, Tfrm_Selzjbh::Down);
    if (!choice)
        return;

    // A list that cannot be read is not run on in part.
    const auto jobs = downloadJobs(main.store(), nodeId);
    if (!jobs) {
        prompt().errorReport(&main, jobs.error());
        return;
    }
    Tfrm_down frm_down(main.link(), pacing(), main.folder().logFolder(), &main);
    const Status set = frm_down.engine().setDownload(
        {choice->stationCode, *jobs, choice->clearOldData, choice->withHostInfo});
    if (!set) {
        prompt().message(&main, set.error());
        return;
    }
    stopClearRun(main);
    frm_down.exec();
}

void tbtn_readClick(Tfrm_main &main)
{
    if (!main.TreeView1->currentItem() || main.SelectedNode.type != NodeKind::Block) {
        prompt().message(&main, SelectionText::SelectBlock);
        return;
    }
    const QString blockId = main.SelectedNode.Id;
    const auto choice = askDoorStation(main, Tfrm_Selzjbh::Read);
    if (!choice)
        return;

    Tfrm_down frm_down(main.link(), pacing(), main.folder().logFolder(), &main);
    // With "Clear the old data" the block's phones go once the door station has answered.
    const Status set = frm_down.engine().setReadBack(
        {choice->stationCode, blockId, choice->clearOldData, &main.store()});
    if (!set) {
        prompt().errorReport(&main, set.error());
        return;
    }
    stopClearRun(main);
    frm_down.exec();
    main.RefreshTreeView(blockId);
}

void tbtn_ClearClick(Tfrm_main &main)
{
    const auto choice = askDoorStation(main, Tfrm_Selzjbh::Clear);
    if (!choice)
        return;

    TransferEngine *run = clearRun(main);
    if (!run) {
        SerialLink &link = main.link();
        run = new TransferEngine([&link](const QByteArray &frame) { return link.write(frame); },
                                 pacing(), &main);
        run->setObjectName(ClearRunName);
        QObject::connect(run, &TransferEngine::statusTextChanged, main.statusPanel1,
                         &QLabel::setText);
        QObject::connect(run, &TransferEngine::lineError, &main,
                         [&main](const QString &text, const QString &reason) {
                             prompt().message(&main, text + u'\n' + reason);
                         });
        QObject::connect(&link, &SerialLink::portErrorOccurred, run, &TransferEngine::lineFailed);
    }
    // The Clear goes on in the background; replies and the timer finish it.
    if (run->setClear({choice->stationCode, choice->withHostInfo}))
        run->start();
}

void receivePayload(Tfrm_main &main, quint32 code, const QByteArray &payload)
{
    if (TransferEngine *run = clearRun(main))
        run->receivePayload(code, payload);
}

} // namespace TransferCommands
