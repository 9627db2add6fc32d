#include "directory/DirectoryCommands.h"

#include "app/Unit_main.h"
#include "common/Prompt.h"
#include "directory/MatrixInput.h"
#include "directory/MatrixProgress.h"
#include "directory/NodeInput.h"
#include "directory/TreeNodes.h"
#include "directory/Unit_addindoor.h"
#include "directory/Unit_equipeach.h"
#include "directory/Unit_equipment.h"
#include "directory/Unit_equipzj.h"
#include "directory/Unit_phonefloot.h"

#include <QApplication>
#include <QLabel>
#include <QTreeWidget>

#include <optional>

namespace {

constexpr int MostIndoorPhones = 250;
constexpr int BlockIdLength = 8;
constexpr int CommunityIdLength = 4;

// Rows between two repaints of the windows during a matrix input.
constexpr int MatrixSlice = 10;

std::optional<CommunityFields> askCommunity(Tfrm_main &main, const CommunityFields &start)
{
    Tfrm_equipment dialog(main.store(), &main);
    dialog.setFields(start);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.fields();
}

std::optional<BlockFields> askBlock(Tfrm_main &main, const QString &communityId,
                                    const BlockFields &start)
{
    Tfrm_equipzj dialog(main.store(), communityId, &main);
    dialog.setFields(start);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.fields();
}

// hostCaption differs by a trailing blank between adding and editing.
std::optional<IndoorPhoneFields> askIndoorPhone(Tfrm_main &main, const QString &blockId,
                                                const QString &hostCaption,
                                                const IndoorPhoneFields &start)
{
    FloorBlockId = blockId;
    Tfrm_addindoor dialog(main.store(), blockId, &main);
    dialog.Label1->setText(hostCaption);
    dialog.Label2->setText(QStringLiteral("Indoor Phone "));
    dialog.setFields(start);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.fields();
}

// The row that the dialog of the kind yields for a new node under parent; nothing when it was
// cancelled or nothing could be proposed (that failure has been reported).
std::optional<NodeRow> askNewNode(Tfrm_main &main, int kind, const NodeRow &parent)
{
    DirectoryStore &store = main.store();
    auto failed = [&main](const QString &error) {
        prompt().errorReport(&main, error);
        return std::nullopt;
    };
    switch (kind) {
    case NodeKind::Community: {
        const auto proposed = proposeCommunity(store);
        if (!proposed)
            return failed(proposed.error());
        const auto fields = askCommunity(main, *proposed);
        return fields ? std::optional(communityRow(*fields)) : std::nullopt;
    }
    case NodeKind::Block: {
        const auto proposed = proposeBlock(store, parent.Id);
        if (!proposed)
            return failed(proposed.error());
        const auto fields = askBlock(main, parent.Id, *proposed);
        return fields ? std::optional(blockRow(parent.Id, *fields)) : std::nullopt;
    }
    case NodeKind::IndoorPhone: {
        const auto proposed = proposeIndoorPhone(store, parent);
        if (!proposed)
            return failed(proposed.error());
        const auto fields = askIndoorPhone(main, parent.Id, QStringLiteral("Host Name"), *proposed);
        return fields ? std::optional(indoorPhoneRow(parent.Id, *fields)) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// The changed row of the node from the dialog of its kind, filled with its stored values.
std::optional<NodeRow> askChangedNode(Tfrm_main &main, const TMenuTreeItem &record)
{
    const NodeRow &selected = main.SelectedNode;
    switch (selected.type) {
    case NodeKind::Community: {
        const auto fields = askCommunity(main, {record.cn_name, record.EquipNum});
        return fields ? std::optional(communityRow(*fields)) : std::nullopt;
    }
    case NodeKind::Block: {
        const QString communityId = record.Id.left(CommunityIdLength);
        const auto fields =
            askBlock(main, communityId,
                     {record.cn_name, record.EquipNum, selected.upfloor, selected.downfloor});
        return fields ? std::optional(blockRow(communityId, *fields)) : std::nullopt;
    }
    case NodeKind::IndoorPhone: {
        const QString blockId = selected.Id.left(BlockIdLength);
        const auto fields =
            askIndoorPhone(main, blockId, QStringLiteral("Host Name "),
                           {record.Username, record.EquipNum, selected.upfloor, selected.MacNO,
                            selected.MacPort, selected.pwd, selected.ring});
        return fields ? std::optional(indoorPhoneRow(blockId, *fields)) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

} // namespace

namespace DirectoryCommands {

void insert1Execute(Tfrm_main &main, int kind)
{
    const NodeRow parent = main.SelectedNode;
    const auto row = askNewNode(main, kind, parent);
    if (!row)
        return;
    if (!main.store().insertNode(*row)) {
        prompt().message(&main, DirectoryTexts::AddFail);
        return;
    }
    // The new node goes last; the next rebuild sorts it into place.
    QTreeWidgetItem *item = makeNodeItem(*row, true);
    QTreeWidgetItem *parentItem =
        kind == NodeKind::Community ? nullptr : findNodeItem(main.TreeView1, parent.Id);
    if (parentItem)
        parentItem->addChild(item);
    else
        main.TreeView1->addTopLevelItem(item);
}

void AreaClick(Tfrm_main &main)
{
    insert1Execute(main, NodeKind::Community);
}

void Unit1Click(Tfrm_main &main)
{
    insert1Execute(main, NodeKind::Block);
}

void IndoorphoneClick(Tfrm_main &main)
{
    const auto count = main.store().countIndoorPhones(main.SelectedNode.Id);
    if (!count) {
        prompt().errorReport(&main, count.error());
        return;
    }
    if (*count >= MostIndoorPhones) {
        prompt().message(&main, DirectoryTexts::TooManyIndoorPhones);
        return;
    }
    insert1Execute(main, NodeKind::IndoorPhone);
}

void remendClick(Tfrm_main &main)
{
    QTreeWidgetItem *node = main.TreeView1->currentItem();
    if (!node)
        return;
    const TMenuTreeItem record = nodeRecord(node);
    const auto changed = askChangedNode(main, record);
    if (!changed)
        return;
    // A renumbered community or block takes its subtree along, all or nothing.
    if (!main.store().changeNode(record.Id, *changed)) {
        prompt().message(&main, DirectoryTexts::SaveFail);
        return;
    }
    main.RefreshTreeView(changed->Id);
}

void deleteClick(Tfrm_main &main)
{
    QTreeWidgetItem *node = main.TreeView1->currentItem();
    if (!node)
        return;
    if (!prompt().question(&main, DeleteQuestion))
        return;
    const TMenuTreeItem record = nodeRecord(node);
    if (node->childCount() > 0) {
        if (record.type != NodeKind::Block) {
            prompt().warning(&main, SubNodesFirst);
            return;
        }
        if (!prompt().question(&main, DeleteBlockQuestion))
            return;
    }
    // A block goes with its indoor phones, all or nothing.
    const Status deleted = main.store().deleteNode(record.Id, record.type);
    if (!deleted) {
        prompt().errorReport(&main, deleted.error());
        return;
    }
    delete node;
}

void addbatchClick(Tfrm_main &main)
{
    QTreeWidgetItem *blockItem = main.TreeView1->currentItem();
    const TMenuTreeItem block = nodeRecord(blockItem);
    if (!blockItem || block.type != NodeKind::Block)
        return;
    DirectoryStore &store = main.store();

    MatrixFields fields;
    {
        Tfrm_equipeach dialog(&main);
        dialog.setBlock(store, block.Id);
        if (dialog.exec() != QDialog::Accepted)
            return;
        fields = dialog.fields();
    }
    const auto plan = readMatrixPlan(fields);
    if (!plan) {
        prompt().errorReport(&main, plan.error());
        return;
    }
    const auto floors = readBlockFloors(store, block.Id);
    if (!floors) {
        prompt().errorReport(&main, floors.error());
        return;
    }
    const QList<NodeRow> rows = generateMatrix(block.Id, *plan, *floors);

    // The phones appear under the block as they are made, in the order of generation.
    MatrixProgress progress(int(rows.size()), &main);
    progress.show();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    blockItem->setExpanded(true);
    QList<QTreeWidgetItem *> added;
    int done = 0;
    const auto outcome = insertMatrix(store, rows, [&](const NodeRow &row, bool inserted) {
        if (inserted) {
            added << makeNodeItem(row, true);
            blockItem->addChild(added.last());
        }
        if (++done % MatrixSlice == 0 || done == rows.size())
            progress.advance(done);
    });
    QApplication::restoreOverrideCursor();
    progress.hide();

    if (!outcome) {
        // Nothing of the run was kept: neither may the tree keep it.
        qDeleteAll(added);
        prompt().errorReport(&main, outcome.error());
        return;
    }
    if (outcome->skipped > 0)
        prompt().message(&main, DirectoryTexts::matrixSkipped(outcome->skipped));
}

} // namespace DirectoryCommands
