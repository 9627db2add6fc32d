/*
 * Builds the main window and routes its commands. Menus, the tree's popup, the tool buttons and
 * keys go to the directory, transfer, exchange and cards controllers, which share the store and a
 * transfer line made from the context. The window keeps the tree, its find field, the detail panel
 * and the block table in step with the selected node. SelectedNode is their shared state:
 * copySelectedNode fills it, and the panel, the popup and the report read it. FormCreate must run
 * before the first show, because that show fills the tree from the store FormCreate opened.
 */
#include "ui/app/Unit_main.h"

#include "core/cards/CardRecords.h"
#include "core/directory/DirectoryTexts.h"

#include "core/exchange/DatabaseBackup.h"
#include "core/exchange/ExchangeTexts.h"
#include "core/transfer/TransferSettings.h"

#include "ui/app/AppContext.h"
#include "ui/app/Unit_about.h"
#include "ui/cards/CardsController.h"
#include "ui/common/Controls.h"
#include "ui/common/Icons.h"
#include "ui/common/Prompt.h"
#include "ui/directory/BlockTable.h"
#include "ui/directory/DirectoryController.h"
#include "ui/directory/TreeNodes.h"
#include "ui/exchange/ExchangeController.h"
#include "ui/link/Unit_login.h"
#include "ui/report/ReportSaving.h"
#include "ui/transfer/TransferController.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QSettings>
#include <QShowEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Designed captions of the detail panel's rows, top to bottom.
// The panel's caption as designed, shown while nothing is selected.
const QString NothingSelectedCaption = QStringLiteral("Indoor phone Information ");
// Seven rows. The panel builds one caption and field per entry, and ShowSelectedNode fills them by
// index, so panelContentFor must give no more rows than this list holds.
const QStringList PanelCaptions = {QStringLiteral("Community"), QStringLiteral("Door Station"),
                                   QStringLiteral("Floor No."), QStringLiteral("Distributor"),
                                   QStringLiteral("Port No."),  QStringLiteral("Password"),
                                   QStringLiteral("Ring")};

// Adds an entry and gives its action an object name beside its caption.
QAction *menuItem(QMenu *menu, const QString &name, const QString &caption)
{
    QAction *action = menu->addAction(caption);
    action->setObjectName(name);
    return action;
}

} // namespace

Tfrm_main::Tfrm_main(AppContext &context, QWidget *parent)
    : QMainWindow(parent), m_folder(context.folder), m_store(context.store),
      m_prompt(context.prompt)
{
    // One set of line pieces for both the transfer and the cards controllers, so that their runs
    // use the same link, receivers, pacing and session.
    const TransferLine line{
        context.link,    context.receivers,          context.prompt,
        context.pacing,  context.folder.logFolder(), context.folder.portSettingsFile(),
        &context.session};
    // The controllers exist before the widgets; connectCommands at the end wires them once every
    // action and button exists.
    m_directory = new DirectoryController(m_store, *this, this);
    m_transfer = new TransferController(m_store, line, *this, this);
    m_exchange = new ExchangeController(m_store, m_folder, *this, this);
    m_cards = new CardsController(m_store, line, context.cardLogin, *this, this);

    setObjectName(QStringLiteral("frm_main"));
    setWindowTitle(QStringLiteral("Tools"));
    setWindowIcon(Icons::application());

    buildMenus();

    auto *right = new QWidget(this);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(6, 0, 6, 6);
    buildToolBar(right);
    rightLayout->addWidget(buildDetailPanel());
    // Hidden until a block is selected; showBlockPhones shows it.
    BlockPhones = new BlockTable(right);
    BlockPhones->hide();
    rightLayout->addWidget(BlockPhones, 1);
    rightLayout->addStretch();
    // A double click on a phone of the table edits it, as Edit on the tree does.
    // The block stays selected afterwards, its table ready for the next phone.
    connect(BlockPhones, &BlockTable::phoneActivated, this, [this](const QString &phoneId) {
        // Kept first, because selecting the phone replaces SelectedNode.
        const QString blockId = SelectedNode.Id;
        // When no tree item has the phone's id, nothing is edited, but the block is still selected
        // again.
        if (selectShownNode(phoneId))
            tbtn_edit->click();
        selectShownNode(blockId);
    });

    MainSplitter = new QSplitter(this);
    MainSplitter->setObjectName(QStringLiteral("MainSplitter"));
    MainSplitter->setChildrenCollapsible(false);
    MainSplitter->addWidget(buildTreePane());
    MainSplitter->addWidget(right);
    // The tree keeps its width when the window grows. The 230/370 split applies only until
    // restoreWindowState puts back a saved one.
    MainSplitter->setStretchFactor(0, 0);
    MainSplitter->setStretchFactor(1, 1);
    MainSplitter->setSizes({230, 370});
    setCentralWidget(MainSplitter);

    statusPanel0 = new QLabel(this);
    statusPanel0->setObjectName(QStringLiteral("statusPanel0"));
    // Empty unless told: it leaves the command texts the whole width of the bar.
    statusPanel0->setMinimumWidth(0);
    statusPanel1 = new QLabel(this);
    statusPanel1->setObjectName(QStringLiteral("statusPanel1"));
    statusPanel1->setMinimumWidth(50);
    statusBar()->addWidget(statusPanel0);
    // Stretch 1 gives statusPanel1 whatever width the bar has left.
    statusBar()->addWidget(statusPanel1, 1);

    connectCommands();
    resize(640, 550);
    // Runs last, so that a saved geometry replaces the 640 by 550 default.
    restoreWindowState();
}

Tfrm_main::~Tfrm_main() = default;

void Tfrm_main::buildMenus()
{
    QMenu *system = menuBar()->addMenu(QStringLiteral("&System"));
    SetCOM1 = menuItem(system, QStringLiteral("SetCOM1"), QStringLiteral("Set COM"));
    doorstations1 =
        menuItem(system, QStringLiteral("doorstations1"), QStringLiteral("Door stations"));
    report1 = menuItem(system, QStringLiteral("report1"), QStringLiteral("Report\u2026"));
    QMenu *cardMenu = menuBar()->addMenu(QStringLiteral("&Card"));
    cardmanage1 = menuItem(cardMenu, QStringLiteral("cardmanage1"), QStringLiteral("Card Manage"));
    QMenu *backupMenu = menuBar()->addMenu(QStringLiteral("&Backup"));
    backup2 = menuItem(backupMenu, QStringLiteral("backup2"), QStringLiteral("Backup"));
    recover1 = menuItem(backupMenu, QStringLiteral("recover1"), QStringLiteral("Recover"));
    QMenu *aboutMenu = menuBar()->addMenu(QStringLiteral("&About"));
    help2 = menuItem(aboutMenu, QStringLiteral("help2"), QStringLiteral("Help"));
    about1 = menuItem(aboutMenu, QStringLiteral("about1"), QStringLiteral("About"));
    QMenu *exitMenu = menuBar()->addMenu(QStringLiteral("E&xit"));
    exit2 = menuItem(exitMenu, QStringLiteral("exit2"), QStringLiteral("Exit"));

    // The tree's context menu; each time it opens, setPopupEntries shows only the entries that fit
    // the node's kind.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    createMenu = PopupMenu1->addMenu(QStringLiteral("Create"));
    createMenu->setObjectName(QStringLiteral("Create"));
    Area = menuItem(createMenu, QStringLiteral("Area"), QStringLiteral("Community"));
    Unit1 = menuItem(createMenu, QStringLiteral("Unit1"), QStringLiteral("Block"));
    Indoorphone =
        menuItem(createMenu, QStringLiteral("Indoorphone"), QStringLiteral("Single input"));
    addbatch = menuItem(createMenu, QStringLiteral("addbatch"), QStringLiteral("Matrix input"));
    remend = menuItem(PopupMenu1, QStringLiteral("remend"), QStringLiteral("Edit"));
    deleteItem = menuItem(PopupMenu1, QStringLiteral("delete"), QStringLiteral("Delete"));
    down = menuItem(PopupMenu1, QStringLiteral("down"), QStringLiteral("Down"));
    verifyItem = menuItem(PopupMenu1, QStringLiteral("verify"), QStringLiteral("Verify"));
    importItem = menuItem(PopupMenu1, QStringLiteral("import"), QStringLiteral("Import"));
    export1 = menuItem(PopupMenu1, QStringLiteral("export1"), QStringLiteral("Export"));
    cardSheetsMenu = PopupMenu1->addMenu(QStringLiteral("Cards"));
    cardSheetsMenu->setObjectName(QStringLiteral("CardSheets"));
    importCards =
        menuItem(cardSheetsMenu, QStringLiteral("importCards"), QStringLiteral("Import cards..."));
    replaceCards = menuItem(cardSheetsMenu, QStringLiteral("replaceCards"),
                            QStringLiteral("Replace cards..."));
    exportCards =
        menuItem(cardSheetsMenu, QStringLiteral("exportCards"), QStringLiteral("Export cards..."));
}

void Tfrm_main::buildToolBar(QWidget *host)
{
    QWidget *bar = makeToolBar(host);
    auto button = [bar](const QString &name, const QString &caption, const QIcon &icon,
                        const QString &hint) {
        return addToolButton(bar, name, caption, icon, hint);
    };
    tbtn_edit = button(QStringLiteral("tbtn_edit"), QStringLiteral("Edit"), Icons::edit(), {});
    tbtn_sava = button(QStringLiteral("tbtn_sava"), QStringLiteral("Save"), Icons::save(), {});
    // Created with the others but hidden from the start.
    tbtn_sava->hide();
    tbtn_down = button(QStringLiteral("tbtn_down"), QStringLiteral("Down"), Icons::down(),
                       QStringLiteral("down the select data to  door station"));
    tbtn_read = button(QStringLiteral("tbtn_read"), QStringLiteral("Read"), Icons::read(),
                       QStringLiteral("read the door station of  the indoor phone "));
    tbtn_verify =
        button(QStringLiteral("tbtn_verify"), QStringLiteral("Verify"), Icons::verify(),
               QStringLiteral("compare the door station with the selected block; changes nothing"));
    tbtn_Clear = button(QStringLiteral("tbtn_Clear"), QStringLiteral("Clear"), Icons::clear(),
                        QStringLiteral("clear the door station  all date"));
    tbtn_exit = button(QStringLiteral("tbtn_exit"), QStringLiteral("Exit"), Icons::exit(), {});
    // host must already have a layout: the constructor sets rightLayout on it before calling this.
    host->layout()->addWidget(bar);
}

// Edit, Down and Verify each have two sources, a tool button and a popup entry, and both connect
// to the same controller slot.
void Tfrm_main::connectCommands()
{
    connect(SetCOM1, &QAction::triggered, this, &Tfrm_main::SetCOM1Click);
    connect(report1, &QAction::triggered, this, &Tfrm_main::report1Click);
    connect(help2, &QAction::triggered, this, &Tfrm_main::help2Click);
    connect(about1, &QAction::triggered, this, &Tfrm_main::about1Click);
    connect(exit2, &QAction::triggered, this, &Tfrm_main::Exit1Click);
    connect(tbtn_exit, &QToolButton::clicked, this, &Tfrm_main::tbtn_exitClick);

    connect(Area, &QAction::triggered, m_directory, &DirectoryController::AreaClick);
    connect(Unit1, &QAction::triggered, m_directory, &DirectoryController::Unit1Click);
    connect(Indoorphone, &QAction::triggered, m_directory, &DirectoryController::IndoorphoneClick);
    connect(addbatch, &QAction::triggered, m_directory, &DirectoryController::addbatchClick);
    connect(remend, &QAction::triggered, m_directory, &DirectoryController::remendClick);
    connect(tbtn_edit, &QToolButton::clicked, m_directory, &DirectoryController::remendClick);
    connect(deleteItem, &QAction::triggered, m_directory, &DirectoryController::deleteClick);

    connect(down, &QAction::triggered, m_transfer, &TransferController::tbtn_downClick);
    connect(tbtn_down, &QToolButton::clicked, m_transfer, &TransferController::tbtn_downClick);
    connect(tbtn_read, &QToolButton::clicked, m_transfer, &TransferController::tbtn_readClick);
    connect(tbtn_Clear, &QToolButton::clicked, m_transfer, &TransferController::tbtn_ClearClick);
    connect(verifyItem, &QAction::triggered, m_transfer, &TransferController::tbtn_verifyClick);
    connect(tbtn_verify, &QToolButton::clicked, m_transfer, &TransferController::tbtn_verifyClick);
    connect(doorstations1, &QAction::triggered, m_transfer,
            &TransferController::doorstations1Click);

    connect(importItem, &QAction::triggered, m_exchange, &ExchangeController::importClick);
    connect(export1, &QAction::triggered, m_exchange, &ExchangeController::export1Click);
    connect(backup2, &QAction::triggered, m_exchange, &ExchangeController::backup2Click);
    connect(recover1, &QAction::triggered, m_exchange, &ExchangeController::recover1Click);

    connect(cardmanage1, &QAction::triggered, m_cards, &CardsController::cardmanage1Click);
    connect(importCards, &QAction::triggered, m_cards, &CardsController::importCardsClick);
    connect(replaceCards, &QAction::triggered, m_cards, &CardsController::replaceCardsClick);
    connect(exportCards, &QAction::triggered, m_cards, &CardsController::exportCardsClick);
    // Runs after every action and button exists, since the keys are attached to them.
    connectKeys();
}

namespace {

// The menu shows the key that does the same; the key itself is bound elsewhere (on the tree or
// the tool button), so here it acts only while the menu is open.
void showKey(QAction *item, const QKeySequence &keys)
{
    item->setShortcut(keys);
    item->setShortcutContext(Qt::WidgetShortcut);
    item->setShortcutVisibleInContextMenu(true);
}

} // namespace

void Tfrm_main::connectKeys()
{
    showKey(remend, QKeySequence(Qt::Key_F2));
    showKey(deleteItem, QKeySequence(Qt::Key_Delete));
    showKey(down, QKeySequence(Qt::CTRL | Qt::Key_D));
    showKey(exit2, QKeySequence(Qt::CTRL | Qt::Key_Q));
    addShortcut(tbtn_down, QKeySequence(Qt::CTRL | Qt::Key_D), this);
    addShortcut(tbtn_read, QKeySequence(Qt::CTRL | Qt::Key_R), this);
    addShortcut(tbtn_exit, QKeySequence(Qt::CTRL | Qt::Key_Q), this);
    addShortcut(tbtn_edit, QKeySequence(Qt::Key_F2), this);
    // Keys on the tree only: a text field keeps its own Delete and Enter.
    for (const int key : {Qt::Key_Return, Qt::Key_Enter})
        addShortcut(
            TreeView1, QKeySequence(key), [this] { tbtn_edit->click(); }, Qt::WidgetShortcut);
    addShortcut(
        TreeView1, QKeySequence(Qt::Key_Delete), [this] { deleteItem->trigger(); },
        Qt::WidgetShortcut);
    // Shift+F10 and the Menu key open the popup from the keyboard, placed at the current node.
    for (const QKeySequence &keys :
         {QKeySequence(Qt::SHIFT | Qt::Key_F10), QKeySequence(Qt::Key_Menu)})
        addShortcut(
            TreeView1, keys, [this] { popupAtCurrentNode(); }, Qt::WidgetShortcut);
}

void Tfrm_main::popupAtCurrentNode()
{
    QTreeWidgetItem *node = TreeView1->currentItem();
    // With no current node, the menu is placed at the viewport's bottom-left corner;
    // TreeView1ContextPopup then decides the entries from whatever item lies there, if any.
    const QPoint position = node ? TreeView1->visualItemRect(node).center()
                                 : QPoint(5, TreeView1->viewport()->height() - 3);
    TreeView1ContextPopup(position);
}

QWidget *Tfrm_main::buildTreePane()
{
    const DirectoryTreePane built = makeDirectoryTreePane(this, QStringLiteral("User Information"),
                                                          DirectoryTexts::EmptyDirectoryHint);
    TreeView1 = built.tree;
    TreeView1->setToolTip(QStringLiteral("please Right-click"));
    TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    TreeView1->setMinimumWidth(201);
    FindEdit =
        addFindField(built, this, QStringLiteral("Find room, host name, block, card (Ctrl+F)"));
    // Every change of text filters the tree again.
    connect(FindEdit, &QLineEdit::textChanged, this, &Tfrm_main::applyFind);
    connect(TreeView1, &QTreeWidget::currentItemChanged, this, &Tfrm_main::TreeView1Change);
    connect(TreeView1, &QWidget::customContextMenuRequested, this,
            &Tfrm_main::TreeView1ContextPopup);
    return built.pane;
}

QWidget *Tfrm_main::buildDetailPanel()
{
    GroupBox1 = new QGroupBox(NothingSelectedCaption, this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto *grid = new QGridLayout(GroupBox1);
    grid->setColumnStretch(1, 1);
    grid->setVerticalSpacing(8);
    // Captions and fields are named Label1 to Label7 and Edit1 to Edit7, in row order;
    // panelCaptions and panelFields share their indices with PanelCaptions.
    for (int row = 0; row < PanelCaptions.size(); ++row) {
        auto *caption = new QLabel(PanelCaptions[row], GroupBox1);
        caption->setObjectName(QStringLiteral("Label%1").arg(row + 1));
        auto *field = new QLineEdit(GroupBox1);
        field->setObjectName(QStringLiteral("Edit%1").arg(row + 1));
        field->setReadOnly(true);
        field->setEnabled(false);
        keepReadable(field); // disabled, yet the stored values must stay easy to read
        grid->addWidget(caption, row, 0);
        grid->addWidget(field, row, 1);
        panelCaptions.append(caption);
        panelFields.append(field);
    }
    // A block shows fewer rows than an indoor phone: they stay together at the top.
    grid->setRowStretch(int(PanelCaptions.size()), 1);
    return GroupBox1;
}

void Tfrm_main::FormCreate()
{
    // An interrupted restore is finished or undone before anything could make an empty
    // directory in place of a missing one.
    const QString database = m_folder.databaseFile();
    // What was done is shown as a message. missingCopy names a copy to offer when the database
    // itself is gone.
    const DatabaseBackup::FolderState folder = DatabaseBackup::settleDatabaseFolder(database);
    if (!folder.done.isEmpty())
        m_prompt.message(this, folder.done);
    if (!folder.missingCopy.isEmpty() &&
        m_prompt.question(this,
                          ExchangeText::missingDatabaseQuestion(database, folder.missingCopy))) {
        // A failed copy is reported, and the open below still runs.
        if (Status restored = DatabaseBackup::copyDatabase(folder.missingCopy, database); !restored)
            m_prompt.errorReport(this, restored.error());
    }
    // Without a database the window still comes up, with an empty tree.
    const Status opened = m_store.open(database);
    if (!opened) {
        m_prompt.errorReport(this, opened.error());
        // Returning here also skips moving the remembered door stations, which needs an open
        // store.
        return;
    }
    // The door stations an earlier version remembered per block move into the directory.
    if (Status moved = moveBlockStationsIntoDirectory(m_folder.portSettingsFile(), m_store); !moved)
        m_prompt.errorReport(this, moved.error());
}

void Tfrm_main::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // The tree is filled on the first show only, after FormCreate has opened the store; later
    // shows keep it as it is.
    if (!m_shown) {
        m_shown = true;
        RefreshTreeView(QString());
    }
}

void Tfrm_main::RefreshTreeView(const QString &id)
{
    // A failed read goes to the status bar rather than to a dialog.
    if (Status read = refreshDirectoryTree(TreeView1, m_store, id); !read)
        showCommandStatus(read.error());
    // An updated tree still shows only what is being looked for.
    if (!FindEdit->text().isEmpty())
        applyFind();
    // The panel and the block table show the selected node as it now stands, or nothing.
    if (QTreeWidgetItem *current = TreeView1->currentItem()) {
        // false: the name and host name come from the tree record, not from the row.
        copySelectedNode(current, false);
        ShowSelectedNode();
    } else {
        clearSelectedNode();
    }
}

bool Tfrm_main::selectShownNode(const QString &id)
{
    QTreeWidgetItem *item = findNodeItem(TreeView1, id);
    // No item has the id: nothing changes.
    if (!item)
        return false;
    TreeView1->setCurrentItem(item); // a change of item shows the node by itself
    // If the change signal has already filled SelectedNode with this node, the ids match and
    // nothing is done twice. Otherwise, for instance when the item was already current, the node
    // is copied and shown here.
    if (nodeRecord(item).Id != SelectedNode.Id) {
        copySelectedNode(item, false);
        ShowSelectedNode();
    }
    return true;
}

void Tfrm_main::clearSelectedNode()
{
    // As at the start, before anything was selected.
    SelectedNode = NodeRow{};
    GroupBox1->setTitle(NothingSelectedCaption);
    for (int i = 0; i < panelFields.size(); ++i) {
        panelCaptions[i]->setText(PanelCaptions.value(i));
        panelCaptions[i]->setVisible(true);
        panelFields[i]->clear();
        panelFields[i]->setVisible(true);
    }
    BlockPhones->setVisible(false);
}

void Tfrm_main::applyFind()
{
    const QString text = FindEdit->text().trimmed();
    // Digits may be a card number: its indoor phone is found too.
    const auto cardOwners = cardOwnersFound(m_store, text);
    // A failed card lookup is shown, and the filter still runs on the text alone, with no card
    // owners.
    if (!cardOwners)
        showCommandStatus(cardOwners.error());
    filterDirectoryTree(TreeView1, text, cardOwners ? *cardOwners : QSet<QString>());
    // The current item is scrolled into view only if the filter left it visible.
    if (QTreeWidgetItem *current = TreeView1->currentItem(); current && !current->isHidden())
        TreeView1->scrollToItem(current);
}

void Tfrm_main::showCommandStatus(const QString &text)
{
    statusPanel1->setText(text);
    // A text longer than the bar is wide can still be read whole.
    statusPanel1->setToolTip(text);
}

// Copies the node's values into SelectedNode: the record's own fields, and the stored
// values of its row read afresh so that the panel shows what is stored. allFromRow takes
// the name and host name from the row too, as a right click does.
bool Tfrm_main::copySelectedNode(QTreeWidgetItem *node, bool allFromRow)
{
    const TMenuTreeItem record = nodeRecord(node);
    const auto row = m_store.nodeById(record.Id);
    // The lookup can fail, and when it succeeds its optional is empty for an id with no row;
    // stored needs both to hold.
    const bool stored = row && row->has_value();
    if (stored)
        SelectedNode = **row;
    SelectedNode.Id = record.Id;
    SelectedNode.EquipNum = record.EquipNum;
    SelectedNode.type = record.type;
    // With allFromRow and a stored row, the name and host name stay as the row holds them;
    // otherwise the tree record's are used.
    if (!stored || !allFromRow) {
        SelectedNode.cn_name = record.cn_name;
        SelectedNode.Username = record.Username;
    }
    // false also tells the popup that there is no row to offer a menu for.
    return stored;
}

void Tfrm_main::TreeView1Change(QTreeWidgetItem *node)
{
    if (!node)
        return; // the panel keeps what it shows
    copySelectedNode(node, false);
    ShowSelectedNode();
}

void Tfrm_main::ShowSelectedNode()
{
    // With nothing current, the panel is left as it is.
    if (!TreeView1->currentItem())
        return;
    const auto content = panelContentFor(SelectedNode, PanelCaptions);
    // No content for this node: the panel is left unchanged.
    if (!content)
        return;
    GroupBox1->setTitle(content->groupCaption);
    // The block table follows the node's kind before the rows are filled.
    showBlockPhones();
    for (int i = 0; i < content->rows.size(); ++i) {
        const PanelRow &row = content->rows[i];
        panelCaptions[i]->setText(row.caption);
        panelFields[i]->setText(row.value);
        panelCaptions[i]->setVisible(row.visible);
        panelFields[i]->setVisible(row.visible);
    }
}

void Tfrm_main::showBlockPhones()
{
    const bool block = SelectedNode.type == NodeKind::Block;
    // Any other kind only hides the table. For a block, a read error is shown in the status bar
    // and the table is still made visible.
    if (block) {
        if (Status shown = BlockPhones->showBlock(m_store, SelectedNode.Id); !shown)
            showCommandStatus(shown.error());
    }
    BlockPhones->setVisible(block);
}

void Tfrm_main::setPopupEntries(std::optional<int> kind)
{
    // nullopt stands for empty space in the tree; popupEntriesFor decides what that offers.
    const PopupEntries entries = popupEntriesFor(kind);
    createMenu->menuAction()->setVisible(entries.create);
    Area->setVisible(entries.community);
    Unit1->setVisible(entries.block);
    Indoorphone->setVisible(entries.singleInput);
    addbatch->setVisible(entries.matrixInput);
    remend->setVisible(entries.edit);
    deleteItem->setVisible(entries.remove);
    down->setVisible(entries.down);
    importItem->setVisible(entries.import);
    export1->setVisible(entries.exportBlock);
    verifyItem->setVisible(entries.verify);
    cardSheetsMenu->menuAction()->setVisible(entries.cardSheets);
}

void Tfrm_main::TreeView1ContextPopup(const QPoint &position)
{
    QTreeWidgetItem *node = TreeView1->itemAt(position);
    // This fires TreeView1Change, which returns at once for a null node. The copy below then takes
    // the row's name and host name.
    TreeView1->setCurrentItem(node);
    if (!node) {
        TreeView1->clearSelection();
        setPopupEntries(std::nullopt);
    } else {
        // Without the node's stored row there is nothing to offer: no menu.
        if (!copySelectedNode(node, true))
            return;
        setPopupEntries(SelectedNode.type);
    }
    // popup rather than exec: this returns at once, and the chosen action runs through its
    // connection.
    PopupMenu1->popup(TreeView1->viewport()->mapToGlobal(position));
}

void Tfrm_main::closeEvent(QCloseEvent *event)
{
    // Every close asks ExitQuestion first, whether from the menu, the button or the title bar. The
    // window state is saved only when the user agrees.
    if (m_prompt.question(this, ExitQuestion)) {
        saveWindowState();
        event->accept();
    } else {
        event->ignore();
    }
}

void Tfrm_main::restoreWindowState()
{
    const QSettings kept(m_folder.windowsFile(), QSettings::IniFormat);
    // restoreGeometry returns false when nothing was stored or the data is unusable; the default
    // size then stays.
    m_placedAsLeft = restoreGeometry(kept.value(QStringLiteral("main/geometry")).toByteArray());
    // An empty or unusable state leaves the sizes set in the constructor.
    MainSplitter->restoreState(kept.value(QStringLiteral("main/splitter")).toByteArray());
}

void Tfrm_main::saveWindowState() const
{
    // Only a convenience: a folder that cannot be written costs the next start its size.
    QSettings kept(m_folder.windowsFile(), QSettings::IniFormat);
    kept.setValue(QStringLiteral("main/geometry"), saveGeometry());
    kept.setValue(QStringLiteral("main/splitter"), MainSplitter->saveState());
}

void Tfrm_main::Exit1Click()
{
    close();
}

void Tfrm_main::tbtn_exitClick()
{
    close();
}

void Tfrm_main::SetCOM1Click()
{
    // Without a login window, Set COM does nothing; exec shows the window modally.
    if (frm_login)
        frm_login->exec();
}

void Tfrm_main::report1Click()
{
    // With nothing current, the report gets an empty id rather than whatever SelectedNode still
    // holds.
    const bool selected = TreeView1->currentItem() != nullptr;
    ReportSaving::saveNodeReport(this, m_prompt, m_store, selected ? SelectedNode.Id : QString());
}

void Tfrm_main::about1Click()
{
    // Created on first use as a child of the window, so later clicks show the same dialog.
    if (!frm_about)
        frm_about = new Tfrm_about(m_folder.path(), this);
    frm_about->exec();
}

void Tfrm_main::help2Click()
{
    // The desktop's own PDF viewer shows the manual; a missing manual shows nothing.
    const QString path = m_folder.helpFile();
    // The signal goes out whether or not the file exists.
    emit helpRequested(path);
    if (QFileInfo::exists(path))
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
