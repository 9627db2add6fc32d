#pragma once

#include <QDialog>

// A modal window with its caption and a Close button, for windows whose content is
// still being built.
class WindowShell : public QDialog
{
    Q_OBJECT

public:
    WindowShell(const QString &objectName, const QString &caption, QWidget *parent = nullptr);
};
