#pragma once

// The main window: the directory tree with its detail panel, the menus, the tool bar
// and the commands that start every other window.

#include "core/common/ProgramFolder.h"
#include "core/link/Routing.h"
#include "core/store/DirectoryStore.h"

#include <QMainWindow>
#include <QPointer>

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class SerialLink;
class Tfrm_about;
class Tfrm_backup;
class Tfrm_Cardmanage;
class Tfrm_login;

class Tfrm_main : public QMainWindow, public PayloadReceiver
{
    Q_OBJECT

public:
    Tfrm_main(const ProgramFolder &folder, SerialLink &link, QWidget *parent = nullptr);
    ~Tfrm_main() override;

    // Opens the directory database; a failure is reported and the window still comes up.
    void FormCreate();
    void setLoginWindow(Tfrm_login *window) { frm_login = window; }

    void receivePayload(quint32 code, const QByteArray &payload) override;

    DirectoryStore &store() { return m_store; }
    const ProgramFolder &folder() const { return m_folder; }
    SerialLink &link() { return m_link; }

    // Rebuilds the tree from the database and selects the node with this Id, if any.
    void RefreshTreeView(const QString &id);
    // Fills the detail panel from SelectedNode.
    void ShowSelectedNode();

    // The node last selected or right-clicked: every command takes its target from here.
    NodeRow SelectedNode;

    // Controls, named as the designer named them.
    QTreeWidget *TreeView1 = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    QList<QLabel *> panelCaptions;  // rows 1 to 7
    QList<QLineEdit *> panelFields; // rows 1 to 7
    QLabel *statusPanel0 = nullptr;
    QLabel *statusPanel1 = nullptr; // progress texts of long commands

    // Menu items and tool buttons, by their item names.
    QAction *SetCOM1 = nullptr, *cardmanage1 = nullptr, *backup2 = nullptr, *recover1 = nullptr;
    QAction *help2 = nullptr, *about1 = nullptr, *exit2 = nullptr;
    QAction *Area = nullptr, *Unit1 = nullptr, *Indoorphone = nullptr, *addbatch = nullptr;
    QAction *remend = nullptr, *deleteItem = nullptr, *down = nullptr, *importItem = nullptr,
            *export1 = nullptr;
    QMenu *createMenu = nullptr;
    QToolButton *tbtn_edit = nullptr, *tbtn_sava = nullptr, *tbtn_down = nullptr,
                *tbtn_read = nullptr, *tbtn_Clear = nullptr, *tbtn_exit = nullptr;

    // The windows this one starts; empty while they do not exist.
    QPointer<Tfrm_about> frm_about;
    QPointer<Tfrm_Cardmanage> frm_Cardmanage;
    QPointer<Tfrm_backup> frm_backup;
    Tfrm_login *frm_login = nullptr;

public slots:
    void TreeView1Change(QTreeWidgetItem *node);
    void TreeView1ContextPopup(const QPoint &position);

    void SetCOM1Click();
    void cardmanage1Click();
    void backup2Click();
    void recover1Click();
    void help2Click();
    void about1Click();
    void Exit1Click();
    void tbtn_exitClick();

    // Directory and transfer commands, filled in by their areas.
    void AreaClick();
    void Unit1Click();
    void IndoorphoneClick();
    void addbatchClick();
    void remendClick();
    void deleteClick();
    void tbtn_downClick();
    void tbtn_readClick();
    void tbtn_ClearClick();
    void importClick();
    void export1Click();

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
    void showBackupWindow(bool backupMode);
    bool copySelectedNode(QTreeWidgetItem *node, bool allFromRow);
    void setPopupEntries(std::optional<int> kind);

    ProgramFolder m_folder;
    SerialLink &m_link;
    DirectoryStore m_store;
    bool m_shown = false;
};

inline const QString ExitQuestion = QStringLiteral(" Are you sure want to exit?");
