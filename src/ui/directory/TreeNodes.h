#pragma once

// The directory tree as both the main window and the card manager show it: one item per
// node, its record attached, its picture by kind.

#include "core/common/Result.h"
#include "core/store/NodeRow.h"

#include <QMetaType>
#include <QSet>
#include <QString>

#include <optional>

class DirectoryStore;
class QLineEdit;
class QTreeWidget;
class QWidget;
class QTreeWidgetItem;

// A directory tree under its caption strip, as both windows lay it out.
struct DirectoryTreePane
{
    QWidget *pane = nullptr;
    QTreeWidget *tree = nullptr;
};
// emptyHint: what the tree says while it holds nothing.
DirectoryTreePane makeDirectoryTreePane(QWidget *parent, const QString &caption,
                                        const QString &emptyHint = {});
QString emptyTreeHint(const QTreeWidget *tree);
// The Find field above the pane's tree: Ctrl+F anywhere in the window goes to it, Escape in it
// clears it. The window connects its text to its own search.
QLineEdit *addFindField(const DirectoryTreePane &pane, QWidget *window, const QString &placeholder);

// The Find field: shows only the nodes whose name, room or host name holds text (case
// ignored), or that own a card in cardOwners, with the nodes above them (opened to them); a
// node found keeps its subtree. Empty text shows every node again, closed but for the way to
// the selected node. Returns the nodes found.
int filterDirectoryTree(QTreeWidget *tree, const QString &text, const QSet<QString> &cardOwners);

// The record each tree node carries.
struct TMenuTreeItem
{
    int type = NodeKind::Community;
    QString Id;
    QString EquipNum;
    QString cn_name;
    QString Username; // indoor phones only

    bool operator==(const TMenuTreeItem &) const = default;
};
Q_DECLARE_METATYPE(TMenuTreeItem)

TMenuTreeItem nodeRecord(const QTreeWidgetItem *item);

// A new item for the node: its name as text, its picture, its record; the host name kept only
// when withHostName.
QTreeWidgetItem *makeNodeItem(const NodeRow &row, bool withHostName);
// The item whose record has this Id (compared without regard to case), if any.
QTreeWidgetItem *findNodeItem(QTreeWidget *tree, const QString &id);

// Replaces the tree's items by the directory, every node collapsed. Returns the item whose
// Id equals requestedId (compared without regard to case), if any.
QTreeWidgetItem *fillDirectoryTree(QTreeWidget *tree, const DirectoryTree &directory,
                                   const QString &requestedId);

// Brings the tree's items in line with the directory, item by item: a node still there keeps
// its item (opened or closed as it was), a changed one shows its new name, a new one gets an
// item at its place and a gone one loses its own.
void updateDirectoryTree(QTreeWidget *tree, const DirectoryTree &directory);

// Updates the tree from the store and selects the node with this Id, opened one level, or
// nothing. A directory that cannot be read empties the tree, which then says why, and is
// returned.
Status refreshDirectoryTree(QTreeWidget *tree, const DirectoryStore &store,
                            const QString &requestedId);

// Which pop-up entries the node under the mouse offers (no kind: an empty place).
struct PopupEntries
{
    bool create = false, community = false, block = false, singleInput = false, matrixInput = false;
    bool edit = false, remove = false, down = false, import = false, exportBlock = false;
    bool verify = false;
    bool cardSheets = false; // the block's cards imported from or exported to a sheet

    bool operator==(const PopupEntries &) const = default;
};
PopupEntries popupEntriesFor(std::optional<int> kind);

// What the detail panel shows for a node: the group's caption, and per row (1 to 7) its
// caption, value and whether it is shown. An unknown kind gives nothing to change.
struct PanelRow
{
    QString caption;
    QString value;
    bool visible = true;
};
struct PanelContent
{
    QString groupCaption;
    QList<PanelRow> rows;
};
std::optional<PanelContent> panelContentFor(const NodeRow &node,
                                            const QList<QString> &designedCaptions);
