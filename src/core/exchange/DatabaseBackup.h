#pragma once

// Backup of the directory database into a folder, and restore of the database from a backup.

#include "common/Result.h"

#include <QDateTime>
#include <QString>

class DirectoryStore;

namespace DatabaseBackup {

// The name of a backup made at that moment, local time: "yyyymmdd-hhnnss.mdb" with the hour
// from 00 to 23, for example 20090927-153005.mdb.
QString backupFileName(const QDateTime &moment);

// Makes the folder with its missing parents and removes a file of that name in it, so that a
// second backup within the same second replaces the first. Returns the backup's full path.
// An empty folder name or one that cannot be made fails with "Unable to create directory".
Result<QString> prepareTarget(const QString &folder, const QString &fileName);

// A consistent copy of a database file through SQLite's backup interface, while other
// connections keep it open. The source is only read; the target is replaced. A source that is
// not a database fails, and a failed copy leaves no target behind.
Status copyDatabase(const QString &source, const QString &target);

// prepareTarget, then copyDatabase: the file name of the backup (without its folder).
// prepared tells which step failed: false, the folder; true, the copy.
Result<QString> backupDatabase(const QString &databaseFile, const QString &folder,
                               const QDateTime &moment, bool *prepared = nullptr);

// Why a file may not replace the directory database: empty when it is a directory database
// (both tables with their columns, made by this version of the program or an older one).
QString refusalOf(const QString &candidate);

// Replaces the store's database file by the backup. Before anything is replaced the backup is
// copied beside the database and checked; a missing file or one that is not a directory
// database is refused and everything stays as it was. Then the store is closed, the current
// file is kept as a safety copy in the database folder ("indoorphone-before-recover-" and the
// moment, ".mdb"), the checked copy takes its place and the store is opened again. Returns
// the path of the safety copy (empty when there was no database file to keep).
Result<QString> restoreDatabase(DirectoryStore &store, const QString &databaseFile,
                                const QString &backupFile, const QDateTime &moment);

} // namespace DatabaseBackup
