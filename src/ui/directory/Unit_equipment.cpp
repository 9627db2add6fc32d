/*
 * Edits one community: a visible name field and a hidden, digits-only number field in a grid, with
 * Confirm and Cancel buttons. Call setFields before showing the dialog, and read fields() after it
 * is accepted. Each show records the number as it then stands. Confirm reduces the number with
 * NodeId::groupOf and checks it against the store as a community number, and the dialog is
 * accepted only when that check passes.
 */
#include "ui/directory/Unit_equipment.h"

#include "core/store/NodeId.h"
#include "ui/directory/DialogParts.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

Tfrm_equipment::Tfrm_equipment(DirectoryStore &store, Prompt &prompt, QWidget *parent)
    : QDialog(parent), m_store(store), m_prompt(prompt)
{
    setObjectName(QStringLiteral("frm_equipment"));
    setWindowTitle(QStringLiteral("Community"));

    Label1 = new QLabel(QStringLiteral("Community "), this);
    Edit_name = new QLineEdit(this);
    Edit_name->setObjectName(QStringLiteral("Edit_name"));
    Edit_name->setMinimumWidth(200);
    Label1->setBuddy(Edit_name);
    Label2 = new QLabel(QStringLiteral("Area No "), this);
    Edit_No = new QLineEdit(this);
    Edit_No->setObjectName(QStringLiteral("Edit_No"));
    KeyRules::install(Edit_No, KeyRules::digits());
    Label2->hide();
    Edit_No->hide();

    auto *rows = new QGridLayout;
    rows->addWidget(Label1, 0, 0);
    rows->addWidget(Edit_name, 0, 1);
    rows->addWidget(Label2, 1, 0);
    rows->addWidget(Edit_No, 1, 1);
    const DialogButtons buttons =
        addDialogButtons(this, rows, QStringLiteral("Confirm"), QStringLiteral("Cancel"));
    Button1 = buttons.confirm;
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = buttons.cancel;
    Button2->setObjectName(QStringLiteral("Button2"));
    connect(Button1, &QPushButton::clicked, this, &Tfrm_equipment::Button1Click);
}

void Tfrm_equipment::setFields(const CommunityFields &fields)
{
    Edit_name->setText(fields.name);
    Edit_No->setText(fields.number);
}

CommunityFields Tfrm_equipment::fields() const
{
    return {Edit_name->text(), Edit_No->text()};
}

void Tfrm_equipment::showEvent(QShowEvent *event)
{
    // This is taken on every show, after setFields has run, so that the check can tell the
    // community's existing number from a new one.
    m_initialNumber = Edit_No->text();
    Edit_name->setFocus();
    QDialog::showEvent(event);
}

void Tfrm_equipment::Button1Click()
{
    // The field is rewritten before the check, so both the check and a later fields() see the
    // reduced number, even when the check fails.
    Edit_No->setText(NodeId::groupOf(Edit_No->text()));
    if (!checkPassed(this, m_prompt,
                     checkNodeNumber(m_store, NodeKind::Community, QString(), Edit_No->text(),
                                     m_initialNumber)))
        return;
    accept();
}
