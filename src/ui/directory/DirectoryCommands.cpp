#include "ui/directory/DirectoryCommands.h"

#include "core/directory/BlockRoster.h"
#include "core/directory/MatrixInput.h"
#include "core/directory/NodeInput.h"
#include "core/store/NodeId.h"
#include "ui/app/Unit_main.h"
#include "ui/common/Prompt.h"
#include "ui/directory/MatrixProgress.h"
#include "ui/directory/TreeNodes.h"
#include "ui/directory/Unit_addindoor.h"
#include "ui/directory/Unit_equipeach.h"
#include "ui/directory/Unit_equipment.h"
#include "ui/directory/Unit_equipzj.h"
#include "ui/directory/Unit_phonefloot.h"

#include <QApplication>
#include <QLabel>
#include <QTreeWidget>

#include <optional>

namespace {

// Rows between two repaints of the windows during a matrix input.
constexpr int MatrixSlice = 10;
// Refused rooms of a matrix input listed in the question; the rest are counted.
constexpr int MatrixRefusedLines = 15;

std::optional<CommunityFields> askCommunity(Tfrm_main &main, const CommunityFields &start)
{
    Tfrm_equipment dialog(main.store(), &main);
    dialog.setFields(start);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.fields();
}

// editedId: the block being edited; empty when adding one.
std::optional<BlockFields> askBlock(Tfrm_main &main, const QString &communityId,
                                    const BlockFields &start, const QString &editedId = {})
{
    Tfrm_equipzj dialog(main.store(), communityId, editedId, &main);
    dialog.setFields(start);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.fields();
}

// hostCaption differs by a trailing blank between adding and editing; editedId is the phone
// being edited, empty when adding one.
std::optional<IndoorPhoneFields> askIndoorPhone(Tfrm_main &main, const QString &blockId,
                                                const QString &hostCaption,
                                                const IndoorPhoneFields &start,
                                                const QString &editedId = {})
{
    FloorBlockId = blockId;
    Tfrm_addindoor dialog(main.store(), blockId, editedId, &main);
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
    NodeRow stored = main.SelectedNode;
    stored.Id = record.Id;
    stored.EquipNum = record.EquipNum;
    stored.cn_name = record.cn_name;
    stored.Username = record.Username;
    switch (stored.type) {
    case NodeKind::Community: {
        const auto fields = askCommunity(main, communityFieldsOf(stored));
        return fields ? std::optional(communityRow(*fields)) : std::nullopt;
    }
    case NodeKind::Block: {
        const QString communityId = NodeId::communityOf(record.Id);
        const auto fields = askBlock(main, communityId, blockFieldsOf(stored), record.Id);
        return fields ? std::optional(blockRow(communityId, *fields)) : std::nullopt;
    }
    case NodeKind::IndoorPhone: {
        const QString blockId = NodeId::blockOf(record.Id);
        const auto fields = askIndoorPhone(main, blockId, QStringLiteral("Host Name "),
                                           indoorPhoneFieldsOf(stored), record.Id);
        return fields ? std::optional(indoorPhoneRow(blockId, *fields)) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// The question, with what goes along when the answer is OK.
QString withWhatGoes(const QString &question, const SubtreeCount &below)
{
    const QString going = DirectoryTexts::goingWith(below);
    return going.isEmpty() ? question : question + u'\n' + going;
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
    if (*count >= NodeLimits::MaxIndoorPhones) {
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
    const TMenuTreeItem record = nodeRecord(node);
    const auto below = main.store().countBelow(record.Id);
    if (!below) {
        prompt().errorReport(&main, below.error());
        return;
    }
    const bool asksTwice = node->childCount() > 0;
    if (!prompt().question(&main,
                           asksTwice ? DeleteQuestion : withWhatGoes(DeleteQuestion, *below)))
        return;
    if (asksTwice) {
        if (record.type != NodeKind::Block) {
            prompt().warning(&main, SubNodesFirst);
            return;
        }
        if (!prompt().question(&main, withWhatGoes(DeleteBlockQuestion, *below)))
            return;
    }
    // The node goes with everything below it and the cards of its indoor phones, all or nothing.
    const auto deleted = main.store().deleteNode(record.Id);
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
    const auto roster = BlockRoster::load(store, block.Id);
    if (!roster) {
        prompt().errorReport(&main, roster.error());
        return;
    }
    // Every room is checked against the block before anything is written.
    const MatrixCheck check = planMatrix(*roster, *plan);
    if (!check.refused.isEmpty()) {
        const QString text = DirectoryTexts::matrixRefused(check, MatrixRefusedLines, true);
        if (check.accepted.isEmpty()) {
            prompt().message(&main, text);
            return;
        }
        if (!prompt().question(&main, text))
            return;
    }
    const QList<NodeRow> &rows = check.accepted;

    // The phones appear under the block as they are made, in the order of generation.
    MatrixProgress progress(int(rows.size()), &main);
    progress.show();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    blockItem->setExpanded(true);
    QList<QTreeWidgetItem *> added;
    int done = 0;
    const auto inserted = insertMatrix(store, rows, [&](const NodeRow &row) {
        added << makeNodeItem(row, true);
        blockItem->addChild(added.last());
        if (++done % MatrixSlice == 0 || done == rows.size())
            progress.advance(done);
    });
    QApplication::restoreOverrideCursor();
    progress.hide();

    if (!inserted) {
        // Nothing of the run was kept: neither may the tree keep it.
        qDeleteAll(added);
        prompt().errorReport(&main, inserted.error());
    }
}

} // namespace DirectoryCommands
