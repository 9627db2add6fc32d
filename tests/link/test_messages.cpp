/*
 * Checks the hex encodings used to talk to door stations. Requests are built as hex strings,
 * wrapped by BuildFrame and printed with toSpacedHex. Replies are either decoded or matched
 * against the request they answer. Every test compares against fixed hex, so a change to field
 * order, padding or width in a builder shows up here as a mismatch. The lobby record and the
 * Station code feed most tests, and directoryReply builds replies in the shape the matching code
 * expects. Data-driven tests pair a _data function with its test, and a row whose expected text is
 * empty stands for refused input.
 */
#include "core/link/CardCommands.h"
#include "core/link/DoorCommands.h"
#include "core/link/Unit_funcs.h"

#include <QTest>

namespace {

// Station number 0001 at gate 1, as makeStationCode builds it from "1" and "1" (see stationCodes).
const QString Station = QStringLiteral("000101");

// Dereferences the result directly, so it is only used with payloads BuildFrame accepts.
QString frameOf(const QString &payload)
{
    return toSpacedHex(*BuildFrame(payload));
}

// The same values reappear in the expected hex below: room 0101, distributor 2 as 02, port 3 as
// 03, password 6824, ring 1 as 01 and floor -3 as the byte 83.
IndoorPhoneRecord lobby()
{
    return {QStringLiteral("Lobby"), QStringLiteral("0101"), 2, 3,
            QStringLiteral("6824"),  QStringLiteral("1"),    -3};
}

// A 0x06 reply as a door station would send it.
QString directoryReply(const QString &station, const QString &function, const QString &rest = {})
{
    // A reply carries the station code twice, where requests carry 000101 followed by FFFFFF (see
    // recordLayouts). For Station, function 08 and rest 0003 this gives 06000101000101080003.
    return "06" + station + station + function + rest;
}

} // namespace

class TestMessages : public QObject
{
    Q_OBJECT

private slots:
    void workedFrames()
    {
        // Each frame is 55 FF, a two-byte payload length, the payload and one trailing byte. The
        // read-total payload 06 00 01 01 FF FF FF 07 is 8 bytes, hence 00 08.
        QCOMPARE(frameOf(readTotalRequest(Station)),
                 QString("55 FF 00 08 06 00 01 01 FF FF FF 07 DF"));
        // Record index 1 travels as the two bytes 00 01 after function 01, which makes the payload
        // 10 bytes long (00 0A).
        QCOMPARE(frameOf(*readRecordRequest(Station, 1)),
                 QString("55 FF 00 0A 06 00 01 01 FF FF FF 01 00 01 93"));
        QCOMPARE(frameOf(clearHostNamesRequest(Station)),
                 QString("55 FF 00 08 06 00 01 01 FF FF FF 05 20"));
        // This request takes only the four-digit station number, so its 6-byte payload starts E7
        // 00 01 with no gate and no FFFFFF.
        QCOMPARE(frameOf(clearIndoorPhonesRequest("0001")),
                 QString("55 FF 00 06 E7 00 01 00 00 00 6E"));
    }

    void recordLayouts()
    {
        // Long form: an 8-byte header with function 03, then the record fields, record index 7 as
        // 0007 and the floor byte. That is 29 bytes, or 58 hex digits, in all.
        auto longForm = longRecordRequest(Station, lobby(), 7);
        QVERIFY2(longForm.ok(), qPrintable(longForm.error()));
        QCOMPARE(longForm->size(), 2 * 29);
        // Room, distributor, port, password and ring follow the order of lobby(). Floor -3 is
        // stored as 83, the same byte encodeFloor(-3) gives.
        QCOMPARE(*longForm, QString("06000101FFFFFF03") + "0C4C6F6262790000000000" + "0101" + "02" +
                                "03" + "6824" + "01" + "0007" + "83");

        // Short form: E0, the four-digit station number, then the record with no host name and no
        // index. Here ring comes before password, unlike in the long form.
        auto shortForm = shortRecordRequest("0001", lobby());
        QVERIFY(shortForm.ok());
        QCOMPARE(*shortForm, QString("E0"
                                     "0001"
                                     "0101"
                                     "02"
                                     "03"
                                     "01"
                                     "6824"
                                     "83"));
        QCOMPARE(shortForm->size(), 2 * 11);

        IndoorPhoneRecord padded = lobby();
        padded.password = "12";
        // A two-digit password is left-padded to four digits. Hex digits 16 to 19 are the
        // password, after E0, station, room, distributor, port and ring (2+4+4+2+2+2 = 16).
        QCOMPARE(shortRecordRequest("0001", padded)->mid(16, 4), QString("0012"));
    }

    // Each row puts one bad value into lobby(). The field column names which member the test
    // overwrites.
    void valuesThatDoNotFitAreRefused_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::newRow("room of three digits") << "room"
                                              << "101";
        QTest::newRow("room of five digits") << "room"
                                             << "10101";
        QTest::newRow("room with a letter") << "room"
                                            << "01A1";
        QTest::newRow("password of five digits") << "password"
                                                 << "12345";
        QTest::newRow("password with a letter") << "password"
                                                << "12a4";
        // Distributor and port each take a single byte in both layouts, so 256 and -1 have no
        // encoding.
        QTest::newRow("distributor 256") << "distributor"
                                         << "256";
        QTest::newRow("port -1") << "port"
                                 << "-1";
        QTest::newRow("ring of three digits") << "ring"
                                              << "100";
        // The high bit of the floor byte marks a negative floor (0x83 is -3, 0x40 is 64), so 128
        // cannot be written.
        QTest::newRow("floor 128") << "floor"
                                   << "128";
        QTest::newRow("host name with a digit first") << "host"
                                                      << "9lives";
    }
    void valuesThatDoNotFitAreRefused()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        IndoorPhoneRecord record = lobby();
        if (field == "room")
            record.room = value;
        else if (field == "password")
            record.password = value;
        else if (field == "distributor")
            record.distributor = value.toInt();
        else if (field == "port")
            record.port = value.toInt();
        else if (field == "ring")
            record.ring = value;
        else if (field == "floor")
            record.floor = value.toInt();
        else
            record.hostName = value;
        QVERIFY(!longRecordRequest(Station, record, 1).ok());
        // The short form carries no host name, so a bad host name is checked only against the long
        // form.
        if (field != "host")
            QVERIFY(!shortRecordRequest("0001", record).ok());
    }

    void stationCodes_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("gate");
        QTest::addColumn<QString>("code"); // empty: refused
        // The number is left-padded to four digits and the one-digit gate to two. So "1","1" gives
        // 000101 and "0203","9" gives 020309.
        QTest::newRow("padded") << "1"
                                << "1"
                                << "000101";
        QTest::newRow("four digits") << "0203"
                                     << "9"
                                     << "020309";
        // A five-digit or empty number, a letter, a two-digit gate and an empty gate are each
        // refused.
        QTest::newRow("five digits") << "12345"
                                     << "1"
                                     << "";
        QTest::newRow("empty number") << ""
                                      << "1"
                                      << "";
        QTest::newRow("letter") << "12a"
                                << "1"
                                << "";
        QTest::newRow("gate of two digits") << "1"
                                            << "10"
                                            << "";
        QTest::newRow("no gate") << "1"
                                 << ""
                                 << "";
    }
    void stationCodes()
    {
        QFETCH(QString, number);
        QFETCH(QString, gate);
        QFETCH(QString, code);
        auto made = makeStationCode(number, gate);
        // A row that expects an empty code expects the call itself to fail.
        QCOMPARE(made.ok(), !code.isEmpty());
        if (made.ok())
            QCOMPARE(*made, code);
    }

    void replyRecognition_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("accepted");

        // The long request for lobby() with index 7. The echo a door station returns swaps the
        // 16-hex-digit request header for a reply header with function 04 and keeps the rest.
        const QString sent = *longRecordRequest(Station, lobby(), 7);
        const QString echo = directoryReply(Station, "04") + sent.mid(16);
        using R = RequestInFlight;
        // A total reply must come from the exact station code, carry function 08 and hold the
        // two-byte count after it.
        QTest::newRow("total") << int(R::ReadTotal) << directoryReply(Station, "08", "0003")
                               << true;
        QTest::newRow("total from another door station")
            << int(R::ReadTotal) << directoryReply("000201", "08", "0003") << false;
        // 000102 differs from Station only in its gate, and that alone is enough to refuse it.
        QTest::newRow("total from another gate port")
            << int(R::ReadTotal) << directoryReply("000102", "08", "0003") << false;
        QTest::newRow("total without its count")
            << int(R::ReadTotal) << directoryReply(Station, "08") << false;
        QTest::newRow("total answered with another function")
            << int(R::ReadTotal) << directoryReply(Station, "06", "0003") << false;

        // The reply body is built from three parts. First come the 36 hex digits of record fields
        // taken from the sent request (host name through ring). Then comes index 0005, matching
        // the recordIndex 5 set in replyRecognition. Last comes floor byte 83.
        const QString record = sent.mid(16, 36) + "0005" + "83";
        QTest::newRow("record 5") << int(R::ReadRecord) << directoryReply(Station, "02", record)
                                  << true;
        QString otherIndex = record;
        // Hex digits 36 to 39 of the body are the index, so this swaps 0005 for 0004.
        otherIndex.replace(36, 4, "0004");
        QTest::newRow("record of another index")
            << int(R::ReadRecord) << directoryReply(Station, "02", otherIndex) << false;
        QTest::newRow("record from another door station")
            << int(R::ReadRecord) << directoryReply("000201", "02", record) << false;
        // left(40) keeps the fields and the index but drops the floor byte.
        QTest::newRow("record cut before its floor")
            << int(R::ReadRecord) << directoryReply(Station, "02", record.left(40)) << false;

        QTest::newRow("long echo") << int(R::DownloadLong) << echo << true;
        // 52 hex digits are 26 bytes, three short of the 29 bytes of the long request.
        QTest::newRow("long echo of 26 bytes") << int(R::DownloadLong) << echo.left(52) << false;
        QString wrongEcho = echo;
        // Offset 38 lies just past the 16-digit header and the 22 digits before the room. This
        // rewrites room 0101 to 0202 while keeping the length.
        wrongEcho.replace(38, 4, "0202");
        QTest::newRow("long echo of another room") << int(R::DownloadLong) << wrongEcho << false;

        QTest::newRow("host names cleared")
            << int(R::ClearHostNames) << directoryReply(Station, "06") << true;
        QTest::newRow("host names cleared elsewhere")
            << int(R::ClearHostNames) << directoryReply("000201", "06") << false;

        // Clear-phones replies carry D6 and the four-digit station number only. A trailing gate
        // such as 02 is tolerated, but a different number or fewer than four digits is not.
        QTest::newRow("phones cleared") << int(R::ClearIndoorPhones) << "D60001" << true;
        QTest::newRow("phones cleared, another gate port counts")
            << int(R::ClearIndoorPhones) << "D6000102" << true;
        QTest::newRow("phones cleared at another door station")
            << int(R::ClearIndoorPhones) << "D60002" << false;
        QTest::newRow("phones cleared, cut short") << int(R::ClearIndoorPhones) << "D600" << false;

        // Matched against replyKey from shortRecordReplyKey(lobby()). Changing the last byte away
        // from 03, lobby's port, or dropping it, is refused.
        QTest::newRow("short record stored") << int(R::DownloadShort) << "D900010101000203" << true;
        QTest::newRow("short record of another port")
            << int(R::DownloadShort) << "D900010101000204" << false;
        QTest::newRow("short record reply cut short")
            << int(R::DownloadShort) << "D9000101010002" << false;
    }
    void replyRecognition()
    {
        QFETCH(int, kind);
        QFETCH(QString, reply);
        QFETCH(bool, accepted);
        // One request carries every field any kind might check, so a single setup serves all rows
        // and only kind changes.
        RequestInFlight request;
        request.kind = static_cast<RequestInFlight::Kind>(kind);
        request.stationCode = Station;
        request.recordIndex = 5;
        request.sentHex = *longRecordRequest(Station, lobby(), 7);
        request.replyKey = shortRecordReplyKey(lobby());
        QCOMPARE(isAwaitedReply(reply, request), accepted);
    }

    void recordTotal()
    {
        // The count is two big-endian bytes: 0102 is 1*256 + 2 = 258. A single byte is refused.
        QCOMPARE(*decodeRecordTotal(directoryReply(Station, "08", "0102")), 258);
        QVERIFY(!decodeRecordTotal(directoryReply(Station, "08", "01")).ok());
    }

    void decodeRecord_data()
    {
        QTest::addColumn<QString>("floorByte");
        QTest::addColumn<int>("floor");
        // The high bit marks a negative floor and the low seven bits give its size, so 0x83 is -3
        // and 0x82 is -2. Values the rows call out of range, and 0x80, decode to 0 rather than
        // failing.
        QTest::newRow("-3") << "83" << -3;
        QTest::newRow("0x49 is 73, out of range") << "49" << 0;
        QTest::newRow("0x89 is -9, out of range") << "89" << 0;
        QTest::newRow("0x80") << "80" << 0;
        QTest::newRow("64") << "40" << 64;
        QTest::newRow("0x82") << "82" << -2;
    }
    void decodeRecord()
    {
        QFETCH(QString, floorByte);
        QFETCH(int, floor);
        // Body: host name, room 0101, distributor 02, port 03, password 6824, ring 01, index 0005,
        // then the floor byte under test.
        const QString reply = directoryReply(Station, "02",
                                             "0C4C6F626279000000000001010203682401"
                                             "0005" +
                                                 floorByte);
        auto record = decodeRecordReply(reply);
        QVERIFY2(record.ok(), qPrintable(record.error()));
        QCOMPARE(record->hostName, QString("Lobby"));
        QCOMPARE(record->room, QString("0101"));
        QCOMPARE(record->distributor, QString("2"));
        QCOMPARE(record->port, QString("3"));
        QCOMPARE(record->password, QString("6824"));
        QCOMPARE(record->ring, QString("01"));
        QCOMPARE(record->floor, floor);

        // Losing the floor byte must make the reply undecodable, rather than defaulting the floor.
        QVERIFY(!decodeRecordReply(reply.left(reply.size() - 2)).ok());
    }

    void floorEncoding()
    {
        // encodeFloor and decodeFloor are inverses for -3 and 0x83. -128 has no encoding.
        QCOMPARE(*encodeFloor(-3), quint8(0x83));
        QCOMPARE(*encodeFloor(64), quint8(0x40));
        QCOMPARE(decodeFloor(0x83), -3);
        QVERIFY(!encodeFloor(-128).ok());
    }

    void cardRegistration_data()
    {
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("lift");
        QTest::addColumn<QString>("payload");
        // The payload is 25 bytes, so its frame length is 00 19, as checked at the end of
        // cardRegistration. The card number lands big-endian in four bytes: 0087654321 becomes 05
        // 39 7F B1. The 18 hex digits of lift become the last nine bytes unchanged.
        QTest::newRow("floors 1 to 4")
            << "0087654321"
            << "000F00000000000000"
            << "EE 00 01 00 01 5A 00 00 05 39 7F B1 00 01 01 01 00 0F 00 00 00 00 00 00 00";
        QTest::newRow("no floors")
            << "0087654321" << QString(18, u'0')
            << "EE 00 01 00 01 5A 00 00 05 39 7F B1 00 01 01 01 00 00 00 00 00 00 00 00 00";
        QTest::newRow("floors -1 and 64")
            << "0087654321"
            << "010000000000000080"
            << "EE 00 01 00 01 5A 00 00 05 39 7F B1 00 01 01 01 01 00 00 00 00 00 00 00 80";
        QTest::newRow("largest card")
            << "4294967295" << QString(18, u'0')
            << "EE 00 01 00 01 5A 00 00 FF FF FF FF 00 01 01 01 00 00 00 00 00 00 00 00 00";
    }
    void cardRegistration()
    {
        QFETCH(QString, card);
        QFETCH(QString, lift);
        QFETCH(QString, payload);
        // fromHexText turns the request's hex back into bytes so it can be printed spaced and
        // compared.
        auto request = cardRegistrationRequest({"0001", card, 1, "000100010101", lift});
        QVERIFY2(request.ok(), qPrintable(request.error()));
        QCOMPARE(toSpacedHex(*fromHexText(*request)), payload);
        QCOMPARE(toSpacedHex(*BuildFrame(*request)).left(11), QString("55 FF 00 19"));
    }

    void cardRegistrationRefusals_data()
    {
        QTest::addColumn<QString>("card");
        QTest::addColumn<int>("sequence");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("lift");
        const QString lift(18, u'0');
        // Card numbers must be decimal digits that fit in 32 bits; 4294967296 is one past the
        // largest.
        QTest::newRow("card above 4294967295") << "4294967296" << 1 << "000100010101" << lift;
        QTest::newRow("card with a letter") << "00876x4321" << 1 << "000100010101" << lift;
        QTest::newRow("empty card") << "" << 1 << "000100010101" << lift;
        // A sequence of 65536 no longer fits two bytes.
        QTest::newRow("sequence 65536") << "1" << 65536 << "000100010101" << lift;
        // An owner id of only eight digits, or one whose room has letters, is refused. So is a
        // lift that is shorter than 18 digits or not hex.
        QTest::newRow("owner without a room") << "1" << 1 << "00010001" << lift;
        QTest::newRow("owner room not digits") << "1" << 1 << "00010001ab01" << lift;
        QTest::newRow("lift too short") << "1" << 1 << "000100010101"
                                        << "0F";
        QTest::newRow("lift not hex") << "1" << 1 << "000100010101" << QString(18, u'G');
    }
    void cardRegistrationRefusals()
    {
        QFETCH(QString, card);
        QFETCH(int, sequence);
        QFETCH(QString, owner);
        QFETCH(QString, lift);
        QVERIFY(!cardRegistrationRequest({"0001", card, sequence, owner, lift}).ok());
    }

    void cardReplies()
    {
        // A reply is 2A, the station number, the sequence and a status byte. Both 00 and 05
        // decode, but only 00 counts as registered.
        auto reply = decodeCardRegistrationReply(QByteArray::fromHex("2A0001000100"));
        QVERIFY(reply.ok());
        QCOMPARE(reply->stationNumber, QString("0001"));
        QCOMPARE(reply->sequence, 1);
        QVERIFY(reply->registered());

        auto refused = decodeCardRegistrationReply(QByteArray::fromHex("2A0001000105"));
        QVERIFY(refused.ok());
        QVERIFY(!refused->registered());

        // Five bytes, which lack the status, or a leading code other than 2A, fail to decode.
        QVERIFY(!decodeCardRegistrationReply(QByteArray::fromHex("2A00010001")).ok());
        QVERIFY(!decodeCardRegistrationReply(QByteArray::fromHex("2B0001000100")).ok());
    }

    void cardReports_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("card"); // empty: not accepted
        // Codes 20, 21 and 22 are accepted. The card is the four big-endian bytes after the first
        // three, written as ten decimal digits with leading zeros. Bytes after it are ignored,
        // while a payload cut to six bytes, or code 23, is refused.
        QTest::newRow("0x20, card 1") << QByteArray::fromHex("20AAB000000001") << "0000000001";
        QTest::newRow("0x21, largest") << QByteArray::fromHex("21AAB0FFFFFFFF") << "4294967295";
        QTest::newRow("0x22 with more bytes")
            << QByteArray::fromHex("22000005397FB1EE") << "0087654321";
        QTest::newRow("6 bytes") << QByteArray::fromHex("20AAB0000000") << "";
        QTest::newRow("another code") << QByteArray::fromHex("23AAB000000001") << "";
    }
    void cardReports()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QString, card);
        auto number = decodeCardReport(payload);
        QCOMPARE(number.ok(), !card.isEmpty());
        if (number.ok())
            QCOMPARE(*number, card);
    }
};

QTEST_GUILESS_MAIN(TestMessages)
#include "test_messages.moc"
