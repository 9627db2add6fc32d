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

#include <optional>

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
// A card deleted, a card moved to another indoor phone, a sheet of cards imported.
inline const QString CardDelete = QStringLiteral("carddelete");
inline const QString CardMove = QStringLiteral("cardmove");
inline const QString CardImport = QStringLiteral("cardimport");
} // namespace Command

struct AutoBackup
{
    QString file;    // full path
    QDateTime made;  // local time, to the millisecond
    QString command; // the command it was made before
    QString what;    // what the command put at stake: "Block A: 48 indoor phones and 12 cards"

    // "2026-12-13 05:23:01  before import"
    QString heading() const;
    // The heading and what was at stake: "2026-12-13 05:23:01  before import  Block A: 48
    // indoor phones and 12 cards" as the lists show it (the heading alone for a copy that does
    // not say).
    QString description() const;
};

// The folder of the copies of a database file: auto/ beside it.
QString folderOf(const QString &databaseFile);

// Keeps a copy of the database before command (made at moment); returns its path. When the
// database holds the same bytes as the newest copy, that copy stands for it and no second one
// is kept: its path is returned. A copy that cannot be made fails with the reason: the command
// must then not go on. The oldest copies beyond Kept go, but never spare (the copy a restore is
// about to put back).
// what says what the command puts at stake; it is kept beside the copy (".what", UTF-8 text)
// for the lists.
Result<QString> keepBefore(const QString &databaseFile, const QString &command,
                           const QDateTime &moment = QDateTime::currentDateTime(),
                           const QString &spare = {}, const QString &what = {});
// The same for the store's database, about the node the command changes (the whole directory
// for an empty Id); the Error is the message to show (refusal()).
Result<QString> keepBefore(const DirectoryStore &store, const QString &command,
                           const QString &spare = {},
                           const std::optional<QString> &about = std::nullopt);

// What a command about to change the node (the whole directory for an empty Id) puts at stake,
// counted from the store: "Block A: 48 indoor phones and 12 cards", "the directory: 3 blocks,
// 250 indoor phones and 40 cards"; empty when it cannot be counted.
QString atStake(const DirectoryStore &store, const QString &nodeId);

// The copies kept, newest first.
QList<AutoBackup> list(const QString &databaseFile);

// Whether a file name is one the copies take (in auto/, or an earlier version's copy before a
// restore beside the database).
bool isCopyName(const QString &fileName);

// The message when no copy could be made: nothing is removed without one.
QString refusal(const QString &reason);

} // namespace AutoBackups
