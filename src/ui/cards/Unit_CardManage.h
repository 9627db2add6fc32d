#pragma once

// The card manager: the cards of each indoor phone with the floors they may reach by lift, the
// card reader of a door station, and the registration of cards in a door station (one card in
// edit mode, every card below a node in view mode).

#include "core/cards/CardBook.h"
#include "core/cards/CardLogin.h"
#include "core/link/Routing.h"
#include "ui/directory/TreeNodes.h"
#include "ui/transfer/TransferLine.h"

#include <QDialog>

#include <optional>

class DirectoryStore;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QStatusBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

class Tfrm_Cardmanage : public QDialog, public PayloadReceiver
{
    Q_OBJECT

public:
    // Reads and writes the cards of the directory, registers them over the line: one card with
    // the program's single-registration state, every card below a node in a transfer run.
    Tfrm_Cardmanage(DirectoryStore &store, const TransferLine &line, CardLoginState &loginState,
                    QWidget *parent = nullptr);
    ~Tfrm_Cardmanage() override;

    // Registration replies and card-reader reports, routed to this window while it exists.
    void receivePayload(quint32 code, const QByteArray &payload) override;

    // Rebuilds the tree and selects the node with this Id, if any.
    void RefreshTreeView(const QString &id);
    // Fills the check list with the floors of CurrentItem's block, all unticked.
    void BuildFloorList();

    CardLogin &login() { return m_login; }
    const QTimer &RepeatTimer() const { return m_login.RepeatTimer(); }
    // The floors of the check list and which are ticked, in list order.
    QStringList floorEntries() const;
    QList<bool> floorTicks() const;
    int floorColumns() const { return m_floorColumns; }

    bool EditMode = false;
    TMenuTreeItem CurrentItem;   // the node selected last
    TMenuTreeItem FloorListItem; // the node whose block's floors the check list shows

    QTreeWidget *TreeView1 = nullptr;
    QToolButton *tbtn_edit = nullptr, *tbtn_sava = nullptr, *tbtn_delete = nullptr,
                *tbtn_down = nullptr, *tbtn_exit = nullptr;
    QLineEdit *FindEdit = nullptr;      // filters the tree by room, host name or card number
    QToolButton *tbtn_sheets = nullptr; // card sheets: import, replace, export
    QLineEdit *Edit_card = nullptr;
    QLabel *Label4 = nullptr;      // beside the card field: the stored card, registration outcome
    QLabel *Label_forms = nullptr; // below the card field: the card's other written forms
    QLineEdit *Edit_ownername = nullptr;
    QPushButton *checkall = nullptr;  // Sel-All
    QPushButton *checknone = nullptr; // Anti-Sel
    QListWidget *chklist = nullptr;
    QListWidget *ListView1 = nullptr;
    QStatusBar *StatusBar2 = nullptr;
    QLabel *statusPanel0 = nullptr;
    QLabel *statusPanel1 = nullptr; // every message of the window

public slots:
    void TreeView1Change(QTreeWidgetItem *node);
    void ListView1SelectItem();
    void Edit_cardChange(const QString &text);
    void tbtn_editClick();
    void checkallClick();
    void checknoneClick();
    void tbtn_savaClick();
    void tbtn_deleteClick();
    void tbtn_downClick();
    void tbtn_exitClick();
    void importCardsClick(bool replace);
    void exportCardsClick();
    void applyFind();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void FormCreate();
    void FormShow();
    QWidget *buildTreePane();
    QWidget *buildToolBar();
    QWidget *buildCardPane();
    void applyMode();
    void fillFloorList(const QStringList &entries, int columns);
    void setFloorTicks(const QList<bool> &ticks);
    void loadCardList(const QString &ownerId);
    void showLabel4(const QString &text, const QColor &color);
    // Save's work; true when the card was stored.
    // The card field's number with the indoor phone chosen; nothing, said why, otherwise.
    std::optional<QString> typedCard();
    bool saveEditedCard();
    void registerEditedCard();
    void transferCards();

    DirectoryStore &m_store;
    CardBook m_book;
    TransferLine m_line;
    CardLoginState &m_loginState;
    CardLogin m_login;
    ReceiverRegistration m_registration;
    int m_floorColumns = 0;
};
