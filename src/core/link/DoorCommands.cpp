/*
 * Builds the hex-text requests a door station's directory takes: read the total, read a record,
 * download a long or short indoor-phone record, and clear host names or phones. Record fields are
 * checked before any request goes out. isAwaitedReply matches incoming replies against the request
 * in flight, and the decoders read back totals and records. A station code is the four-digit
 * station number followed by the two-character gate port. Directory requests carry the station
 * code, while the clear-phones and short-record requests carry only the station number.
 */
#include "core/link/DoorCommands.h"

#include "core/link/Unit_funcs.h"

#include <QRegularExpression>

namespace {

// Field positions in bytes; in hex text each byte takes two digits.
constexpr int StationCodeAt = 4; // bytes 4 .. 6 of a 0x06 reply
constexpr int FunctionAt = 7;
constexpr int RecordAt = 8;       // long record: index byte, then the host name
constexpr int RecordEchoFrom = 9; // long-form echo compared on bytes 9 .. 26
constexpr int RecordEchoTo = 26;
constexpr int RecordIndexAt = 26; // record reply: bytes 26 .. 27
// The 29 bytes are: code 0, station code 1..3, FFFFFF 4..6, function 7, host name 8..18, room
// 19..20, distributor 21, port 22, password 23..24, ring 25, index 26..27 and floor 28.
// longRecordRequest sends this layout and decodeRecordReply reads it.
constexpr int RecordSize = 29;    // a record reply up to its floor byte
constexpr int TotalAt = 8;        // bytes 8 .. 9

const QString FixedAddress = QStringLiteral("FFFFFF");

QString hex2(int value)
{
    return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
}

QString hex4(int value)
{
    return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')).toUpper();
}

bool isDigits(const QString &text, int minCount, int maxCount)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]*$"));
    return text.size() >= minCount && text.size() <= maxCount && digits.match(text).hasMatch();
}

// Bytes [from, to] of a hex text, or an empty text when the payload is too short.
QString bytesAt(const QString &hex, int from, int to)
{
    // For example, bytes 4..6 need at least 14 digits and return hex.mid(8, 6). An empty result
    // never equals a non-empty expected value.
    if (hex.size() < 2 * (to + 1))
        return {};
    return hex.mid(2 * from, 2 * (to - from + 1));
}

int byteAt(const QString &hex, int at)
{
    bool ok = false;
    const int value = bytesAt(hex, at, at).toInt(&ok, 16);
    // Returns -1 for a missing or non-hex byte, which equals no code or function.
    return ok ? value : -1;
}

QString directoryRequest(const QString &stationCode, quint8 function)
{
    // The code byte, the six-character station code, FFFFFF and the function byte make bytes 0..7
    // of every directory request.
    return hex2(DoorCode::Directory) + stationCode + FixedAddress + hex2(function);
}

struct CheckedRecord
{
    QString room;
    QString password;
    QString ring;
    quint8 floor = 0;
};

Result<CheckedRecord> checkRecord(const IndoorPhoneRecord &record)
{
    if (!isDigits(record.room, 4, 4))
        return Error{
            QStringLiteral("The room number \"%1\" must have four digits").arg(record.room)};
    // Password and ring are padded before the digit check, so shorter input can pass; the room
    // must already have four digits.
    const QString password = PadLeft(record.password, 4);
    if (!isDigits(password, 4, 4))
        return Error{
            QStringLiteral("The password \"%1\" must have four digits").arg(record.password)};
    if (record.distributor < 0 || record.distributor > 255)
        return Error{
            QStringLiteral("The distributor number %1 is out of range").arg(record.distributor)};
    if (record.port < 0 || record.port > 255)
        return Error{QStringLiteral("The distributor port %1 is out of range").arg(record.port)};
    const QString ring = PadLeft(record.ring, 2);
    if (!isDigits(ring, 2, 2))
        return Error{QStringLiteral("The ring type \"%1\" is not valid").arg(record.ring)};
    auto floor = encodeFloor(record.floor);
    if (!floor)
        return floor.failure();
    return CheckedRecord{record.room, password, ring, *floor};
}

} // namespace

Result<QString> makeStationNumber(const QString &typed)
{
    if (!isDigits(typed, 1, 4))
        return Error{QStringLiteral("The door-station number must have 1 to 4 digits")};
    return PadLeft(typed, 4);
}

Result<QString> makeStationCode(const QString &stationNumber, const QString &gatePort)
{
    auto number = makeStationNumber(stationNumber);
    if (!number)
        return number;
    if (!isDigits(gatePort, 1, 1))
        return Error{QStringLiteral("The gate port must be one digit")};
    return *number + PadLeft(gatePort, 2);
}

Result<quint8> encodeFloor(int floor)
{
    if (floor < -127 || floor > 127)
        return Error{QStringLiteral("The floor %1 is out of range").arg(floor)};
    // Sign and magnitude: -3 gives 0x83, and 5 gives 0x05.
    return static_cast<quint8>(floor < 0 ? 0x80 + -floor : floor);
}

int decodeFloor(quint8 value)
{
    const int floor = value > 128 ? -(value - 128) : value;
    // Floors outside -8..64 read back as 0, for example 0x7F. 0x80 reads as 128, so it also gives
    // 0.
    return (floor > 64 || floor < -8) ? 0 : floor;
}

QString readTotalRequest(const QString &stationCode)
{
    return directoryRequest(stationCode, DoorFunction::ReadTotal);
}

Result<QString> readRecordRequest(const QString &stationCode, int recordIndex)
{
    if (recordIndex < 0 || recordIndex > 0xFFFF)
        return Error{QStringLiteral("The record index %1 is out of range").arg(recordIndex)};
    return directoryRequest(stationCode, DoorFunction::ReadRecord) + hex4(recordIndex);
}

Result<QString> longRecordRequest(const QString &stationCode, const IndoorPhoneRecord &record,
                                  int recordIndex)
{
    auto name = EncodeHostName(record.hostName);
    if (!name)
        return name;
    // The 22 hex digits fill bytes 8..18 of the record.
    if (name->size() != 22)
        return Error{QStringLiteral("The host name \"%1\" does not fit").arg(record.hostName)};
    auto checked = checkRecord(record);
    if (!checked)
        return checked.failure();
    if (recordIndex < 0 || recordIndex > 0xFFFF)
        return Error{QStringLiteral("The record index %1 is out of range").arg(recordIndex)};
    // Here the password comes before the ring; the short record has them the other way round.
    return directoryRequest(stationCode, DoorFunction::DownloadLong) + *name + checked->room +
           hex2(record.distributor) + hex2(record.port) + checked->password + checked->ring +
           hex4(recordIndex) + hex2(checked->floor);
}

QString clearHostNamesRequest(const QString &stationCode)
{
    return directoryRequest(stationCode, DoorFunction::ClearHostNames);
}

QString clearIndoorPhonesRequest(const QString &stationNumber)
{
    return hex2(DoorCode::ClearPhones) + stationNumber + QStringLiteral("000000");
}

Result<QString> shortRecordRequest(const QString &stationNumber, const IndoorPhoneRecord &record)
{
    auto checked = checkRecord(record);
    if (!checked)
        return checked.failure();
    // The layout is code, station number in bytes 1..2, room, distributor, port, ring, password,
    // then floor.
    return hex2(DoorCode::ShortRecord) + stationNumber + checked->room + hex2(record.distributor) +
           hex2(record.port) + checked->ring + checked->password + hex2(checked->floor);
}

QString shortRecordReplyKey(const IndoorPhoneRecord &record)
{
    // These are the short record's distributor and port bytes, which isAwaitedReply expects at
    // bytes 6..7 of the reply.
    return hex2(record.distributor) + hex2(record.port);
}

bool isAwaitedReply(const QString &replyHex, const RequestInFlight &request)
{
    const int code = byteAt(replyHex, 0);
    // The first four characters of the station code are the station number that the clear-phones
    // and short-record replies carry.
    const QString stationNumber = request.stationCode.left(4);

    auto directoryReply = [&](quint8 function) {
        return code == DoorCode::Directory &&
               bytesAt(replyHex, StationCodeAt, StationCodeAt + 2) == request.stationCode &&
               byteAt(replyHex, FunctionAt) == function;
    };

    switch (request.kind) {
    case RequestInFlight::ReadTotal:
        // The 20 digits make sure bytes 8..9 are there for decodeRecordTotal.
        return directoryReply(DoorFunction::TotalRead) && replyHex.size() >= 2 * (TotalAt + 2);
    case RequestInFlight::ReadRecord:
        // The reply needs the whole 29-byte record and the same index in bytes 26..27, so a reply
        // for another record does not match.
        return directoryReply(DoorFunction::RecordRead) && replyHex.size() >= 2 * RecordSize &&
               bytesAt(replyHex, RecordIndexAt, RecordIndexAt + 1) == hex4(request.recordIndex);
    case RequestInFlight::DownloadLong: {
        const QString echo = bytesAt(replyHex, RecordEchoFrom, RecordEchoTo);
        // Bytes 9..26, from the host name through the index's high byte, must equal those sent.
        // Both texts must reach byte 26.
        return directoryReply(DoorFunction::LongStored) && !echo.isEmpty() &&
               echo == bytesAt(request.sentHex, RecordEchoFrom, RecordEchoTo);
    }
    case RequestInFlight::ClearHostNames:
        return directoryReply(DoorFunction::HostNamesCleared);
    case RequestInFlight::ClearIndoorPhones:
        return code == DoorCode::ClearPhonesReply && bytesAt(replyHex, 1, 2) == stationNumber;
    case RequestInFlight::DownloadShort:
        return code == DoorCode::ShortRecordReply && bytesAt(replyHex, 1, 2) == stationNumber &&
               bytesAt(replyHex, 6, 7) == request.replyKey;
    }
    return false;
}

Result<int> decodeRecordTotal(const QString &replyHex)
{
    bool ok = false;
    // The count is big-endian in bytes 8..9, so "0012" gives 18. A short reply yields empty text,
    // and ok is false.
    const int total = bytesAt(replyHex, TotalAt, TotalAt + 1).toInt(&ok, 16);
    if (!ok)
        return Error{QStringLiteral("The read-total reply is too short")};
    return total;
}

Result<ReadBackRecord> decodeRecordReply(const QString &replyHex)
{
    auto bytes = fromHexText(replyHex);
    if (!bytes)
        return bytes.failure();
    if (bytes->size() < RecordSize)
        return Error{QStringLiteral("The record reply is too short")};

    auto byte = [&](int at) {
        return static_cast<quint8>(bytes->at(at));
    };
    ReadBackRecord record;
    // Byte 8 is the index byte. The name is the ten bytes after it, cut at the first NUL and read
    // as Latin-1.
    const QByteArray name = bytes->mid(RecordAt + 1, 10);
    const qsizetype end = name.indexOf('\0');
    record.hostName = QString::fromLatin1(end < 0 ? name : name.left(end));
    // Room, password and ring stay as the hex digits the request wrote, in upper case. Distributor
    // and port become decimal, so 0x15 gives "21".
    record.room = bytesAt(replyHex, 19, 20).toUpper();
    record.distributor = QString::number(byte(21));
    record.port = QString::number(byte(22));
    record.password = bytesAt(replyHex, 23, 24).toUpper();
    record.ring = bytesAt(replyHex, 25, 25).toUpper();
    record.floor = decodeFloor(byte(28));
    return record;
}
