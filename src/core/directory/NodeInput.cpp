/*
 * Backs the node dialogs and the command line. Proposals read the next free numbers and ports from
 * the store, and the *FieldsOf functions turn a stored row back into dialog text. The checks run
 * NodeRules on the typed text before asking the store about clashes, and the *Row functions build
 * the row that gets written. The DirectoryTexts part words the messages and summaries these steps
 * show. A check returns an Error as soon as any store query fails, before later rules are looked
 * at.
 */
#include "core/directory/NodeInput.h"

#include "core/directory/BlockRoster.h"
#include "core/store/DirectoryStore.h"
#include "core/store/NodeId.h"

namespace {

const QString DefaultPassword = QStringLiteral("6824");
const QString One = QStringLiteral("1");
const QString Zero = QStringLiteral("0");

// The duplicate half of checkNodeNumber, for a number already known to fit.
Result<Refusal> numberTaken(const DirectoryStore &store, int kind, const QString &parentId,
                            const QString &number, const QString &initialNumber)
{
    // Both numbers go through groupOf before they are compared, so an edit that keeps its number
    // but writes it differently is not refused as clashing with itself.
    const QString group = NodeId::groupOf(number);
    if (!initialNumber.isEmpty() && group == NodeId::groupOf(initialNumber))
        return Refusal();
    // A sibling's Id is parentId followed by the group, so one lookup by that Id tells whether
    // another node of this kind already uses the number.
    auto existing = store.nodeById(parentId + group);
    if (!existing)
        return existing.failure();
    if (!existing->has_value())
        return Refusal();
    // Only a community gets the community wording; every other kind gets the door-station text.
    const QString message = kind == NodeKind::Community ? DirectoryTexts::communityExists(group)
                                                        : DirectoryTexts::doorStationExists(group);
    return Refusal(NodeRules::violation(NodeField::Number, number,
                                        QStringLiteral("is used by another node of this kind"),
                                        message));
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

QString countsInWords(const SubtreeCount &below)
{
    // Zero counts are skipped and a count of one keeps the noun singular: blocks 1, phones 3,
    // cards 0 give "1 block and 3 indoor phones", and with 2 cards "1 block, 3 indoor phones and 2
    // cards".
    const std::pair<int, const char *> parts[] = {
        {below.blocks, "block"}, {below.indoorPhones, "indoor phone"}, {below.cards, "card"}};
    QStringList named;
    for (const auto &[count, noun] : parts) {
        if (count == 0)
            continue;
        named << QStringLiteral("%1 %2%3").arg(count).arg(QLatin1String(noun),
                                                          count == 1 ? "" : "s");
    }
    // With nothing named, value(0) gives an empty string, which goingWith and deleted take to mean
    // that nothing goes along.
    if (named.size() <= 1)
        return named.value(0);
    return named.mid(0, named.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") +
           named.last();
}

QString goingWith(const SubtreeCount &below)
{
    const QString list = countsInWords(below);
    if (list.isEmpty())
        return {};
    // The verb follows the total of all counts, so a single card reads "1 card is deleted with
    // it." and any larger total uses "are".
    const int items = below.blocks + below.indoorPhones + below.cards;
    return list + (items == 1 ? QStringLiteral(" is deleted with it.")
                              : QStringLiteral(" are deleted with it."));
}

QString cardsAwaiting(const QString &place, const QList<CardRow> &cards)
{
    // The first numbers name them; a long list would hide the question.
    constexpr int Named = 10;
    QStringList numbers;
    for (const CardRow &card : cards.mid(0, Named))
        numbers << card.cardnumber;
    // Twelve cards list the first ten numbers followed by "and 2 more".
    if (cards.size() > Named)
        numbers << QStringLiteral("and %1 more").arg(cards.size() - Named);
    // The first arg fills %1 with the count and the second fills %2 to %5 at once, e.g. "3 cards
    // stored for room 0101 belong to no indoor phone: ...".
    return QStringLiteral("%1 %2 stored for %3 %4 to no indoor phone: %5.")
        .arg(cards.size())
        .arg(cards.size() == 1 ? QStringLiteral("card") : QStringLiteral("cards"), place,
             cards.size() == 1 ? QStringLiteral("belongs") : QStringLiteral("belong"),
             numbers.join(QStringLiteral(", ")));
}

QString cardsAwaitingQuestion(const QString &place, const QList<CardRow> &cards, bool adding)
{
    return cardsAwaiting(place, cards) +
           (adding ? QStringLiteral("\nThe new indoor phone would take them. Add it with these "
                                    "cards?")
                   : QStringLiteral("\nThe renumbered phones would take them. Save with these "
                                    "cards?"));
}

QString cardsAwaitingRefusal(const QString &place, const QList<CardRow> &cards,
                             const QString &option)
{
    // option is the caller's wording for the way to hand the cards over; the sentence states that
    // nothing was written.
    return cardsAwaiting(place, cards) +
           QStringLiteral(" Nothing was changed; %1 gives them to it.").arg(option);
}

QString awaitingPlace(const NodeRow &node)
{
    // An indoor phone is named by its room number; any other node is named by the Id prefix that
    // the cards sit under.
    return node.type == NodeKind::IndoorPhone ? QStringLiteral("room ") + node.EquipNum
                                              : QStringLiteral("the Ids below ") + node.Id;
}

QString nodeTitle(const NodeRow &node)
{
    if (node.type == NodeKind::IndoorPhone)
        return QStringLiteral("Indoor phone ") + node.EquipNum;
    return node.cn_name;
}

QString added(const NodeRow &node, const NodeRow &parent)
{
    // A community has no parent to name, so parent is not used for it.
    if (node.type == NodeKind::Community)
        return QStringLiteral("%1 added").arg(nodeTitle(node));
    return QStringLiteral("%1 added to %2").arg(nodeTitle(node), nodeTitle(parent));
}

QString saved(const NodeRow &node)
{
    return QStringLiteral("%1 saved").arg(nodeTitle(node));
}

QString deleted(const NodeRow &node, const SubtreeCount &below)
{
    const QString along = countsInWords(below);
    // The counts are reused without a verb, e.g. "Block 0001 deleted with 3 indoor phones and 5
    // cards".
    return along.isEmpty() ? QStringLiteral("%1 deleted").arg(nodeTitle(node))
                           : QStringLiteral("%1 deleted with %2").arg(nodeTitle(node), along);
}

QString matrixAdded(int count, const NodeRow &block)
{
    return QStringLiteral("%1 indoor phone%2 added to %3")
        .arg(count)
        .arg(count == 1 ? "" : "s", nodeTitle(block));
}

} // namespace DirectoryTexts

std::optional<int> toInteger(const QString &text)
{
    bool ok = false;
    // Blanks around the number are dropped before toInt, so " 12 " gives 12, while "12a" or empty
    // text gives nothing.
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
        return number.failure();
    return CommunityFields{QStringLiteral("Community ") + *number, *number};
}

Result<BlockFields> proposeBlock(const DirectoryStore &store, const QString &communityId)
{
    auto number = store.nextNumber(NodeKind::Block, communityId);
    if (!number)
        return number.failure();
    // The name has two blanks before the number, and the floor counts are text: "64" above and "0"
    // below.
    return BlockFields{QStringLiteral("Block  ") + *number, *number, QStringLiteral("64"), Zero};
}

Result<IndoorPhoneFields> proposeIndoorPhone(const DirectoryStore &store, const NodeRow &block)
{
    auto number = store.nextNumber(NodeKind::IndoorPhone, block.Id);
    if (!number)
        return number.failure();
    // The port comes from a second query after the room number; a failure of either query is
    // returned as it is.
    auto port = store.nextFreePort(block.Id);
    if (!port)
        return port.failure();
    IndoorPhoneFields fields;
    fields.roomNumber = *number;
    fields.floor = One;
    fields.distributor = QString::number(port->distributor);
    fields.port = QString::number(port->port);
    // Password and ring are copied from the block's row, so a new phone starts with the block's
    // values.
    fields.password = block.pwd;
    fields.ring = block.ring;
    return fields;
}

// --- Stored values ---

CommunityFields communityFieldsOf(const NodeRow &community)
{
    return {community.cn_name, community.EquipNum};
}

BlockFields blockFieldsOf(const NodeRow &block)
{
    return {block.cn_name, block.EquipNum, block.upfloor, block.downfloor};
}

IndoorPhoneFields indoorPhoneFieldsOf(const NodeRow &phone)
{
    // An indoor phone keeps its floor in upfloor, its host name in Username, and its distributor
    // and port in MacNO and MacPort. The order follows IndoorPhoneFields.
    return {phone.Username, phone.EquipNum, phone.upfloor, phone.MacNO,
            phone.MacPort,  phone.pwd,      phone.ring};
}

// --- Checks ---

Result<Refusal> checkNodeNumber(const DirectoryStore &store, int kind, const QString &parentId,
                                const QString &number, const QString &initialNumber)
{
    // Format comes first: a malformed number is refused without any store query.
    if (Refusal refused = NodeRules::number(kind, number))
        return refused;
    return numberTaken(store, kind, parentId, number, initialNumber);
}

Result<Refusal> checkBlock(const DirectoryStore &store, const QString &communityId,
                           const BlockFields &fields, const QString &initialNumber,
                           const QString &editedId)
{
    // The three format rules run in this order and the first refusal wins, so a bad number hides
    // any floor problem.
    for (const Refusal &refused :
         {NodeRules::number(NodeKind::Block, fields.number), NodeRules::floorsAbove(fields.up),
          NodeRules::floorsBelow(fields.down)}) {
        if (refused)
            return refused;
    }
    if (!editedId.isEmpty()) {
        const auto phones = store.children(editedId, NodeKind::IndoorPhone);
        if (!phones)
            return phones.failure();
        // Both counts passed inRange above, which reads integers the same trimmed way, so both
        // optionals hold values here.
        const BlockFloors floors{*toInteger(fields.up), *toInteger(fields.down)};
        // Only a block being edited has phones to keep. With up 10 and a phone on floor 12, the
        // block is refused.
        if (Refusal refused = NodeRules::floorsHoldPhones(floors, *phones))
            return refused;
    }
    // The sibling clash is checked last, after the format and floor rules.
    return numberTaken(store, NodeKind::Block, communityId, fields.number, initialNumber);
}

NodeRow indoorPhoneValues(const QString &blockId, const IndoorPhoneFields &fields)
{
    // The row is built as for an insert. Its Id is then cleared and EquipNum is set back to the
    // typed room number, so the rules judge what was typed rather than the padded group.
    NodeRow values = indoorPhoneRow(blockId, fields);
    values.Id.clear();
    values.EquipNum = fields.roomNumber;
    return values;
}

Result<QList<CardRow>> cardsAwaitingNode(const DirectoryStore &store, const QString &id)
{
    const auto below = store.cardsBelow(id);
    if (!below)
        return below.failure();
    QList<CardRow> awaiting;
    // Each card costs one nodeById query. A card is kept only when no node has its owner Id, and
    // any failed query abandons the whole list.
    for (const CardRow &card : *below) {
        const auto owner = store.nodeById(card.owner);
        if (!owner)
            return owner.failure();
        if (!owner->has_value())
            awaiting << card;
    }
    return awaiting;
}

Result<Refusal> checkIndoorPhone(const DirectoryStore &store, const QString &blockId,
                                 const IndoorPhoneFields &fields, const QString &editedId)
{
    // The roster is loaded from the store on every call, so the check sees the block's phones as
    // stored at that moment.
    const auto roster = BlockRoster::load(store, blockId);
    if (!roster)
        return roster.failure();
    return roster->firstViolation(indoorPhoneValues(blockId, fields), editedId);
}

// --- Rows ---

NodeRow communityRow(const CommunityFields &fields)
{
    const QString number = NodeId::groupOf(fields.number);
    // A community's Id is its own group with no prefix. Distributor, port and ring are 1, the
    // password is the default, and both floor counts are 0.
    return {number, number, NodeKind::Community, fields.name, fields.name,
            One,    One,    DefaultPassword,     One,         Zero,
            Zero};
}

NodeRow blockRow(const QString &communityId, const BlockFields &fields)
{
    const QString number = NodeId::groupOf(fields.number);
    // The floor counts are written back through QString::number, so " 5 " is stored as "5". Text
    // that is not a number falls back to 1 above and 0 below.
    return {NodeId::childOf(communityId, number),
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
    const QString room = NodeId::groupOf(fields.roomNumber);
    // The room becomes the Id's last group and also cn_name. The host name goes to Username and
    // the floor to upfloor, and downfloor is always "0".
    return {NodeId::childOf(blockId, room),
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
