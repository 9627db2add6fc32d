#include "core/exchange/AutoBackups.h"

#include "core/exchange/DatabaseBackup.h"
#include "core/store/DirectoryStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace AutoBackups {

namespace {

constexpr const char *MomentFormat = "yyyyMMdd-HHmmss-zzz";

// "20261213-052301-123-import.mdb": the moment, then the command.
const QRegularExpression &namePattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d{8}-\\d{6}-\\d{3})-([a-z]+)\\.mdb$"));
    return pattern;
}

} // namespace

QString AutoBackup::description() const
{
    return QStringLiteral("%1  before %2")
        .arg(made.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), command);
}

QString folderOf(const QString &databaseFile)
{
    return QFileInfo(databaseFile).absoluteDir().filePath(QStringLiteral("auto"));
}

QString refusal(const QString &reason)
{
    return QStringLiteral("The automatic backup could not be made, so nothing was changed: %1")
        .arg(reason);
}

Result<QString> keepBefore(const DirectoryStore &store, const QString &command,
                           const QString &spare)
{
    const auto kept = keepBefore(store.fileName(), command, QDateTime::currentDateTime(), spare);
    if (!kept)
        return Error{refusal(kept.error())};
    return kept;
}

Result<QString> keepBefore(const QString &databaseFile, const QString &command,
                           const QDateTime &moment, const QString &spare)
{
    const QString folder = folderOf(databaseFile);
    if (!QDir().mkpath(folder))
        return Error{
            QStringLiteral("Unable to create directory %1").arg(QDir::toNativeSeparators(folder))};
    QString name = moment.toString(QString::fromLatin1(MomentFormat)) + u'-' + command +
                   QStringLiteral(".mdb");
    const QString target = QDir(folder).filePath(name);
    if (Status copied = DatabaseBackup::copyDatabase(databaseFile, target); !copied)
        return copied.failure();
    // The newest are kept; the oldest go.
    const QList<AutoBackup> kept = list(databaseFile);
    const QString spared = QFileInfo(spare).absoluteFilePath();
    for (qsizetype i = Kept; i < kept.size(); ++i) {
        if (spare.isEmpty() || QFileInfo(kept.at(i).file).absoluteFilePath() != spared)
            QFile::remove(kept.at(i).file);
    }
    return target;
}

QList<AutoBackup> list(const QString &databaseFile)
{
    const QDir folder(folderOf(databaseFile));
    QList<AutoBackup> found;
    // Names sort as their moments do: newest first is the names in reverse.
    const QStringList names =
        folder.entryList({QStringLiteral("*.mdb")}, QDir::Files, QDir::Name | QDir::Reversed);
    for (const QString &name : names) {
        const auto match = namePattern().match(name);
        if (!match.hasMatch())
            continue;
        AutoBackup copy;
        copy.file = folder.filePath(name);
        copy.made = QDateTime::fromString(match.captured(1), QString::fromLatin1(MomentFormat));
        copy.command = match.captured(2);
        found << copy;
    }
    return found;
}

} // namespace AutoBackups
