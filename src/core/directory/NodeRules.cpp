/*
 * Holds the rules a node value must keep. Each rule returns an empty Refusal or a Violation
 * holding the field, the value, a short rule and the message a dialog shows. The Fields table
 * gives every field a short key, used in reasons and report lines, and a label, used in messages.
 * The single-value rules serve the dialogs' checks, while floorsHoldPhones, idLayout and ownValues
 * judge whole stored rows. Integer fields are read by integerOf, which trims blanks and accepts a
 * minus sign.
 */
#include "core/directory/NodeRules.h"

#include "core/directory/DirectoryTexts.h"
#include "core/store/NodeId.h"

#include <algorithm>
#include <array>

namespace {

struct FieldNames
{
    NodeField field;
    const char *key;
    const char *label;
};

// Each NodeField has one line here; namesOf finds a field's names by searching this table.
const std::array<FieldNames, 16> Fields = {{
    {NodeField::Id, "Id", "Id"},
    {NodeField::Type, "type", "kind"},
    {NodeField::Number, "number", "number"},
    {NodeField::HostName, "hostname", "Host Name"},
    {NodeField::Room, "room", "Indoor Phone number"},
    {NodeField::Distributor, "distributor", "Distributor"},
    {NodeField::Port, "port", "Port No."},
    {NodeField::Password, "password", "Password"},
    {NodeField::Ring, "ring", "Ring type"},
    {NodeField::Floor, "floor", "Floor"},
    {NodeField::FloorsAbove, "up", "+Floor count"},
    {NodeField::FloorsBelow, "down", "- Floor count"},
    {NodeField::Phones, "phones", "Indoor phone count"},
    {NodeField::Card, "card", "Card number"},
    {NodeField::Owner, "owner", "owner"},
    {NodeField::Lift, "lift", "floors of the card"},
}};

const FieldNames &namesOf(NodeField field)
{
    return *std::find_if(Fields.begin(), Fields.end(),
                         [field](const FieldNames &names) { return names.field == field; });
}

bool isAsciiLetter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isDigits(const QString &text)
{
    return !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), isDigit);
}

// A whole number written in decimal digits, with a minus sign at most; blanks around it are
// tolerated as the engine tolerates them.
std::optional<int> integerOf(const QString &text)
{
    bool ok = false;
    // Base 10 plus trimming makes " -3 " read as -3, while "3.5", "0x10" or empty text give
    // nothing.
    const int value = text.trimmed().toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// An integer field in from..to: a text that is not a number gets the engine's conversion
// message when conversionMessage is set.
Refusal inRange(NodeField field, const QString &text, int from, int to,
                bool conversionMessage = false)
{
    // With from 1 and to 4: " 3 " passes, "0" and "9" get this rule, and "abc" gets this rule or,
    // with conversionMessage, the engine's conversion words.
    const QString rule = QStringLiteral("must be from %1 to %2").arg(from).arg(to);
    const auto value = integerOf(text);
    if (!value) {
        if (conversionMessage)
            return NodeRules::violation(
                field, text, QStringLiteral("must be a number from %1 to %2").arg(from).arg(to),
                DirectoryTexts::notAnInteger(text));
        return NodeRules::violation(field, text, rule);
    }
    if (*value < from || *value > to)
        return NodeRules::violation(field, text, rule);
    return {};
}

// The floors of a block in words: "-2 to -1 or 1 to 18".
QString floorsInWords(const BlockFloors &floors)
{
    // Counts above the maxima are capped. Down 2 and up 18 give "-2 to -1 or 1 to 18", and 0 and 0
    // give "none".
    const int below = std::min(floors.down, NodeRules::MaxFloorsBelow);
    const int above = std::min(floors.up, NodeRules::MaxFloorsAbove);
    QStringList parts;
    if (below > 0)
        parts << QStringLiteral("-%1 to -1").arg(below);
    if (above > 0)
        parts << QStringLiteral("1 to %1").arg(above);
    return parts.isEmpty() ? QStringLiteral("none") : parts.join(QStringLiteral(" or "));
}

// A value as a message shows it: a long one (a whole line of a damaged file in one cell) is
// cut, so that the message stays readable.
QString shownValue(const QString &value)
{
    constexpr qsizetype Longest = 40;
    // A 50-character value becomes its first 37 characters plus "...", 40 characters in all.
    return value.size() > Longest ? value.left(Longest - 3) + QStringLiteral("...") : value;
}

QString kindName(int kind)
{
    switch (kind) {
    case NodeKind::Community:
        return QStringLiteral("a community");
    case NodeKind::Block:
        return QStringLiteral("a block");
    // Any kind other than community and block is worded as an indoor phone.
    default:
        return QStringLiteral("an indoor phone");
    }
}

} // namespace

QString fieldKey(NodeField field)
{
    return QString::fromLatin1(namesOf(field).key);
}

QString fieldLabel(NodeField field)
{
    return QString::fromLatin1(namesOf(field).label);
}

QString Violation::reason() const
{
    // The short key starts the reason, e.g. hostname "9ab" must begin with a letter.
    return QStringLiteral("%1 \"%2\" %3").arg(fieldKey(field), shownValue(value), rule);
}

QString Violation::line() const
{
    // An empty value is printed as a pair of quotes, so the value column of a report line is never
    // blank.
    const QString shown = value.isEmpty() ? QStringLiteral("\"\"") : shownValue(value);
    return QStringLiteral("%1  %2  %3  %4").arg(id, fieldKey(field), shown, rule);
}

namespace NodeRules {

Violation violation(NodeField field, const QString &value, const QString &rule)
{
    // The default message uses the label, e.g. The Host Name "9ab" must begin with a letter !
    return violation(
        field, value, rule,
        QStringLiteral("The %1 \"%2\" %3 !").arg(fieldLabel(field), shownValue(value), rule));
}

Violation violation(NodeField field, const QString &value, const QString &rule,
                    const QString &message)
{
    Violation broken;
    broken.field = field;
    broken.value = value;
    broken.rule = rule;
    broken.message = message;
    return broken;
}

Refusal hostName(const QString &hostName)
{
    const NodeField field = NodeField::HostName;
    // The order decides which message shows: empty, then a leading digit (with its own dialog
    // text), then any other non-letter first, then length, then the allowed characters. Blanks may
    // follow the first letter.
    if (hostName.isEmpty())
        return violation(field, hostName, QStringLiteral("must not be empty"),
                         DirectoryTexts::EmptyHostName);
    const QString beginWithLetter = QStringLiteral("must begin with a letter");
    if (isDigit(hostName.front()))
        return violation(field, hostName, beginWithLetter, DirectoryTexts::HostNameBeginsWithDigit);
    if (!isAsciiLetter(hostName.front()))
        return violation(field, hostName, beginWithLetter);
    if (hostName.size() > MaxHostNameLength)
        return violation(field, hostName,
                         QStringLiteral("must have at most %1 characters").arg(MaxHostNameLength));
    const bool allowed = std::all_of(hostName.cbegin(), hostName.cend(), [](QChar c) {
        return isAsciiLetter(c) || isDigit(c) || c == u' ';
    });
    if (!allowed)
        return violation(field, hostName,
                         QStringLiteral("may hold only letters, digits and blanks"));
    return {};
}

Refusal room(const QString &room)
{
    // Zero is tested only after the text is known to be 1 to 4 digits, so "0" and "0000" get the
    // zero rule, while "12345" gets the length rule.
    if (!isDigits(room) || room.size() > NodeId::GroupLength)
        return violation(NodeField::Room, room, QStringLiteral("must have 1 to 4 digits"));
    if (room.toInt() == 0)
        return violation(NodeField::Room, room, QStringLiteral("must not be 0"));
    return {};
}

Refusal number(int kind, const QString &number)
{
    // Unlike room, an all-zero number passes here. The message names the community or door-station
    // number instead of the field label.
    if (isDigits(number) && number.size() <= NodeId::GroupLength)
        return {};
    const QString rule = QStringLiteral("must have 1 to 4 digits");
    const QString label = kind == NodeKind::Community ? QStringLiteral("Community number")
                                                      : QStringLiteral("Door Station number");
    return violation(NodeField::Number, number, rule,
                     QStringLiteral("The %1 \"%2\" %3 !").arg(label, shownValue(number), rule));
}

Refusal distributor(const QString &distributor)
{
    // Only the distributor passes conversionMessage, so only its non-numeric text gets the
    // engine's words; port and ring keep the range rule.
    return inRange(NodeField::Distributor, distributor, 1, MaxDistributor, true);
}

Refusal port(const QString &port)
{
    return inRange(NodeField::Port, port, 1, MaxPort);
}

Refusal password(const QString &password)
{
    // The password needs exactly PasswordDigits digits, and leading zeros are allowed.
    if (password.size() == PasswordDigits && isDigits(password))
        return {};
    return violation(NodeField::Password, password,
                     QStringLiteral("must have %1 digits").arg(PasswordDigits));
}

Refusal ring(const QString &ring)
{
    return inRange(NodeField::Ring, ring, 1, MaxRing);
}

Refusal floor(const QString &floor, const BlockFloors &floors)
{
    const auto value = integerOf(floor);
    const int below = std::min(floors.down, MaxFloorsBelow);
    const int above = std::min(floors.up, MaxFloorsAbove);
    // Floor 0 never exists. With up 18 and down 2, floors -2 to -1 and 1 to 18 pass, while 0, -3
    // and 19 are refused with the block's floors in words.
    if (value && *value != 0 && *value >= -below && *value <= above)
        return {};
    return violation(NodeField::Floor, floor,
                     QStringLiteral("must be a floor of the block: %1").arg(floorsInWords(floors)));
}

Refusal floorsAbove(const QString &count)
{
    // A number out of range gets the shared out-of-range text, while a non-number keeps the
    // conversion message from inRange.
    if (Refusal broken = inRange(NodeField::FloorsAbove, count, 0, MaxFloorsAbove, true)) {
        if (integerOf(count))
            broken->message = DirectoryTexts::FloorsOutOfRange;
        return broken;
    }
    return {};
}

Refusal floorsBelow(const QString &count)
{
    if (Refusal broken = inRange(NodeField::FloorsBelow, count, 0, MaxFloorsBelow, true)) {
        if (integerOf(count))
            broken->message = DirectoryTexts::FloorsOutOfRange;
        return broken;
    }
    return {};
}

BlockFloors floorsOf(const NodeRow &block)
{
    // A count that cannot be read gives 0 floors on that side.
    return {integerOf(block.upfloor).value_or(0), integerOf(block.downfloor).value_or(0)};
}

Refusal floorsHoldPhones(const BlockFloors &floors, const QList<NodeRow> &phones)
{
    // The first phone outside the floors decides, in list order.
    for (const NodeRow &phone : phones) {
        const auto value = integerOf(phone.upfloor);
        if (!value || *value == 0)
            continue; // a floor that was never valid is the check's to report, not this one's
        const QString room = phone.EquipNum;
        // The text uses %1 twice, so arg(*value) fills both. Up 18 with phone 0101 on floor 20
        // reads "must be at least 20: indoor phone 0101 is on floor 20".
        if (*value > floors.up)
            return violation(NodeField::FloorsAbove, QString::number(floors.up),
                             QStringLiteral("must be at least %1: indoor phone %2 is on floor %1")
                                 .arg(*value)
                                 .arg(room));
        // A phone on floor -3 of a block with down 2 asks for at least 3 floors below, reported on
        // the below count.
        if (*value < -floors.down)
            return violation(NodeField::FloorsBelow, QString::number(floors.down),
                             QStringLiteral("must be at least %1: indoor phone %2 is on floor %3")
                                 .arg(-*value)
                                 .arg(room)
                                 .arg(*value));
    }
    return {};
}

QList<Violation> idLayout(const NodeRow &row)
{
    QList<Violation> broken;
    auto add = [&](NodeField field, const QString &value, const QString &rule) {
        Violation v = violation(field, value, rule);
        v.id = row.Id;
        broken << v;
    };
    const int length = NodeId::lengthOf(row.type);
    // lengthOf gives 0 for an unknown type; only the type is then reported, since the Id and
    // number cannot be judged.
    if (length == 0) {
        add(NodeField::Type, QString::number(row.type),
            QStringLiteral("must be 0 (community), 1 (block) or 2 (indoor phone)"));
        return broken;
    }
    // Each step stops at its failure, so this list never holds more than one violation.
    if (!NodeId::isWellFormed(row.Id, row.type)) {
        add(NodeField::Id, row.Id,
            QStringLiteral("must have %1 digits, the Id of %2")
                .arg(length)
                .arg(kindName(row.type)));
        return broken;
    }
    if (row.EquipNum != NodeId::ownGroup(row.Id))
        add(NodeField::Number, row.EquipNum,
            QStringLiteral("must be %1, the last four digits of the Id")
                .arg(NodeId::ownGroup(row.Id)));
    return broken;
}

QList<Violation> ownValues(const NodeRow &row)
{
    QList<Violation> broken;
    // Only blocks have values of their own here. Both counts are checked, so a block can report
    // two violations, each tagged with its Id.
    if (row.type != NodeKind::Block)
        return broken;
    for (const Refusal &refused : {floorsAbove(row.upfloor), floorsBelow(row.downfloor)}) {
        if (refused) {
            Violation v = *refused;
            v.id = row.Id;
            broken << v;
        }
    }
    return broken;
}

} // namespace NodeRules
