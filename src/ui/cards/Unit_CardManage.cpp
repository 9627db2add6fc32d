#include "ui/cards/Unit_CardManage.h"

#include "core/cards/CardFloors.h"
#include "core/cards/CardNumber.h"
#include "core/cards/CardRecords.h"
#include "core/common/SelectionTexts.h"
#include "core/link/CardCommands.h"
#include "core/link/SerialLink.h"
#include "core/store/DirectoryStore.h"
#include "core/store/NodeId.h"
#include "ui/cards/CardSheetCommands.h"
#include "ui/cards/Unit_Selcardzjbh.h"
#include "ui/common/Controls.h"
#include "ui/common/Icons.h"
#include "ui/common/Prompt.h"
#include "ui/directory/TreeNodes.h"
#include "ui/transfer/PaceChoice.h"
#include "ui/transfer/Unit_down.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QResizeEvent>
#include <QShowEvent>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString EmptyFields = QStringLiteral("Card No. or tenement can't be empty !");
const QString AlreadyExist = QStringLiteral("already exist");
// What the card field takes: decimal or hexadecimal digits with their marks, a 26-bit card's
// facility and number, and blanks around them.
const QString CardFieldCharacters = QStringLiteral("[0-9A-Fa-fxXhH,:/ ]*");
constexpr int CardFieldLength = 16;

constexpr int CardNumberRole = Qt::UserRole;
constexpr int LiftRole = Qt::UserRole + 1;
constexpr int DesignedFloorColumns = 4;
constexpr int DesignedFloors = 30;

const QColor Red(0xC6, 0x28, 0x28);
const QColor Green(0x2E, 0x7D, 0x32);

// The floors as a check list laid out in columns of CardFloorRows entries, top to bottom: the
// grid cells divide the list's width by the columns and its height by the rows, so every entry
// is in view without scrolling.
class FloorCheckList : public QListWidget
{
public:
    explicit FloorCheckList(QWidget *parent) : QListWidget(parent)
    {
        setFlow(QListView::TopToBottom);
        setWrapping(true);
        setResizeMode(QListView::Adjust);
        setUniformItemSizes(true);
        setSelectionMode(QAbstractItemView::NoSelection);
        // Nine columns leave a narrow cell: a floor number is never shortened to "...".
        setTextElideMode(Qt::ElideNone);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Items sit at the top of their cells: a margin keeps the first row off the frame.
        setViewportMargins(4, 3, 0, 0);
        const int rowHeight = std::max(fontMetrics().height() + 4, 20);
        setFixedHeight(CardFloorRows * rowHeight + 2 * frameWidth() + 4);
    }

    void setColumns(int columns)
    {
        m_columns = columns;
        updateGrid();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QListWidget::resizeEvent(event);
        updateGrid();
    }

private:
    void updateGrid()
    {
        // The view starts a new column once a cell would reach the edge, so one pixel is kept.
        const int width = (viewport()->width() - 1) / std::max(m_columns, 1);
        const int height = (viewport()->height() - 1) / CardFloorRows;
        setGridSize(QSize(std::max(width, 1), std::max(height, 1)));
    }

    int m_columns = 1;
};

} // namespace

Tfrm_Cardmanage::Tfrm_Cardmanage(DirectoryStore &store, const TransferLine &line,
                                 CardLoginState &loginState, QWidget *parent)
    : QDialog(parent), m_store(store), m_book(store), m_line(line), m_loginState(loginState),
      m_login([&link = line.link](const QByteArray &frame) { return link.write(frame); },
              loginState, line.pacing),
      m_registration(&line.receivers, this, {ReceiverRole::CardReplies, ReceiverRole::CardReports})
{
    setObjectName(QStringLiteral("frm_Cardmanage"));
    setWindowTitle(QStringLiteral("Card Manage"));
    setWindowIcon(Icons::card());
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);

    auto *right = new QWidget(this);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(8, 0, 8, 6);
    rightLayout->setSpacing(6);
    rightLayout->addWidget(buildToolBar());
    rightLayout->addWidget(buildCardPane(), 1);
    // Delete on the card list only: the card number field keeps its own Delete key. The
    // button asks before anything goes.
    addShortcut(tbtn_delete, QKeySequence(Qt::Key_Delete), ListView1, Qt::WidgetShortcut);

    auto *areas = new QHBoxLayout;
    areas->setContentsMargins(0, 0, 0, 0);
    areas->setSpacing(0);
    areas->addWidget(buildTreePane());
    areas->addWidget(right, 1);

    StatusBar2 = new QStatusBar(this);
    StatusBar2->setObjectName(QStringLiteral("StatusBar2"));
    StatusBar2->setSizeGripEnabled(false);
    statusPanel0 = new QLabel(StatusBar2);
    statusPanel0->setFixedWidth(183);
    statusPanel1 = new QLabel(StatusBar2);
    StatusBar2->addWidget(statusPanel0);
    StatusBar2->addWidget(statusPanel1, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(areas, 1);
    layout->addWidget(StatusBar2);
    resize(583, 522);

    connect(&m_login, &CardLogin::loginSucceeded, this, [this](const QString &card) {
        statusPanel1->setText(card + QStringLiteral(" Login succeed !"));
        showLabel4(QStringLiteral("Login succeed !"), Green);
    });
    connect(&m_login, &CardLogin::loginFailed, this, [this](const QString &card) {
        showLabel4(QStringLiteral("Login failed !"), Red);
        statusPanel1->setText(card + QStringLiteral(" Login failed !"));
    });

    FormCreate();
}

Tfrm_Cardmanage::~Tfrm_Cardmanage()
{
    // The tree and the lists change their selection as they are taken down, after this window's
    // own parts are gone: their handlers must not run then.
    for (QObject *control : {static_cast<QObject *>(TreeView1), static_cast<QObject *>(ListView1),
                             static_cast<QObject *>(Edit_card), static_cast<QObject *>(FindEdit)})
        control->disconnect(this);
}

QWidget *Tfrm_Cardmanage::buildTreePane()
{
    const DirectoryTreePane built = makeDirectoryTreePane(this, QStringLiteral("Infomaiton"));
    built.pane->setFixedWidth(185);
    TreeView1 = built.tree;
    TreeView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    FindEdit = addFindField(built, this, QStringLiteral("Find room, name, card"));
    connect(FindEdit, &QLineEdit::textChanged, this, &Tfrm_Cardmanage::applyFind);
    connect(TreeView1, &QTreeWidget::currentItemChanged, this, &Tfrm_Cardmanage::TreeView1Change);
    return built.pane;
}

QWidget *Tfrm_Cardmanage::buildToolBar()
{
    QWidget *bar = makeToolBar(this);
    auto button = [bar](const QString &name, const QString &caption, const QIcon &icon) {
        return addToolButton(bar, name, caption, icon);
    };
    tbtn_edit = button(QStringLiteral("tbtn_edit"), QStringLiteral("Edit"), Icons::edit());
    tbtn_sava = button(QStringLiteral("tbtn_sava"), QStringLiteral("Save"), Icons::save());
    tbtn_delete = button(QStringLiteral("tbtn_delete"), QStringLiteral("Delete"), Icons::remove());
    tbtn_down = button(QStringLiteral("tbtn_down"), QStringLiteral("Down"), Icons::down());
    tbtn_sheets = button(QStringLiteral("tbtn_sheets"), QStringLiteral("Sheets"),
                         style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    tbtn_sheets->setToolTip(QStringLiteral("import or export the cards of a block as a sheet"));
    auto *sheets = new QMenu(tbtn_sheets);
    sheets->setObjectName(QStringLiteral("SheetsMenu"));
    connect(sheets->addAction(QStringLiteral("Import cards...")), &QAction::triggered, this,
            [this] { importCardsClick(false); });
    connect(sheets->addAction(QStringLiteral("Replace cards...")), &QAction::triggered, this,
            [this] { importCardsClick(true); });
    connect(sheets->addAction(QStringLiteral("Export cards...")), &QAction::triggered, this,
            &Tfrm_Cardmanage::exportCardsClick);
    tbtn_sheets->setMenu(sheets);
    tbtn_sheets->setPopupMode(QToolButton::InstantPopup);
    tbtn_exit = button(QStringLiteral("tbtn_exit"), QStringLiteral("Close"), Icons::exit());

    connect(tbtn_edit, &QToolButton::clicked, this, &Tfrm_Cardmanage::tbtn_editClick);
    connect(tbtn_sava, &QToolButton::clicked, this, &Tfrm_Cardmanage::tbtn_savaClick);
    connect(tbtn_delete, &QToolButton::clicked, this, &Tfrm_Cardmanage::tbtn_deleteClick);
    connect(tbtn_down, &QToolButton::clicked, this, &Tfrm_Cardmanage::tbtn_downClick);
    connect(tbtn_exit, &QToolButton::clicked, this, &Tfrm_Cardmanage::tbtn_exitClick);
    addShortcut(tbtn_sava, QKeySequence(Qt::CTRL | Qt::Key_S), this);
    return bar;
}

QWidget *Tfrm_Cardmanage::buildCardPane()
{
    auto *pane = new QWidget(this);

    auto *Label1 = new QLabel(QStringLiteral("Card number"), pane);
    Edit_card = new QLineEdit(pane);
    Edit_card->setObjectName(QStringLiteral("Edit_card"));
    Edit_card->setMaxLength(CardFieldLength);
    // Only what a card number's forms need is typed; backspace and the editing keys work as
    // usual.
    Edit_card->setValidator(
        new QRegularExpressionValidator(QRegularExpression(CardFieldCharacters), Edit_card));
    Edit_card->setToolTip(cardNumberFormsHelp());
    Edit_card->setFixedWidth(Edit_card->fontMetrics().horizontalAdvance(u'0') * 14);
    keepReadable(Edit_card);
    Label1->setBuddy(Edit_card);
    Label4 = new QLabel(pane);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setForegroundRole(QPalette::WindowText);
    Label_forms = new QLabel(pane);
    Label_forms->setObjectName(QStringLiteral("Label_forms"));
    Label_forms->setForegroundRole(QPalette::PlaceholderText);

    auto *Label2 = new QLabel(QStringLiteral("Indoor phone"), pane);
    Edit_ownername = new QLineEdit(pane);
    Edit_ownername->setObjectName(QStringLiteral("Edit_ownername"));
    Edit_ownername->setReadOnly(true);
    Edit_ownername->setEnabled(false);
    keepReadable(Edit_ownername);

    auto *Label3 = new QLabel(QStringLiteral("Floor List :"), pane);
    checkall = new QPushButton(QStringLiteral("Sel-All"), pane);
    checkall->setObjectName(QStringLiteral("checkall"));
    checknone = new QPushButton(QStringLiteral("Anti-Sel"), pane);
    checknone->setObjectName(QStringLiteral("checknone"));
    chklist = new FloorCheckList(pane);
    chklist->setObjectName(QStringLiteral("chklist"));

    auto *Label5 = new QLabel(QStringLiteral("Card  List :"), pane);
    ListView1 = new QListWidget(pane);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setIconSize(QSize(16, 16));

    auto *fields = new QGridLayout;
    fields->setHorizontalSpacing(8);
    fields->addWidget(Label1, 0, 0);
    fields->addWidget(Edit_card, 0, 1);
    fields->addWidget(Label4, 0, 2);
    fields->addWidget(Label_forms, 1, 1, 1, 2);
    fields->addWidget(Label2, 2, 0);
    fields->addWidget(Edit_ownername, 2, 1, 1, 2);
    fields->setColumnStretch(2, 1);

    auto *floorCaption = new QHBoxLayout;
    floorCaption->addWidget(Label3);
    floorCaption->addStretch();
    floorCaption->addWidget(checkall);
    floorCaption->addWidget(checknone);

    auto *layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addLayout(fields);
    layout->addSpacing(4);
    layout->addLayout(floorCaption);
    layout->addWidget(chklist);
    layout->addSpacing(4);
    layout->addWidget(Label5);
    layout->addWidget(ListView1, 1);

    connect(Edit_card, &QLineEdit::textChanged, this, &Tfrm_Cardmanage::Edit_cardChange);
    connect(checkall, &QPushButton::clicked, this, &Tfrm_Cardmanage::checkallClick);
    connect(checknone, &QPushButton::clicked, this, &Tfrm_Cardmanage::checknoneClick);
    connect(ListView1, &QListWidget::itemSelectionChanged, this,
            &Tfrm_Cardmanage::ListView1SelectItem);
    return pane;
}

void Tfrm_Cardmanage::FormCreate()
{
    FloorListItem = TMenuTreeItem{};
    EditMode = false;
    showLabel4(QString(), Red);
    // As designed until a node is selected: floors 1 to 30 in four columns.
    QStringList designed;
    for (int floor = 1; floor <= DesignedFloors; ++floor)
        designed << QString::number(floor);
    fillFloorList(designed, DesignedFloorColumns);
    applyMode();
}

void Tfrm_Cardmanage::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Shown by the program, not restored by the window system after a minimise.
    if (!event->spontaneous())
        FormShow();
}

void Tfrm_Cardmanage::FormShow()
{
    EditMode = false;
    applyMode();
    RefreshTreeView(QString());
}

void Tfrm_Cardmanage::done(int result)
{
    // The window that would show the outcome is going: nothing stays pending.
    m_login.abandon();
    QDialog::done(result);
}

void Tfrm_Cardmanage::RefreshTreeView(const QString &id)
{
    // A directory that cannot be read says so in the tree itself.
    static_cast<void>(refreshDirectoryTree(TreeView1, m_store, id));
}

void Tfrm_Cardmanage::TreeView1Change(QTreeWidgetItem *node)
{
    if (!node)
        return;
    CurrentItem = nodeRecord(node);
    // Phones of one block share its floors: the ticks stay while the block does.
    if (otherBlock(FloorListItem.Id, CurrentItem.Id)) {
        BuildFloorList();
        FloorListItem = CurrentItem;
    }
    // The kind as stored, not as deep as the item happens to sit.
    const Result<int> kind = m_book.kindOf(CurrentItem.Id);
    if (!kind)
        statusPanel1->setText(kind.error());
    const bool indoorPhone = kind && *kind == NodeKind::IndoorPhone;
    Edit_ownername->setText(indoorPhone ? m_book.ownerName(CurrentItem.Id) : QString());
    loadCardList(CurrentItem.Id);
}

void Tfrm_Cardmanage::BuildFloorList()
{
    const CardFloorList floors = cardFloorListForNode(m_store, CurrentItem.Id);
    fillFloorList(floors.entries, floors.columns);
}

void Tfrm_Cardmanage::fillFloorList(const QStringList &entries, int columns)
{
    chklist->clear();
    for (const QString &entry : entries) {
        auto *item = new QListWidgetItem(entry, chklist);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    m_floorColumns = columns;
    static_cast<FloorCheckList *>(chklist)->setColumns(columns);
}

QStringList Tfrm_Cardmanage::floorEntries() const
{
    QStringList entries;
    for (int i = 0; i < chklist->count(); ++i)
        entries << chklist->item(i)->text();
    return entries;
}

QList<bool> Tfrm_Cardmanage::floorTicks() const
{
    QList<bool> ticks;
    for (int i = 0; i < chklist->count(); ++i)
        ticks << (chklist->item(i)->checkState() == Qt::Checked);
    return ticks;
}

void Tfrm_Cardmanage::setFloorTicks(const QList<bool> &ticks)
{
    for (int i = 0; i < chklist->count(); ++i)
        chklist->item(i)->setCheckState(ticks.value(i) ? Qt::Checked : Qt::Unchecked);
}

void Tfrm_Cardmanage::loadCardList(const QString &ownerId)
{
    ListView1->clear();
    const auto cards = m_store.cardsOfOwner(ownerId);
    if (!cards) {
        m_line.prompt.errorReport(this, cards.error());
        return;
    }
    for (const CardRow &card : *cards) {
        auto *item = new QListWidgetItem(Icons::card(), card.cardnumber, ListView1);
        item->setData(CardNumberRole, card.cardnumber);
        item->setData(LiftRole, card.lift);
    }
}

void Tfrm_Cardmanage::showLabel4(const QString &text, const QColor &color)
{
    QPalette palette = Label4->palette();
    palette.setColor(QPalette::WindowText, color);
    Label4->setPalette(palette);
    Label4->setText(text);
}

void Tfrm_Cardmanage::applyMode()
{
    tbtn_edit->setText(EditMode ? QStringLiteral("Stop") : QStringLiteral("Edit"));
    // Disabled rather than hidden: the tool bar's buttons and the floor list stay in place.
    for (QWidget *control : {static_cast<QWidget *>(tbtn_sava), static_cast<QWidget *>(tbtn_delete),
                             static_cast<QWidget *>(checkall), static_cast<QWidget *>(checknone)})
        control->setEnabled(EditMode);
    Edit_card->setEnabled(EditMode);
    chklist->setEnabled(EditMode);
}

void Tfrm_Cardmanage::tbtn_editClick()
{
    EditMode = !EditMode;
    applyMode();
}

void Tfrm_Cardmanage::checkallClick()
{
    setFloorTicks(QList<bool>(chklist->count(), true));
}

void Tfrm_Cardmanage::checknoneClick()
{
    QList<bool> ticks = floorTicks();
    for (bool &tick : ticks)
        tick = !tick;
    setFloorTicks(ticks);
}

void Tfrm_Cardmanage::Edit_cardChange(const QString &text)
{
    Label4->clear();
    Label_forms->clear();
    if (text.trimmed().isEmpty())
        return;
    const Result<quint32> value = readCardNumber(text);
    if (!value) {
        Label_forms->setText(QStringLiteral("not a card number"));
        return;
    }
    const QString number = cardNumberDigits(*value);
    Label_forms->setText(text.trimmed() == number
                             ? otherCardForms(*value)
                             : number + QStringLiteral(" \u00B7 ") + otherCardForms(*value));
    const auto stored = m_book.find(number);
    if (!stored) {
        // Not knowing is not "not stored": Save will refuse the same way.
        showLabel4(QStringLiteral("cannot be read"), Red);
        statusPanel1->setText(stored.error());
        return;
    }
    if (!stored->has_value())
        return;
    const CardRow &card = **stored;
    const auto floors = floorsTextOfLift(card.lift);
    const QString where = m_book.ownerName(card.owner) + QStringLiteral(", floors ") +
                          (floors ? *floors : liftInWords(card.lift));
    // The selected phone's own card is shown as it is stored; another phone's is a warning
    // that saving moves it.
    if (card.owner.compare(CurrentItem.Id, Qt::CaseInsensitive) == 0)
        showLabel4(QStringLiteral("stored for ") + where, palette().color(QPalette::WindowText));
    else
        showLabel4(AlreadyExist + QStringLiteral(": ") + where, Red);
}

void Tfrm_Cardmanage::ListView1SelectItem()
{
    const QList<QListWidgetItem *> selected = ListView1->selectedItems();
    if (selected.isEmpty())
        return;
    const QListWidgetItem *item = selected.first();
    const QString number = item->data(CardNumberRole).toString();
    Edit_card->setText(number);
    const auto ticks = tickedOfLift(item->data(LiftRole).toString(), floorEntries());
    if (!ticks) {
        // Floors that cannot be read are not shown as some other card's.
        setFloorTicks({});
        statusPanel1->setText(QStringLiteral("The floors of the card %1 cannot be read: %2")
                                  .arg(number, ticks.error()));
        return;
    }
    setFloorTicks(*ticks);
}

std::optional<QString> Tfrm_Cardmanage::typedCard()
{
    if (Edit_ownername->text().isEmpty() || Edit_card->text().isEmpty()) {
        m_line.prompt.message(this, EmptyFields);
        return std::nullopt;
    }
    // A number in any written form; one that no door station can hold is refused.
    const Result<QString> typed = cardNumberOf(Edit_card->text());
    if (!typed) {
        m_line.prompt.message(this, typed.error());
        return std::nullopt;
    }
    return *typed;
}

bool Tfrm_Cardmanage::saveEditedCard()
{
    statusPanel1->clear();
    const std::optional<QString> typed = typedCard();
    if (!typed)
        return false;
    const QString number = *typed;
    Edit_card->setText(number);
    const auto change =
        m_book.check(number, CurrentItem.Id, liftOfTicked(floorEntries(), floorTicks()));
    if (!change) {
        m_line.prompt.errorReport(this, change.error());
        return false;
    }
    // A resident's card is moved or given other floors only when the user says so.
    if (change->changesStored() &&
        !m_line.prompt.question(this, cardChangeQuestion(m_store, *change->stored, change->card))) {
        statusPanel1->setText(number + QStringLiteral(" is kept as stored."));
        return false;
    }
    const auto saved = m_book.save(*change);
    if (saved) {
        statusPanel1->setText(number + QStringLiteral(" Login succeed !"));
        m_loginState.LastSavedCard = number;
        Edit_card->clear();
    } else {
        // The window's words, and after them why.
        statusPanel1->setText(number + QStringLiteral(" Login fail ! (%1)").arg(saved.error()));
    }
    loadCardList(CurrentItem.Id);
    return saved.ok();
}

void Tfrm_Cardmanage::tbtn_savaClick()
{
    saveEditedCard();
}

void Tfrm_Cardmanage::tbtn_deleteClick()
{
    const QList<QListWidgetItem *> selected = ListView1->selectedItems();
    if (selected.isEmpty())
        return;
    QListWidgetItem *item = selected.first();
    const QString number = item->data(CardNumberRole).toString();
    if (!m_line.prompt.question(this, QStringLiteral("Delete the card %1 of %2?")
                                          .arg(number, m_book.ownerName(CurrentItem.Id))))
        return;
    if (const auto deleted = m_book.remove(number); !deleted) {
        m_line.prompt.errorReport(this, deleted.error());
        return;
    }
    delete item;
    statusPanel1->setText(QStringLiteral("delete the card ") + number +
                          QStringLiteral(" success!"));
    Edit_card->clear();
}

void Tfrm_Cardmanage::tbtn_downClick()
{
    if (EditMode)
        registerEditedCard();
    else
        transferCards();
}

// The card in the card field goes to door station 0001. A stored card goes as it is stored
// (its indoor phone and floors): the ticks on screen may be those of a list rebuilt for another
// block, and only Save, with the user's consent, changes a stored card. A new card is saved
// first, so that the request and the directory describe the same card.
void Tfrm_Cardmanage::registerEditedCard()
{
    const std::optional<QString> typed = typedCard();
    if (!typed)
        return;
    const QString number = *typed;
    const auto stored = m_book.find(number);
    if (!stored) {
        m_line.prompt.errorReport(this, stored.error());
        return;
    }
    const CardRow shown{number, CurrentItem.Id, liftOfTicked(floorEntries(), floorTicks())};
    const CardRow card = stored->has_value() ? **stored : shown;
    if (!stored->has_value())
        Edit_card->setText(number);
    const auto prepared = m_login.prepare(card);
    if (!prepared) {
        m_line.prompt.message(
            this,
            QStringLiteral("The card %1 cannot be registered: %2").arg(number, prepared.error()));
        return;
    }
    // A card that could not be saved is not registered either.
    if (!stored->has_value() && !saveEditedCard())
        return;
    m_login.send(*prepared);
    statusPanel1->setText(changesStoredCard(*stored, shown)
                              ? number + QStringLiteral(" Loginning... with its stored indoor "
                                                        "phone and floors; Save to change them.")
                              : number + QStringLiteral(" Loginning..."));
}

void Tfrm_Cardmanage::transferCards()
{
    if (!TreeView1->currentItem())
        return;
    Tfrm_Selcardzjbh frm_Selcardzjbh(m_line.prompt, this, chosenPace(m_line));
    if (frm_Selcardzjbh.exec() != QDialog::Accepted)
        return;
    rememberPace(m_line, frm_Selcardzjbh.pace());

    // A list that cannot be read is not run on in part.
    const auto jobs = cardJobsBelow(m_store, CurrentItem.Id);
    if (!jobs) {
        m_line.prompt.errorReport(
            this,
            QStringLiteral("The cards cannot be read, nothing was sent: %1").arg(jobs.error()));
        return;
    }
    if (jobs->isEmpty()) {
        m_line.prompt.message(this, NoCardsMessage);
        return;
    }
    Tfrm_down frm_down(m_line, this);
    frm_down.engine().setPaceMode(frm_Selcardzjbh.pace());
    if (Status set = frm_down.engine().setCards({frm_Selcardzjbh.stationNumber(), *jobs}); !set) {
        m_line.prompt.message(this, set.error());
        return;
    }
    frm_down.exec();
}

void Tfrm_Cardmanage::tbtn_exitClick()
{
    close();
}

void Tfrm_Cardmanage::applyFind()
{
    const QString text = FindEdit->text().trimmed();
    // A card number in any of its forms finds its indoor phone.
    const auto cardOwners = cardOwnersFound(m_store, text);
    if (!cardOwners)
        statusPanel1->setText(cardOwners.error());
    filterDirectoryTree(TreeView1, text, cardOwners ? *cardOwners : QSet<QString>());
    // A whole card number goes straight to its card: its phone selected, the card in the list.
    const Result<QString> card = cardNumberOf(text);
    if (card && cardOwners && cardOwners->size() == 1) {
        if (QTreeWidgetItem *owner = findNodeItem(TreeView1, *cardOwners->cbegin())) {
            TreeView1->setCurrentItem(owner);
            const QList<QListWidgetItem *> found = ListView1->findItems(*card, Qt::MatchExactly);
            if (!found.isEmpty())
                ListView1->setCurrentItem(found.first());
        }
    }
    if (QTreeWidgetItem *current = TreeView1->currentItem(); current && !current->isHidden())
        TreeView1->scrollToItem(current);
}

void Tfrm_Cardmanage::importCardsClick(bool replace)
{
    const Result<int> kind = m_book.kindOf(CurrentItem.Id);
    if (CurrentItem.Id.isEmpty() || !kind || *kind == NodeKind::Community) {
        m_line.prompt.message(this, SelectionText::SelectBlock);
        return;
    }
    // A phone stands for its block: the sheet holds the block's rooms.
    const QString blockId = NodeId::blockOf(CurrentItem.Id);
    const QString said =
        CardSheetCommands::importInto(this, m_line.prompt, m_store, blockId, replace);
    if (said.isEmpty())
        return;
    statusPanel1->setText(said);
    loadCardList(CurrentItem.Id);
    Edit_cardChange(Edit_card->text());
}

void Tfrm_Cardmanage::exportCardsClick()
{
    if (CurrentItem.Id.isEmpty() || !TreeView1->currentItem()) {
        m_line.prompt.message(this, SelectionText::SelectBlock);
        return;
    }
    const QString said = CardSheetCommands::exportOf(this, m_line.prompt, m_store, CurrentItem.Id,
                                                     TreeView1->currentItem()->text(0));
    if (!said.isEmpty())
        statusPanel1->setText(said);
}

void Tfrm_Cardmanage::receivePayload(quint32 code, const QByteArray &payload)
{
    if (code == CardCode::RegistrationReply) {
        m_login.receiveReply(payload);
        return;
    }
    if (!isCardReport(static_cast<quint8>(code)))
        return;
    // A card held to the reader fills the field only while cards are being edited.
    const Result<QString> card = decodeCardReport(payload);
    if (card && EditMode)
        Edit_card->setText(*card);
}
