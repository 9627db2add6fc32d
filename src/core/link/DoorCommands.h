#pragma once

// The directory messages exchanged with a door station: requests that read, download
// and clear indoor-phone records, the tests that recognise their replies, and the
// decoder of a read-back record. Requests are hex text for BuildFrame; replies are
// the upper-case hex text of a received payload.

#include "core/common/Result.h"

#include <QString>

namespace DoorCode {
inline constexpr quint8 Directory = 0x06;   // the 0x06 family: read, download, clear host names
inline constexpr quint8 ClearPhones = 0xE7; // clear indoor phones
inline constexpr quint8 ClearPhonesReply = 0xD6; // indoor phones cleared
inline constexpr quint8 ShortRecord = 0xE0;      // download record without host information
inline constexpr quint8 ShortRecordReply = 0xD9; // short record stored
} // namespace DoorCode

// Function byte (byte 7) of the 0x06 family. A reply carries the request's function + 1.
namespace DoorFunction {
inline constexpr quint8 ReadRecord = 0x01;
inline constexpr quint8 RecordRead = 0x02;
inline constexpr quint8 DownloadLong = 0x03;
inline constexpr quint8 LongStored = 0x04;
inline constexpr quint8 ClearHostNames = 0x05;
inline constexpr quint8 HostNamesCleared = 0x06;
inline constexpr quint8 ReadTotal = 0x07;
inline constexpr quint8 TotalRead = 0x08;
} // namespace DoorFunction

// Four decimal digits of a door-station number typed with 1 to 4 digits.
Result<QString> makeStationNumber(const QString &typed);

// StationCode of a directory run: door-station number (4 digits) and gate port (2 digits).
Result<QString> makeStationCode(const QString &stationNumber, const QString &gatePort);

// One indoor phone as the door station stores it.
struct IndoorPhoneRecord
{
    QString hostName;
    QString room; // four decimal digits
    int distributor = 1;
    int port = 1;
    QString password; // up to four decimal digits, padded on the left
    QString ring;     // ring type, one or two digits
    int floor = 0;    // -127 .. 127; below ground as negative numbers
};

QString readTotalRequest(const QString &stationCode);
Result<QString> readRecordRequest(const QString &stationCode, int recordIndex);
Result<QString> longRecordRequest(const QString &stationCode, const IndoorPhoneRecord &record,
                                  int recordIndex);
QString clearHostNamesRequest(const QString &stationCode);
QString clearIndoorPhonesRequest(const QString &stationNumber);
Result<QString> shortRecordRequest(const QString &stationNumber, const IndoorPhoneRecord &record);

// Four hex digits: the distributor number and port that a short-record reply echoes.
QString shortRecordReplyKey(const IndoorPhoneRecord &record);

// The request a run is waiting on; what its reply must match.
struct RequestInFlight
{
    enum Kind
    {
        ReadTotal,
        ReadRecord,
        DownloadLong,
        ClearHostNames,
        ClearIndoorPhones,
        DownloadShort
    };

    Kind kind = ReadTotal;
    QString stationCode; // 6 hex digits; only the first 4 for 0xD6 and 0xD9 replies
    int recordIndex = 0; // read record k
    QString sentHex;     // the long record request sent, for its echo
    QString replyKey;    // distributor and port of the short record sent
};

// Whether the payload (upper-case hex) is the awaited reply to the request in flight.
// A reply too short for a field it is compared on never matches.
bool isAwaitedReply(const QString &replyHex, const RequestInFlight &request);

// The number of records held, from an accepted read-total reply.
Result<int> decodeRecordTotal(const QString &replyHex);

// One record read back, in the directory's text form.
struct ReadBackRecord
{
    QString hostName;
    QString room;        // four hex digits
    QString distributor; // decimal
    QString port;        // decimal
    QString password;    // four hex digits
    QString ring;        // two hex digits
    int floor = 0;       // -8 .. 64; anything else reads as 0
};

Result<ReadBackRecord> decodeRecordReply(const QString &replyHex);

// Floor byte of a record: sign and magnitude; and back, with out-of-range values as 0.
Result<quint8> encodeFloor(int floor);
int decodeFloor(quint8 value);
