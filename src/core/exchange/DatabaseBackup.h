#pragma once

// Backup of the directory database into a folder, and restore of the database from a backup.
//
// Neither can leave a broken directory when it is interrupted at any moment: a copy is written
// under a name of its own and renamed into place once complete, and a restore replaces the
// database in one rename after the copy it puts in place has been checked and the replaced file
// kept. What an interrupted restore or copy leaves behind is finished, undone or removed at the
// next start (settleDatabaseFolder), before anything could create an empty database in its
// place.

#include "core/common/Result.h"
#include "core/directory/DirectoryAudit.h"

#include <QDateTime>
#include <QString>

#include <functional>

class DirectoryStore;

namespace DatabaseBackup {

// The name of a backup made at that moment, local time: "yyyymmdd-hhnnss.mdb" with the hour
// from 00 to 23, for example 20090927-153005.mdb.
QString backupFileName(const QDateTime &moment);

// Makes the folder with its missing parents. Returns the backup's full path; a backup made
// within the same second replaces the first. An empty folder name or one that cannot be made
// fails with "Unable to create directory".
Result<QString> prepareTarget(const QString &folder, const QString &fileName);

// A consistent copy of a database file through SQLite's backup interface, while other
// connections keep it open. The source is only read. The copy is written beside the target
// under a name of its own and renamed to the target once complete, so that the target is
// either the whole copy or what it was before; a failed copy leaves nothing behind.
Status copyDatabase(const QString &source, const QString &target);

// Where copyDatabase writes the copy of target until it is complete: a program that stops a
// copy removes it (and its journal, partialOf(target) + "-journal").
QString partialOf(const QString &target);

// prepareTarget, then copyDatabase: the file name of the backup (without its folder).
// prepared tells which step failed: false, the folder; true, the copy.
Result<QString> backupDatabase(const QString &databaseFile, const QString &folder,
                               const QDateTime &moment, bool *prepared = nullptr);

// Why a file may not replace the directory database: empty when it is a sound directory
// database. It must be a regular file (a link to one will do; a device, a pipe or a folder is
// refused unread), hold both tables with their columns as this version of the program or an
// older one made them and nothing else (no trigger, view, other table or column), and have no
// damaged page. The reason names the file as shownAs.
QString refusalOf(const QString &candidate, const QString &shownAs);

// The moments of a restore after which an interruption can fall.
enum class RestoreStep
{
    Staged,     // the backup is copied beside the database and checked
    SafetyKept, // the database is kept as an automatic backup
};

struct RestoreHooks
{
    // Each problem of the backup's directory (what a door station would refuse), as the check
    // of the backup finds it, before anything is replaced.
    AuditSink problem = [](const Violation &) {
    };
    // For tests: called after each step; true stops the restore there as a killed program
    // would stop, leaving the files as they are (the store closed after SafetyKept).
    std::function<bool(RestoreStep)> interrupted;
};

struct Restored
{
    QString safetyCopy;   // the automatic backup of the replaced database; empty when none
    DirectoryAudit audit; // the check of the restored directory
};

// Replaces the store's database file by the backup. Before anything is touched the backup is
// copied beside the database and checked whole: refusalOf, then the check of the directory,
// whose problems go to hooks.problem. A file that is refused stays where it is, named in the
// reason; nothing else changes and no automatic backup is kept. Then the database is kept as
// the automatic backup before restore (made at moment; the backup being restored, when it is
// an automatic one, is never pruned for it), the checked copy is put in the program's journal
// mode and renamed over the database in one step, and the store is opened again.
Result<Restored> restoreDatabase(DirectoryStore &store, const QString &databaseFile,
                                 const QString &backupFile, const QDateTime &moment,
                                 const RestoreHooks &hooks = {});

// What the database folder held at start-up, once settled.
struct FolderState
{
    QString done;        // what was finished or undone, for the user; empty for nothing
    QString missingCopy; // the database is missing and this copy is beside it; else empty
};

// Run before the database is opened: finishes or undoes an interrupted restore, and removes
// what an interrupted copy left in the database folder and in auto/ (the program's own
// "*.partial" files and their journals, never another file, nor a copy another program is
// writing now). A database file missing beside a staged restore is replaced by it when it is
// sound; a database missing beside a copy kept before a restore is reported (the newest such
// copy), so that the caller asks before an empty directory is made in its place.
FolderState settleDatabaseFolder(const QString &databaseFile);

} // namespace DatabaseBackup
