#include "exchange/DatabaseBackup.h"

#include "exchange/ExchangeTexts.h"
#include "store/DirectoryStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

namespace DatabaseBackup {

namespace {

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
    const QString target = QDir(folder).filePath(fileName);
    if (QFileInfo::exists(target))
        QFile::remove(target); // a failure shows in the copy
    return target;
}

Status copyDatabase(const QString &source, const QString &target)
{
    auto failed = [&](const QString &why) {
        QFile::remove(target);
        return Error{
            QStringLiteral("Cannot copy %1 to %2: %3").arg(native(source), native(target), why)};
    };
    if (!QFileInfo(source).isFile())
        return Error{QStringLiteral("Cannot copy %1: there is no such file.").arg(native(source))};

    Connection from;
    if (sqlite3_open_v2(QFile::encodeName(source).constData(), &from.db, SQLITE_OPEN_READONLY,
                        nullptr) != SQLITE_OK)
        return Error{QStringLiteral("Cannot open %1: %2").arg(native(source), from.error())};
    // The program's own connection may be writing; wait for it rather than fail at once.
    sqlite3_busy_timeout(from.db, 5000);

    Connection to;
    if (sqlite3_open_v2(QFile::encodeName(target).constData(), &to.db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        return failed(to.error());

    sqlite3_backup *backup = sqlite3_backup_init(to.db, "main", from.db, "main");
    if (!backup)
        return failed(to.error());
    // All pages in one step: the copy is taken under one read lock, so it is consistent.
    const int stepped = sqlite3_backup_step(backup, -1);
    const int finished = sqlite3_backup_finish(backup);
    if (stepped != SQLITE_DONE)
        return failed(QString::fromUtf8(sqlite3_errstr(stepped)));
    if (finished != SQLITE_OK)
        return failed(to.error());
    if (sqlite3_close(to.db) != SQLITE_OK)
        return failed(to.error());
    to.db = nullptr;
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
        return Error{target.error()};
    if (prepared)
        *prepared = true;
    if (Status copied = copyDatabase(databaseFile, *target); !copied)
        return Error{copied.error()};
    return name;
}

QString refusalOf(const QString &candidate)
{
    if (!QFileInfo(candidate).isFile())
        return QStringLiteral("There is no file %1.").arg(native(candidate));
    // The store's own check: the file stays as it is, as it exists already.
    DirectoryStore check;
    Status opened = check.open(candidate);
    check.close();
    return opened ? QString() : opened.error();
}

Result<QString> restoreDatabase(DirectoryStore &store, const QString &databaseFile,
                                const QString &backupFile, const QDateTime &moment)
{
    if (backupFile.isEmpty())
        return Error{QStringLiteral("No backup file was chosen.")};
    if (!QFileInfo(backupFile).isFile())
        return Error{QStringLiteral("There is no file %1.").arg(native(backupFile))};

    // The checked copy sits beside the database, so that putting it in place is a rename.
    const QFileInfo database(databaseFile);
    const QDir folder = database.absoluteDir();
    if (!folder.exists() && !QDir().mkpath(folder.absolutePath()))
        return Error{ExchangeText::UnableToCreateDirectory};
    const QString staged = freeName(folder, database.fileName(), QStringLiteral(".recovering"));
    if (Status copied = copyDatabase(backupFile, staged); !copied)
        return Error{QStringLiteral("%1 is not a directory database: %2")
                         .arg(native(backupFile), copied.error())};
    if (const QString refusal = refusalOf(staged); !refusal.isEmpty()) {
        QFile::remove(staged);
        return Error{
            QStringLiteral("%1 is not a directory database: %2").arg(native(backupFile), refusal)};
    }

    store.close();
    QString safety;
    if (database.exists()) {
        safety = freeName(folder,
                          QStringLiteral("indoorphone-before-recover-") +
                              moment.toLocalTime().toString(QStringLiteral("yyyyMMdd-HHmmss")),
                          QStringLiteral(".mdb"));
        if (!QFile::rename(databaseFile, safety)) {
            QFile::remove(staged);
            const Status reopened = store.open(databaseFile);
            Q_UNUSED(reopened);
            return Error{QStringLiteral("Cannot keep a copy of %1 before replacing it.")
                             .arg(native(databaseFile))};
        }
    }
    if (!QFile::rename(staged, databaseFile)) {
        QFile::remove(staged);
        if (!safety.isEmpty())
            QFile::rename(safety, databaseFile);
        const Status reopened = store.open(databaseFile);
        Q_UNUSED(reopened);
        return Error{
            QStringLiteral("Cannot put the backup in place of %1.").arg(native(databaseFile))};
    }
    if (Status reopened = store.open(databaseFile); !reopened)
        return Error{reopened.error()};
    return safety;
}

} // namespace DatabaseBackup
