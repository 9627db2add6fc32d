/*
 * A modal dialog that asks which door station and gate port a transfer command addresses, and how
 * to run it. The constructor builds the widgets and hides the parts the chosen Variant does not
 * use. Button1Click checks the two fields through makeStationCode and only then fills m_choice and
 * accepts, so choice() is meaningful only after an accepted dialog. presetStation may be called
 * before the dialog is shown to put back a door station chosen earlier.
 */
#include "ui/transfer/Unit_Selzjbh.h"

#include "core/link/DoorCommands.h"
#include "ui/common/Prompt.h"
#include "ui/transfer/PaceChoice.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

Tfrm_Selzjbh::Tfrm_Selzjbh(Variant variant, Prompt &prompt, QWidget *parent, PaceMode pace)
    : QDialog(parent), m_prompt(prompt)
{
    setObjectName(QStringLiteral("frm_Selzjbh"));
    setWindowTitle(QStringLiteral("door station "));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);

    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    RadioButton1 = new QRadioButton(QStringLiteral("with the host information"), GroupBox1);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton2 = new QRadioButton(QStringLiteral("without the host information"), GroupBox1);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    // The second button starts checked, so withHostInfo stays false unless the user picks the
    // first one.
    RadioButton2->setChecked(true);
    auto *choices = new QVBoxLayout(GroupBox1);
    choices->addWidget(RadioButton1);
    choices->addWidget(RadioButton2);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Label1 = new QLabel(QStringLiteral("Door station "), Panel1);
    Edit1 = new QLineEdit(Panel1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    // Four characters for the number and one for the port match the six-digit station code, whose
    // port part presetStation writes without leading zeros.
    Edit1->setMaxLength(4);
    Label1->setBuddy(Edit1);
    Label2 = new QLabel(QStringLiteral("Gate port"), Panel1);
    Edit2 = new QLineEdit(QStringLiteral("1"), Panel1);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setMaxLength(1);
    Label2->setBuddy(Edit2);
    CheckBox1 = new QCheckBox(QStringLiteral("Clear the old data"), Panel1);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    // The box starts checked and stays checked when hidden, so a Clear or Verify choice reports
    // clearOldData as true.
    CheckBox1->setChecked(true);
    CheckBoxFast = makeFastTransferBox(Panel1, pace);
    Button1 = new QPushButton(QStringLiteral("Confirm"), Panel1);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Cancel"), Panel1);
    Button2->setObjectName(QStringLiteral("Button2"));

    auto *fields = new QGridLayout;
    fields->addWidget(Label1, 0, 0);
    fields->addWidget(Edit1, 0, 1);
    fields->addWidget(Label2, 1, 0);
    fields->addWidget(Edit2, 1, 1);
    fields->setColumnStretch(1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto *panel = new QVBoxLayout(Panel1);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->addLayout(fields);
    panel->addWidget(CheckBox1);
    panel->addWidget(CheckBoxFast);
    panel->addStretch();
    panel->addLayout(buttons);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox1);
    layout->addWidget(Panel1, 1);

    if (variant == Read || variant == Verify) {
        // No host information to choose: the dialog loses the group box's height.
        GroupBox1->hide();
        // For example, with a group-box hint of 60 and a spacing of 6, the height becomes 230 - 60
        // - 6 = 164.
        resize(262, 230 - GroupBox1->sizeHint().height() - layout->spacing());
    } else {
        resize(262, 230);
    }
    // A verify changes nothing in the door station; a Clear is two requests, paced as ever.
    if (variant == Clear || variant == Verify)
        CheckBox1->hide();
    if (variant == Clear)
        CheckBoxFast->hide();

    // The door-station number is what the user types first.
    Edit1->setFocus();

    connect(Button1, &QPushButton::clicked, this, &Tfrm_Selzjbh::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

void Tfrm_Selzjbh::Button1Click()
{
    const Result<QString> stationCode =
        makeStationCode(Edit1->text().trimmed(), Edit2->text().trimmed());
    if (!stationCode) {
        m_prompt.message(this, stationCode.error());
        (makeStationNumber(Edit1->text().trimmed()) ? Edit2 : Edit1)->setFocus();
        return;
    }
    // Only a valid code reaches this point, so m_choice is never filled half-way.
    m_choice.stationCode = *stationCode;
    m_choice.clearOldData = CheckBox1->isChecked();
    m_choice.withHostInfo = RadioButton1->isChecked();
    m_choice.pace = paceOf(CheckBoxFast);
    accept();
}

void Tfrm_Selzjbh::presetStation(const QString &stationCode)
{
    Edit1->setText(stationCode.left(4));
    // For example, "012303" puts "0123" in Edit1 and, through toInt, "3" in Edit2.
    Edit2->setText(QString::number(stationCode.mid(4, 2).toInt()));
}
