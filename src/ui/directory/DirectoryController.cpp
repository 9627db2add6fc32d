#include "ui/directory/DirectoryController.h"

#include "core/directory/BlockRoster.h"
#include "core/directory/DirectoryTexts.h"
#include "core/directory/MatrixInput.h"
#include "core/directory/NodeDeletion.h"
#include "core/directory/NodeInput.h"
#include "core/exchange/AutoBackups.h"
#include "core/store/DirectoryStore.h"
#include "core/store/NodeId.h"
#include "ui/common/AutoBackupPrompt.h"
#include "ui/common/DirectoryView.h"
#include "ui/common/Prompt.h"
#include "ui/directory/TreeNodes.h"
#include "ui/directory/Unit_addindoor.h"
#include "ui/directory/Unit_equipeach.h"
#include "ui/directory/Unit_equipment.h"
#include "ui/directory/Unit_equipzj.h"

#include <QApplication>
#include <QLabel>
#include <QTreeWidget>

#include <optional>

namespace {

// Refused rooms of a matrix input listed in the question; the rest are counted.
constexpr int MatrixRefusedLines = 15;

std::optional<CommunityFields> askCommunity(DirectoryStore &store, Prompt &prompt, QWidget *window,
                                            const CommunityFields &start)
{
    Tfrm_equipment dialog(store, prompt, window);
    dialog.setFields(start);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.fields();
}

// editedId: the block being edited; empty when adding one.
std::optional<BlockFields> askBlock(DirectoryStore &store, Prompt &prompt, QWidget *window,
                                    const QString &communityId, const BlockFields &start,
                                    const QString &editedId = {})
{
    Tfrm_equipzj dialog(store, prompt, communityId, editedId, window);
    dialog.setFields(start);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.fields();
}

// hostCaption differs by a trailing blank between adding and editing; editedId is the phone
// being edited, empty when adding one.
std::optional<IndoorPhoneFields> askIndoorPhone(DirectoryStore &store, Prompt &prompt,
                                                QWidget *window, const QString &blockId,
                                                const QString &hostCaption,
                                                const IndoorPhoneFields &start,
                                                const QString &editedId = {})
{
    Tfrm_addindoor dialog(store, prompt, blockId, editedId, window);
    dialog.Label1->setText(hostCaption);
    dialog.Label2->setText(QStringLiteral("Indoor Phone "));
    dialog.setFields(start);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.fields();
}

// The row that the dialog of the kind yields for a new node under parent; nothing when it was
// cancelled or nothing could be proposed (that failure has been reported).
std::optional<NodeRow> askNewNode(DirectoryStore &store, Prompt &prompt, QWidget *window, int kind,
                                  const NodeRow &parent)
{
    auto failed = [window, &prompt](const QString &error) {
        prompt.errorReport(window, error);
        return std::nullopt;
    };
    switch (kind) {
    case NodeKind::Community: {
        const auto proposed = proposeCommunity(store);
        if (!proposed)
            return failed(proposed.error());
        const auto fields = askCommunity(store, prompt, window, *proposed);
        return fields ? std::optional(communityRow(*fields)) : std::nullopt;
    }
    case NodeKind::Block: {
        const auto proposed = proposeBlock(store, parent.Id);
        if (!proposed)
            return failed(proposed.error());
        const auto fields = askBlock(store, prompt, window, parent.Id, *proposed);
        return fields ? std::optional(blockRow(parent.Id, *fields)) : std::nullopt;
    }
    case NodeKind::IndoorPhone: {
        const auto proposed = proposeIndoorPhone(store, parent);
        if (!proposed)
            return failed(proposed.error());
        const auto fields = askIndoorPhone(store, prompt, window, parent.Id,
                                           QStringLiteral("Host Name"), *proposed);
        return fields ? std::optional(indoorPhoneRow(parent.Id, *fields)) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// The changed row of the node from the dialog of its kind, filled with its stored values.
std::optional<NodeRow> askChangedNode(DirectoryStore &store, Prompt &prompt, QWidget *window,
                                      const NodeRow &selected, const TMenuTreeItem &record)
{
    NodeRow stored = selected;
    stored.Id = record.Id;
    stored.EquipNum = record.EquipNum;
    stored.cn_name = record.cn_name;
    stored.Username = record.Username;
    switch (stored.type) {
    case NodeKind::Community: {
        const auto fields = askCommunity(store, prompt, window, communityFieldsOf(stored));
        return fields ? std::optional(communityRow(*fields)) : std::nullopt;
    }
    case NodeKind::Block: {
        const QString communityId = NodeId::communityOf(record.Id);
        const auto fields =
            askBlock(store, prompt, window, communityId, blockFieldsOf(stored), record.Id);
        return fields ? std::optional(blockRow(communityId, *fields)) : std::nullopt;
    }
    case NodeKind::IndoorPhone: {
        const QString blockId = NodeId::blockOf(record.Id);
        const auto fields =
            askIndoorPhone(store, prompt, window, blockId, QStringLiteral("Host Name "),
                           indoorPhoneFieldsOf(stored), record.Id);
        return fields ? std::optional(indoorPhoneRow(blockId, *fields)) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// The question, with what goes along when the answer is OK.
// The node of a tree item, as far as its record tells: enough to name it.
NodeRow rowOf(const TMenuTreeItem &record)
{
    NodeRow row;
    row.Id = record.Id;
    row.type = record.type;
    row.EquipNum = record.EquipNum;
    row.cn_name = record.cn_name;
    return row;
}

} // namespace

DirectoryController::DirectoryController(DirectoryStore &store, DirectoryView &view,
                                         QObject *parent)
    : QObject(parent), m_store(store), m_view(view)
{}

bool DirectoryController::takesAwaitingCards(QWidget *window, const NodeRow &row, bool adding)
{
    const auto awaiting = cardsAwaitingNode(m_store, row.Id);
    if (!awaiting) {
        m_view.prompt().errorReport(window, awaiting.error());
        return false;
    }
    return awaiting->isEmpty() ||
           m_view.prompt().question(
               window, DirectoryTexts::cardsAwaitingQuestion(DirectoryTexts::awaitingPlace(row),
                                                             *awaiting, adding));
}

void DirectoryController::insert1Execute(int kind)
{
    QWidget *window = m_view.commandWindow();
    const NodeRow parent = m_view.selectedNode();
    const auto row = askNewNode(m_store, m_view.prompt(), window, kind, parent);
    if (!row || (kind == NodeKind::IndoorPhone && !takesAwaitingCards(window, *row, true)))
        return;
    // The program's words, and beneath them why.
    if (Status inserted = m_store.insertNode(*row); !inserted) {
        m_view.prompt().message(window, DirectoryTexts::AddFail + u'\n' + inserted.error());
        return;
    }
    // The new node goes last; the next rebuild sorts it into place.
    QTreeWidget *tree = m_view.directoryTree();
    QTreeWidgetItem *item = makeNodeItem(*row, true);
    QTreeWidgetItem *parentItem =
        kind == NodeKind::Community ? nullptr : findNodeItem(tree, parent.Id);
    if (parentItem)
        parentItem->addChild(item);
    else
        tree->addTopLevelItem(item);
    // The new node is shown where it is, and what was done is said.
    if (parentItem)
        parentItem->setExpanded(true);
    tree->setCurrentItem(item);
    tree->scrollToItem(item);
    m_view.showCommandStatus(DirectoryTexts::added(*row, parent));
}

void DirectoryController::AreaClick()
{
    insert1Execute(NodeKind::Community);
}

void DirectoryController::Unit1Click()
{
    insert1Execute(NodeKind::Block);
}

void DirectoryController::IndoorphoneClick()
{
    QWidget *window = m_view.commandWindow();
    const auto count = m_store.countIndoorPhones(m_view.selectedNode().Id);
    if (!count) {
        m_view.prompt().errorReport(window, count.error());
        return;
    }
    if (*count >= NodeLimits::MaxIndoorPhones) {
        m_view.prompt().message(window, DirectoryTexts::TooManyIndoorPhones);
        return;
    }
    insert1Execute(NodeKind::IndoorPhone);
}

void DirectoryController::remendClick()
{
    QTreeWidgetItem *node = m_view.directoryTree()->currentItem();
    if (!node)
        return;
    QWidget *window = m_view.commandWindow();
    const TMenuTreeItem record = nodeRecord(node);
    const auto changed =
        askChangedNode(m_store, m_view.prompt(), window, m_view.selectedNode(), record);
    if (!changed || (changed->Id != record.Id && !takesAwaitingCards(window, *changed, false)))
        return;
    // A renumbered community or block takes its subtree along, all or nothing.
    if (Status saved = m_store.changeNode(record.Id, *changed); !saved) {
        m_view.prompt().message(window, DirectoryTexts::SaveFail + u'\n' + saved.error());
        return;
    }
    m_view.RefreshTreeView(changed->Id);
    m_view.showCommandStatus(DirectoryTexts::saved(*changed));
}

void DirectoryController::deleteClick()
{
    using namespace DirectoryTexts;
    QTreeWidgetItem *node = m_view.directoryTree()->currentItem();
    if (!node)
        return;
    QWidget *window = m_view.commandWindow();
    const TMenuTreeItem record = nodeRecord(node);
    const auto plan = planDelete(m_store, record.Id);
    if (!plan) {
        m_view.prompt().errorReport(window, plan.error());
        return;
    }
    if (!m_view.prompt().question(window, plan->question()))
        return;
    if (const auto refusal = plan->refusal()) {
        m_view.prompt().warning(window, *refusal);
        return;
    }
    if (const auto again = plan->secondQuestion();
        again && !m_view.prompt().question(window, *again))
        return;
    const auto below = &plan->below;
    // What goes along with the node can be put back from the copy kept before.
    if (!below->isEmpty() &&
        !keptBefore(window, m_view.prompt(), m_store, AutoBackups::Command::Delete, record.Id))
        return;
    // The node goes with everything below it and the cards of its indoor phones, all or nothing.
    const NodeRow gone = plan->node;
    const auto deleted = m_store.deleteNode(record.Id);
    if (!deleted) {
        m_view.prompt().errorReport(window, deleted.error());
        return;
    }
    delete node;
    m_view.showCommandStatus(DirectoryTexts::deleted(gone, *deleted));
}

void DirectoryController::addbatchClick()
{
    QTreeWidgetItem *blockItem = m_view.directoryTree()->currentItem();
    const TMenuTreeItem block = nodeRecord(blockItem);
    if (!blockItem || block.type != NodeKind::Block)
        return;
    QWidget *window = m_view.commandWindow();

    MatrixFields fields;
    {
        Tfrm_equipeach dialog(m_store, m_view.prompt(), block.Id, window);
        if (dialog.exec() != QDialog::Accepted)
            return;
        fields = dialog.fields();
    }
    const auto plan = readMatrixPlan(fields);
    if (!plan) {
        m_view.prompt().errorReport(window, plan.error());
        return;
    }
    const auto roster = BlockRoster::load(m_store, block.Id);
    if (!roster) {
        m_view.prompt().errorReport(window, roster.error());
        return;
    }
    // Every room is checked against the block before anything is written.
    const MatrixCheck check = planMatrix(*roster, *plan);
    if (!check.refused.isEmpty()) {
        const QString text = DirectoryTexts::matrixRefused(check, MatrixRefusedLines, true);
        if (check.accepted.isEmpty()) {
            m_view.prompt().message(window, text);
            return;
        }
        if (!m_view.prompt().question(window, text))
            return;
    }
    const QList<NodeRow> &rows = check.accepted;
    if (!keptBefore(window, m_view.prompt(), m_store, AutoBackups::Command::Matrix, block.Id))
        return;

    // One unit of work, all or nothing; the windows wait for it (a block's 250 phones take a
    // moment) and show its outcome once it is written.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto inserted = insertMatrix(m_store, rows);
    QApplication::restoreOverrideCursor();
    if (!inserted) {
        m_view.prompt().errorReport(window, inserted.error());
        return;
    }
    m_view.RefreshTreeView(block.Id);
    m_view.showCommandStatus(DirectoryTexts::matrixAdded(*inserted, rowOf(block)));
}
