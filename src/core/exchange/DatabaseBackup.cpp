#include "core/exchange/DatabaseBackup.h"

#include "core/exchange/ExchangeTexts.h"
#include "core/store/DirectoryStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <filesystem>

namespace DatabaseBackup {

namespace {

// Where a copy is written until it is complete; never a name a backup or database has.
const QString PartialSuffix = QStringLiteral(".partial");
// The checked copy of a backup waiting to replace the database.
const QString StagedSuffix = QStringLiteral(".recovering");
// SQLite's journal beside a database file.
const QString JournalSuffix = QStringLiteral("-journal");
const QString SafetyPrefix = QStringLiteral("indoorphone-before-recover-");

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Closes the connection however the copy ends.
struct Connection
{
    sqlite3 *db = nullptr;
    ~Connection() { sqlite3_close(db); }
    QString error() const
    {
        return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
    }
};

// A name in the folder that no file has yet: base + suffix, or base-2 + suffix, ...
QString freeName(const QDir &folder, const QString &base, const QString &suffix)
{
    QString name = base + suffix;
    for (int n = 2; QFileInfo::exists(folder.filePath(name)); ++n)
        name = QStringLiteral("%1-%2%3").arg(base).arg(n).arg(suffix);
    return folder.filePath(name);
}

// Replaces target by source in one step: a reader sees the one file or the other, never none.
bool renameOver(const QString &source, const QString &target)
{
    std::error_code failed;
    std::filesystem::rename(QFile::encodeName(source).constData(),
                            QFile::encodeName(target).constData(), failed);
    return !failed;
}

void removeWithJournal(const QString &file)
{
    QFile::remove(file);
    QFile::remove(file + JournalSuffix);
}

// The pages of source written into target through SQLite's backup interface.
Status writeCopy(const QString &source, const QString &target)
{
    Connection from;
    if (sqlite3_open_v2(QFile::encodeName(source).constData(), &from.db, SQLITE_OPEN_READONLY,
                        nullptr) != SQLITE_OK)
        return Error{from.error()};
    // The program's own connection may be writing; wait for it rather than fail at once.
    sqlite3_busy_timeout(from.db, 5000);

    Connection to;
    if (sqlite3_open_v2(QFile::encodeName(target).constData(), &to.db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        return Error{to.error()};
    sqlite3_backup *backup = sqlite3_backup_init(to.db, "main", from.db, "main");
    if (!backup)
        return Error{to.error()};
    // All pages in one step: the copy is taken under one read lock, so it is consistent.
    const int stepped = sqlite3_backup_step(backup, -1);
    const int finished = sqlite3_backup_finish(backup);
    if (stepped != SQLITE_DONE)
        return Error{QString::fromUtf8(sqlite3_errstr(stepped))};
    if (finished != SQLITE_OK)
        return Error{to.error()};
    if (sqlite3_close(to.db) != SQLITE_OK)
        return Error{to.error()};
    to.db = nullptr;
    return Status::success();
}

// The safety copies beside the database, newest first.
QFileInfoList safetyCopies(const QDir &folder)
{
    return folder.entryInfoList({SafetyPrefix + QStringLiteral("*.mdb")}, QDir::Files, QDir::Time);
}

// The copy written beside the target and renamed to it once complete; the Error is the reason
// alone, without the names.
Status copyWhole(const QString &source, const QString &target)
{
    const QString partial = target + PartialSuffix;
    removeWithJournal(partial);
    Status written = writeCopy(source, partial);
    if (written && !renameOver(partial, target))
        written = Error{QStringLiteral("the copy cannot take its name")};
    if (!written)
        removeWithJournal(partial);
    return written;
}

} // namespace

QString backupFileName(const QDateTime &moment)
{
    return moment.toLocalTime().toString(QStringLiteral("yyyyMMdd-HHmmss")) +
           QStringLiteral(".mdb");
}

Result<QString> prepareTarget(const QString &folder, const QString &fileName)
{
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return Error{ExchangeText::UnableToCreateDirectory};
    return QDir(folder).filePath(fileName);
}

Status copyDatabase(const QString &source, const QString &target)
{
    if (!QFileInfo(source).isFile())
        return Error{QStringLiteral("Cannot copy %1: there is no such file.").arg(native(source))};
    if (Status copied = copyWhole(source, target); !copied)
        return Error{QStringLiteral("Cannot copy %1 to %2: %3")
                         .arg(native(source), native(target), copied.error())};
    return Status::success();
}

Result<QString> backupDatabase(const QString &databaseFile, const QString &folder,
                               const QDateTime &moment, bool *prepared)
{
    if (prepared)
        *prepared = false;
    const QString name = backupFileName(moment);
    auto target = prepareTarget(folder, name);
    if (!target)
        return target.failure();
    if (prepared)
        *prepared = true;
    if (Status copied = copyDatabase(databaseFile, *target); !copied)
        return copied.failure();
    return name;
}

QString refusalOf(const QString &candidate, const QString &shownAs)
{
    if (!QFileInfo(candidate).isFile())
        return QStringLiteral("There is no file %1.").arg(native(shownAs));
    auto refused = [&shownAs](const QString &why) {
        return QStringLiteral("%1 is not a sound directory database: %2").arg(native(shownAs), why);
    };
    // The store's own check of the tables, then the engine's of every page. The file exists
    // already, so the store does not create one.
    DirectoryStore check;
    if (Status opened = check.open(candidate); !opened)
        return refused(opened.error().replace(native(candidate), native(shownAs)));
    if (Status sound = check.checkIntegrity(); !sound)
        return refused(sound.error());
    return {};
}

Result<QString> restoreDatabase(DirectoryStore &store, const QString &databaseFile,
                                const QString &backupFile, const QDateTime &moment,
                                const std::function<bool(RestoreStep)> &interrupted)
{
    if (backupFile.isEmpty())
        return Error{QStringLiteral("No backup file was chosen.")};
    if (!QFileInfo(backupFile).isFile())
        return Error{QStringLiteral("There is no file %1.").arg(native(backupFile))};
    auto stopsAfter = [&interrupted](RestoreStep step) {
        return interrupted && interrupted(step);
    };
    const Error stopped{QStringLiteral("The restore was interrupted.")};

    // The checked copy sits beside the database, so that putting it in place is a rename.
    const QFileInfo database(databaseFile);
    const QDir folder = database.absoluteDir();
    if (!folder.exists() && !QDir().mkpath(folder.absolutePath()))
        return Error{ExchangeText::UnableToCreateDirectory};
    const QString staged = databaseFile + StagedSuffix;
    removeWithJournal(staged);
    if (Status copied = copyWhole(backupFile, staged); !copied)
        return Error{QStringLiteral("%1 is not a directory database: %2")
                         .arg(native(backupFile), copied.error())};
    if (const QString refusal = refusalOf(staged, backupFile); !refusal.isEmpty()) {
        removeWithJournal(staged);
        return Error{refusal};
    }
    if (stopsAfter(RestoreStep::Staged))
        return stopped;

    store.close();
    auto reopen = [&store, &databaseFile] {
        const Status reopened = store.open(databaseFile);
        Q_UNUSED(reopened);
    };
    QString safety;
    if (database.exists()) {
        safety = freeName(
            folder, SafetyPrefix + moment.toLocalTime().toString(QStringLiteral("yyyyMMdd-HHmmss")),
            QStringLiteral(".mdb"));
        if (Status kept = copyDatabase(databaseFile, safety); !kept) {
            removeWithJournal(staged);
            reopen();
            return Error{QStringLiteral("Cannot keep a copy of %1 before replacing it: %2")
                             .arg(native(databaseFile), kept.error())};
        }
    }
    if (stopsAfter(RestoreStep::SafetyKept))
        return stopped;
    if (!renameOver(staged, databaseFile)) {
        removeWithJournal(staged);
        reopen();
        return Error{
            QStringLiteral("Cannot put the backup in place of %1.").arg(native(databaseFile))};
    }
    if (Status reopened = store.open(databaseFile); !reopened)
        return reopened.failure();
    return safety;
}

FolderState settleDatabaseFolder(const QString &databaseFile)
{
    FolderState state;
    const QFileInfo database(databaseFile);
    const QDir folder = database.absoluteDir();
    if (!folder.exists())
        return state;

    // Copies that never got their name are of no use: the original is where it was.
    for (const QFileInfo &partial :
         folder.entryInfoList({QStringLiteral("*") + PartialSuffix,
                               QStringLiteral("*") + PartialSuffix + JournalSuffix},
                              QDir::Files))
        QFile::remove(partial.absoluteFilePath());

    const QString staged = databaseFile + StagedSuffix;
    if (QFileInfo::exists(staged) || QFileInfo::exists(staged + JournalSuffix)) {
        // Replacing the database is one rename: while it exists, the restore did not happen.
        // A database missing beside a sound staged copy was left between the two renames of an
        // earlier version's restore: finish it.
        if (!database.exists() && refusalOf(staged, staged).isEmpty() &&
            renameOver(staged, databaseFile)) {
            QFile::remove(staged + JournalSuffix);
            state.done = QStringLiteral("An interrupted restore of the directory was finished.");
        } else {
            removeWithJournal(staged);
            state.done = QStringLiteral("An interrupted restore of the directory was undone: "
                                        "the directory is as it was before it.");
        }
    }
    if (!QFileInfo::exists(databaseFile)) {
        const QFileInfoList copies = safetyCopies(folder);
        if (!copies.isEmpty())
            state.missingCopy = copies.first().absoluteFilePath();
    }
    return state;
}

} // namespace DatabaseBackup
