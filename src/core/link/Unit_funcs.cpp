/*
 * Encodes and decodes the serial frame and the hex-text fields that ride in it. ExtractFrame cuts
 * frames out of a growing receive buffer: it finds the 0x55 0xFF header, waits for the declared
 * length and checks the trailing FrameCrc byte. BuildFrame produces the same layout from hex text.
 * The host-name, card and floor-bit helpers all go through fromHexText and the two-digit
 * upper-case formatter, so every layer uses the same hex form.
 */
#include "core/link/Unit_funcs.h"

namespace {

// Returns -1 for a character that is not a hex digit; both cases of A to F are accepted.
int hexDigitValue(QChar ch)
{
    const char16_t c = ch.unicode();
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return -1;
}

// Zero-filled to two upper-case digits, so 10 gives "0A"; a value above 0xFF would give more than
// two digits.
QString byteHex(int value)
{
    return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
}

} // namespace

// Each set bit of b = d ^ c XORs eight shifted copies of b into t; bits 1 to 7 of t are kept and
// bit 8 folds into bit 0. Example: b = 0x80 gives t = 0x7F80, so c becomes 0x80 | 1 = 0x81; b =
// 0x01 gives t = 0xFF and c = 0xFE.
void CrcStep(quint8 d, quint8 &c)
{
    const unsigned b = static_cast<quint8>(d ^ c);
    unsigned t = 0;
    for (int shift = 0; shift < 8; ++shift)
        t ^= b << shift;
    c = static_cast<quint8>((t & 0xFE) ^ ((t >> 8) & 0x01));
}

quint8 FrameCrc(const QByteArray &s, int n)
{
    quint8 c = 0;
    const int count = std::min<qsizetype>(n, s.size());
    for (int i = 0; i < count; ++i)
        CrcStep(static_cast<quint8>(s[i]), c);
    return c ^ 0xFF;
}

std::optional<QByteArray> FrameReceiver::ExtractFrame(const QByteArray &chunk)
{
    using namespace FrameLayout;
    static const QByteArray header("\x55\xFF", 2);

    m_rxBuffer.append(chunk);
    while (m_rxBuffer.size() > 2) {
        const qsizetype start = m_rxBuffer.indexOf(header);
        if (start < 0) {
            m_rxBuffer.clear();
            return std::nullopt;
        }
        m_rxBuffer.remove(0, start);
        // The length is read only once more than eight bytes are buffered from the header on, so a
        // short frame stays buffered until further bytes arrive.
        if (m_rxBuffer.size() <= 8)
            return std::nullopt;

        const int length =
            (static_cast<quint8>(m_rxBuffer[2]) << 8) | static_cast<quint8>(m_rxBuffer[3]);
        // An incomplete frame waits for more bytes, but once more than 100 bytes are buffered
        // without completing it, everything buffered is dropped.
        if (m_rxBuffer.size() < length + Overhead) {
            if (m_rxBuffer.size() > 100)
                m_rxBuffer.clear();
            return std::nullopt;
        }
        // The check byte sits right after the payload and covers header, length and payload. For
        // length 2 it is read at index 6 and computed over the first six bytes.
        if (FrameCrc(m_rxBuffer, length + HeaderSize) !=
            static_cast<quint8>(m_rxBuffer[length + HeaderSize])) {
            m_rxBuffer.remove(0, 2); // a false header: search on behind it
            continue;
        }
        QByteArray payload = m_rxBuffer.mid(HeaderSize, length);
        m_rxBuffer.remove(0, length + Overhead);
        return payload;
    }
    return std::nullopt;
}

QVector<QByteArray> FrameReceiver::ExtractAllFrames(const QByteArray &chunk)
{
    QVector<QByteArray> payloads;
    // Only the first call appends chunk; each later call passes an empty array, so the remaining
    // buffered bytes are searched again until no frame is left.
    auto payload = ExtractFrame(chunk);
    while (payload) {
        payloads.append(*payload);
        payload = ExtractFrame({});
    }
    return payloads;
}

Result<QByteArray> fromHexText(const QString &hex)
{
    const qsizetype n = hex.size() / 2;
    QByteArray bytes;
    bytes.reserve(n);
    for (qsizetype k = 0; k < n; ++k) {
        const int high = hexDigitValue(hex[2 * k]);
        const int low = hexDigitValue(hex[2 * k + 1]);
        if (high < 0 || low < 0)
            return Error{QStringLiteral("'%1' is not a valid hex value").arg(hex.mid(2 * k, 2))};
        bytes.append(static_cast<char>(high * 16 + low));
    }
    return bytes;
}

QString toHexText(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex()).toUpper();
}

QString toSpacedHex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ')).toUpper();
}

Result<QByteArray> BuildFrame(const QString &hexPayload)
{
    using namespace FrameLayout;
    auto payload = fromHexText(hexPayload);
    if (!payload)
        return payload.failure();
    if (payload->size() > MaxPayload)
        return Error{QStringLiteral("A payload of %1 bytes does not fit a frame (255 at most)")
                         .arg(payload->size())};

    QByteArray frame;
    frame.reserve(payload->size() + Overhead);
    frame.append(static_cast<char>(Header1));
    frame.append(static_cast<char>(Header2));
    // The high length byte is always zero because MaxPayload fits in one byte. Payload "0102"
    // gives 55 FF 00 02 01 02, then the check byte.
    frame.append('\0');
    frame.append(static_cast<char>(payload->size()));
    frame.append(*payload);
    frame.append(static_cast<char>(FrameCrc(frame, frame.size())));
    return frame;
}

QString PadLeft(const QString &t, int w)
{
    if (t.size() >= w)
        return t;
    return QString(w - t.size(), QLatin1Char('0')) + t;
}

Result<QString> EncodeHostName(const QString &hostName)
{
    if (hostName.isEmpty())
        return Error{QStringLiteral("The host name is empty")};
    if (hostName.size() > 10)
        return Error{
            QStringLiteral("The host name \"%1\" is longer than 10 characters").arg(hostName)};
    const QChar first = hostName[0];
    const bool letter = (first >= u'A' && first <= u'Z') || (first >= u'a' && first <= u'z');
    if (!letter)
        return Error{QStringLiteral("The host name \"%1\" must begin with a letter").arg(hostName)};
    for (QChar ch : hostName) {
        if (ch.unicode() == 0 || ch.unicode() > 0xFF)
            return Error{
                QStringLiteral("The host name \"%1\" holds a character that is not allowed")
                    .arg(hostName)};
    }

    const int c = first.unicode();
    // The first letter's alphabet index (A or a is 1) comes first, then its upper-case code. "Ab1"
    // gives 01 41 62 31, then 14 zeros up to 22 digits. Ten characters fill exactly 22 digits, so
    // the padding never has to cut.
    const int index = c >= 0x61 ? c - 0x60 : c - 0x40;
    const int upper = c >= 0x61 ? c - 0x20 : c;
    QString text = byteHex(index) + byteHex(upper);
    for (qsizetype i = 1; i < hostName.size(); ++i)
        text += byteHex(hostName[i].unicode());
    if (text.size() < 22)
        text += QString(22 - text.size(), QLatin1Char('0'));
    return text;
}

Result<CardMessage> DecodeCardMessage(const QString &hex)
{
    if (hex.size() < 12)
        return Error{QStringLiteral("The card message is too short")};
    auto bytes = fromHexText(hex.left(12));
    if (!bytes)
        return bytes.failure();

    // Pairs written with letters get a digit form: "AC" becomes "0C", and "B3" becomes "0J" (B0 to
    // B9 map to G to P). Any other pair, including lower-case letters, is kept as it is.
    auto codePair = [](const QString &pair) {
        const QChar second = pair[1];
        if (pair[0] == u'A' && second >= u'A' && second <= u'F')
            return QStringLiteral("0") + second;
        if (pair[0] == u'B' && second >= u'0' && second <= u'9')
            return QStringLiteral("0") + QChar(u'G' + (second.unicode() - u'0'));
        return pair;
    };
    CardMessage message;
    message.code = codePair(hex.mid(0, 2)) + codePair(hex.mid(2, 2));

    quint32 number = 0;
    // Bytes 2 to 5 form the card number big-endian: 00 00 30 39 gives 12345, padded to
    // "0000012345".
    for (int i = 2; i < 6; ++i)
        number = (number << 8) | static_cast<quint8>(bytes->at(i));
    message.cardNumber = PadLeft(QString::number(number), 10);
    return message;
}

QString PackFloorBits(const QVector<int> &flags)
{
    FloorFlags all{};
    for (qsizetype k = 0; k < std::min<qsizetype>(flags.size(), FloorFlagCount); ++k)
        all[k] = flags[k];
    return PackFloorBits(all);
}

QString PackFloorBits(const FloorFlags &flags)
{
    std::array<quint8, 9> bytes{};
    for (int k = 0; k < FloorFlagCount; ++k) {
        // With flags[9] set alone, byte 1 becomes 0x02 and the text is "0002" followed by 14
        // zeros.
        if (flags[k] == 1)
            bytes[k / 8] |= static_cast<quint8>(1u << (k % 8));
    }
    QString text;
    for (quint8 b : bytes)
        text += byteHex(b);
    return text;
}

Result<FloorFlags> UnpackFloorBits(const QString &hex)
{
    // A short text counts from the right: "1" pads to seventeen zeros and a 1, which sets flag 64
    // only. A longer text keeps its first 18 digits.
    const QString padded = PadLeft(hex, 18);
    auto bytes = fromHexText(padded.left(18));
    if (!bytes)
        return bytes.failure();
    FloorFlags flags{};
    for (int j = 0; j < 9; ++j) {
        const quint8 b = static_cast<quint8>(bytes->at(j));
        for (int i = 0; i < 8; ++i)
            flags[j * 8 + i] = (b >> i) & 1;
    }
    return flags;
}
