#pragma once

// Undo by automatic backups: before a command removes or replaces data (the delete of a node
// with nodes below it, an import, a matrix input, a read-back that clears the block, a restore)
// a consistent copy of the database is kept in database/auto/, named by date, time and
// command. A copy is kept only once the command's checks have passed, right before it
// changes data, and never twice for the same content. The newest ones are kept; Recover puts
// one back as it puts back any backup.
//
// The copies an earlier version kept beside the database before a restore
// (indoorphone-before-recover-*.mdb) are listed and pruned with them, as copies before restore.

#include "core/common/Result.h"

#include <QDateTime>
#include <QList>
#include <QString>

class DirectoryStore;

namespace AutoBackups {

// The copies kept; an older one goes when a new one is made.
inline constexpr int Kept = 20;

// What the commands are called in the copies' names and lists.
namespace Command {
inline const QString Delete = QStringLiteral("delete");
inline const QString Import = QStringLiteral("import");
inline const QString Matrix = QStringLiteral("matrix");
inline const QString ReadBack = QStringLiteral("read");
inline const QString Restore = QStringLiteral("restore");
} // namespace Command

struct AutoBackup
{
    QString file;    // full path
    QDateTime made;  // local time, to the millisecond
    QString command; // the command it was made before

    // "2026-12-13 05:23:01  before import" as the lists show it.
    QString description() const;
};

// The folder of the copies of a database file: auto/ beside it.
QString folderOf(const QString &databaseFile);

// Keeps a copy of the database before command (made at moment); returns its path. When the
// database holds the same bytes as the newest copy, that copy stands for it and no second one
// is kept: its path is returned. A copy that cannot be made fails with the reason: the command
// must then not go on. The oldest copies beyond Kept go, but never spare (the copy a restore is
// about to put back).
Result<QString> keepBefore(const QString &databaseFile, const QString &command,
                           const QDateTime &moment = QDateTime::currentDateTime(),
                           const QString &spare = {});
// The same for the store's database; the Error is the message to show (refusal()).
Result<QString> keepBefore(const DirectoryStore &store, const QString &command,
                           const QString &spare = {});

// The copies kept, newest first.
QList<AutoBackup> list(const QString &databaseFile);

// Whether a file name is one the copies take (in auto/, or an earlier version's copy before a
// restore beside the database).
bool isCopyName(const QString &fileName);

// The message when no copy could be made: nothing is removed without one.
QString refusal(const QString &reason);

} // namespace AutoBackups
