/*
 * Asks the codes of a ScanRange one at a time. askNext writes a read-total frame and starts the
 * single-shot wait. A matching reply or the wait's timeout then moves on to the next code.
 * m_awaiting lets only a reply to the code last asked count, and m_done lets finish run once per
 * start. A stop between codes ends the scan at once; otherwise the pending code finishes first.
 */
#include "core/transfer/LineScan.h"

#include "core/link/DoorCommands.h"
#include "core/link/Unit_funcs.h"

#include <QRegularExpression>

Result<std::pair<int, int>> parseScanBounds(const QString &text, int lowest, int highest)
{
    // Matches one to four digits, optionally a dash and more digits. "5" gives 5 to 5, and "3-1"
    // is refused because from exceeds to.
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,4})(?:-(\\d{1,4}))?$"));
    const auto match = pattern.match(text.trimmed());
    const auto refusal = [&] {
        return Error{QStringLiteral("\"%1\" is no range FROM-TO of %2 to %3")
                         .arg(text)
                         .arg(lowest)
                         .arg(highest)};
    };
    if (!match.hasMatch())
        return refusal();
    const int from = match.captured(1).toInt();
    const int to = match.captured(2).isEmpty() ? from : match.captured(2).toInt();
    if (from < lowest || to > highest || from > to)
        return refusal();
    return std::pair{from, to};
}

QString ScanAnswer::line() const
{
    return QStringLiteral("station %1 gate %2: %3 indoor phone%4")
        .arg(station)
        .arg(gate)
        .arg(total)
        .arg(total == 1 ? "" : "s");
}

QString LineScan::summary(int answered)
{
    return QStringLiteral("%1 door station%2 answered").arg(answered).arg(answered == 1 ? "" : "s");
}

LineScan::LineScan(Writer write, const ScanRange &range, int waitMs, QObject *parent)
    : QObject(parent), m_write(std::move(write)), m_range(range)
{
    m_wait.setSingleShot(true);
    // The wait is at least 1 ms, so a zero or negative wait still times out.
    m_wait.setInterval(std::max(1, waitMs));
    connect(&m_wait, &QTimer::timeout, this, [this] {
        // A silent code counts as having no door station, and the scan moves on.
        m_awaiting = false;
        askNext();
    });
}

QString LineScan::codeOf(int index) const
{
    // Gates run fastest. With stations 1..16 and gates 1..4, index 5 gives station 2, gate 2.
    const int gates = m_range.lastGate - m_range.firstGate + 1;
    const int station = m_range.firstStation + index / gates;
    const int gate = m_range.firstGate + index % gates;
    return *makeStationCode(QString::number(station), QString::number(gate));
}

void LineScan::start()
{
    m_answers.clear();
    m_asked = 0;
    m_stopping = false;
    m_done = false;
    askNext();
}

void LineScan::stop()
{
    m_stopping = true;
    if (!m_awaiting) // between two codes: nothing to wait for
        finish(true);
}

void LineScan::askNext()
{
    if (m_done)
        return;
    // A stop asked for while a code was awaited takes effect here, after its reply or timeout.
    if (m_stopping || m_asked >= m_range.codes()) {
        finish(m_stopping);
        return;
    }
    const QString request = readTotalRequest(codeOf(m_asked));
    // The count rises before the write, so the awaited code is m_asked - 1, as codeOf uses it in
    // receivePayload.
    ++m_asked;
    emit progressed(m_asked, m_range.codes());
    const auto frame = BuildFrame(request);
    // A frame that cannot be built, or a failed write, ends the scan as not stopped and passes the
    // error on.
    if (Status written = frame ? m_write(*frame) : Status(frame.failure()); !written) {
        finish(false, written.error());
        return;
    }
    m_awaiting = true;
    m_wait.start();
}

void LineScan::receivePayload(quint32, const QByteArray &payload)
{
    if (!m_awaiting)
        return;
    const QString code = codeOf(m_asked - 1);
    RequestInFlight request;
    request.kind = RequestInFlight::ReadTotal;
    request.stationCode = code;
    const QString hex = toHexText(payload);
    // A foreign or undecodable reply is ignored and the wait keeps running, so the code can still
    // time out.
    if (!isAwaitedReply(hex, request))
        return;
    const auto total = decodeRecordTotal(hex);
    if (!total)
        return;
    m_wait.stop();
    m_awaiting = false;
    // The station is the first four characters and the gate the last two: "000203" gives station
    // 2, gate 3.
    const ScanAnswer answer{code.left(4).toInt(), code.right(2).toInt(), *total};
    m_answers << answer;
    emit answered(answer);
    askNext();
}

void LineScan::finish(bool stopped, const QString &problem)
{
    if (m_done)
        return;
    m_done = true;
    m_awaiting = false;
    m_wait.stop();
    emit finished(stopped, problem);
}
