/*
 * Keeps timestamped copies of the database in an auto folder beside it before a command changes
 * data, and lists them so one can be put back. keepBefore copies through DatabaseBackup, drops the
 * new copy when its bytes match the newest earlier one, writes the .what text beside it, then
 * prunes every copy past the Kept newest except spare. list gathers the copies in auto and the
 * older restore copies beside the database, reads each name for its moment and command, and sorts
 * newest first; the pruning depends on that order.
 */
#include "core/exchange/AutoBackups.h"

#include "core/directory/DirectoryTexts.h"
#include "core/exchange/DatabaseBackup.h"
#include "core/store/DirectoryStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace AutoBackups {

namespace {

// Milliseconds in the name give two copies made within one second different files; the older names
// stop at the second, so they need their own format.
constexpr const char *MomentFormat = "yyyyMMdd-HHmmss-zzz";
constexpr const char *LegacyMomentFormat = "yyyyMMdd-HHmmss";
// Beside a copy: what its command put at stake.
const QString WhatSuffix = QStringLiteral(".what");

// "20261213-052301-123-import.mdb": the moment, then the command.
const QRegularExpression &namePattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d{8}-\\d{6}-\\d{3})-([a-z]+)\\.mdb$"));
    return pattern;
}

// "indoorphone-before-recover-20261213-052301.mdb", or "-2.mdb" for a second one of the same
// second: what an earlier version kept beside the database before a restore.
const QRegularExpression &legacyPattern()
{
    // Only the moment is captured; a counter such as -2 is matched and dropped, so two such copies
    // of one second share a moment and the sort falls back on their names.
    static const QRegularExpression pattern(
        QStringLiteral("^indoorphone-before-recover-(\\d{8}-\\d{6})(?:-\\d+)?\\.mdb$"));
    return pattern;
}

// Whether two files hold the same bytes, read a piece at a time.
bool sameBytes(const QString &a, const QString &b)
{
    QFile first(a);
    QFile second(b);
    // Different sizes settle it without reading; a file that does not open counts as different, so
    // the new copy is kept.
    if (first.size() != second.size() || !first.open(QIODevice::ReadOnly) ||
        !second.open(QIODevice::ReadOnly))
        return false;
    constexpr qint64 Piece = 1 << 16;
    while (!first.atEnd()) {
        const QByteArray piece = first.read(Piece);
        // An empty read before the end means the read failed, which also counts as different.
        if (piece.isEmpty() || piece != second.read(Piece))
            return false;
    }
    // Once the first file is used up, the second must be too, or it held more bytes.
    return second.atEnd();
}

} // namespace

QString AutoBackup::heading() const
{
    return QStringLiteral("%1  before %2")
        .arg(made.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), command);
}

QString AutoBackup::description() const
{
    return what.isEmpty() ? heading() : heading() + QStringLiteral("  ") + what;
}

QString atStake(const DirectoryStore &store, const QString &nodeId)
{
    // When nothing can be counted the text is empty, and keepBefore then writes no .what file.
    const auto below = store.countBelow(nodeId);
    if (!below)
        return {};
    QString title = QStringLiteral("the directory");
    if (!nodeId.isEmpty()) {
        const auto node = store.nodeById(nodeId);
        if (!node || !node->has_value())
            return {};
        title = DirectoryTexts::nodeTitle(**node);
    }
    const QString counts = DirectoryTexts::countsInWords(*below);
    return title + QStringLiteral(": ") +
           (counts.isEmpty() ? QStringLiteral("nothing below it") : counts);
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
                           const QString &spare, const std::optional<QString> &about)
{
    // With no about, nothing is counted and the copy gets no .what; an empty Id counts the whole
    // directory.
    const auto kept = keepBefore(store.fileName(), command, QDateTime::currentDateTime(), spare,
                                 about ? atStake(store, *about) : QString());
    if (!kept)
        return Error{refusal(kept.error())};
    return kept;
}

Result<QString> keepBefore(const QString &databaseFile, const QString &command,
                           const QDateTime &moment, const QString &spare, const QString &what)
{
    const QString folder = folderOf(databaseFile);
    if (!QDir().mkpath(folder))
        return Error{
            QStringLiteral("Unable to create directory %1").arg(QDir::toNativeSeparators(folder))};
    QString name = moment.toString(QString::fromLatin1(MomentFormat)) + u'-' + command +
                   QStringLiteral(".mdb");
    const QString target = QDir(folder).filePath(name);
    // Listed before copying so that only earlier copies are compared; the list is newest first, so
    // the first entry whose path is not the target is the newest earlier copy.
    const QList<AutoBackup> before = list(databaseFile);
    if (Status copied = DatabaseBackup::copyDatabase(databaseFile, target); !copied)
        return copied.failure();
    // Nothing changed since the newest copy: it stands for this one.
    const auto newest = std::find_if(before.begin(), before.end(), [&target](const AutoBackup &c) {
        return QFileInfo(c.file).absoluteFilePath() != QFileInfo(target).absoluteFilePath();
    });
    // Example: two deletes with no change between them. The second copy matches the first byte for
    // byte, is removed, and the first copy's path is returned, with no .what written and nothing
    // pruned.
    if (newest != before.end() && sameBytes(newest->file, target)) {
        QFile::remove(target);
        return newest->file;
    }
    // What was at stake, for the lists; a copy without it is still a copy.
    if (!what.isEmpty()) {
        QFile said(target + WhatSuffix);
        if (said.open(QIODevice::WriteOnly))
            said.write(what.toUtf8());
    }
    // The newest are kept; the oldest go.
    const QList<AutoBackup> kept = list(databaseFile);
    const QString spared = QFileInfo(spare).absoluteFilePath();
    // The list is newest first, so indices from Kept on hold the oldest: with 22 copies the last
    // two go. spare survives even past Kept; with spare empty, every copy past Kept goes.
    for (qsizetype i = Kept; i < kept.size(); ++i) {
        if (spare.isEmpty() || QFileInfo(kept.at(i).file).absoluteFilePath() != spared) {
            QFile::remove(kept.at(i).file);
            QFile::remove(kept.at(i).file + WhatSuffix);
        }
    }
    return target;
}

QList<AutoBackup> list(const QString &databaseFile)
{
    QList<AutoBackup> found;
    const QDir folder(folderOf(databaseFile));
    // Only names that fit the pattern are listed, so other .mdb files in auto are never pruned.
    for (const QString &name : folder.entryList({QStringLiteral("*.mdb")}, QDir::Files)) {
        const auto match = namePattern().match(name);
        if (!match.hasMatch())
            continue;
        AutoBackup copy;
        copy.file = folder.filePath(name);
        copy.made = QDateTime::fromString(match.captured(1), QString::fromLatin1(MomentFormat));
        copy.command = match.captured(2);
        // At most 1024 bytes are read, and simplified() folds line breaks and runs of blanks into
        // single blanks for one-line lists.
        if (QFile said(copy.file + WhatSuffix); said.open(QIODevice::ReadOnly))
            copy.what = QString::fromUtf8(said.read(1024)).simplified();
        found << copy;
    }
    const QDir beside = QFileInfo(databaseFile).absoluteDir();
    for (const QString &name :
         beside.entryList({QStringLiteral("indoorphone-before-recover-*.mdb")}, QDir::Files)) {
        const auto match = legacyPattern().match(name);
        if (!match.hasMatch())
            continue;
        AutoBackup copy;
        copy.file = beside.filePath(name);
        copy.made =
            QDateTime::fromString(match.captured(1), QString::fromLatin1(LegacyMomentFormat));
        // These copies were made only before a restore and have no .what text.
        copy.command = Command::Restore;
        found << copy;
    }
    // Newest first; names break a tie the way they sort.
    std::sort(found.begin(), found.end(), [](const AutoBackup &a, const AutoBackup &b) {
        if (a.made != b.made)
            return a.made > b.made;
        // Equal moments sort by file name, descending, so the order is the same on every call.
        return QFileInfo(a.file).fileName() > QFileInfo(b.file).fileName();
    });
    return found;
}

bool isCopyName(const QString &fileName)
{
    return namePattern().match(fileName).hasMatch() || legacyPattern().match(fileName).hasMatch();
}

} // namespace AutoBackups
