#pragma once

// Scanning the line: which door stations answer on it. Each door-station code of a range is
// asked for its total once, with a short wait, one after the other; a code that stays silent
// within the wait has no door station. Nothing on a door station changes.

#include "core/common/Result.h"
#include "core/link/Routing.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

// How long a door station is given to answer a read-total request while scanning: the request
// and its reply take about 30 ms on a 9600-baud line, a door station answers within a few tens
// more.
inline constexpr int ScanWaitMs = 300;

// Door-station numbers and gate ports to ask, both ends included.
struct ScanRange
{
    int firstStation = 1;
    int lastStation = 16;
    int firstGate = 1;
    int lastGate = 4;

    int codes() const { return (lastStation - firstStation + 1) * (lastGate - firstGate + 1); }
};

// "FROM-TO" (or one number) within lowest..highest; an Error says what is wrong with it.
Result<std::pair<int, int>> parseScanBounds(const QString &text, int lowest, int highest);

struct ScanAnswer
{
    int station = 0;
    int gate = 0;
    int total = 0; // indoor phones the door station holds

    // "station 1 gate 1: 250 indoor phones"
    QString line() const;
    bool operator==(const ScanAnswer &) const = default;
};

class LineScan : public QObject, public PayloadReceiver
{
    Q_OBJECT

public:
    using Writer = std::function<Status(const QByteArray &)>;

    LineScan(Writer write, const ScanRange &range, int waitMs = ScanWaitMs,
             QObject *parent = nullptr);

    void start();
    // Ends the scan after the code being asked; finished(true) follows.
    void stop();

    const QList<ScanAnswer> &answers() const { return m_answers; }
    int asked() const { return m_asked; }
    const ScanRange &range() const { return m_range; }

    void receivePayload(quint32 code, const QByteArray &payload) override;

    // "3 door stations answered"
    static QString summary(int answered);

signals:
    void answered(const ScanAnswer &answer);
    void progressed(int asked, int codes);
    // The scan is over: every code asked, or stopped; problem is why the line failed, else
    // empty.
    void finished(bool stopped, const QString &problem);

private:
    void askNext();
    void finish(bool stopped, const QString &problem = {});
    QString codeOf(int index) const;

    Writer m_write;
    ScanRange m_range;
    QTimer m_wait;
    QList<ScanAnswer> m_answers;
    int m_asked = 0; // codes asked so far; the one awaited is m_asked - 1
    bool m_awaiting = false;
    bool m_stopping = false;
    bool m_done = false;
};
