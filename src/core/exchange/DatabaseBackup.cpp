#include "core/exchange/DatabaseBackup.h"

#include "core/exchange/AutoBackups.h"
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
// SQLite's files beside a database file: its journal, and the log and index of WAL mode.
const QString JournalSuffix = QStringLiteral("-journal");
const QStringList CompanionSuffixes = {JournalSuffix, QStringLiteral("-wal"),
                                       QStringLiteral("-shm")};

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
    for (const QString &suffix : CompanionSuffixes)
        QFile::remove(file + suffix);
}

// The reason a path cannot be read as a backup, before anything opens it: a pipe would block
// the reader, a device would never end. A link to a regular file is followed.
QString notAFile(const QString &path, const QString &shownAs)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("There is no file %1.").arg(native(shownAs));
    if (!info.isFile())
        return QStringLiteral("%1 is not a file.").arg(native(shownAs));
    return {};
}

// Whether another connection holds the file for writing: a copy another program is making now.
bool beingWritten(const QString &file)
{
    Connection probe;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &probe.db, SQLITE_OPEN_READWRITE,
                        nullptr) != SQLITE_OK)
        return false;
    sqlite3_busy_timeout(probe.db, 0);
    const int begun = sqlite3_exec(probe.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (begun == SQLITE_OK)
        sqlite3_exec(probe.db, "ROLLBACK", nullptr, nullptr, nullptr);
    return begun == SQLITE_BUSY;
}

// Removes the copies that never got their name ("<name>.partial" and its journal) where name
// is one the program gives; a copy being written by another program stays.
void removePartials(const QDir &folder, const std::function<bool(const QString &)> &ownName)
{
    const QStringList found = folder.entryList(
        {QStringLiteral("*") + PartialSuffix, QStringLiteral("*") + PartialSuffix + JournalSuffix},
        QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : found) {
        const QString partial =
            name.endsWith(JournalSuffix) ? name.chopped(JournalSuffix.size()) : name;
        if (!ownName(partial.chopped(PartialSuffix.size())))
            continue;
        // Only a regular file is opened to ask: a pipe could block.
        const QString path = folder.filePath(partial);
        if (QFileInfo(path).isFile() && beingWritten(path))
            continue;
        removeWithJournal(path);
    }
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

// The copy written beside the target and renamed to it once complete; the Error is the reason
// alone, without the names.
Status copyWhole(const QString &source, const QString &target)
{
    const QString partial = partialOf(target);
    removeWithJournal(partial);
    Status written = writeCopy(source, partial);
    if (written && !renameOver(partial, target))
        written = Error{QStringLiteral("the copy cannot take its name")};
    if (!written)
        removeWithJournal(partial);
    return written;
}

// The refusal of a file that is not a sound directory database, naming it as shownAs.
Error notSound(const QString &shownAs, const QString &why)
{
    return Error{
        QStringLiteral("%1 is not a sound directory database: %2").arg(native(shownAs), why)};
}

// Opens the file into check and checks it as refusalOf says: the store's own check of the
// tables, then of what else the file holds, then the engine's of every page. The file exists
// already, so the store does not create one. The Error is the refusal.
Status openSound(DirectoryStore &check, const QString &file, const QString &shownAs)
{
    if (Status opened = check.open(file); !opened)
        return notSound(shownAs, opened.error().replace(native(file), native(shownAs)));
    if (Status own = check.checkOwnSchema(); !own)
        return notSound(shownAs, own.error());
    if (Status sound = check.checkIntegrity(); !sound)
        return notSound(shownAs, sound.error());
    return Status::success();
}

// The whole check of a backup staged beside the database, through one connection: what
// refusalOf checks, then the directory itself (its problems to problem), and the file put in
// the program's journal mode. The Error is the refusal, naming the backup as shownAs.
Status checkStaged(const QString &staged, const QString &shownAs, const AuditSink &problem,
                   DirectoryAudit &audit)
{
    DirectoryStore check;
    if (Status sound = openSound(check, staged, shownAs); !sound)
        return sound;
    if (Status mode = check.useOwnJournalMode(); !mode)
        return notSound(shownAs, mode.error());
    const auto checked = auditDirectory(check, {}, problem);
    if (!checked)
        return notSound(shownAs, checked.error());
    audit = *checked;
    return Status::success();
}

} // namespace

QString partialOf(const QString &target)
{
    return target + PartialSuffix;
}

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
    if (const QString refusal = notAFile(candidate, shownAs); !refusal.isEmpty())
        return refusal;
    DirectoryStore check;
    const Status sound = openSound(check, candidate, shownAs);
    return sound ? QString() : sound.error();
}

Result<Restored> restoreDatabase(DirectoryStore &store, const QString &databaseFile,
                                 const QString &backupFile, const QDateTime &moment,
                                 const RestoreHooks &hooks)
{
    if (backupFile.isEmpty())
        return Error{QStringLiteral("No backup file was chosen.")};
    if (const QString refusal = notAFile(backupFile, backupFile); !refusal.isEmpty())
        return Error{refusal};
    auto stopsAfter = [&hooks](RestoreStep step) {
        return hooks.interrupted && hooks.interrupted(step);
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
    Restored restored;
    if (Status checked = checkStaged(staged, backupFile, hooks.problem, restored.audit); !checked) {
        removeWithJournal(staged);
        return checked.failure();
    }
    if (stopsAfter(RestoreStep::Staged))
        return stopped;

    // Nothing the program's connection could still write is left out of the copy.
    const QString atStake = store.isOpen() ? AutoBackups::atStake(store, {}) : QString();
    store.close();
    // The directory as it was is opened again; if even that fails the user must hear it too,
    // or every next command would act on a closed directory without a word.
    auto refusedAndReopened = [&store, &databaseFile](QString refusal) {
        if (Status reopened = store.open(databaseFile); !reopened)
            refusal +=
                QStringLiteral("\nThe directory could not be opened again: ") + reopened.error();
        return Error{refusal};
    };
    if (database.exists()) {
        const auto kept = AutoBackups::keepBefore(databaseFile, AutoBackups::Command::Restore,
                                                  moment, backupFile, atStake);
        if (!kept) {
            removeWithJournal(staged);
            return refusedAndReopened(AutoBackups::refusal(kept.error()));
        }
        restored.safetyCopy = *kept;
    }
    if (stopsAfter(RestoreStep::SafetyKept))
        return stopped;
    if (!renameOver(staged, databaseFile)) {
        removeWithJournal(staged);
        return refusedAndReopened(
            QStringLiteral("Cannot put the backup in place of %1.").arg(native(databaseFile)));
    }
    if (Status reopened = store.open(databaseFile); !reopened)
        return reopened.failure();
    return restored;
}

FolderState settleDatabaseFolder(const QString &databaseFile)
{
    FolderState state;
    const QFileInfo database(databaseFile);
    const QDir folder = database.absoluteDir();
    if (!folder.exists())
        return state;

    // Copies that never got their name are of no use: the original is where it was.
    const QString name = database.fileName();
    removePartials(folder, [&name](const QString &copy) {
        return copy == name || copy == name + StagedSuffix || AutoBackups::isCopyName(copy);
    });
    removePartials(QDir(AutoBackups::folderOf(databaseFile)), &AutoBackups::isCopyName);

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
        for (const AutoBackups::AutoBackup &copy : AutoBackups::list(databaseFile)) {
            if (copy.command == AutoBackups::Command::Restore) {
                state.missingCopy = copy.file;
                break;
            }
        }
    }
    return state;
}

} // namespace DatabaseBackup
