/*
 * Keeps one block's indoor phones in a list beside four hashes that count how many phones hold
 * each folded Id, host name, initial and distributor/port key, so a candidate is checked against
 * the whole block by lookups. violations reads those counts, less the counts of the phone being
 * replaced; put changes the list and the counts together. Phones taken in through put are seen by
 * every later check.
 */
#include "core/directory/BlockRoster.h"

#include "core/directory/DirectoryTexts.h"
#include "core/store/DirectoryStore.h"
#include "core/store/NodeId.h"

namespace {

// Texts compared as the store compares them: ASCII letters without regard to case.
QString folded(const QString &text)
{
    // Only a to z are raised, by their ASCII distance of 32, so other letters keep their case.
    QString result = text;
    for (QChar &c : result) {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    }
    return result;
}

// Spaces around the number are ignored: " 07" reads as 7, "7a" as nothing.
std::optional<int> integerOf(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}

} // namespace

BlockRoster::BlockRoster(const NodeRow &block, const QList<NodeRow> &phones)
    : m_block(block), m_floors(NodeRules::floorsOf(block)),
      m_blockKnown(block.type == NodeKind::Block && !block.Id.isEmpty())
{
    for (const NodeRow &phone : phones)
        put(phone);
}

// A store failure is passed on as is; a missing row or a row of another kind becomes an Error
// naming the Id.
Result<BlockRoster> BlockRoster::load(const DirectoryStore &store, const QString &blockId)
{
    const auto block = store.nodeById(blockId);
    if (!block)
        return block.failure();
    if (!block->has_value() || (*block)->type != NodeKind::Block)
        return Error{QStringLiteral("There is no block with the Id %1.").arg(blockId)};
    const auto phones = store.children(blockId, NodeKind::IndoorPhone);
    if (!phones)
        return phones.failure();
    return BlockRoster(**block, *phones);
}

// A key stays empty when its value is missing or not a whole number. The port key is built from
// the parsed numbers, so "03" and " 2" give "3/2", as "3" and "2" do.
BlockRoster::Keys BlockRoster::keysOf(const NodeRow &phone, const QString &id)
{
    Keys keys;
    keys.id = folded(id);
    if (!phone.Username.isEmpty()) {
        keys.hostName = folded(phone.Username);
        keys.initial = phone.Username.front().toUpper();
    }
    const auto distributor = integerOf(phone.MacNO);
    const auto port = integerOf(phone.MacPort);
    if (distributor && port)
        keys.port = QStringLiteral("%1/%2").arg(*distributor).arg(*port);
    return keys;
}

// Example: two phones hold "3/2" and the replaced phone is one of them, so 2 - 1 = 1 other.
int BlockRoster::others(const QHash<QString, int> &counts, const QString &key, const QString &skip)
{
    if (key.isEmpty())
        return 0;
    return counts.value(key) - (key == skip ? 1 : 0);
}

QString BlockRoster::idOf(const NodeRow &phone) const
{
    return phone.Id.isEmpty() ? NodeId::childOf(m_block.Id, phone.EquipNum) : phone.Id;
}

int BlockRoster::indexOf(const QString &id) const
{
    const QString key = folded(id);
    for (qsizetype i = 0; i < m_phones.size(); ++i) {
        if (folded(m_phones[i].Id) == key)
            return int(i);
    }
    return -1;
}

// Names the room of the first phone, other than the replaced one, whose chosen key equals key, for
// the clash message; empty when there is none.
QString BlockRoster::roomHolding(const QString &key, QString Keys::*which,
                                 const QString &skip) const
{
    for (const NodeRow &other : m_phones) {
        const Keys keys = keysOf(other, other.Id);
        if (keys.*which == key && keys.id != skip)
            return NodeId::ownGroup(other.Id);
    }
    return {};
}

QList<Violation> BlockRoster::violations(const NodeRow &phone, const QString &replacing) const
{
    // Rebuilt from the block and the typed EquipNum, so an edited phone is checked under its new
    // room, not its stored Id.
    const QString id = NodeId::childOf(m_block.Id, phone.EquipNum);
    // A replacing Id not in the roster counts as a new phone: nothing is subtracted and the block
    // count applies.
    const int replacedAt = replacing.isEmpty() ? -1 : indexOf(replacing);
    const Keys replaced =
        replacedAt < 0 ? Keys{} : keysOf(m_phones[replacedAt], m_phones[replacedAt].Id);
    const Keys keys = keysOf(phone, id);

    QList<Violation> broken;
    auto add = [&](const Refusal &refused) {
        if (!refused)
            return false;
        broken << *refused;
        broken.last().id = id;
        return true;
    };
    auto clash = [&](Violation::Clash kind, NodeField field, const QString &value,
                     const QString &rule, const QString &message) {
        Violation v = NodeRules::violation(field, value, rule, message);
        v.clash = kind;
        add(v);
    };

    const QString &host = phone.Username;
    // Use and initial are checked only for a name that passes its own rule, so an empty name
    // yields one violation, not three.
    if (!add(NodeRules::hostName(host))) {
        if (others(m_hostNames, keys.hostName, replaced.hostName) > 0)
            clash(Violation::HostNameUsed, NodeField::HostName, host,
                  QStringLiteral("is used by indoor phone %1 of the block")
                      .arg(roomHolding(keys.hostName, &Keys::hostName, replaced.id)),
                  DirectoryTexts::HostNameExists + host + u'1');
        const int sameInitial = others(m_initials, keys.initial, replaced.initial);
        if (sameInitial >= NodeRules::MaxHostNamesPerInitial)
            clash(Violation::InitialFull, NodeField::HostName, host,
                  QStringLiteral("begins with a letter that %1 host names of the block begin "
                                 "with already")
                      .arg(sameInitial),
                  DirectoryTexts::TooManyWithInitial + host.front() + QStringLiteral(" !"));
    }

    if (!add(NodeRules::room(phone.EquipNum)) && others(m_ids, keys.id, replaced.id) > 0)
        clash(Violation::RoomUsed, NodeField::Room, phone.EquipNum,
              QStringLiteral("is used by another indoor phone of the block"),
              DirectoryTexts::RoomExists);

    // Both rules run before the clash test, so two bad values give two violations; the clash needs
    // both to fit, as keys.port is empty otherwise.
    const bool distributorFits = !add(NodeRules::distributor(phone.MacNO));
    const bool portFits = !add(NodeRules::port(phone.MacPort));
    if (distributorFits && portFits && others(m_ports, keys.port, replaced.port) > 0)
        clash(Violation::PortUsed, NodeField::Port, keys.port,
              QStringLiteral("is used by indoor phone %1 of the block")
                  .arg(roomHolding(keys.port, &Keys::port, replaced.id)),
              DirectoryTexts::PortUsed);

    add(NodeRules::password(phone.pwd));
    add(NodeRules::ring(phone.ring));
    if (m_blockKnown)
        add(NodeRules::floor(phone.upfloor, m_floors));

    if (replacedAt < 0 && size() >= NodeRules::MaxIndoorPhones)
        clash(Violation::BlockFull, NodeField::Phones, QString::number(size() + 1),
              QStringLiteral("a block holds at most %1 indoor phones")
                  .arg(NodeRules::MaxIndoorPhones),
              DirectoryTexts::TooManyIndoorPhones);
    return broken;
}

Refusal BlockRoster::firstViolation(const NodeRow &phone, const QString &replacing) const
{
    const QList<Violation> broken = violations(phone, replacing);
    return broken.isEmpty() ? Refusal() : Refusal(broken.first());
}

// delta is +1 or -1; a count reaching zero is removed, so value() of a key no phone holds is 0.
void BlockRoster::add(const NodeRow &phone, int delta)
{
    const Keys keys = keysOf(phone, phone.Id);
    const std::pair<QHash<QString, int> *, QString> lists[] = {{&m_ids, keys.id},
                                                               {&m_hostNames, keys.hostName},
                                                               {&m_initials, keys.initial},
                                                               {&m_ports, keys.port}};
    for (const auto &[counts, key] : lists) {
        if (key.isEmpty())
            continue;
        const int count = counts->value(key) + delta;
        if (count > 0)
            counts->insert(key, count);
        else
            counts->remove(key);
    }
}

// The replaced phone's counts leave before the new phone's arrive, so saving unchanged values
// keeps every count. No rule is checked here: duplicates just raise a count above 1.
void BlockRoster::put(const NodeRow &phone, const QString &replacing)
{
    if (const int at = replacing.isEmpty() ? -1 : indexOf(replacing); at >= 0) {
        add(m_phones[at], -1);
        m_phones.removeAt(at);
    }
    NodeRow stored = phone;
    stored.Id = idOf(phone);
    add(stored, +1);
    m_phones << stored;
}
