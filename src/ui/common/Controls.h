#pragma once

// Small pieces every window of the program lays out the same way.

#include <QIcon>
#include <QKeySequence>
#include <QString>

#include <functional>

class QAbstractButton;
class QToolButton;
class QWidget;

// A flat tool bar strip; buttons are added left to right with addToolButton.
QWidget *makeToolBar(QWidget *parent);
QToolButton *addToolButton(QWidget *bar, const QString &name, const QString &caption,
                           const QIcon &icon, const QString &hint = {});

// A disabled field whose text stays as easy to read as an enabled one.
void keepReadable(QWidget *field);

// Keys that press a button (nothing happens while it is disabled); its tooltip names them.
// scope and context: where the keys count, the window or a widget with its children (a list's
// Delete must not take the Delete of a text field).
void addShortcut(QAbstractButton *button, const QKeySequence &keys, QWidget *scope,
                 Qt::ShortcutContext context = Qt::WindowShortcut);
// Keys that run a function while scope (and, for WidgetWithChildrenShortcut, its children) has
// the focus.
void addShortcut(QWidget *scope, const QKeySequence &keys, std::function<void()> run,
                 Qt::ShortcutContext context);
