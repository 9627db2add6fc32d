/*
 * Plays one or more door stations at the master end of a pseudo-terminal whose slave end the tool
 * opens as its serial port. readMaster drains the master and cuts the bytes into payloads.
 * handlePayload times each one, logs it and filters it, then hands it to a per-code answer
 * function that updates m_stations and builds the reply payload. sendReply applies the drop,
 * corrupt, delay and merge faults, and sendOnLine schedules the reply by the line's clock.
 * sendBytes cuts outgoing bytes into pieces, pump paces them with m_gapTimer, and writeOut writes
 * them without blocking, resuming through the write notifier. open must come before anything goes
 * out, and close discards queued output.
 */
#include "DoorStationSimulator.h"

#include "core/link/CardCommands.h"
#include "core/link/DoorCommands.h"
#include "core/link/SerialLink.h"
#include "core/transfer/TransferJobs.h"

#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Offsets in the 0x06 family.
constexpr int AnswererAt = 4; // bytes 4 .. 6 of a reply: the answering StationCode
// Byte 7 carries the function code of a directory request, and of its reply as the request's
// function plus one.
constexpr int FunctionAt = 7;
constexpr int RecordAt = 8; // long record: bytes 8 .. 28
// 1 name index + 10 name + 2 room + 1 distributor + 1 port + 2 password + 1 ring + 2 index + 1
// floor = 21 bytes.
constexpr int RecordSize = 21;
constexpr int DirectoryHeaderSize = 8;
constexpr int HostNameSize = 10;

// Payload sizes below which a request is not understood (and left unanswered).
constexpr int ReadRecordSize = 10;
// 8 + 21 = 29 bytes: the header through the function byte, then one full record.
constexpr int LongRecordSize = RecordAt + RecordSize;
constexpr int ClearPhonesSize = 3;
// Layout: the number at 1..2, room 3..4, distributor 5, port 6, ring 7, password 8..9 and floor
// 10, so byte 10 must exist.
constexpr int ShortRecordSize = 11;
// The nine floor bytes at 16..24 are the last field read, so 25 bytes are needed.
constexpr int CardRegistrationSize = 25;

// QByteArray::at gives a char, which may be signed; the cast keeps 0x80..0xFF from turning
// negative before shifts and comparisons.
quint8 byteAt(const QByteArray &bytes, int at)
{
    return static_cast<quint8>(bytes.at(at));
}

// Big-endian: bytes 0x01 0x02 give 0x0102.
quint16 wordAt(const QByteArray &bytes, int at)
{
    return static_cast<quint16>((byteAt(bytes, at) << 8) | byteAt(bytes, at + 1));
}

// High byte first, matching wordAt.
void appendWord(QByteArray &bytes, quint16 value)
{
    bytes.append(static_cast<char>(value >> 8));
    bytes.append(static_cast<char>(value & 0xFF));
}

// A field kept as hex text back into its bytes; text that is not hex gives zero bytes.
QByteArray hexField(const QString &text, int size)
{
    // Only the last 2*size digits are kept, so longer text loses its leading digits.
    auto bytes = fromHexText(PadLeft(text, 2 * size).right(2 * size));
    return bytes ? *bytes : QByteArray(size, '\0');
}

// A range running past the end yields fewer bytes; nothing checks the length here.
QString hexText(const QByteArray &bytes, int at, int size)
{
    return toHexText(bytes.mid(at, size));
}

// Bytes 8 .. 28 of a record reply, with the index the door station numbers it by.
QByteArray encodeRecord(const StoredPhone &phone, quint16 index)
{
    QByteArray record;
    record.append(static_cast<char>(phone.nameIndex));
    // Names longer than ten bytes are cut; shorter ones are zero-filled to exactly ten on the next
    // line, so the record stays 21 bytes.
    QByteArray name = phone.hostName.toLatin1().left(HostNameSize);
    name.append(QByteArray(HostNameSize - name.size(), '\0'));
    record.append(name);
    record.append(hexField(phone.room, 2));
    record.append(static_cast<char>(phone.distributor));
    record.append(static_cast<char>(phone.port));
    record.append(hexField(phone.password, 2));
    record.append(static_cast<char>(phone.ring));
    // The index given by the caller is written, not phone.recordIndex: a read-back numbers records
    // by their position in the held list.
    appendWord(record, index);
    record.append(static_cast<char>(phone.floor));
    return record;
}

// Every frame carries five bytes beyond its payload: start, address, length and check.
constexpr int FrameOverhead = 5;

// Requests after which a door station writes a record into its memory.
bool storesRecord(const QByteArray &request)
{
    // Used only to start the busy period that follows a memory write; directory reads and card
    // reports never set it.
    const quint8 code = byteAt(request, 0);
    if (code == DoorCode::ShortRecord || code == CardCode::Registration)
        return true;
    return code == DoorCode::Directory && request.size() > FunctionAt &&
           byteAt(request, FunctionAt) == DoorFunction::DownloadLong;
}

// Mirrors encodeRecord; offset 19 is 8 + 1 + 10. Callers must have checked LongRecordSize, because
// byteAt reads up to byte 28 unguarded. The name ends at its first zero byte.
StoredPhone decodeLongRecord(const QByteArray &request)
{
    StoredPhone phone;
    phone.nameIndex = byteAt(request, RecordAt);
    const QByteArray name = request.mid(RecordAt + 1, HostNameSize);
    const qsizetype end = name.indexOf('\0');
    phone.hostName = QString::fromLatin1(end < 0 ? name : name.left(end));
    phone.room = hexText(request, 19, 2);
    phone.distributor = byteAt(request, 21);
    phone.port = byteAt(request, 22);
    phone.password = hexText(request, 23, 2);
    phone.ring = byteAt(request, 25);
    phone.recordIndex = wordAt(request, 26);
    phone.floor = byteAt(request, 28);
    return phone;
}

// A record for a room already held replaces it where it stands; a new room goes last.
void storePhone(QVector<StoredPhone> &phones, const StoredPhone &phone)
{
    // The room is the only key: two records with the same room digits never coexist in one
    // station.
    for (StoredPhone &held : phones) {
        if (held.room == phone.room) {
            held = phone;
            return;
        }
    }
    phones.append(phone);
}

} // namespace

DoorStationSimulator::DoorStationSimulator(QObject *parent) : QObject(parent)
{
    // The line's clock counts from construction; every arrival, busy and free-at time is in its
    // milliseconds.
    m_clock.start();
    m_gapTimer.setSingleShot(true);
    // The single-shot gap timer resumes pump once the pause before a split piece is over.
    connect(&m_gapTimer, &QTimer::timeout, this, &DoorStationSimulator::pump);
}

DoorStationSimulator::~DoorStationSimulator()
{
    close();
}

Status DoorStationSimulator::open()
{
    // A second open first releases the old pseudo-terminal and drops queued output.
    close();
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0)
        return Error{
            QStringLiteral("No pseudo-terminal: %1").arg(QString::fromLocal8Bit(strerror(errno)))};
    char name[128] = {};
    if (grantpt(master) != 0 || unlockpt(master) != 0 ||
        ptsname_r(master, name, sizeof name) != 0) {
        // errno is saved before ::close can overwrite it.
        const int err = errno;
        ::close(master);
        return Error{QStringLiteral("Pseudo-terminal not usable: %1")
                         .arg(QString::fromLocal8Bit(strerror(err)))};
    }
    // Holding the far end open ourselves keeps the line up while the tool closes and
    // reopens its port; otherwise the master reports a hang-up in between.
    const int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) {
        const int err = errno;
        ::close(master);
        return Error{QStringLiteral("%1: %2").arg(QString::fromLocal8Bit(name),
                                                  QString::fromLocal8Bit(strerror(err)))};
    }
    // Binary line: no echo of our replies back to us, no line editing, no CR/LF mapping.
    termios settings{};
    // If the settings cannot be read, the line keeps its defaults and open still succeeds.
    if (tcgetattr(slave, &settings) == 0) {
        cfmakeraw(&settings);
        cfsetspeed(&settings, B9600);
        tcsetattr(slave, TCSANOW, &settings);
    }
    fcntl(master, F_SETFD, FD_CLOEXEC);
    // Non-blocking, so the read loop and writeOut stop on EAGAIN instead of stalling the event
    // loop.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);

    m_master = master;
    m_slaveHold = slave;
    m_slavePath = QString::fromLocal8Bit(name);
    m_readNotifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &DoorStationSimulator::readMaster);
    m_writeNotifier = new QSocketNotifier(m_master, QSocketNotifier::Write, this);
    // Enabled only when a write would block; otherwise it would fire continually on a writable
    // master.
    m_writeNotifier->setEnabled(false);
    // Once the master takes bytes again, the rest of the current piece goes first, then the queue
    // continues.
    connect(m_writeNotifier, &QSocketNotifier::activated, this, [this] {
        writeOut();
        pump();
    });
    return Status::success();
}

void DoorStationSimulator::close()
{
    // The notifiers are deleted before their descriptor is closed, so none watches a closed
    // handle. Stations, logs and held merge replies survive close.
    delete m_readNotifier;
    m_readNotifier = nullptr;
    delete m_writeNotifier;
    m_writeNotifier = nullptr;
    if (m_master >= 0)
        ::close(m_master);
    if (m_slaveHold >= 0)
        ::close(m_slaveHold);
    m_master = -1;
    m_slaveHold = -1;
    m_gapTimer.stop();
    m_pieces.clear();
    m_unwritten.clear();
}

void DoorStationSimulator::addStation(const QString &stationCode)
{
    // Keys are kept upper case; setPhones and station convert the same way, so callers may pass
    // either case. A station already there keeps its state.
    const QString code = stationCode.toUpper();
    if (!m_stations.contains(code))
        m_stations.insert(code, {});
}

void DoorStationSimulator::setPhones(const QString &stationCode, const QVector<StoredPhone> &phones)
{
    // operator[] creates the station if it was not declared.
    m_stations[stationCode.toUpper()].phones = phones;
}

void DoorStationSimulator::clearLog()
{
    // m_requestCount is not reset, so request numbers, and the RequestPick choices that rest on
    // them, continue across a clear. Forgetting m_seenRequests makes the next arrival of each
    // request count as a first send again.
    m_received.clear();
    m_requests.clear();
    m_ignored.clear();
    m_seenRequests.clear();
}

Status DoorStationSimulator::sendCardReport(quint32 cardNumber, quint8 code, quint16 tag)
{
    if (!isOpen())
        return Error{QStringLiteral("The simulator is not open")};
    if (!isCardReport(code))
        return Error{
            QStringLiteral("0x%1 is not a card report").arg(code, 2, 16, QLatin1Char('0'))};
    // Seven payload bytes: the code, the tag, then the card number high word first, e.g.
    // 0x00012345 gives 00 01 23 45.
    QByteArray report;
    report.append(static_cast<char>(code));
    appendWord(report, tag);
    appendWord(report, static_cast<quint16>(cardNumber >> 16));
    appendWord(report, static_cast<quint16>(cardNumber & 0xFFFF));
    // Goes straight to the line, outside the line-clock timing used for replies.
    sendBytes(frameOf(report));
    return Status::success();
}

Status DoorStationSimulator::writeRaw(const QByteArray &bytes)
{
    if (!isOpen())
        return Error{QStringLiteral("The simulator is not open")};
    sendBytes(bytes);
    return Status::success();
}

void DoorStationSimulator::flushHeldReplies()
{
    if (m_heldReplies.isEmpty())
        return;
    // Copied and cleared before sending, so the count for the next batch starts at zero.
    const QByteArray held = m_heldReplies;
    m_heldReplies.clear();
    m_heldCount = 0;
    sendBytes(held);
}

bool DoorStationSimulator::outputPending() const
{
    return m_delayedReplies > 0 || !m_pieces.isEmpty() || !m_unwritten.isEmpty() ||
           m_gapTimer.isActive();
}

void DoorStationSimulator::readMaster()
{
    QByteArray chunk;
    char buffer[4096];
    for (;;) {
        // Reads until the master has nothing left; n == 0 also ends the loop.
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n > 0) {
            chunk.append(buffer, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && m_readNotifier)
            m_readNotifier->setEnabled(false); // the line is gone; do not spin on it
        break;
    }
    if (chunk.isEmpty())
        return;
    // m_frames is one receiver for every read; each complete payload is handled in arrival order.
    for (const QByteArray &payload : m_frames.ExtractAllFrames(chunk))
        handlePayload(payload);
}

void DoorStationSimulator::handlePayload(const QByteArray &payload)
{
    // Computed before any filtering, so ignored frames and acknowledgements still occupy the
    // inbound line.
    const qint64 arrived = arrivalOf(payload);
    m_received.append(payload);
    if (payload.isEmpty())
        return;
    const quint8 code = byteAt(payload, 0);
    if (code >= 0xF0) // the tool's own acknowledgements: nothing to answer
        return;
    // The arrival time, not the current time, is compared, so at a set baud a frame still on the
    // wire when the busy period ends is heard.
    if (arrived < m_busyUntil) {
        // Writing its memory, the door station hears nothing.
        m_ignored.append(payload);
        return;
    }

    if (!reachesStation(payload))
        return; // no door station of that number on the line
    m_requests.append(payload);
    // Only requests that reach a station are numbered; dropReply and corruptCrc pick by this
    // number.
    const int number = ++m_requestCount;
    emit requestReceived(number, payload);

    if (m_acknowledge)
        sendOnLine(m_faults.garbage + acknowledgementFrame(code, ++m_ackCounter), arrived, false);
    // The door station acts on a request even when its reply is lost on the way.
    const bool firstSend = !m_seenRequests.contains(payload);
    m_seenRequests.insert(payload);
    const qint64 replied = sendReply(number, answer(payload), arrived, firstSend);
    // The busy period runs from when the reply's last byte leaves, or would have left; for an
    // unanswered request that is the arrival time.
    if (m_faults.busyMs > 0 && storesRecord(payload))
        m_busyUntil = replied + m_faults.busyMs;
}

double DoorStationSimulator::wireMs(qsizetype bytes) const
{
    // 8N1: a start bit, eight data bits and a stop bit per byte.
    return m_faults.baud > 0 ? bytes * 10 * 1000.0 / m_faults.baud : 0;
}

qint64 DoorStationSimulator::arrivalOf(const QByteArray &payload)
{
    const qint64 now = m_clock.elapsed();
    if (m_faults.baud <= 0)
        return now;
    // The tool's frames follow one another on its line: each ends its own length later.
    const qint64 start = std::max(now, m_inboundFreeAt);
    // E.g. at 9600 baud, two 20-byte payloads read at 100 ms are 25 bytes each on the line, 26.04
    // ms rounded up to 27: they arrive at 127 and 154.
    m_inboundFreeAt = start + qint64(std::ceil(wireMs(payload.size() + FrameOverhead)));
    return m_inboundFreeAt;
}

qint64 DoorStationSimulator::sendOnLine(const QByteArray &bytes, qint64 at, bool reply)
{
    const qint64 now = m_clock.elapsed();
    qint64 done = at;
    if (m_faults.baud > 0) {
        // E.g. ready at 127 with the line busy until 140, a 30-byte frame takes 31.25 ms, rounded
        // up to 32: done at 172.
        done = std::max(at, m_outboundFreeAt) + qint64(std::ceil(wireMs(bytes.size())));
        m_outboundFreeAt = done;
    }
    auto release = [this, bytes, reply] {
        if (reply)
            releaseReply(bytes);
        else
            sendBytes(bytes);
    };
    // Already due: released now; otherwise a timer releases it, and m_delayedReplies keeps
    // outputPending true meanwhile.
    if (done <= now) {
        release();
        return done;
    }
    ++m_delayedReplies;
    QTimer::singleShot(int(done - now), Qt::PreciseTimer, this, [this, release] {
        --m_delayedReplies;
        release();
    });
    return done;
}

QByteArray DoorStationSimulator::answer(const QByteArray &request)
{
    switch (byteAt(request, 0)) {
    case DoorCode::Directory:
        return answerDirectory(request);
    case DoorCode::ClearPhones:
        return answerClearPhones(request);
    case DoorCode::ShortRecord:
        return answerShortRecord(request);
    case CardCode::Registration:
        return answerCardRegistration(request);
    default:
        // An empty reply means nothing is sent.
        return {}; // not a door-station request
    }
}

QByteArray DoorStationSimulator::answerDirectory(const QByteArray &request)
{
    if (request.size() < DirectoryHeaderSize)
        return {};
    // Directory requests name the full code, number and gate; an unknown station is created here
    // by operator[].
    const QString code = hexText(request, 1, 3);
    DoorStationState &state = m_stations[code];
    const quint8 function = byteAt(request, FunctionAt);

    // answerAs supplies six hex digits that replace the answerer in both places of the header.
    const QByteArray answerer =
        m_faults.answerAs.isEmpty() ? request.mid(1, 3) : hexField(m_faults.answerAs, 3);
    QByteArray reply;
    reply.append(static_cast<char>(DoorCode::Directory));
    reply.append(answerer);
    reply.append(answerer);
    reply.append(static_cast<char>(function + 1));
    Q_ASSERT(reply.size() == AnswererAt + 4);

    switch (function) {
    case DoorFunction::ReadTotal:
        // The count of held phones, high byte first.
        appendWord(reply, static_cast<quint16>(state.phones.size()));
        return reply;
    case DoorFunction::ReadRecord: {
        if (request.size() < ReadRecordSize)
            return {};
        // Records are numbered from 1 in the order held; an index beyond them is not answered.
        const int k = wordAt(request, 8);
        if (k < 1 || k > state.phones.size())
            return {};
        reply.append(encodeRecord(state.phones.at(k - 1), static_cast<quint16>(k)));
        return reply;
    }
    case DoorFunction::DownloadLong:
        if (request.size() < LongRecordSize)
            return {};
        storePhone(state.phones, decodeLongRecord(request));
        // The reply echoes the 21 record bytes as received, not the record as stored.
        reply.append(request.mid(RecordAt, RecordSize));
        return reply;
    case DoorFunction::ClearHostNames:
        // Clearing host names keeps every record; only the name and its index go.
        for (StoredPhone &phone : state.phones) {
            phone.hostName.clear();
            phone.nameIndex = 0;
        }
        return reply;
    default:
        return {};
    }
}

bool DoorStationSimulator::reachesStation(const QByteArray &request) const
{
    if (!m_onlyDeclared)
        return true;
    // A directory request names number and gate; the others the number alone.
    const bool namesGate = byteAt(request, 0) == DoorCode::Directory;
    const int size = namesGate ? 3 : 2;
    // A directory request needs 3 address bytes after the code, the others 2; a shorter request
    // reaches nobody.
    if (request.size() < 1 + size)
        return false;
    const QString addressed = hexText(request, 1, size);
    // Prefix match: six digits pick one station, while four digits reach every gate of that
    // number.
    return std::any_of(m_stations.keyBegin(), m_stations.keyEnd(),
                       [&](const QString &code) { return code.startsWith(addressed); });
}

QStringList DoorStationSimulator::stationsOfNumber(const QString &stationNumber)
{
    QStringList codes;
    for (auto it = m_stations.cbegin(); it != m_stations.cend(); ++it) {
        if (it.key().startsWith(stationNumber))
            codes.append(it.key());
    }
    // Only without only-declared stations can none match here, since reachesStation has already
    // required a match; the number then gains a station with gate 01.
    if (codes.isEmpty()) {
        const QString code = stationNumber + QStringLiteral("01");
        m_stations.insert(code, {});
        codes.append(code);
    }
    return codes;
}

QByteArray DoorStationSimulator::replyNumber(const QByteArray &requestNumber) const
{
    // Only the first four digits of answerAs are used: these replies carry the number without the
    // gate.
    return m_faults.answerAs.isEmpty() ? requestNumber : hexField(m_faults.answerAs.left(4), 2);
}

QByteArray DoorStationSimulator::answerClearPhones(const QByteArray &request)
{
    if (request.size() < ClearPhonesSize)
        return {};
    // Every gate of the number loses its phones; cards stay.
    for (const QString &code : stationsOfNumber(hexText(request, 1, 2)))
        m_stations[code].phones.clear();
    // A fourth byte keeps the reply frame long enough to be taken without waiting for more.
    QByteArray reply;
    // Four bytes: code, two number bytes, and a zero.
    reply.append(static_cast<char>(DoorCode::ClearPhonesReply));
    reply.append(replyNumber(request.mid(1, 2)));
    reply.append('\0');
    return reply;
}

QByteArray DoorStationSimulator::answerShortRecord(const QByteArray &request)
{
    if (request.size() < ShortRecordSize)
        return {};
    const QString room = hexText(request, 3, 2);
    for (const QString &code : stationsOfNumber(hexText(request, 1, 2))) {
        QVector<StoredPhone> &phones = m_stations[code].phones;
        // The short form carries no host name or index: a room already held keeps its own.
        StoredPhone phone;
        for (const StoredPhone &held : phones) {
            if (held.room == room)
                phone = held;
        }
        phone.room = room;
        phone.distributor = byteAt(request, 5);
        phone.port = byteAt(request, 6);
        phone.ring = byteAt(request, 7);
        phone.password = hexText(request, 8, 2);
        phone.floor = byteAt(request, 10);
        storePhone(phones, phone);
    }
    // Eight bytes: code, number, room, a zero, distributor and port.
    QByteArray reply;
    reply.append(static_cast<char>(DoorCode::ShortRecordReply));
    reply.append(replyNumber(request.mid(1, 2)));
    reply.append(request.mid(3, 2)); // room
    reply.append('\0');
    reply.append(request.mid(5, 2)); // distributor and port
    return reply;
}

QByteArray DoorStationSimulator::answerCardRegistration(const QByteArray &request)
{
    if (request.size() < CardRegistrationSize)
        return {};
    const quint8 status = m_faults.cardStatus;
    // A non-zero status stores nothing but still replies, carrying that status.
    if (status == 0) {
        StoredCard card;
        // Card number from bytes 8..11, high word first; bytes 3..7 are not read.
        card.number = (quint32(wordAt(request, 8)) << 16) | wordAt(request, 10);
        card.sequence = wordAt(request, 12);
        card.room = hexText(request, 14, 2);
        card.floors = hexText(request, 16, 9);
        for (const QString &code : stationsOfNumber(hexText(request, 1, 2))) {
            QVector<StoredCard> &cards = m_stations[code].cards;
            auto held = std::find_if(cards.begin(), cards.end(),
                                     [&](const StoredCard &c) { return c.number == card.number; });
            // The card number is the key, so registering a card again replaces its room, floors
            // and sequence.
            if (held != cards.end())
                *held = card;
            else
                cards.append(card);
        }
    }
    QByteArray reply;
    reply.append(static_cast<char>(CardCode::RegistrationReply));
    reply.append(replyNumber(request.mid(1, 2)));
    reply.append(request.mid(12, 2)); // sequence
    reply.append(static_cast<char>(status));
    return reply;
}

QByteArray DoorStationSimulator::frameOf(const QByteArray &payload, bool corrupt) const
{
    // The result of BuildFrame is used without a check.
    QByteArray frame = *BuildFrame(toHexText(payload));
    if (corrupt)
        frame[frame.size() - 1] = static_cast<char>(~byteAt(frame, frame.size() - 1));
    // Noise goes in front of every frame built here, card reports included.
    return m_faults.garbage + frame;
}

qint64 DoorStationSimulator::sendReply(int request, const QByteArray &payload, qint64 at,
                                       bool firstSend)
{
    // No reply: nothing is sent and the ready time comes back unchanged.
    if (payload.isEmpty())
        return at;
    const QByteArray frame = frameOf(payload, m_faults.corruptCrc.matches(request));
    // m_seeded starts empty, so the first reply always seeds; after that, reseeding happens only
    // when dropSeed changes, and the same seed repeats the same choices.
    if (m_seeded != m_faults.dropSeed) {
        m_seeded = m_faults.dropSeed;
        m_random.seed(m_faults.dropSeed != 0 ? m_faults.dropSeed
                                             : QRandomGenerator::global()->generate());
    }
    const bool lost =
        m_faults.dropReply.matches(request) || (m_faults.dropFirstSends && firstSend) ||
        (m_faults.dropFraction > 0 && m_random.generateDouble() < m_faults.dropFraction);
    if (lost) {
        ++m_lost;
        return at + qint64(std::ceil(wireMs(frame.size()))); // stored all the same, in that time
    }
    // Without a baud rate the delay runs on a plain timer; with one, it shifts the ready time on
    // the line clock.
    if (m_faults.replyDelayMs > 0 && m_faults.baud <= 0) {
        ++m_delayedReplies;
        QTimer::singleShot(m_faults.replyDelayMs, this, [this, frame] {
            --m_delayedReplies;
            releaseReply(frame);
        });
        return at + m_faults.replyDelayMs;
    }
    return sendOnLine(frame, at + m_faults.replyDelayMs, true);
}

void DoorStationSimulator::releaseReply(const QByteArray &frame)
{
    // Merging holds each reply until mergeReplies have gathered or flushHeldReplies is called;
    // acknowledgements and raw writes bypass it.
    if (m_faults.mergeReplies <= 1) {
        sendBytes(frame);
        return;
    }
    m_heldReplies.append(frame);
    if (++m_heldCount >= m_faults.mergeReplies)
        flushHeldReplies();
}

void DoorStationSimulator::sendBytes(const QByteArray &bytes)
{
    if (!isOpen() || bytes.isEmpty())
        return;
    // The piece count stays between one and the byte count, so no piece is empty.
    const int pieces = std::clamp<int>(m_faults.splitPieces, 1, bytes.size());
    // E.g. 10 bytes in 3 pieces: pieces of 4, 4 and 2 bytes.
    const qsizetype size = (bytes.size() + pieces - 1) / pieces;
    for (qsizetype at = 0; at < bytes.size(); at += size)
        m_pieces.enqueue({bytes.mid(at, size), at == 0 ? 0 : std::max(0, m_faults.splitGapMs)});
    pump();
}

void DoorStationSimulator::pump()
{
    // One piece at a time: nothing starts while bytes of the last one are left or a gap is being
    // waited out.
    while (m_unwritten.isEmpty() && !m_gapTimer.isActive() && !m_pieces.isEmpty()) {
        Piece &next = m_pieces.head();
        if (next.gapMs > 0) {
            m_gapTimer.start(next.gapMs);
            // The gap is zeroed before waiting, so the piece goes out at once when the timer calls
            // pump again.
            next.gapMs = 0;
            return;
        }
        m_unwritten = m_pieces.dequeue().bytes;
        writeOut();
    }
}

void DoorStationSimulator::writeOut()
{
    while (!m_unwritten.isEmpty() && m_master >= 0) {
        const ssize_t n = ::write(m_master, m_unwritten.constData(), m_unwritten.size());
        // Partial writes are usual on a full pseudo-terminal; the rest is retried from where the
        // write stopped.
        if (n > 0) {
            emit bytesWritten(m_unwritten.left(n));
            m_unwritten.remove(0, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            m_writeNotifier->setEnabled(true); // the reader is behind; go on when it catches up
            return;
        }
        // A zero result or any other error also drops the rest.
        m_unwritten.clear(); // the line refuses bytes: they are lost, as on a real line
    }
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(false);
}

std::optional<StoredPhone> phoneOfLongRecord(const QByteArray &request)
{
    // Only a directory DownloadLong request of full length is decoded; anything else gives
    // nothing.
    if (request.size() < LongRecordSize || byteAt(request, 0) != DoorCode::Directory ||
        byteAt(request, FunctionAt) != DoorFunction::DownloadLong)
        return std::nullopt;
    return decodeLongRecord(request);
}

Result<QVector<StoredPhone>> phonesDownloaded(const QList<TIndoorPhoneItem> &phones,
                                              const QString &stationCode)
{
    QVector<StoredPhone> held;
    for (const TIndoorPhoneItem &phone : phones) {
        // Indices run 1, 2, 3… in list order, the way a download numbers its records.
        const auto request = longRecordRequest(stationCode, recordOf(phone), int(held.size()) + 1);
        if (!request)
            return request.failure();
        const auto bytes = fromHexText(*request);
        const auto stored = bytes ? phoneOfLongRecord(*bytes) : std::nullopt;
        if (!stored)
            return Error{QStringLiteral("Indoor phone %1 cannot be sent").arg(phone.EquipNum)};
        // Each phone is appended in order, with no replacing by room.
        held << *stored;
    }
    return held;
}

QVector<StoredPhone> samplePhones(int count)
{
    QVector<StoredPhone> phones;
    // A negative count gives no phones, and above 640 it stops at 640.
    for (int i = 0; i < std::clamp(count, 0, 640); ++i) {
        // E.g. i = 13 gives floor 2, place 4 and room "0204"; i = 639 gives floor 64 and room
        // "6410".
        const int floor = i / 10 + 1;
        const int place = i % 10 + 1;
        StoredPhone phone;
        phone.room = QStringLiteral("%1").arg(floor * 100 + place, 4, 10, QLatin1Char('0'));
        phone.hostName = QStringLiteral("Room") + phone.room;
        // 'R' - 0x40 = 18, the alphabet place of the R in "Room".
        phone.nameIndex = 'R' - 0x40;
        phone.distributor = static_cast<quint8>(floor);
        phone.port = static_cast<quint8>(place);
        phone.password = QStringLiteral("1234");
        phone.ring = 1;
        phone.recordIndex = static_cast<quint16>(i + 1);
        phone.floor = static_cast<quint8>(floor);
        phones.append(phone);
    }
    return phones;
}
