/*
 * Asks for a door station number and a transfer pace in a modal dialog. The constructor builds a
 * digits-only field starting at 0001, a fast-transfer check box and a default Confirm button.
 * Confirm passes the trimmed text to makeStationNumber. On error it shows the message and returns
 * focus to the field. On success it keeps the number and accepts. pace() reads the check box
 * whenever it is called.
 */
#include "ui/cards/Unit_Selcardzjbh.h"

#include "core/link/DoorCommands.h"
#include "ui/common/Prompt.h"
#include "ui/transfer/PaceChoice.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

Tfrm_Selcardzjbh::Tfrm_Selcardzjbh(Prompt &prompt, QWidget *parent, PaceMode pace)
    : QDialog(parent), m_prompt(prompt)
{
    setObjectName(QStringLiteral("frm_Selcardzjbh"));
    setWindowTitle(QStringLiteral("door station"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);

    Label1 = new QLabel(QStringLiteral("Door station"), this);
    Edit1 = new QLineEdit(QStringLiteral("0001"), this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    // With the digit validator below, the field holds zero to four digits, and makeStationNumber
    // decides whether that is valid.
    Edit1->setMaxLength(4);
    // Only digits are typed; backspace and the editing keys work as usual.
    Edit1->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), Edit1));
    Label1->setBuddy(Edit1);
    CheckBoxFast = makeFastTransferBox(this, pace);
    Button1 = new QPushButton(QStringLiteral("Confirm"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    // As the default button, Confirm also fires when Enter is pressed in the field.
    Button1->setDefault(true);

    auto *field = new QHBoxLayout;
    field->addWidget(Label1);
    field->addWidget(Edit1, 1);
    auto *button = new QHBoxLayout;
    button->addStretch();
    button->addWidget(Button1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(field);
    layout->addWidget(CheckBoxFast);
    layout->addStretch();
    layout->addLayout(button);
    resize(240, 130);

    connect(Button1, &QPushButton::clicked, this, &Tfrm_Selcardzjbh::Button1Click);
}

void Tfrm_Selcardzjbh::Button1Click()
{
    const Result<QString> number = makeStationNumber(Edit1->text().trimmed());
    if (!number) {
        m_prompt.message(this, number.error());
        Edit1->setFocus();
        return;
    }
    // m_stationNumber changes only when the number is valid, so a rejected entry leaves the
    // earlier value in place.
    m_stationNumber = *number;
    accept();
}

PaceMode Tfrm_Selcardzjbh::pace() const
{
    // Reads the box's current state rather than a copy saved on Confirm.
    return paceOf(CheckBoxFast);
}
