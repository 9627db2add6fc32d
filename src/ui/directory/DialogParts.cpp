/*
 * Implements the shared parts of the directory dialogs: a key filter that lets a rule veto
 * printable keys typed into a line edit, a number field built on QAbstractSpinBox, the confirm and
 * cancel row placed under a dialog's grid, and the reading of a check's verdict. KeyRules::install
 * parents a KeyFilter to its field, so the filter is deleted with it. UpDownEdit keeps its value
 * only as text and parses it again on each step. checkPassed returns true only when the verdict is
 * neither an error nor a refusal.
 */
#include "ui/directory/DialogParts.h"

#include "ui/common/Prompt.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

class KeyFilter : public QObject
{
public:
    KeyFilter(QLineEdit *field, KeyRules::Rule rule) : QObject(field), m_rule(std::move(rule)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        // Shortcut combinations pass unfiltered, so they keep working in the field.
        if (key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
            return false;
        const QString typed = key->text();
        // Returning false lets the key through, so keys with no text or a non-printable first
        // character, such as backspace and the arrows, are never vetoed.
        if (typed.isEmpty() || !typed.front().isPrint())
            return false;
        auto *field = static_cast<QLineEdit *>(watched);
        // Only the first typed character is judged, against the text before it; returning true
        // swallows the key.
        return !m_rule(field->text(), typed.front());
    }

private:
    KeyRules::Rule m_rule;
};

bool isAsciiLetter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

} // namespace

UpDownEdit::UpDownEdit(int minimum, int maximum, int value, QWidget *parent)
    : QAbstractSpinBox(parent), m_minimum(minimum), m_maximum(maximum)
{
    // The length comes from the digits of maximum: a maximum of 250 allows 3 characters.
    lineEdit()->setMaxLength(QString::number(maximum).size());
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    setValue(value);
}

void UpDownEdit::setText(const QString &text)
{
    lineEdit()->setText(text);
}

void UpDownEdit::stepBy(int steps)
{
    // A value outside the range (or no number) steps onto the nearest end of it.
    const auto value = toInteger(text());
    // With the range 1..9, text "5" stepped up gives 6, text "12" goes to 9, and empty text goes
    // to 1.
    const bool inRange = value && *value >= m_minimum && *value <= m_maximum;
    setValue(inRange ? std::clamp(*value + steps, m_minimum, m_maximum)
                     : std::clamp(value.value_or(m_minimum), m_minimum, m_maximum));
    lineEdit()->selectAll();
}

QAbstractSpinBox::StepEnabled UpDownEdit::stepEnabled() const
{
    if (isReadOnly() || !isEnabled())
        return StepNone;
    const auto value = toInteger(text());
    if (!value)
        return StepUpEnabled | StepDownEnabled;
    StepEnabled enabled = StepNone;
    if (*value < m_maximum)
        enabled |= StepUpEnabled;
    if (*value > m_minimum)
        enabled |= StepDownEnabled;
    return enabled;
}

QValidator::State UpDownEdit::validate(QString &input, int &) const
{
    // Digits only as they are typed; the range is the confirmation's to check.
    for (QChar c : input) {
        // Any non-digit, a minus sign included, refuses the whole input; empty input is accepted.
        if (c < u'0' || c > u'9')
            return QValidator::Invalid;
    }
    return QValidator::Acceptable;
}

namespace KeyRules {

void install(QLineEdit *field, Rule rule)
{
    field->installEventFilter(new KeyFilter(field, std::move(rule)));
}

Rule digits(QChar first, QChar last)
{
    return [first, last](const QString &, QChar typed) {
        return typed >= first && typed <= last;
    };
}

Rule hostName()
{
    return [](const QString &text, QChar typed) {
        // The first character must be a letter, so "a1 b" can be typed but "1a" cannot.
        if (text.isEmpty())
            return isAsciiLetter(typed);
        return isAsciiLetter(typed) || (typed >= u'0' && typed <= u'9') || typed == u' ';
    };
}

} // namespace KeyRules

DialogButtons addDialogButtons(QDialog *dialog, QGridLayout *rows, const QString &confirmText,
                               const QString &cancelText)
{
    DialogButtons buttons;
    buttons.confirm = new QPushButton(confirmText, dialog);
    // Enter triggers this button; its clicked signal is not connected here.
    buttons.confirm->setDefault(true);
    buttons.cancel = new QPushButton(cancelText, dialog);
    QObject::connect(buttons.cancel, &QPushButton::clicked, dialog, &QDialog::reject);

    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(buttons.confirm);
    buttonRow->addWidget(buttons.cancel);
    auto *layout = new QVBoxLayout(dialog);
    layout->addLayout(rows);
    layout->addStretch();
    layout->addSpacing(6);
    layout->addLayout(buttonRow);
    // The dialog is held at its layout's size hint, so it cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    return buttons;
}

bool checkPassed(QWidget *dialog, Prompt &prompt, const Result<Refusal> &verdict)
{
    if (!verdict) {
        prompt.errorReport(dialog, verdict.error());
        return false;
    }
    // A value inside a successful result is a refusal, which blocks closing just as an error does.
    if (verdict->has_value()) {
        prompt.message(dialog, (*verdict)->message);
        return false;
    }
    return true;
}
