/*
 * Builds the hex text of a card-registration request for a door station, and decodes the station's
 * registration replies and card-reader reports. Each field of the request is checked first, and
 * each failure names its field. The decoders check the leading code byte and a minimum length
 * before they read fixed offsets.
 */
#include "core/link/CardCommands.h"

#include "core/link/Unit_funcs.h"
#include "core/store/NodeId.h"
#include "core/store/NodeRow.h"

#include <QRegularExpression>

namespace {

constexpr int ReplySize = 6;
constexpr int ReportSize = 7;
const QString FixedBytes = QStringLiteral("00015A0000");

bool isDecimal(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    return digits.match(text).hasMatch();
}

bool isHex(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9A-Fa-f]*$"));
    return digits.match(text).hasMatch();
}

} // namespace

QString roomOfOwner(const QString &ownerId)
{
    // Takes GroupLength characters after the block part of the Id. A shorter Id yields fewer
    // characters, which cardRegistrationRequest refuses unless they are four decimal digits.
    return ownerId.mid(NodeId::lengthOf(NodeKind::Block), NodeId::GroupLength);
}

Result<QString> cardRegistrationRequest(const CardRegistration &card)
{
    if (card.stationNumber.size() != 4 || !isDecimal(card.stationNumber))
        return Error{QStringLiteral("The door-station number must have four digits")};
    bool ok = false;
    const quint64 number = card.cardNumber.toULongLong(&ok);
    // isDecimal admits only digits, and leading zeros pass. ok is false for numbers beyond 64
    // bits, before the MaxCardNumber check applies.
    if (!isDecimal(card.cardNumber) || !ok || number > MaxCardNumber)
        return Error{QStringLiteral("The card number \"%1\" is not valid (at most 4294967295)")
                         .arg(card.cardNumber)};
    if (card.sequence < 0 || card.sequence > MaxSequenceNumber)
        return Error{QStringLiteral("The sequence number %1 is out of range").arg(card.sequence)};
    const QString room = roomOfOwner(card.ownerId);
    if (room.size() != 4 || !isDecimal(room))
        return Error{QStringLiteral("The card's indoor phone \"%1\" has no valid room number")
                         .arg(card.ownerId)};
    if (card.lift.size() != 18 || !isHex(card.lift))
        return Error{QStringLiteral("The floor set \"%1\" is not valid").arg(card.lift)};

    // The layout is EE, four station digits, the fixed bytes, the card number in 8 hex digits (123
    // gives 0000007B), the sequence in 4 (1 gives 0001), the room, then the floor set: 50 hex
    // digits, or 25 bytes.
    return QStringLiteral("EE") + card.stationNumber + FixedBytes +
           QStringLiteral("%1").arg(number, 8, 16, QLatin1Char('0')).toUpper() +
           QStringLiteral("%1").arg(card.sequence, 4, 16, QLatin1Char('0')).toUpper() + room +
           card.lift.toUpper();
}

Result<CardRegistrationReply> decodeCardRegistrationReply(const QByteArray &payload)
{
    if (payload.isEmpty() || static_cast<quint8>(payload[0]) != CardCode::RegistrationReply)
        return Error{QStringLiteral("Not a card registration reply")};
    if (payload.size() < ReplySize)
        return Error{QStringLiteral("The card registration reply is too short")};
    auto byte = [&](int at) {
        return static_cast<quint8>(payload[at]);
    };
    CardRegistrationReply reply;
    reply.stationNumber = toHexText(payload.mid(1, 2));
    // The sequence is big-endian in bytes 3 and 4: bytes 0x01 and 0x02 give 258.
    reply.sequence = (byte(3) << 8) | byte(4);
    reply.status = byte(5);
    return reply;
}

bool isCardReport(quint8 code)
{
    return code >= CardCode::ReportFirst && code <= CardCode::ReportLast;
}

Result<QString> decodeCardReport(const QByteArray &payload)
{
    if (payload.isEmpty() || !isCardReport(static_cast<quint8>(payload[0])))
        return Error{QStringLiteral("Not a card report")};
    if (payload.size() < ReportSize)
        return Error{QStringLiteral("The card report is too short")};
    // The hex text of every byte after the code byte goes to DecodeCardMessage; only its card
    // number is returned.
    auto message = DecodeCardMessage(toHexText(payload.mid(1)));
    if (!message)
        return message.failure();
    return message->cardNumber;
}
