/*
 * Edits one block: captioned fields for the name, the door-station number, and the floor counts
 * above and below ground, a red note of the supported range, and confirm and cancel buttons.
 * setFields fills the fields and fields() reads them back as BlockFields. On confirm, the reduced
 * number, the number shown at show time and the edited block's id go to checkBlock together with
 * the community id. The dialog is accepted only when that check passes.
 */
#include "ui/directory/Unit_equipzj.h"

#include "core/store/NodeId.h"
#include "ui/directory/DialogParts.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

Tfrm_equipzj::Tfrm_equipzj(DirectoryStore &store, Prompt &prompt, QString communityId,
                           QString editedId, QWidget *parent)
    : QDialog(parent), m_store(store), m_prompt(prompt), m_communityId(std::move(communityId)),
      m_editedId(std::move(editedId))
{
    setObjectName(QStringLiteral("frm_equipzj"));
    setWindowTitle(QStringLiteral("Door Station"));

    // Creates one caption and its field, and fills the caller's member pointers through the
    // references so that the layout loop below finds them set. The caption becomes the field's
    // buddy.
    auto row = [this](const QString &caption, const QString &name, QLabel *&label,
                      QLineEdit *&field) {
        label = new QLabel(caption, this);
        field = new QLineEdit(this);
        field->setObjectName(name);
        label->setBuddy(field);
    };
    row(QStringLiteral("Block "), QStringLiteral("Edit_name"), Label1, Edit_name);
    row(QStringLiteral("Door Station "), QStringLiteral("Edit_No"), Label2, Edit_No);
    row(QStringLiteral("+Floor count"), QStringLiteral("Edit_up"), Label3, Edit_up);
    row(QStringLiteral("- Floor count"), QStringLiteral("Edit_down"), Label4, Edit_down);
    Edit_name->setMinimumWidth(200);
    // Above ground takes at most two digits. Below ground takes a single digit from 0 to 7, which
    // matches the -7 in the note.
    Edit_up->setMaxLength(2);
    KeyRules::install(Edit_up, KeyRules::digits());
    Edit_down->setMaxLength(1);
    KeyRules::install(Edit_down, KeyRules::digits(u'0', u'7'));
    Label5 = new QLabel(QStringLiteral("(* Support from -7 to +64 floors)"), this);
    Label5->setStyleSheet(QStringLiteral("color: red"));

    auto *rows = new QGridLayout;
    const QList<std::pair<QLabel *, QLineEdit *>> fields = {
        {Label1, Edit_name}, {Label2, Edit_No}, {Label3, Edit_up}, {Label4, Edit_down}};
    for (int i = 0; i < fields.size(); ++i) {
        rows->addWidget(fields[i].first, i, 0);
        rows->addWidget(fields[i].second, i, 1);
    }
    // The note goes in the value column on the row after the last pair; with four pairs, that is
    // row 4.
    rows->addWidget(Label5, int(fields.size()), 1);
    const DialogButtons buttons =
        addDialogButtons(this, rows, QStringLiteral("confirm"), QStringLiteral("cancel"));
    Button1 = buttons.confirm;
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = buttons.cancel;
    Button2->setObjectName(QStringLiteral("Button2"));
    connect(Button1, &QPushButton::clicked, this, &Tfrm_equipzj::Button1Click);
}

void Tfrm_equipzj::setFields(const BlockFields &fields)
{
    Edit_name->setText(fields.name);
    Edit_No->setText(fields.number);
    Edit_up->setText(fields.up);
    Edit_down->setText(fields.down);
}

BlockFields Tfrm_equipzj::fields() const
{
    return {Edit_name->text(), Edit_No->text(), Edit_up->text(), Edit_down->text()};
}

void Tfrm_equipzj::showEvent(QShowEvent *event)
{
    m_initialNumber = Edit_No->text();
    Edit_name->setFocus();
    QDialog::showEvent(event);
}

void Tfrm_equipzj::Button1Click()
{
    // Reduced before fields() is gathered, so checkBlock judges the same number that the dialog
    // returns.
    Edit_No->setText(NodeId::groupOf(Edit_No->text()));
    if (!checkPassed(this, m_prompt,
                     checkBlock(m_store, m_communityId, fields(), m_initialNumber, m_editedId)))
        return;
    accept();
}
