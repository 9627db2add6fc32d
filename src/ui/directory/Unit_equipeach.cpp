/*
 * Builds the matrix-input form: a range of indoor phone numbers, a starting distributor, a last
 * port, one password and ring type, and the number of phones on each floor. Starting values come
 * from a default MatrixFields. On Confirm the two phone numbers are padded and written back to the
 * form. checkMatrixInput then weighs the values against the block's floors, and the dialog accepts
 * only if checkPassed approves.
 */
#include "ui/directory/Unit_equipeach.h"

#include "ui/directory/DialogParts.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

Tfrm_equipeach::Tfrm_equipeach(DirectoryStore &store, Prompt &prompt, QString blockId,
                               QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      m_store(store), m_prompt(prompt), m_blockId(std::move(blockId))
{
    setObjectName(QStringLiteral("frm_equipeach"));
    setWindowTitle(QStringLiteral("Matrix input"));

    const MatrixFields defaults;
    auto field = [this](const QString &name, int maxLength, const QString &text) {
        auto *edit = new QLineEdit(text, this);
        edit->setObjectName(name);
        edit->setMaxLength(maxLength);
        return edit;
    };
    auto upDown = [this](const QString &name, int minimum, int maximum, int value) {
        auto *edit = new UpDownEdit(minimum, maximum, value, this);
        edit->setObjectName(name);
        return edit;
    };
    phone_number1 = field(QStringLiteral("phone_number1"), 4, defaults.firstPhone);
    phone_number2 = field(QStringLiteral("phone_number2"), 4, defaults.lastPhone);
    mode_number1 = upDown(QStringLiteral("mode_number1"), 1, 253, 1);
    mode_number2 = upDown(QStringLiteral("mode_number2"), 1, 254, 254);
    // The distributor's upper end and the first port are shown but disabled, so only the starting
    // distributor and the last port can be changed. fields() reads neither of the disabled fields.
    mode_number2->setEnabled(false);
    mode_port1 = field(QStringLiteral("mode_port1"), 1, QStringLiteral("1"));
    mode_port1->setEnabled(false);
    mode_port2 = upDown(QStringLiteral("mode_port2"), 1, 4, 4);
    pwd1 = field(QStringLiteral("pwd1"), 4, defaults.password);
    ring1 = new QComboBox(this);
    ring1->setObjectName(QStringLiteral("ring1"));
    ring1->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    ring1->setCurrentText(defaults.ring);
    // This field holds at most two characters, such as 12.
    floornum = field(QStringLiteral("floornum"), 2, defaults.perFloor);

    auto *rows = new QGridLayout;
    rows->setHorizontalSpacing(10);
    // Puts the caption in column 0, the first input in column 1, a "to" label in column 2 and the
    // second input in column 3. A null second input leaves the row with just the caption and one
    // field.
    auto range = [this, rows](int row, const QString &caption, QWidget *from, QWidget *to) {
        auto *label = new QLabel(caption, this);
        label->setBuddy(from);
        rows->addWidget(label, row, 0);
        rows->addWidget(from, row, 1);
        if (to) {
            rows->addWidget(new QLabel(QStringLiteral("to"), this), row, 2);
            rows->addWidget(to, row, 3);
        }
    };
    range(0, QStringLiteral("Indoor phone:  from"), phone_number1, phone_number2);
    range(1, QStringLiteral("Distributor :  from"), mode_number1, mode_number2);
    range(2, QStringLiteral("Port No. :   from"), mode_port1, mode_port2);
    range(3, QStringLiteral("Password:"), pwd1, nullptr);
    range(4, QStringLiteral("Ring type:"), ring1, nullptr);
    range(5, QStringLiteral("Indoor phone numbers on each floor:"), floornum, nullptr);
    for (QWidget *input :
         std::initializer_list<QWidget *>{phone_number1, phone_number2, mode_number1, mode_number2,
                                          mode_port1, mode_port2, pwd1, ring1, floornum})
        input->setFixedWidth(70);

    const DialogButtons buttons =
        addDialogButtons(this, rows, QStringLiteral("Confirm"), QStringLiteral("Cancel"));
    Madd_ok = buttons.confirm;
    Madd_ok->setObjectName(QStringLiteral("Madd_ok"));
    Madd_cancel = buttons.cancel;
    Madd_cancel->setObjectName(QStringLiteral("Madd_cancel"));
    connect(Madd_ok, &QPushButton::clicked, this, &Tfrm_equipeach::Madd_okClick);

    // Tab skips the two disabled fields, mode_number2 and mode_port1, which take no focus anyway.
    setTabOrder(phone_number1, phone_number2);
    setTabOrder(phone_number2, mode_number1);
    setTabOrder(mode_number1, mode_port2);
    setTabOrder(mode_port2, pwd1);
    setTabOrder(pwd1, ring1);
    setTabOrder(ring1, floornum);
    setTabOrder(floornum, Madd_ok);
    setTabOrder(Madd_ok, Madd_cancel);
    phone_number1->setFocus();
}

MatrixFields Tfrm_equipeach::fields() const
{
    // The values are read in the order MatrixFields declares its members, so the distributor and
    // the last port travel as the text their UpDownEdits show.
    return {phone_number1->text(), phone_number2->text(), mode_number1->text(), mode_port2->text(),
            pwd1->text(),          ring1->currentText(),  floornum->text()};
}

void Tfrm_equipeach::Madd_okClick()
{
    // A block that cannot be read counts as one without floors.
    BlockFloors floors;
    if (const auto stored = readBlockFloors(m_store, m_blockId))
        floors = *stored;
    // The padded numbers are written back before the check, so the form shows exactly what was
    // checked and keeps showing it if the check fails.
    const MatrixFields padded = padPhoneNumbers(fields());
    phone_number1->setText(padded.firstPhone);
    phone_number2->setText(padded.lastPhone);
    // A failed check returns here and leaves the dialog open for correction.
    if (!checkPassed(this, m_prompt, checkMatrixInput(padded, floors)))
        return;
    accept();
}
