#pragma once

// The main window: the directory tree with its detail panel, the menus, the tool bar
// and the commands that start every other window.

#include "core/common/ProgramFolder.h"
#include "core/store/NodeRow.h"
#include "ui/common/DirectoryView.h"

#include <QMainWindow>
#include <QPointer>

#include <optional>

class BlockTable;
class CardsController;
class DirectoryController;
class DirectoryStore;
class ExchangeController;
class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QSplitter;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class Tfrm_about;
class Tfrm_login;
class TransferController;
struct AppContext;

class Tfrm_main : public QMainWindow, public DirectoryView
{
    Q_OBJECT

public:
    // The window shows the context's directory and lends the rest of the context (the line, the
    // pace, the card registration state, the folders) to the commands of each area.
    explicit Tfrm_main(AppContext &context, QWidget *parent = nullptr);
    ~Tfrm_main() override;

    // Opens the directory database; a failure is reported and the window still comes up.
    void FormCreate();
    // The window opens where the user left it last time (else the program centres it).
    bool placedAsLeft() const { return m_placedAsLeft; }
    // The COM setting window that Set COM shows again.
    void setLoginWindow(Tfrm_login *window) { frm_login = window; }

    // What the commands of the areas see of the window.
    QWidget *commandWindow() override { return this; }
    const NodeRow &selectedNode() const override { return SelectedNode; }
    QTreeWidget *directoryTree() override { return TreeView1; }
    void RefreshTreeView(const QString &id) override;
    void showCommandStatus(const QString &text) override;
    Prompt &prompt() override { return m_prompt; }

public slots:
    void TreeView1Change(QTreeWidgetItem *node);
    void TreeView1ContextPopup(const QPoint &position);
    // The pop-up menu of the selected node, from the keyboard (Shift+F10, the Menu key).
    void popupAtCurrentNode();
    // Shows only the nodes the Find field names.
    void applyFind();
    // The selected block's phones in the table beside its fields (hidden for other nodes).
    void showBlockPhones();

    void SetCOM1Click();
    // The handover report of the selected node (of the whole directory when none is), as a PDF.
    void report1Click();
    void help2Click();
    void about1Click();
    void Exit1Click();
    void tbtn_exitClick();

signals:
    // Help was asked for this file; the desktop's viewer opens it.
    void helpRequested(const QString &path);

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildMenus();
    void buildToolBar(QWidget *host);
    QWidget *buildTreePane();
    QWidget *buildDetailPanel();
    void connectCommands();
    void connectKeys();
    // Fills the detail panel from SelectedNode.
    void ShowSelectedNode();
    // Selects the node the tree already shows, without reading the directory again; false when
    // the tree has no such node.
    bool selectShownNode(const QString &id);
    // Nothing selected: the panel shows nothing.
    void clearSelectedNode();
    bool copySelectedNode(QTreeWidgetItem *node, bool allFromRow);
    void setPopupEntries(std::optional<int> kind);
    // Size, place and the split between tree and panel, as the user last left them.
    void restoreWindowState();
    void saveWindowState() const;

    ProgramFolder m_folder;
    DirectoryStore &m_store;
    Prompt &m_prompt;

    // The commands of each area, acting on the selected node.
    DirectoryController *m_directory = nullptr;
    TransferController *m_transfer = nullptr;
    ExchangeController *m_exchange = nullptr;
    CardsController *m_cards = nullptr;

    // The node last selected or right-clicked: every command takes its target from here.
    NodeRow SelectedNode;

    // Controls, named as the designer named them.
    QTreeWidget *TreeView1 = nullptr;
    QSplitter *MainSplitter = nullptr; // the tree beside the panel
    QMenu *PopupMenu1 = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    QList<QLabel *> panelCaptions;     // rows 1 to 7
    QList<QLineEdit *> panelFields;    // rows 1 to 7
    QLineEdit *FindEdit = nullptr;     // Find, above the tree
    BlockTable *BlockPhones = nullptr; // the selected block's phones
    QLabel *statusPanel0 = nullptr;
    QLabel *statusPanel1 = nullptr; // progress texts of long commands

    // Menu items and tool buttons, by their item names.
    QAction *SetCOM1 = nullptr, *doorstations1 = nullptr, *report1 = nullptr,
            *cardmanage1 = nullptr, *backup2 = nullptr, *recover1 = nullptr;
    QAction *help2 = nullptr, *about1 = nullptr, *exit2 = nullptr;
    QAction *Area = nullptr, *Unit1 = nullptr, *Indoorphone = nullptr, *addbatch = nullptr;
    QAction *remend = nullptr, *deleteItem = nullptr, *down = nullptr, *importItem = nullptr,
            *export1 = nullptr, *verifyItem = nullptr;
    QMenu *cardSheetsMenu = nullptr; // a block's cards as a sheet
    QAction *importCards = nullptr, *replaceCards = nullptr, *exportCards = nullptr;
    QMenu *createMenu = nullptr;
    QToolButton *tbtn_edit = nullptr, *tbtn_sava = nullptr, *tbtn_down = nullptr,
                *tbtn_read = nullptr, *tbtn_verify = nullptr, *tbtn_Clear = nullptr,
                *tbtn_exit = nullptr;

    // The windows this one starts; empty while they do not exist.
    QPointer<Tfrm_about> frm_about;
    Tfrm_login *frm_login = nullptr;
    bool m_shown = false;
    bool m_placedAsLeft = false;
};

inline const QString ExitQuestion = QStringLiteral(" Are you sure want to exit?");
