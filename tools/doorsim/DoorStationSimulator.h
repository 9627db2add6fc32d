#pragma once

// A door-station peer on a pseudo-terminal: the other end of the tool's serial line.
//
// It answers the directory and card requests the way a door station does, keeps what it
// is sent, and can misbehave on purpose (silence, late or damaged replies, noise on the
// line, replies cut up or run together, refusals, a stranger answering) so that the
// tool's receive path and retries can be tried without hardware.

#include "core/common/Result.h"
#include "core/link/Unit_funcs.h"
#include "core/transfer/TransferState.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QMap>
#include <QObject>
#include <QQueue>
#include <QRandomGenerator>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVector>

#include <optional>

class QSocketNotifier;

// One indoor phone as a door station holds it.
struct StoredPhone
{
    quint8 nameIndex = 0; // alphabet place of the host name's first letter; 0 without a name
    QString hostName;     // up to ten characters; empty after the host names are cleared
    QString room;         // four hex digits as on the wire, e.g. "0101"
    quint8 distributor = 0;
    quint8 port = 0;
    QString password; // four hex digits as on the wire
    quint8 ring = 0;
    quint16 recordIndex = 0; // as downloaded; the short form carries none
    quint8 floor = 0;        // floor byte: below ground as 0x80 + depth

    bool operator==(const StoredPhone &) const = default;
};

// One access card registered in a door station.
struct StoredCard
{
    quint32 number = 0;
    QString room;   // four hex digits
    QString floors; // 18 hex digits: the nine bytes of the floor set
    quint16 sequence = 0;

    bool operator==(const StoredCard &) const = default;
};

struct DoorStationState
{
    QVector<StoredPhone> phones; // in the order they were first downloaded
    QVector<StoredCard> cards;
};

// Picks requests by their number (1 for the first request received).
struct RequestPick
{
    QSet<int> numbers; // these requests
    int every = 0;     // and every n-th (0: none)

    bool matches(int request) const
    {
        return numbers.contains(request) || (every > 0 && request % every == 0);
    }
};

// Misbehaviour, switched per test. All off by default.
struct SimulatorFaults
{
    RequestPick dropReply;  // received (and acknowledged) but not answered
    RequestPick corruptCrc; // the reply goes out with a wrong check byte
    int replyDelayMs = 0;   // replies leave this long after their request
    QByteArray garbage;     // written in front of every frame sent
    int splitPieces = 1;    // every write cut into this many pieces...
    int splitGapMs = 10;    // ...this far apart, so that the reader gets them separately
    int mergeReplies = 1;   // replies held back and written n at a time
    quint8 cardStatus = 0;  // status of card registration replies; not 0: card refused
    QString answerAs;       // StationCode (6 hex digits) put in replies instead of the real one

    // A line and a door station as they are in a building:
    int baud = 0;                // frames take their time on a line at this speed, 8N1 (0: none)
    int busyMs = 0;              // after storing a record, every frame is ignored this long
    double dropFraction = 0;     // this fraction of replies, chosen at random, is lost
    bool dropFirstSends = false; // the reply to the first arrival of each request is lost
    quint32 dropSeed = 0; // the random choice repeats for the same seed; 0: a new one each run
};

class DoorStationSimulator : public QObject
{
    Q_OBJECT

public:
    explicit DoorStationSimulator(QObject *parent = nullptr);
    ~DoorStationSimulator() override;

    // Opens a pseudo-terminal; the tool opens slavePath() as its serial port.
    Status open();
    void close();
    bool isOpen() const { return m_master >= 0; }
    QString slavePath() const { return m_slavePath; }

    // Acknowledge every frame of the tool (code below 0xF0), as real traffic does.
    void setAcknowledge(bool on) { m_acknowledge = on; }
    bool acknowledges() const { return m_acknowledge; }

    SimulatorFaults &faults() { return m_faults; }
    void setFaults(const SimulatorFaults &faults) { m_faults = faults; }

    // Declares a door station (StationCode: door-station number and gate port, 6 digits).
    // Stations also come into being when they are first addressed, unless only declared
    // stations answer.
    void addStation(const QString &stationCode);
    // Several door stations on one line: a frame reaches only a declared station of its number
    // (and gate, where it names one); a frame that reaches none gets no acknowledgement and no
    // reply, as on a line where no such door station is wired.
    void setOnlyDeclaredStations(bool on) { m_onlyDeclared = on; }
    void setPhones(const QString &stationCode, const QVector<StoredPhone> &phones);
    QStringList stationCodes() const { return m_stations.keys(); }
    DoorStationState station(const QString &stationCode) const
    {
        return m_stations.value(stationCode.toUpper());
    }

    // Replies lost on purpose (dropReply, dropFirstSends, dropFraction).
    int lostReplies() const { return m_lost; }
    // Requests that arrived while the door station was busy storing a record, and were ignored.
    const QVector<QByteArray> &ignoredWhileBusy() const { return m_ignored; }
    // The time a frame of this many bytes takes on the line (0 without a baud rate).
    double wireMs(qsizetype bytes) const;

    // Every payload received, the tool's acknowledgements included, in order.
    const QVector<QByteArray> &received() const { return m_received; }
    // The payloads answered as requests (codes below 0xF0), in order.
    const QVector<QByteArray> &requests() const { return m_requests; }
    void clearLog();

    // A card held to the reader of a door station: a 0x20..0x22 report.
    Status sendCardReport(quint32 cardNumber, quint8 code = 0x20, quint16 tag = 0x0001);

    // Puts bytes onto the line as they are (split as the faults say): for frames of any
    // code, or noise.
    Status writeRaw(const QByteArray &bytes);

    // Writes the replies held back for merging now.
    void flushHeldReplies();

    // Whether bytes are still to go onto the line: late replies, split pieces, a full line.
    // Replies held back for merging wait for the next request and do not count.
    bool outputPending() const;

signals:
    // A request arrived; number counts requests from 1.
    void requestReceived(int number, const QByteArray &payload);
    // Bytes went onto the line (one write).
    void bytesWritten(const QByteArray &bytes);

private:
    void readMaster();
    void handlePayload(const QByteArray &payload);
    QByteArray answer(const QByteArray &request);
    QByteArray answerDirectory(const QByteArray &request);
    QByteArray answerClearPhones(const QByteArray &request);
    QByteArray answerShortRecord(const QByteArray &request);
    QByteArray answerCardRegistration(const QByteArray &request);

    // The door stations a request that names only the door-station number reaches.
    QStringList stationsOfNumber(const QString &stationNumber);
    // Whether a declared door station hears the request (always, when any station answers).
    bool reachesStation(const QByteArray &request) const;
    QByteArray replyNumber(const QByteArray &requestNumber) const;

    // Sends a reply, or loses it; at is when the door station is ready to send it (ms of the
    // line's clock). Returns when its last byte leaves (or would have left).
    qint64 sendReply(int request, const QByteArray &payload, qint64 at, bool firstSend);
    // Bytes that leave when the line is free after at: released when their last byte is sent.
    qint64 sendOnLine(const QByteArray &bytes, qint64 at, bool reply);
    // When the last byte of a received frame has come in at the line's speed.
    qint64 arrivalOf(const QByteArray &payload);
    void releaseReply(const QByteArray &frame);
    QByteArray frameOf(const QByteArray &payload, bool corrupt = false) const;
    void sendBytes(const QByteArray &bytes);
    void pump();
    void writeOut();

    struct Piece
    {
        QByteArray bytes;
        int gapMs = 0; // pause before this piece
    };

    int m_master = -1;
    int m_slaveHold = -1; // our own slave handle: the tool may close and reopen freely
    QString m_slavePath;
    QSocketNotifier *m_readNotifier = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;

    FrameReceiver m_frames;
    bool m_acknowledge = false;
    bool m_onlyDeclared = false;
    quint16 m_ackCounter = 0;
    SimulatorFaults m_faults;

    QMap<QString, DoorStationState> m_stations;
    QVector<QByteArray> m_received;
    QVector<QByteArray> m_requests;
    int m_requestCount = 0;

    int m_delayedReplies = 0; // answered late, not yet released
    QElapsedTimer m_clock;    // the line's time
    qint64 m_inboundFreeAt = 0;
    qint64 m_outboundFreeAt = 0;
    qint64 m_busyUntil = 0;
    QVector<QByteArray> m_ignored;
    QSet<QByteArray> m_seenRequests;
    QRandomGenerator m_random;
    std::optional<quint32> m_seeded; // the dropSeed m_random was last set up for
    int m_lost = 0;
    QByteArray m_heldReplies;
    int m_heldCount = 0;
    QQueue<Piece> m_pieces;
    QTimer m_gapTimer;
    QByteArray m_unwritten; // what the line did not take yet
};

// The phone a door station keeps from a long-form record request (its payload bytes), as it
// stores what a download sends; nothing for a payload too short to be one.
std::optional<StoredPhone> phoneOfLongRecord(const QByteArray &request);

// What a door station holds after the phones were downloaded with host information into the
// door station stationCode, in that order; an Error names a phone that cannot be sent.
Result<QVector<StoredPhone>> phonesDownloaded(const QList<TIndoorPhoneItem> &phones,
                                              const QString &stationCode);

// count indoor phones for a demonstration or a read-back: ten rooms per floor from 0101 on,
// host names "Room" + room, distributor = floor, port = place on the floor, password 1234,
// ring 1, record index 1 .. count. At most 640 (64 floors).
QVector<StoredPhone> samplePhones(int count);
