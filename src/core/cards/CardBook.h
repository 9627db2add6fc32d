#pragma once

// The card use cases that the card manager and the commands share: finding a card, saving it
// for an indoor phone (which may move it from another), deleting it, and the card a single
// registration sends. Each check is made here once; the callers only ask the user.

#include "core/common/Result.h"
#include "core/directory/BlockFloors.h"
#include "core/store/NodeRow.h"

#include <QString>

#include <optional>

class DirectoryStore;

// A card about to be saved, checked: its number as kept, its indoor phone and floors, and the
// stored card with that number, if any.
struct CardChange
{
    CardRow card;
    std::optional<CardRow> stored;

    bool isNew() const { return !stored.has_value(); }
    // The stored card is on another indoor phone: saving moves it.
    bool moves() const;
    // Saving changes the stored card: another indoor phone or other floors.
    bool changesStored() const;
};

enum class CardSaveOutcome
{
    Inserted,
    Updated,   // the stored card took the new indoor phone or floors
    Unchanged, // the card was stored exactly so
};

class CardBook
{
public:
    explicit CardBook(DirectoryStore &store);

    // The stored card with the number typed in any form; nothing when none is stored. A number
    // that is not valid or a directory that cannot be read fails with the reason.
    Result<std::optional<CardRow>> find(const QString &typed) const;

    // The kind of the node as the directory stores it; fails when there is no such node.
    Result<int> kindOf(const QString &nodeId) const;

    // The floors of the block the indoor phone belongs to.
    Result<BlockFloors> floorsOf(const QString &phoneId) const;

    // Checks a card before it is saved: the number in any written form, the owner an indoor
    // phone of the directory, the floor-set text 18 hexadecimal digits naming only floors the
    // phone's block has. Reads the stored card of that number. Changes nothing.
    Result<CardChange> check(const QString &typedNumber, const QString &ownerId,
                             const QString &lift) const;

    // Saves a checked card. A stored card moved to another indoor phone is kept first in an
    // automatic backup.
    Result<CardSaveOutcome> save(const CardChange &change);

    // Deletes the stored card with the number typed in any form, after an automatic backup;
    // returns the card that went. Fails when no such card is stored.
    Result<CardRow> remove(const QString &typedNumber);

    // "Block A->0101", as the card manager names an indoor phone.
    QString ownerName(const QString &ownerId) const;

private:
    DirectoryStore &m_store;
};
