#pragma once

#include "common/WindowShell.h"

// Backup of the database file, and restore from a backup.
class Tfrm_backup : public WindowShell
{
    Q_OBJECT

public:
    explicit Tfrm_backup(QWidget *parent = nullptr);

    bool BackupMode = true; // true: back up; false: recover
};
