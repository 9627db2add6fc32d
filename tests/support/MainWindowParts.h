#pragma once

// The main window's controls and commands, found by the object names the window gives them, as
// a user finds them by their captions.

#include "ui/app/Unit_main.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTreeWidget>

template <typename Control> Control *mainPart(const QWidget *window, const QString &name)
{
    Control *found = window->findChild<Control *>(name);
    if (!found)
        qFatal("The main window has no %s", qPrintable(name));
    return found;
}

inline QTreeWidget *mainTree(const QWidget *window)
{
    return mainPart<QTreeWidget>(window, QStringLiteral("TreeView1"));
}

// The status line's text of long commands.
inline QString mainStatus(const QWidget *window)
{
    return mainPart<QLabel>(window, QStringLiteral("statusPanel1"))->text();
}

// Row 1 to 7 of the detail panel: its caption and its field.
inline QLabel *panelCaption(const QWidget *window, int row)
{
    return mainPart<QLabel>(window, QStringLiteral("Label%1").arg(row));
}
inline QLineEdit *panelField(const QWidget *window, int row)
{
    return mainPart<QLineEdit>(window, QStringLiteral("Edit%1").arg(row));
}

// Chooses a menu item, a pop-up entry or a tool button by its name, whether or not the pop-up
// shows it now.
inline void runCommand(const QWidget *window, const QString &name)
{
    if (auto *action = window->findChild<QAction *>(name)) {
        action->trigger();
        return;
    }
    mainPart<QAbstractButton>(window, name)->click();
}
