/*
 * Validates and stores cards in the DirectoryStore. check() turns the typed number into its
 * canonical digits, requires the owner to be an indoor phone, tests the 18-digit floor-set text
 * against the floors of that phone's block, and pairs the new row with any card already stored
 * under that number. save() acts only on that pair and does not validate again, so callers run
 * check() first. save() and remove() take an automatic backup under the earlier owner before they
 * change a card that already exists.
 */
#include "core/cards/CardBook.h"

#include "core/cards/CardFloors.h"
#include "core/cards/CardNumber.h"
#include "core/cards/CardRecords.h"
#include "core/exchange/AutoBackups.h"
#include "core/link/Unit_funcs.h"
#include "core/store/DirectoryStore.h"
#include "core/store/NodeId.h"

bool CardChange::moves() const
{
    // A new card has no stored row, so it never moves. Owner Ids that differ only in letter case
    // count as the same phone.
    return stored && stored->owner.compare(card.owner, Qt::CaseInsensitive) != 0;
}

bool CardChange::changesStored() const
{
    return changesStoredCard(stored, card);
}

CardBook::CardBook(DirectoryStore &store) : m_store(store) {}

Result<std::optional<CardRow>> CardBook::find(const QString &typed) const
{
    const Result<QString> number = cardNumberOf(typed);
    // An unreadable number fails here, before the store is read.
    if (!number)
        return number.failure();
    return m_store.cardByNumber(*number);
}

Result<int> CardBook::kindOf(const QString &nodeId) const
{
    const auto node = m_store.nodeById(nodeId);
    if (!node)
        return node.failure();
    // The store may read without error and still find no node; only that empty case becomes an
    // error here.
    if (!node->has_value())
        return Error{QStringLiteral("No node has the Id %1.").arg(nodeId)};
    return (*node)->type;
}

Result<BlockFloors> CardBook::floorsOf(const QString &phoneId) const
{
    // Floors belong to the block, so the phone Id is reduced to its block part first.
    return readBlockFloors(m_store, NodeId::blockOf(phoneId));
}

Result<CardChange> CardBook::check(const QString &typedNumber, const QString &ownerId,
                                   const QString &lift) const
{
    const Result<QString> number = cardNumberOf(typedNumber);
    if (!number)
        return number.failure();
    const Result<int> kind = kindOf(ownerId);
    if (!kind)
        return kind.failure();
    if (*kind != NodeKind::IndoorPhone)
        return Error{QStringLiteral("%1 is no indoor phone: a card belongs to an indoor phone.")
                         .arg(ownerName(ownerId))};
    const Result<BlockFloors> floors = floorsOf(ownerId);
    if (!floors)
        return floors.failure();
    // The floors must be written in full and name only floors the block has.
    if (lift.size() != 2 * 9)
        return Error{QStringLiteral("The floors \"%1\" are not 18 hexadecimal digits.").arg(lift)};
    // Non-hexadecimal text fails here, although its length was right.
    const Result<FloorFlags> flags = UnpackFloorBits(lift);
    if (!flags)
        return flags.failure();
    // The mask of permitted flags is the "all" floor-set of the block: every floor the block has
    // is ticked.
    const Result<QString> allowed = liftOfFloorsText(QStringLiteral("all"), *floors);
    const Result<FloorFlags> allowedFlags = UnpackFloorBits(*allowed);
    for (int flag = 0; flag < FloorFlagCount; ++flag) {
        if ((*flags)[flag] == 1 && (*allowedFlags)[flag] == 0) {
            // This inverts floorFlagOf. Flag 0 gives floor -1, and flag MaxFloorsBelow gives floor
            // 1.
            const int floor = flag < NodeLimits::MaxFloorsBelow
                                  ? -flag - 1
                                  : flag - NodeLimits::MaxFloorsBelow + 1;
            return Error{QStringLiteral("The card's floors name floor %1, which %2 does not have.")
                             .arg(floor)
                             .arg(ownerName(NodeId::blockOf(ownerId)))};
        }
    }
    // The stored row is read last, so the returned CardChange shows the store as it was at check
    // time.
    const auto stored = m_store.cardByNumber(*number);
    if (!stored)
        return stored.failure();
    // The number is stored as its ten canonical digits and the floors in upper case, so later
    // comparisons ignore the form the user typed.
    return CardChange{CardRow{*number, ownerId, lift.toUpper()}, *stored};
}

Result<CardSaveOutcome> CardBook::save(const CardChange &change)
{
    // A new card is inserted without a backup, because there is nothing to take back.
    if (change.isNew()) {
        if (Status inserted = m_store.insertCard(change.card); !inserted)
            return inserted.failure();
        return CardSaveOutcome::Inserted;
    }
    // A card saved exactly as stored writes nothing.
    if (!change.changesStored())
        return CardSaveOutcome::Unchanged;
    // A resident's card leaving its indoor phone can be taken back from the copy.
    if (change.moves()) {
        // The backup is keyed to the phone the card is leaving. If the backup fails, the update is
        // not made.
        if (const auto kept = AutoBackups::keepBefore(m_store, AutoBackups::Command::CardMove, {},
                                                      change.stored->owner);
            !kept)
            return kept.failure();
    }
    if (Status updated = m_store.updateCard(change.card); !updated)
        return updated.failure();
    return CardSaveOutcome::Updated;
}

Result<CardRow> CardBook::remove(const QString &typedNumber)
{
    const auto stored = find(typedNumber);
    if (!stored)
        return stored.failure();
    if (!stored->has_value())
        return Error{QStringLiteral("The card %1 is not stored.").arg(*cardNumberOf(typedNumber))};
    const CardRow card = **stored;
    // The backup comes before the delete, and a failed backup leaves the card in place.
    if (const auto kept =
            AutoBackups::keepBefore(m_store, AutoBackups::Command::CardDelete, {}, card.owner);
        !kept)
        return kept.failure();
    if (Status deleted = m_store.deleteCard(card.cardnumber); !deleted)
        return deleted.failure();
    // The caller receives the row as it was read before the delete.
    return card;
}

QString CardBook::ownerName(const QString &ownerId) const
{
    return ::ownerName(m_store, ownerId);
}
