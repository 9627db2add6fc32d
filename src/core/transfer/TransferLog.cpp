/*
 * Formats transfer log lines as text and appends them to a file. lineText starts each line with a
 * millisecond timestamp and a marker: ">" for a frame sent, "<" for one received, "*" for an
 * event. Frames are shown in spaced hex, followed by their meaning when there is one. newFileName
 * picks a name that is not yet used in the folder. TransferLogFile::open must succeed before write
 * puts anything in the file.
 */
#include "core/transfer/TransferLog.h"

#include "core/link/Unit_funcs.h"

#include <QDir>
#include <QFileInfo>

namespace TransferLog {

QString lineText(const TransferLogLine &line)
{
    const QString time = line.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    switch (line.direction) {
    case TransferLogLine::Sent:
    case TransferLogLine::Received: {
        QString text = time +
                       (line.direction == TransferLogLine::Sent ? QStringLiteral("  >  ")
                                                                : QStringLiteral("  <  ")) +
                       toSpacedHex(line.frame);
        if (!line.meaning.isEmpty())
            text += QStringLiteral("  ") + line.meaning;
        return text;
    }
    case TransferLogLine::Event:
        break;
    }
    // Event lines leave the switch and reach this point, and they carry only their meaning, never
    // a frame.
    return time + QStringLiteral("  *  ") + line.meaning;
}

QString newFileName(const QString &folder, const QDateTime &moment, const QString &stationCode)
{
    const QString base = moment.toString(QStringLiteral("yyyyMMdd-HHmmss-zzz-")) + stationCode;
    const QDir dir(folder);
    QString name = base + QStringLiteral(".log");
    // If base.log and base-2.log both exist, the loop tries base-2.log, then base-3.log, and
    // returns the first name that is free.
    for (int n = 2; QFileInfo::exists(dir.filePath(name)); ++n)
        name = QStringLiteral("%1-%2.log").arg(base).arg(n);
    return dir.filePath(name);
}

} // namespace TransferLog

Status TransferLogFile::open(const QString &fileName)
{
    // Any earlier file is closed first, so after a failed open nothing is open and write does
    // nothing.
    m_file.close();
    const QFileInfo info(fileName);
    if (!QDir().mkpath(info.absolutePath()))
        return Error{QStringLiteral("Cannot make the folder %1 for the transfer log.")
                         .arg(QDir::toNativeSeparators(info.absolutePath()))};
    m_file.setFileName(fileName);
    // Append: a log named by the user may hold earlier runs; they are kept.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return Error{QStringLiteral("Cannot write the transfer log %1: %2")
                         .arg(QDir::toNativeSeparators(fileName), m_file.errorString())};
    return Status::success();
}

void TransferLogFile::write(const TransferLogLine &line)
{
    // Lines that arrive before a successful open, or after a failed one, are dropped without a
    // word.
    if (!m_file.isOpen())
        return;
    m_file.write(TransferLog::lineText(line).toUtf8() + '\n');
    // The flush after each line keeps every line written so far in the file, even if the program
    // stops in the middle of a run.
    m_file.flush();
}
