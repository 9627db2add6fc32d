/*
 * Checks the serial link codec: the one-byte frame check, building 55 FF frames from payload hex,
 * FrameReceiver's buffered cutting of a byte stream back into payloads, and helpers for padding,
 * host names, card messages and floor flags. Frames from BuildFrame are fed back into
 * FrameReceiver, so both must agree on the header, the two-byte length and the trailing check
 * byte. FrameReceiver keeps unread bytes between calls in a buffer seen through RxBuffer, so each
 * check starts from a new receiver.
 */
#include "core/link/Unit_funcs.h"

#include <QTest>

namespace {

// Removes the spaces before decoding, so grouped hex can be written as in a dump.
QByteArray bytes(const char *spacedHex)
{
    return QByteArray::fromHex(QByteArray(spacedHex).replace(' ', ""));
}

// Gives upper-case byte pairs separated by single spaces, the form every expected frame below is
// written in.
QString hex(const QByteArray &b)
{
    return toSpacedHex(b);
}

} // namespace

class TestCodec : public QObject
{
    Q_OBJECT

private slots:
    void frameCrc_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("crc");
        QTest::newRow("catalogue check 123456789") << QByteArray("123456789") << 0x22;
        QTest::newRow("abc") << QByteArray("abc") << 0xAD;
        // An empty input gives 0xFF.
        QTest::newRow("no bytes") << QByteArray() << 0xFF;
    }
    void frameCrc()
    {
        QFETCH(QByteArray, input);
        QFETCH(int, crc);
        QCOMPARE(FrameCrc(input, input.size()), crc);
    }

    // Compares CrcStep with a bitwise form for all 65536 pairs of running value and data byte. The
    // form xors the byte in, then eight times shifts right and xors 0x81 whenever the dropped bit
    // was 1. CrcStep updates its second argument in place.
    void crcStepMatchesBitwiseForm()
    {
        for (int c0 = 0; c0 < 256; ++c0) {
            for (int d = 0; d < 256; ++d) {
                quint8 bitwise = static_cast<quint8>(c0 ^ d);
                for (int i = 0; i < 8; ++i)
                    bitwise = (bitwise & 1) ? (bitwise >> 1) ^ 0x81 : bitwise >> 1;
                quint8 c = static_cast<quint8>(c0);
                CrcStep(static_cast<quint8>(d), c);
                QCOMPARE(c, bitwise);
            }
        }
    }

    // A frame is 55 FF, the payload length as two bytes with the high byte first, the payload
    // bytes and one check byte. Six payload bytes give 00 06 and 11 bytes in all.
    void buildFrame_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("frame");
        QTest::newRow("clear indoor phones") << "E70001000000"
                                             << "55 FF 00 06 E7 00 01 00 00 00 6E";
        QTest::newRow("empty") << ""
                               << "55 FF 00 00 EB";
        QTest::newRow("one byte") << "06"
                                  << "55 FF 00 01 06 5A";
        QTest::newRow("lower-case digits") << "e70001000000"
                                           << "55 FF 00 06 E7 00 01 00 00 00 6E";
        // A trailing odd digit is dropped, so "067" frames the single byte 06.
        QTest::newRow("odd last digit ignored") << "067"
                                                << "55 FF 00 01 06 5A";
        QTest::newRow("read total") << "06000101FFFFFF07"
                                    << "55 FF 00 08 06 00 01 01 FF FF FF 07 DF";
    }
    void buildFrame()
    {
        QFETCH(QString, payload);
        QFETCH(QString, frame);
        auto built = BuildFrame(payload);
        QVERIFY2(built.ok(), qPrintable(built.error()));
        QCOMPARE(hex(*built), frame);
    }

    // A non-hex digit and a sign are refused, and 256 payload bytes (512 digits) are already too
    // long.
    void buildFrameRefusesBadInput_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::newRow("not hex") << "06G1";
        QTest::newRow("sign") << "-1";
        QTest::newRow("too long") << QString(2 * 256, u'0');
    }
    void buildFrameRefusesBadInput()
    {
        QFETCH(QString, payload);
        auto built = BuildFrame(payload);
        QVERIFY(!built.ok());
        QVERIFY(!built.error().isEmpty());
    }

    // With two frames in one chunk, only the first payload is returned. b's 8 bytes (4 header, 3
    // payload, 1 check) stay buffered. Being fewer than nine, they wait for one more byte, and
    // that byte is what remains.
    void extractTakesOneFramePerCall()
    {
        FrameReceiver rx;
        const QByteArray a = *BuildFrame("06000101FFFFFF0800");
        const QByteArray b = *BuildFrame("D60001");
        auto first = rx.ExtractFrame(a + b);
        QVERIFY(first);
        QCOMPARE(hex(*first), QString("06 00 01 01 FF FF FF 08 00"));
        auto second = rx.ExtractFrame(QByteArray(1, '\x00'));
        QVERIFY(second);
        QCOMPARE(hex(*second), QString("D6 00 01"));
        QCOMPARE(hex(rx.RxBuffer()), QString("00"));
    }

    // A complete six-byte frame is not cut out until at least nine bytes are buffered. Once "01 02
    // 03" arrive, payload 06 is returned and those three bytes stay.
    void extractWaitsForNineBytes()
    {
        FrameReceiver rx;
        QVERIFY(!rx.ExtractFrame(bytes("55 FF 00 01 06 5A")));
        QCOMPARE(rx.RxBuffer().size(), 6);
        QVERIFY(!rx.ExtractFrame(bytes("01 02")));
        auto payload = rx.ExtractFrame(bytes("03"));
        QVERIFY(payload);
        QCOMPARE(hex(*payload), QString("06"));
        QCOMPARE(hex(rx.RxBuffer()), QString("01 02 03"));
    }

    // Each chunk goes to a new receiver; left is what must stay buffered afterwards.
    void extractCutting_data()
    {
        QTest::addColumn<QByteArray>("chunk");
        QTest::addColumn<QString>("payload"); // empty: nothing returned
        QTest::addColumn<QString>("left");
        const QByteArray good = *BuildFrame("D90001010101");
        QByteArray badCrc = good;
        // Flipping the low bit of the last byte spoils only the check byte.
        badCrc[badCrc.size() - 1] = char(badCrc.back() ^ 0x01);
        // Bytes before 55 FF are discarded, including a 55 not followed by FF.
        QTest::newRow("garbage before a frame")
            << bytes("01 02 55 03") + good << "D9 00 01 01 01 01"
            << "";
        // A frame failing its check is dropped and the scan goes on to the next header.
        QTest::newRow("wrong check byte, then a good frame") << badCrc + good << "D9 00 01 01 01 01"
                                                             << "";
        // With no header, the buffer is emptied, even the trailing 55 that could start one.
        QTest::newRow("no header at all is dropped") << bytes("01 02 03 04 55") << ""
                                                     << "";
        // Once a frame is taken by its length, the 55 FF inside its payload is never treated as a
        // start.
        QTest::newRow("header in the payload is not a frame start")
            << *BuildFrame("0655FF0000") + bytes("00") << "06 55 FF 00 00"
            << "00";
        // The good frame is 4 + 6 + 1 = 11 bytes; its first nine stay buffered untouched.
        QTest::newRow("incomplete frame stays") << good.left(9) << "" << hex(good.left(9));
        // The header declares 0x80 = 128 payload bytes but only 100 follow, so 104 bytes sit
        // without a complete frame and are cleared once past 100.
        QByteArray longIncomplete = bytes("55 FF 00 80") + QByteArray(100, '\x01');
        QTest::newRow("incomplete over 100 bytes is dropped") << longIncomplete << ""
                                                              << "";
    }
    void extractCutting()
    {
        QFETCH(QByteArray, chunk);
        QFETCH(QString, payload);
        QFETCH(QString, left);
        FrameReceiver rx;
        auto got = rx.ExtractFrame(chunk);
        QCOMPARE(got ? hex(*got) : QString(), payload);
        QCOMPARE(hex(rx.RxBuffer()), left);
    }

    // ExtractAllFrames returns every complete frame in order. An empty-payload frame adds an empty
    // entry, and the trailing partial header stays for the next chunk.
    void extractAllTakesEveryCompleteFrame()
    {
        FrameReceiver rx;
        const QByteArray empty = *BuildFrame("");
        const QByteArray stream =
            *BuildFrame("0601") + empty + *BuildFrame("0602") + bytes("55 FF 00");
        const auto payloads = rx.ExtractAllFrames(stream);
        QCOMPARE(payloads.size(), 3);
        QCOMPARE(hex(payloads[0]), QString("06 01"));
        QVERIFY(payloads[1].isEmpty()); // a frame with no payload is consumed, not "nothing"
        QCOMPARE(hex(payloads[2]), QString("06 02"));
        QCOMPARE(hex(rx.RxBuffer()), QString("55 FF 00"));
    }

    // PadLeft fills with '0' on the left up to the width and never cuts a longer text.
    void padLeft_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("padded");
        QTest::newRow("empty") << "" << 4 << "0000";
        QTest::newRow("longer is not cut") << "12345" << 4 << "12345";
        QTest::newRow("one digit") << "7" << 2 << "07";
    }
    void padLeft()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QString, padded);
        QCOMPARE(PadLeft(text, width), padded);
    }

    // An accepted name becomes 22 hex digits: one leading byte, then ten name bytes padded with
    // zero bytes. The first letter is upper-cased, so "lobby" gives 4C like "Lobby", and the rest
    // is kept. A name must start with a letter and hold one to ten characters.
    void encodeHostName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("encoded"); // empty: refused
        QTest::newRow("Lobby") << "Lobby"
                               << "0C4C6F6262790000000000";
        QTest::newRow("lobby, lower case") << "lobby"
                                           << "0C4C6F6262790000000000";
        QTest::newRow("a") << "a"
                           << "0141" + QString(18, u'0');
        QTest::newRow("ten letters") << "Abcdefghij"
                                     << "014162636465666768696A";
        QTest::newRow("digit first") << "1abc"
                                     << "";
        QTest::newRow("blank first") << " abc"
                                     << "";
        QTest::newRow("eleven characters") << "Abcdefghijk"
                                           << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void encodeHostName()
    {
        QFETCH(QString, name);
        QFETCH(QString, encoded);
        auto got = EncodeHostName(name);
        if (encoded.isEmpty()) {
            QVERIFY(!got.ok());
            QVERIFY(!got.error().isEmpty());
        } else {
            QVERIFY2(got.ok(), qPrintable(got.error()));
            QCOMPARE(*got, encoded);
        }
    }

    // A message is two code bytes, then a four-byte card number in decimal padded to ten digits
    // (05397FB1 is 87654321). Code bytes 12 and 34 keep their digits, AA..AF give 0A..0F, and
    // B0..B9 give 0G..0P. Trailing digits such as 7F are ignored, and eleven digits are refused.
    void decodeCardMessage_data()
    {
        QTest::addColumn<QString>("hex");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("card");
        QTest::newRow("plain code") << "1234000000017F"
                                    << "1234"
                                    << "0000000001";
        QTest::newRow("AA..AF and B0..B9") << "AFB9FFFFFFFF"
                                           << "0F0P"
                                           << "4294967295";
        QTest::newRow("AB B0") << "ABB005397FB1"
                               << "0B0G"
                               << "0087654321";
    }
    void decodeCardMessage()
    {
        QFETCH(QString, hex);
        QFETCH(QString, code);
        QFETCH(QString, card);
        auto message = DecodeCardMessage(hex);
        QVERIFY(message.ok());
        QCOMPARE(message->code, code);
        QCOMPARE(message->cardNumber, card);
        QVERIFY(!DecodeCardMessage(hex.left(11)).ok());
    }

    // Flags pack into 18 hex digits, nine bytes of eight flags each. Flag k sits in byte k / 8 at
    // bit k % 8 from the low end, so flags 0 and 8 give bytes 01 01.
    void floorBits()
    {
        QVector<int> flags = {1, 0, 0, 0, 0, 0, 0, 0, 1};
        const QString packed = PackFloorBits(flags);
        QCOMPARE(packed, "0101" + QString(14, u'0'));
        auto unpacked = UnpackFloorBits(packed);
        QVERIFY(unpacked.ok());
        for (int k = 0; k < FloorFlagCount; ++k)
            QCOMPARE((*unpacked)[k], (k == 0 || k == 8) ? 1 : 0);

        // A shorter text is aligned to the end, so "01" fills the last byte and sets only flag 64.
        auto short01 = UnpackFloorBits("01");
        QVERIFY(short01.ok());
        for (int k = 0; k < FloorFlagCount; ++k)
            QCOMPARE((*short01)[k], k == 64 ? 1 : 0);

        FloorFlags onlyOnes{};
        // Flag 71 is the top bit of the last byte, 80, and the 2 at flag 3 is not packed.
        onlyOnes[71] = 1;
        onlyOnes[3] = 2; // only entries exactly 1 count
        QCOMPARE(PackFloorBits(onlyOnes), QString(16, u'0') + "80");

        // One non-hex digit refuses the whole text.
        QVERIFY(!UnpackFloorBits("0101000000000000ZZ").ok());
    }
};

QTEST_GUILESS_MAIN(TestCodec)
#include "test_codec.moc"
