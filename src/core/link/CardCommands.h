#pragma once

// Card registration in a door station and the card-reader reports.

#include "core/common/Result.h"

#include <QByteArray>
#include <QString>

namespace CardCode {
inline constexpr quint8 Registration = 0xEE;
inline constexpr quint8 RegistrationReply = 0x2A;
inline constexpr quint8 ReportFirst = 0x20; // 0x20, 0x21 and 0x22 are treated alike
inline constexpr quint8 ReportLast = 0x22;
} // namespace CardCode

inline constexpr quint64 MaxCardNumber = 4294967295u;
inline constexpr int MaxSequenceNumber = 65535;

struct CardRegistration
{
    QString stationNumber; // four decimal digits
    QString cardNumber;    // decimal digits, at most 4294967295
    int sequence = 1;      // 0 .. 65535
    QString ownerId;       // the owning indoor phone's Id; characters 9 to 12 are its room
    QString lift;          // 18 hex digits: the card's floor set
};

// Hex text of the registration request; refuses values that do not fit their field.
Result<QString> cardRegistrationRequest(const CardRegistration &card);

// The room part of an indoor phone's Id (characters 9 to 12).
QString roomOfOwner(const QString &ownerId);

struct CardRegistrationReply
{
    QString stationNumber; // four hex digits, as received
    int sequence = 0;
    int status = 0; // 0: registered

    bool registered() const { return status == 0; }
};

// Decodes a 0x2A payload; fails on another code or a payload under 6 bytes.
Result<CardRegistrationReply> decodeCardRegistrationReply(const QByteArray &payload);

bool isCardReport(quint8 code);

// The ten-digit card number of a 0x20..0x22 report; fails under 7 bytes.
Result<QString> decodeCardReport(const QByteArray &payload);
