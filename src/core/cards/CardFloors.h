#pragma once

// A card's floors as the card manager shows them: the check list of the block's floors, and the
// mapping between its ticks and the floor-set text kept in Tcard.lift.
//
// Flags 0 to 7 are floors -1 to -8, flags 8 to 71 floors 1 to 64 (PackFloorBits, UnpackFloorBits).

#include "core/common/Result.h"
#include "core/directory/BlockFloors.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class DirectoryStore;

// The entries of the check list, "-1" to "-d" then "1" to "u", in as many columns as eight
// entries per column need: the list is laid out eight rows high.
struct CardFloorList
{
    QStringList entries;
    int columns = 0; // 0: a plain single list (the block has no floors)

    bool operator==(const CardFloorList &) const = default;
};

inline constexpr int CardFloorRows = 8;

CardFloorList cardFloorListOf(const BlockFloors &floors);

// The check list of the block that holds the node (a community stands for itself). A block whose
// row cannot be read offers no floors.
CardFloorList cardFloorListForNode(const DirectoryStore &store, const QString &nodeId);

// Whether selecting the node means another block's floors than those shown for shownFor: the
// block part of an Id is its first eight characters.
bool otherBlock(const QString &shownFor, const QString &nodeId);

// The flag of a check-list entry; nothing for a text that names no floor ("0", "65", "x").
std::optional<int> floorFlagOf(const QString &entry);

// The floor-set text (18 hex digits) of the ticked entries; entries that name no floor count
// for nothing.
QString liftOfTicked(const QStringList &entries, const QList<bool> &ticked);

// The floors of a floor-set text in words: "-1, 1, 2", "none", or "unreadable (text)" for a
// text that is not 18 hexadecimal digits.
QString liftInWords(const QString &lift);

// Which entries a stored floor-set text ticks. A text shorter than 18 digits reads as if
// zero-filled on the left, of a longer one the first 18 count. Fails on a text that is not
// hexadecimal.
Result<QList<bool>> tickedOfLift(const QString &lift, const QStringList &entries);

// --- Floors written as text ---
//
// A card's floors as a list of floors and ranges, "1-4,-1" (a range may cross ground level:
// "-2-3" is -2, -1, 1, 2 and 3), or "all" (every floor of the block, as Sel-All ticks them) or
// "none". The stored floor-set text stays as the check list stores it.

// The floor-set text of every floor of the block: Sel-All on its check list.
QString liftOfAllFloors(const BlockFloors &floors);

// The floor-set text of a written list, each floor checked against the block's floors; the
// error names the text or the floor and says what the block has.
Result<QString> liftOfFloorsText(const QString &text, const BlockFloors &floors);

// A floor-set text written as floors and ranges, above ground first: "1-20,-1,-2"; "none" for
// no floor. Runs of three or more floors are written as ranges. Fails on a text that is not
// hexadecimal.
Result<QString> floorsTextOfLift(const QString &lift);
