#pragma once

// Small pieces every window of the program lays out the same way.

#include <QIcon>
#include <QString>

class QToolButton;
class QWidget;

// A flat tool bar strip; buttons are added left to right with addToolButton.
QWidget *makeToolBar(QWidget *parent);
QToolButton *addToolButton(QWidget *bar, const QString &name, const QString &caption,
                           const QIcon &icon, const QString &hint = {});

// A disabled field whose text stays as easy to read as an enabled one.
void keepReadable(QWidget *field);
