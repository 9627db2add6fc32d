/*
 * Builds a placeholder dialog with its object name and caption, a fixed note saying the window is
 * not available, and a Close button that rejects the dialog.
 */
#include "ui/common/WindowShell.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

WindowShell::WindowShell(const QString &objectName, const QString &caption, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(objectName);
    setWindowTitle(caption);
    auto *note = new QLabel(QStringLiteral("This window is not available yet."), this);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addWidget(buttons);
}
