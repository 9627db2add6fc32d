#include "directory/NodeInput.h"

#include "link/Unit_funcs.h"
#include "store/DirectoryStore.h"

namespace {

const QString DefaultPassword = QStringLiteral("6824");
const QString One = QStringLiteral("1");
const QString Zero = QStringLiteral("0");

constexpr int MaxFloorsAbove = 64;
constexpr int MaxFloorsBelow = 8;
constexpr int MaxHostNamesPerInitial = 40;
constexpr int MaxDistributor = 253;

bool isDigits(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

// One to four digits once padded: anything else would not fit its Id group or would put
// letters into an Id.
bool fitsIdGroup(const QString &number)
{
    const QString padded = padNumber(number);
    return padded.size() == 4 && isDigits(padded);
}

// The duplicate half of checkNodeNumber, for a number already known to fit.
Result<Refusal> numberTaken(const DirectoryStore &store, int kind, const QString &parentId,
                            const QString &number, const QString &initialNumber)
{
    const QString padded = padNumber(number);
    if (padded == padNumber(initialNumber))
        return Refusal();
    auto existing = store.nodeById(parentId + padded);
    if (!existing)
        return Error{existing.error()};
    if (!existing->has_value())
        return Refusal();
    return Refusal(kind == NodeKind::Community ? DirectoryTexts::communityExists(padded)
                                               : DirectoryTexts::doorStationExists(padded));
}

Refusal numberFormat(int kind, const QString &number)
{
    if (fitsIdGroup(number))
        return {};
    return kind == NodeKind::Community ? DirectoryTexts::CommunityNumberDigits
                                       : DirectoryTexts::DoorStationNumberDigits;
}

// A floor count in 0..most, or the refusal; a text that is not a number is an Error.
Result<Refusal> floorCount(const QString &text, int most)
{
    const auto count = toInteger(text);
    if (!count)
        return Error{DirectoryTexts::notAnInteger(text)};
    if (*count < 0 || *count > most)
        return Refusal(DirectoryTexts::FloorsOutOfRange);
    return Refusal();
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

namespace DirectoryTexts {

QString communityExists(const QString &number)
{
    return QStringLiteral("Community %1 already exists, please enter another number !").arg(number);
}

QString doorStationExists(const QString &number)
{
    return QStringLiteral("Door Station %1 already exists in this community, please enter another "
                          "number !")
        .arg(number);
}

QString notAnInteger(const QString &text)
{
    return QStringLiteral("'%1' is not a valid integer value").arg(text);
}

} // namespace DirectoryTexts

QString padNumber(const QString &number)
{
    return PadLeft(number, 4);
}

std::optional<int> toInteger(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

// --- Proposals ---

Result<CommunityFields> proposeCommunity(const DirectoryStore &store)
{
    auto number = store.nextNumber(NodeKind::Community);
    if (!number)
        return Error{number.error()};
    return CommunityFields{QStringLiteral("Community ") + *number, *number};
}

Result<BlockFields> proposeBlock(const DirectoryStore &store, const QString &communityId)
{
    auto number = store.nextNumber(NodeKind::Block, communityId);
    if (!number)
        return Error{number.error()};
    return BlockFields{QStringLiteral("Block  ") + *number, *number, QStringLiteral("64"), Zero};
}

Result<IndoorPhoneFields> proposeIndoorPhone(const DirectoryStore &store, const NodeRow &block)
{
    auto number = store.nextNumber(NodeKind::IndoorPhone, block.Id);
    if (!number)
        return Error{number.error()};
    auto port = store.nextFreePort(block.Id);
    if (!port)
        return Error{port.error()};
    IndoorPhoneFields fields;
    fields.roomNumber = *number;
    fields.floor = One;
    fields.distributor = QString::number(port->distributor);
    fields.port = QString::number(port->port);
    fields.password = block.pwd;
    fields.ring = block.ring;
    return fields;
}

// --- Checks ---

Result<Refusal> checkNodeNumber(const DirectoryStore &store, int kind, const QString &parentId,
                                const QString &number, const QString &initialNumber)
{
    if (Refusal refused = numberFormat(kind, number))
        return refused;
    return numberTaken(store, kind, parentId, number, initialNumber);
}

Result<Refusal> checkBlock(const DirectoryStore &store, const QString &communityId,
                           const BlockFields &fields, const QString &initialNumber)
{
    if (Refusal refused = numberFormat(NodeKind::Block, fields.number))
        return refused;
    for (const auto &[text, most] :
         {std::pair{fields.up, MaxFloorsAbove}, std::pair{fields.down, MaxFloorsBelow}}) {
        auto counted = floorCount(text, most);
        if (!counted || *counted)
            return counted;
    }
    return numberTaken(store, NodeKind::Block, communityId, fields.number, initialNumber);
}

Result<Refusal> checkIndoorPhone(const DirectoryStore &store, const QString &blockId,
                                 const IndoorPhoneFields &fields, const IndoorPhoneInitial &initial)
{
    const QString &host = fields.hostName;
    if (host.isEmpty())
        return Refusal(DirectoryTexts::EmptyHostName);

    // Host names that differ only in case are the same host name, so a phone whose name only
    // changed case is still the phone itself and not a duplicate.
    if (host.compare(initial.hostName, Qt::CaseInsensitive) != 0) {
        const QChar initialLetter = host.front();
        if (isAsciiDigit(initialLetter))
            return Refusal(DirectoryTexts::HostNameBeginsWithDigit);

        auto used = store.hostNameUsed(blockId, host);
        if (!used)
            return Error{used.error()};
        if (*used)
            return Refusal(DirectoryTexts::HostNameExists + host + One);

        auto sameInitial = store.countHostNamesWithInitial(blockId, initialLetter);
        if (!sameInitial)
            return Error{sameInitial.error()};
        // A phone keeping its initial letter is itself one of those counted.
        int others = *sameInitial;
        if (!initial.hostName.isEmpty() &&
            initial.hostName.front().toUpper() == initialLetter.toUpper())
            --others;
        if (others >= MaxHostNamesPerInitial)
            return Refusal(DirectoryTexts::TooManyWithInitial + initialLetter +
                           QStringLiteral(" !"));
    }

    // 101 and 0101 are the same room.
    if (padNumber(fields.roomNumber) != padNumber(initial.roomNumber)) {
        if (!fitsIdGroup(fields.roomNumber))
            return Refusal(DirectoryTexts::RoomNumberDigits);
        auto used = store.roomUsed(blockId, fields.roomNumber);
        if (!used)
            return Error{used.error()};
        if (*used)
            return Refusal(DirectoryTexts::RoomExists);
    }

    if (fields.distributor == initial.distributor && fields.port == initial.port)
        return Refusal();
    const auto distributor = toInteger(fields.distributor);
    if (!distributor)
        return Error{DirectoryTexts::notAnInteger(fields.distributor)};
    if (*distributor < 1 || *distributor > MaxDistributor)
        return Refusal(DirectoryTexts::DistributorRange);
    const auto port = toInteger(fields.port);
    if (!port)
        return Error{DirectoryTexts::notAnInteger(fields.port)};
    auto used = store.portUsed(blockId, *distributor, *port);
    if (!used)
        return Error{used.error()};
    if (*used)
        return Refusal(DirectoryTexts::PortUsed);
    return Refusal();
}

// --- Rows ---

NodeRow communityRow(const CommunityFields &fields)
{
    const QString number = padNumber(fields.number);
    return {number, number, NodeKind::Community, fields.name, fields.name,
            One,    One,    DefaultPassword,     One,         Zero,
            Zero};
}

NodeRow blockRow(const QString &communityId, const BlockFields &fields)
{
    const QString number = padNumber(fields.number);
    return {communityId + number,
            number,
            NodeKind::Block,
            fields.name,
            fields.name,
            One,
            One,
            DefaultPassword,
            One,
            QString::number(toInteger(fields.up).value_or(1)),
            QString::number(toInteger(fields.down).value_or(0))};
}

NodeRow indoorPhoneRow(const QString &blockId, const IndoorPhoneFields &fields)
{
    const QString room = padNumber(fields.roomNumber);
    return {blockId + room,
            room,
            NodeKind::IndoorPhone,
            room,
            fields.hostName,
            fields.distributor,
            fields.port,
            fields.password,
            fields.ring,
            fields.floor,
            Zero};
}
