#pragma once

// The log of a run: every frame sent and received and what became of each step, one line each,
// with the time to the millisecond. Every run writes its own file; none overwrites another's.

#include "core/common/Result.h"
#include "core/transfer/TransferEngine.h"

#include <QFile>

namespace TransferLog {

// "2026-12-12 22:40:01.123  >  55 FF 00 08 ...  record 3 of 250": ">" sent, "<" received,
// "*" what happened.
QString lineText(const TransferLogLine &line);

// A file in the folder named by the moment and the door station
// ("20261212-224001-123-000101.log") that no file has yet.
QString newFileName(const QString &folder, const QDateTime &moment, const QString &stationCode);

} // namespace TransferLog

// A log file being written: each line goes to the disk as it comes, so that a killed program
// leaves the log up to its last line.
class TransferLogFile
{
public:
    // Opens the file, making its folder; an Error when it cannot be written.
    Status open(const QString &fileName);
    bool isOpen() const { return m_file.isOpen(); }
    QString fileName() const { return m_file.fileName(); }
    void write(const TransferLogLine &line);

private:
    QFile m_file;
};
