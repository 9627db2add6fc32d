#pragma once

// The main window's spreadsheet commands on a block, and the backup and restore of the
// directory database.

#include "core/common/ProgramFolder.h"

#include <QObject>

class DirectoryStore;
class DirectoryView;

class ExchangeController : public QObject
{
    Q_OBJECT

public:
    // folder: where the database lies; the progress picture of an import comes with the program.
    ExchangeController(DirectoryStore &store, const ProgramFolder &folder, DirectoryView &view,
                       QObject *parent = nullptr);

public slots:
    void importClick();
    void export1Click();
    void backup2Click();
    void recover1Click();

private:
    // The backup window in its mode, made for this use and gone after it.
    void showBackupWindow(bool backupMode);

    DirectoryStore &m_store;
    ProgramFolder m_folder;
    DirectoryView &m_view;
};
