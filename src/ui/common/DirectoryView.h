#pragma once

// What the main window offers the commands of each area: the node they act on, the tree that
// shows the directory, the window they ask from and the status line of long commands.

#include "core/store/NodeRow.h"

#include <QString>

class Prompt;
class QTreeWidget;
class QWidget;

class DirectoryView
{
public:
    virtual ~DirectoryView() = default;

    // The parent of the commands' dialogs, questions and progress windows.
    virtual QWidget *commandWindow() = 0;
    // The node last selected or right-clicked: every command takes its target from here.
    virtual const NodeRow &selectedNode() const = 0;
    // The tree that shows the directory; its current item is the selected node's.
    virtual QTreeWidget *directoryTree() = 0;
    // Rebuilds the tree from the database and selects the node with this Id, if any.
    virtual void RefreshTreeView(const QString &id) = 0;
    // The status line's text of a long command.
    virtual void showCommandStatus(const QString &text) = 0;
    // Where the commands' messages, questions and file choices go: the application's.
    virtual Prompt &prompt() = 0;
};
