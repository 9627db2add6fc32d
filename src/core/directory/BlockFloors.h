#pragma once

// The floors of a block: how many it has above and below ground, and the floor list that the
// floor picker offers for its indoor phones.

#include "core/common/Result.h"

#include <QString>
#include <QStringList>

class DirectoryStore;

struct BlockFloors
{
    int up = 0;   // floors above ground (upfloor of the block's row)
    int down = 0; // floors below ground (downfloor)

    bool operator==(const BlockFloors &) const = default;
};

// The floor counts stored on the block's row; an Error when there is no such row or it
// cannot be read.
Result<BlockFloors> readBlockFloors(const DirectoryStore &store, const QString &blockId);

// What the floor picker offers: "-1" down to "-d" (at most "-8"), then "1" up to "u" (at most
// "64"), in (u + d) / 10 columns rounded up.
struct FloorList
{
    QStringList entries;
    int columns = 0;

    bool operator==(const FloorList &) const = default;
};

FloorList floorListOf(const BlockFloors &floors);

// The picker's list for a block; a block whose row cannot be read is offered as 2 floors above
// and 30 below.
FloorList floorListOfBlock(const DirectoryStore &store, const QString &blockId);
