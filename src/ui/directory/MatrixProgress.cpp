/*
 * A modal dialog that counts created indoor phones against a fixed total. Each call to advance
 * updates the label and the bar, and once the dialog is shown it also pumps pending events so
 * windows keep repainting.
 */
#include "ui/directory/MatrixProgress.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

MatrixProgress::MatrixProgress(int total, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_total(total)
{
    setObjectName(QStringLiteral("MatrixProgress"));
    setWindowTitle(QStringLiteral("Matrix input"));
    setWindowModality(Qt::ApplicationModal);
    text = new QLabel(this);
    bar = new QProgressBar(this);
    // A total of 0 would give the range 0..0, which QProgressBar draws as a busy indicator rather
    // than a bar.
    bar->setRange(0, std::max(1, total));
    bar->setMinimumWidth(280);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(bar);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    advance(0);
}

void MatrixProgress::advance(int done)
{
    text->setText(QStringLiteral("Creating indoor phone %1 of %2").arg(done).arg(m_total));
    bar->setValue(done);
    if (isVisible())
        QCoreApplication::processEvents();
}

void MatrixProgress::closeEvent(QCloseEvent *event)
{
    event->ignore();
}
