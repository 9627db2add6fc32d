/*
 * Builds the single-input form for one indoor phone and returns its values through fields(). The
 * opener fills the form through setFields before showing it. The floor field takes no typing: a
 * click, Space, F4 or Alt+Down opens the block's floor picker, which is created on first use and
 * reused after that. Confirm runs checkIndoorPhone on the current values, passing the edited Id so
 * that a phone does not clash with itself, and accepts only if checkPassed approves.
 */
#include "ui/directory/Unit_addindoor.h"

#include "ui/directory/DialogParts.h"
#include "ui/directory/Unit_phonefloot.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

namespace {

// The small triangle of a drop-down list.
QIcon dropDownArrow(const QColor &colour)
{
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    // The corners at (4,6), (12,6) and (8,11) make a downward-pointing triangle centred on x = 8.
    // It is filled in the given colour with no outline.
    painter.drawPolygon(QPolygonF({QPointF(4, 6), QPointF(12, 6), QPointF(8, 11)}));
    return QIcon(picture);
}

} // namespace

Tfrm_addindoor::Tfrm_addindoor(DirectoryStore &store, Prompt &prompt, QString blockId,
                               QString editedId, QWidget *parent)
    : QDialog(parent), m_store(store), m_prompt(prompt), m_blockId(std::move(blockId)),
      m_editedId(std::move(editedId))
{
    setObjectName(QStringLiteral("frm_addindoor"));
    setWindowTitle(QStringLiteral("Single input"));

    // Each text field gets its object name and a length cap. For example, room_number holds at
    // most 4 characters, so a fifth character typed after 0101 is dropped.
    auto field = [this](const QString &name, int maxLength, const QString &text) {
        auto *edit = new QLineEdit(text, this);
        edit->setObjectName(name);
        edit->setMaxLength(maxLength);
        return edit;
    };
    Users_name = field(QStringLiteral("Users_name"), 10, {});
    KeyRules::install(Users_name, KeyRules::hostName());
    room_number = field(QStringLiteral("room_number"), 4, QStringLiteral("0101"));
    KeyRules::install(room_number, KeyRules::digits());
    Edit_floot = field(QStringLiteral("Edit_floot"), 4, QStringLiteral("1"));
    // The field is read-only, so no typed text reaches it. The event filter turns clicks and
    // drop-down keys into opening the floor picker.
    Edit_floot->setReadOnly(true);
    Edit_floot->setCursor(Qt::PointingHandCursor);
    Edit_floot->setToolTip(QStringLiteral("Click to choose the floor"));
    Edit_floot->installEventFilter(this);
    // Looks like the drop-down list it behaves as.
    QAction *dropDown = Edit_floot->addAction(dropDownArrow(palette().color(QPalette::Text)),
                                              QLineEdit::TrailingPosition);
    connect(dropDown, &QAction::triggered, this, &Tfrm_addindoor::Edit_flootClick);
    mode_up = new UpDownEdit(1, 253, 1, this);
    mode_up->setObjectName(QStringLiteral("mode_up"));
    // mode_number is the UpDownEdit's own line edit. fields() therefore reads the distributor as
    // text, even when setFields put a value outside 1..253 there.
    mode_number = mode_up->lineEdit();
    mode_number->setObjectName(QStringLiteral("mode_number"));
    mode_port = new QComboBox(this);
    mode_port->setObjectName(QStringLiteral("mode_port"));
    mode_port->addItems(
        {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")});
    password = field(QStringLiteral("password"), 4, QStringLiteral("6824"));
    KeyRules::install(password, KeyRules::digits());
    eidt_ring = new QComboBox(this);
    eidt_ring->setObjectName(QStringLiteral("eidt_ring"));
    eidt_ring->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    // Index 1 selects "2" as the default ring type for a new phone.
    eidt_ring->setCurrentIndex(1);

    Label1 = new QLabel(QStringLiteral("Host"), this);
    Label2 = new QLabel(QStringLiteral("Indoor phone"), this);
    auto *rows = new QGridLayout;
    rows->setHorizontalSpacing(10);
    // Column 2 is an empty spacer, at least 12 pixels wide, between the left pairs (columns 0 and
    // 1) and the right pairs (columns 3 and 4).
    rows->setColumnMinimumWidth(2, 12);
    // Places a caption and its input side by side, with the input one column to the right. The
    // buddy link lets the caption's mnemonic, if it has one, move focus to the input.
    auto place = [this, rows](QLabel *caption, QWidget *input, int row, int column) {
        caption->setBuddy(input);
        rows->addWidget(caption, row, column);
        rows->addWidget(input, row, column + 1);
    };
    place(Label1, Users_name, 0, 0);
    place(Label2, room_number, 1, 0);
    place(new QLabel(QStringLiteral("Floor No."), this), Edit_floot, 1, 3);
    place(new QLabel(QStringLiteral("Distributor"), this), mode_up, 2, 0);
    place(new QLabel(QStringLiteral("Port No."), this), mode_port, 2, 3);
    place(new QLabel(QStringLiteral("Password"), this), password, 3, 0);
    place(new QLabel(QStringLiteral("Ring type"), this), eidt_ring, 3, 3);
    for (QWidget *input : std::initializer_list<QWidget *>{room_number, Edit_floot, mode_up,
                                                           mode_port, password, eidt_ring})
        input->setMinimumWidth(80);

    const DialogButtons buttons =
        addDialogButtons(this, rows, QStringLiteral("Confirm"), QStringLiteral("Cancel"));
    phone_ok = buttons.confirm;
    phone_ok->setObjectName(QStringLiteral("phone_ok"));
    phone_cancel = buttons.cancel;
    phone_cancel->setObjectName(QStringLiteral("phone_cancel"));
    connect(phone_ok, &QPushButton::clicked, this, &Tfrm_addindoor::phone_okClick);

    // Row by row, left to right.
    setTabOrder(Users_name, room_number);
    setTabOrder(room_number, Edit_floot);
    setTabOrder(Edit_floot, mode_up);
    setTabOrder(mode_up, mode_port);
    setTabOrder(mode_port, password);
    setTabOrder(password, eidt_ring);
    setTabOrder(eidt_ring, phone_ok);
    setTabOrder(phone_ok, phone_cancel);
}

void Tfrm_addindoor::setFields(const IndoorPhoneFields &fields)
{
    Users_name->setText(fields.hostName);
    room_number->setText(fields.roomNumber);
    Edit_floot->setText(fields.floor);
    // Shown as stored, even outside 1..253: Confirm refuses it rather than the field changing it.
    mode_up->setText(fields.distributor);
    // A stored value that the list does not offer selects nothing, so that Confirm asks for one
    // instead of the list's first entry being taken silently.
    mode_port->setCurrentIndex(mode_port->findText(fields.port));
    // The ring type works the same way: findText returns -1 for a value outside 1..3, and
    // setCurrentIndex(-1) leaves currentText empty.
    eidt_ring->setCurrentIndex(eidt_ring->findText(fields.ring));
    password->setText(fields.password);
}

IndoorPhoneFields Tfrm_addindoor::fields() const
{
    return {Users_name->text(),      room_number->text(),      Edit_floot->text(),
            mode_number->text(),     mode_port->currentText(), password->text(),
            eidt_ring->currentText()};
}

void Tfrm_addindoor::showEvent(QShowEvent *event)
{
    Users_name->setFocus();
    QDialog::showEvent(event);
}

bool Tfrm_addindoor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Edit_floot) {
        if (event->type() == QEvent::MouseButtonPress) {
            Edit_flootClick();
            // Returning true swallows the press, so the mouse never places a cursor in the field
            // and only the picker handles the click.
            return true;
        }
        // The floor field holds no typed text; the keys of a drop-down list open the picker.
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            // Alt is tested as a single bit, so Alt+Down with other modifiers also opens the
            // picker. Plain Down falls through to the default handling.
            if (key->key() == Qt::Key_Space || key->key() == Qt::Key_F4 ||
                (key->key() == Qt::Key_Down && key->modifiers() & Qt::AltModifier)) {
                Edit_flootClick();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void Tfrm_addindoor::Edit_flootClick()
{
    // The picker is created once, with this dialog as its parent, and reused afterwards.
    // floorPicker() returns null until the first opening.
    if (!m_floorPicker)
        m_floorPicker = new Tfrm_phonefloot(m_store, m_blockId, this);
    m_floorPicker->popUp(Edit_floot);
}

void Tfrm_addindoor::phone_okClick()
{
    // Every rule again, whatever was typed or pasted into the fields.
    if (!checkPassed(this, m_prompt, checkIndoorPhone(m_store, m_blockId, fields(), m_editedId)))
        return;
    // This line is reached only when every check passed. Otherwise the dialog stays open with the
    // values as they were.
    accept();
}
