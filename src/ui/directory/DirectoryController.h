#pragma once

// The main window's commands that create, change and delete directory nodes. Each takes its
// target from the view's selected node and brings the tree up to date itself.

#include <QObject>

class DirectoryStore;
class DirectoryView;
struct NodeRow;
class QWidget;

class DirectoryController : public QObject
{
    Q_OBJECT

public:
    DirectoryController(DirectoryStore &store, DirectoryView &view, QObject *parent = nullptr);

public slots:
    void AreaClick();        // Create > Community
    void Unit1Click();       // Create > Block
    void IndoorphoneClick(); // Create > Single input
    void addbatchClick();    // Create > Matrix input
    void remendClick();      // Edit
    void deleteClick();      // Delete

private:
    // Proposes a node of the kind (0 community, 1 block, 2 indoor phone) under the selected node,
    // asks for its values and inserts it, adding it to the tree.
    void insert1Execute(int kind);
    // A node added or renumbered into an Id that an older directory's cards still name takes
    // them only on the user's word.
    bool takesAwaitingCards(QWidget *window, const NodeRow &row, bool adding);

    DirectoryStore &m_store;
    DirectoryView &m_view;
};
