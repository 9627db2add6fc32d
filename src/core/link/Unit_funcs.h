#pragma once

// The frame codec and the field formatters shared by every message layer.
//
// A LinkFrame on the serial line: 0x55 0xFF, payload length (2 bytes, big-endian),
// payload, then FrameCrc over everything before it. No byte stuffing.

#include "core/common/Result.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <array>
#include <cstdint>
#include <optional>

namespace FrameLayout {
inline constexpr quint8 Header1 = 0x55;
inline constexpr quint8 Header2 = 0xFF;
inline constexpr int HeaderSize = 4; // two header bytes and the length
inline constexpr int Overhead = 5;   // header, length and check byte
inline constexpr int MaxPayload = 255;
} // namespace FrameLayout

// One byte into the running CRC-8 (poly 0x81, reflected).
void CrcStep(quint8 d, quint8 &c);

// CRC-8 of the first n bytes of s, complemented. n <= 0 gives 0xFF.
quint8 FrameCrc(const QByteArray &s, int n);

// Cuts frames out of the received byte stream. Holds the bytes not yet consumed.
class FrameReceiver
{
public:
    // Appends chunk and takes at most one frame out of the buffered bytes.
    // Returns the payload of that frame, or nothing. A frame with an empty payload
    // is returned as an empty array (consumed), which is not the same as nothing.
    std::optional<QByteArray> ExtractFrame(const QByteArray &chunk);

    // Every complete frame now buffered, chunk first appended, in order.
    QVector<QByteArray> ExtractAllFrames(const QByteArray &chunk);

    const QByteArray &RxBuffer() const { return m_rxBuffer; }

private:
    QByteArray m_rxBuffer;
};

// The complete frame for a payload given as hex text (pairs of hex digits; an odd
// last digit is ignored). Fails on a pair that is not hexadecimal or a payload over
// 255 bytes; no frame is produced then.
Result<QByteArray> BuildFrame(const QString &hexPayload);

// t preceded by "0" up to w characters; a longer text is returned whole.
QString PadLeft(const QString &t, int w);

// The host-name field: alphabet index of the first letter, the name with its first
// letter upper-case, zero-filled to 22 hex digits. Refuses a name that does not begin
// with a letter, is longer than ten characters or holds a character beyond one byte.
Result<QString> EncodeHostName(const QString &hostName);

struct CardMessage
{
    QString code;       // four characters from the two code bytes
    QString cardNumber; // ten decimal digits
};

// Decodes a card message given as hex text without its command code. Fails when the
// text is too short to hold the code and the card number, or is not hexadecimal.
Result<CardMessage> DecodeCardMessage(const QString &hex);

inline constexpr int FloorFlagCount = 72;
using FloorFlags = std::array<int, FloorFlagCount>;

// Nine bytes, flag k in bit (k mod 8) of byte (k div 8), as 18 upper-case hex digits.
// Only entries exactly 1 count; at most 72 entries are read.
QString PackFloorBits(const QVector<int> &flags);
QString PackFloorBits(const FloorFlags &flags);

// The reverse: the text is padded on the left to 18 digits and its first nine bytes read.
// Fails on a digit pair that is not hexadecimal.
Result<FloorFlags> UnpackFloorBits(const QString &hex);

// Helpers of the hex-text convention used by every message layer.
QString toHexText(const QByteArray &bytes);         // "55FF0006..."
QString toSpacedHex(const QByteArray &bytes);       // "55 FF 00 06 ..."
Result<QByteArray> fromHexText(const QString &hex); // pairs; odd last digit ignored
