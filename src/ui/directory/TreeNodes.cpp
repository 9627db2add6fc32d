#include "ui/directory/TreeNodes.h"

#include "core/store/DirectoryStore.h"
#include "ui/common/Controls.h"
#include "ui/common/Icons.h"

#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int RecordRole = Qt::UserRole;

} // namespace

namespace {

// A node of the tree, with what Find last did to it: asking the view whether an item is hidden
// costs more than all the rest of filtering a large directory.
class NodeItem : public QTreeWidgetItem
{
public:
    static constexpr int Type = QTreeWidgetItem::UserType + 1;
    explicit NodeItem(const TMenuTreeItem &record)
        : QTreeWidgetItem(QStringList{record.cn_name}, Type), id(record.Id), name(record.cn_name),
          hostName(record.Username)
    {}
    // What Find looks at, kept as plain text: reading it back from the item's data costs a copy.
    QString id;
    QString name;
    QString hostName;
    bool hiddenByFind = false;
};

void setHiddenByFind(QTreeWidgetItem *item, bool hidden)
{
    if (item->type() != NodeItem::Type) {
        item->setHidden(hidden);
        return;
    }
    auto *node = static_cast<NodeItem *>(item);
    if (node->hiddenByFind == hidden)
        return;
    node->hiddenByFind = hidden;
    item->setHidden(hidden);
}

} // namespace

namespace {

TMenuTreeItem recordOf(const NodeRow &row, bool withHostName)
{
    return {row.type, row.Id, row.EquipNum, row.cn_name, withHostName ? row.Username : QString()};
}

// What the item shows of its node: text, picture, tool tip, record.
void describeNode(QTreeWidgetItem *item, const NodeRow &row, bool withHostName)
{
    const TMenuTreeItem record = recordOf(row, withHostName);
    item->setText(0, record.cn_name);
    item->setIcon(0, Icons::node(row.type));
    // The whole name, and an indoor phone's host name, when the pointer rests on it.
    item->setToolTip(0, row.type == NodeKind::IndoorPhone && !row.Username.isEmpty()
                            ? row.cn_name + QStringLiteral("  ") + row.Username
                            : row.cn_name);
    item->setData(0, RecordRole, QVariant::fromValue(record));
    if (item->type() == NodeItem::Type) {
        auto *node = static_cast<NodeItem *>(item);
        node->id = record.Id;
        node->name = record.cn_name;
        node->hostName = record.Username;
    }
}

// Makes the node the parent's child at this position: the item it already has is kept, with
// its expansion and selection, and only what changed of it is told; a new node gets a new item.
QTreeWidgetItem *placeNode(QTreeWidgetItem *parent, int position, const NodeRow &row,
                           bool withHostName, const QHash<QString, QTreeWidgetItem *> &items)
{
    QTreeWidgetItem *item = items.value(row.Id.toUpper());
    if (!item) {
        item = makeNodeItem(row, withHostName);
        parent->insertChild(position, item);
        return item;
    }
    if (nodeRecord(item) != recordOf(row, withHostName))
        describeNode(item, row, withHostName);
    if (parent->child(position) != item) {
        parent->takeChild(parent->indexOfChild(item));
        parent->insertChild(position, item);
    }
    return item;
}

QHash<QString, QTreeWidgetItem *> childrenById(const QTreeWidgetItem *parent)
{
    QHash<QString, QTreeWidgetItem *> items;
    items.reserve(parent->childCount());
    for (int i = 0; i < parent->childCount(); ++i)
        items.insert(nodeRecord(parent->child(i)).Id.toUpper(), parent->child(i));
    return items;
}

// Children after the nodes the parent keeps are of nodes that are gone.
void dropChildrenFrom(QTreeWidgetItem *parent, int kept)
{
    while (parent->childCount() > kept)
        delete parent->takeChild(parent->childCount() - 1);
}

} // namespace

QTreeWidgetItem *makeNodeItem(const NodeRow &row, bool withHostName)
{
    auto *item = new NodeItem(recordOf(row, withHostName));
    describeNode(item, row, withHostName);
    return item;
}

void updateDirectoryTree(QTreeWidget *tree, const DirectoryTree &directory)
{
    tree->setUpdatesEnabled(false);
    QTreeWidgetItem *root = tree->invisibleRootItem();
    const auto communities = childrenById(root);
    int c = 0;
    for (const CommunityNode &community : directory.communities) {
        QTreeWidgetItem *communityItem = placeNode(root, c++, community.row, false, communities);
        const auto blocks = childrenById(communityItem);
        int b = 0;
        for (const BlockNode &block : community.blocks) {
            QTreeWidgetItem *blockItem = placeNode(communityItem, b++, block.row, false, blocks);
            const auto phones = childrenById(blockItem);
            int p = 0;
            for (const NodeRow &phone : block.indoorPhones)
                placeNode(blockItem, p++, phone, true, phones);
            dropChildrenFrom(blockItem, p);
        }
        dropChildrenFrom(communityItem, b);
    }
    dropChildrenFrom(root, c);
    tree->setUpdatesEnabled(true);
}

QTreeWidgetItem *findNodeItem(QTreeWidget *tree, const QString &id)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if (nodeRecord(*it).Id.compare(id, Qt::CaseInsensitive) == 0)
            return *it;
    }
    return nullptr;
}

namespace {

// A tree that says what to do while it is empty, instead of showing a blank box.
class HintedTree : public QTreeWidget
{
public:
    using QTreeWidget::QTreeWidget;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QTreeWidget::paintEvent(event);
        const QString hint = emptyTreeHint(this);
        if (topLevelItemCount() > 0 || hint.isEmpty())
            return;
        QPainter painter(viewport());
        painter.setPen(palette().color(QPalette::Disabled, QPalette::Text));
        painter.drawText(viewport()->rect().adjusted(8, 8, -8, -8),
                         Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, hint);
    }
};

} // namespace

QString emptyTreeHint(const QTreeWidget *tree)
{
    const QString failure = tree->property("readFailure").toString();
    if (!failure.isEmpty())
        return QStringLiteral("The directory cannot be read: ") + failure;
    return tree->property("emptyHint").toString();
}

DirectoryTreePane makeDirectoryTreePane(QWidget *parent, const QString &caption,
                                        const QString &emptyHint)
{
    auto *pane = new QWidget(parent);
    auto *layout = new QVBoxLayout(pane);
    layout->setContentsMargins(6, 6, 0, 6);
    layout->setSpacing(4);
    auto *strip = new QLabel(caption, pane);
    strip->setObjectName(QStringLiteral("treeCaption"));
    QFont bold = strip->font();
    bold.setBold(true);
    strip->setFont(bold);
    auto *tree = new HintedTree(pane);
    tree->setObjectName(QStringLiteral("TreeView1"));
    tree->setProperty("emptyHint", emptyHint);
    tree->setTextElideMode(Qt::ElideMiddle); // a long name keeps its start and its end
    tree->setUniformRowHeights(true);        // large directories lay out without measuring rows
    tree->setHeaderHidden(true);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setIconSize(QSize(16, 16));
    layout->addWidget(strip);
    layout->addWidget(tree, 1);
    return {pane, tree};
}

QLineEdit *addFindField(const DirectoryTreePane &pane, QWidget *window, const QString &placeholder)
{
    auto *find = new QLineEdit(pane.pane);
    find->setObjectName(QStringLiteral("FindEdit"));
    find->setPlaceholderText(placeholder);
    find->setClearButtonEnabled(true);
    static_cast<QVBoxLayout *>(pane.pane->layout())->insertWidget(1, find);
    addShortcut(
        window, QKeySequence(Qt::CTRL | Qt::Key_F),
        [find] {
            find->setFocus();
            find->selectAll();
        },
        Qt::WindowShortcut);
    addShortcut(
        find, QKeySequence(Qt::Key_Escape), [find] { find->clear(); }, Qt::WidgetShortcut);
    return find;
}

TMenuTreeItem nodeRecord(const QTreeWidgetItem *item)
{
    return item ? item->data(0, RecordRole).value<TMenuTreeItem>() : TMenuTreeItem{};
}

QTreeWidgetItem *fillDirectoryTree(QTreeWidget *tree, const DirectoryTree &directory,
                                   const QString &requestedId)
{
    tree->setUpdatesEnabled(false);
    tree->clear();
    QTreeWidgetItem *match = nullptr;
    auto remember = [&](QTreeWidgetItem *item, const NodeRow &row) {
        if (!requestedId.isEmpty() && row.Id.compare(requestedId, Qt::CaseInsensitive) == 0)
            match = item;
    };
    QList<QTreeWidgetItem *> roots;
    roots.reserve(directory.communities.size());
    for (const CommunityNode &community : directory.communities) {
        QTreeWidgetItem *communityItem = makeNodeItem(community.row, false);
        remember(communityItem, community.row);
        for (const BlockNode &block : community.blocks) {
            QTreeWidgetItem *blockItem = makeNodeItem(block.row, false);
            remember(blockItem, block.row);
            QList<QTreeWidgetItem *> phones;
            phones.reserve(block.indoorPhones.size());
            for (const NodeRow &phone : block.indoorPhones) {
                QTreeWidgetItem *phoneItem = makeNodeItem(phone, true);
                remember(phoneItem, phone);
                phones.append(phoneItem);
            }
            blockItem->addChildren(phones);
            communityItem->addChild(blockItem);
        }
        roots.append(communityItem);
    }
    tree->addTopLevelItems(roots);
    tree->setUpdatesEnabled(true);
    return match;
}

Status refreshDirectoryTree(QTreeWidget *tree, const DirectoryStore &store,
                            const QString &requestedId)
{
    const auto directory = store.readTree();
    if (!directory) {
        // What the tree shows is no longer known to be the directory: it says why instead.
        tree->clear();
        tree->setProperty("readFailure", directory.error());
        tree->viewport()->update();
        return directory.failure();
    }
    tree->setProperty("readFailure", QVariant());
    updateDirectoryTree(tree, *directory);
    QTreeWidgetItem *match = requestedId.isEmpty() ? nullptr : findNodeItem(tree, requestedId);
    tree->setCurrentItem(match);
    if (match) {
        tree->scrollToItem(match);
        match->setExpanded(true);
    }
    return Status::success();
}

PopupEntries popupEntriesFor(std::optional<int> kind)
{
    //     create community block  single matrix  edit   delete down   import export verify
    if (!kind)
        return {true, true, false, false, false, false, false, false, false, false, false};
    switch (*kind) {
    case NodeKind::Community:
        return {true, true, true, false, false, true, true, true, false, false, false};
    case NodeKind::Block:
        return {true, false, false, true, true, true, true, true, true, true, true, true};
    case NodeKind::IndoorPhone:
        return {false, false, false, false, false, true, true, true, false, false, false};
    default:
        return {};
    }
}

std::optional<PanelContent> panelContentFor(const NodeRow &node, const QList<QString> &designed)
{
    auto row = [&](int index, const QString &caption, const QString &value, bool visible) {
        return PanelRow{caption.isNull() ? designed.value(index) : caption, value, visible};
    };
    switch (node.type) {
    case NodeKind::Community:
        return PanelContent{QStringLiteral("Community Information"),
                            {row(0, QStringLiteral("Community "), node.cn_name, true),
                             row(1, QStringLiteral("Area No."), node.EquipNum, false),
                             row(2, {}, {}, false), row(3, {}, {}, false), row(4, {}, {}, false),
                             row(5, {}, {}, false), row(6, {}, {}, false)}};
    case NodeKind::Block:
        return PanelContent{QStringLiteral("Block Information"),
                            {row(0, QStringLiteral("Block"), node.cn_name, true),
                             row(1, QStringLiteral("Door Station"), node.EquipNum, true),
                             row(2, QStringLiteral("+ Floor Count"), node.upfloor, true),
                             row(3, QStringLiteral("- Floor Count"), node.downfloor, true),
                             row(4, {}, {}, false), row(5, {}, {}, false), row(6, {}, {}, false)}};
    case NodeKind::IndoorPhone:
        return PanelContent{QStringLiteral("Indoor phone Information"),
                            {row(0, QStringLiteral("Host Name"), node.Username, true),
                             row(1, QStringLiteral("Indoor phone"), node.EquipNum, true),
                             row(2, QStringLiteral("Floor No."), node.upfloor, true),
                             row(3, QStringLiteral("Distributor "), node.MacNO, true),
                             row(4, {}, node.MacPort, true), row(5, {}, node.pwd, true),
                             row(6, {}, node.ring, true)}};
    default:
        return std::nullopt;
    }
}

namespace {

// Every item of a directory tree is made by makeNodeItem.
bool nodeMatches(const QTreeWidgetItem *item, const QString &text, const QSet<QString> &cardOwners)
{
    if (item->type() != NodeItem::Type)
        return false;
    const auto *node = static_cast<const NodeItem *>(item);
    return node->name.contains(text, Qt::CaseInsensitive) ||
           node->hostName.contains(text, Qt::CaseInsensitive) || cardOwners.contains(node->id);
}

// Shows the item when it or a node below it matches; a matching node keeps its whole subtree.
// Returns whether the item is shown.
bool filterItem(QTreeWidgetItem *item, const QString &text, const QSet<QString> &cardOwners,
                bool shownAbove, int &matches)
{
    const bool matched = nodeMatches(item, text, cardOwners);
    matches += matched ? 1 : 0;
    bool below = false;
    for (int i = 0; i < item->childCount(); ++i)
        below =
            filterItem(item->child(i), text, cardOwners, shownAbove || matched, matches) || below;
    const bool shown = shownAbove || matched || below;
    // Only what changes is touched: a keystroke on a large directory changes little.
    setHiddenByFind(item, !shown);
    // What was found below is opened to; a node found itself stays as it was.
    if (below && !matched && !shownAbove && !item->isExpanded())
        item->setExpanded(true);
    return shown;
}

} // namespace

int filterDirectoryTree(QTreeWidget *tree, const QString &text, const QSet<QString> &cardOwners)
{
    int matches = 0;
    tree->setUpdatesEnabled(false);
    // Everything shown again: what Find opened closes (one layout rather than one per node),
    // and the selected node stays in view.
    if (text.isEmpty())
        tree->collapseAll();
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        filterItem(tree->topLevelItem(i), text, cardOwners, text.isEmpty(), matches);
    if (QTreeWidgetItem *current = tree->currentItem(); text.isEmpty() && current) {
        for (QTreeWidgetItem *above = current->parent(); above; above = above->parent())
            above->setExpanded(true);
        tree->scrollToItem(current);
    }
    tree->setUpdatesEnabled(true);
    return matches;
}
