#pragma once

// Small pieces shared by the directory dialogs: key rules of their fields, a number field with
// an up-down control, the row and button layout, and the answer to a check.

#include "core/directory/NodeInput.h"

#include <QAbstractSpinBox>
#include <QLineEdit>

#include <functional>

class Prompt;
class QDialog;
class QGridLayout;
class QLineEdit;
class QPushButton;
class QWidget;

// A number field with its up-down control. The arrows step within minimum..maximum; the text
// itself is never corrected, so that a stored value outside the range is shown as it is (and
// refused on Confirm) instead of being changed silently.
class UpDownEdit : public QAbstractSpinBox
{
    Q_OBJECT

public:
    UpDownEdit(int minimum, int maximum, int value, QWidget *parent = nullptr);
    using QAbstractSpinBox::lineEdit;

    QString text() const { return lineEdit()->text(); }
    void setText(const QString &text);
    void setValue(int value) { setText(QString::number(value)); }

    void stepBy(int steps) override;
    QValidator::State validate(QString &input, int &pos) const override;

protected:
    StepEnabled stepEnabled() const override;

private:
    int m_minimum;
    int m_maximum;
};

namespace KeyRules {
// Whether a typed character may go into a field holding text. Control keys (backspace, the
// arrows) and shortcuts such as paste are never filtered.
using Rule = std::function<bool(const QString &text, QChar typed)>;
void install(QLineEdit *field, Rule rule);

// Digits from first to last.
Rule digits(QChar first = u'0', QChar last = u'9');
// A host name: a letter into an empty field; letters, digits and blanks after it.
Rule hostName();
} // namespace KeyRules

// Confirm (the default button, Enter) and Cancel (also Escape) at the bottom right.
struct DialogButtons
{
    QPushButton *confirm = nullptr;
    QPushButton *cancel = nullptr;
};
DialogButtons addDialogButtons(QDialog *dialog, QGridLayout *rows, const QString &confirmText,
                               const QString &cancelText);

// Shows a refusal (message box) or an Error (generic error report); true when the check passed
// and the dialog may close.
bool checkPassed(QWidget *dialog, Prompt &prompt, const Result<Refusal> &verdict);
