/*
 * Reads a block's floors above and below ground from its stored node and turns them into the
 * entries and column count of a floor list. A fixed fallback is used when the block cannot be
 * read.
 */
#include "core/directory/BlockFloors.h"

#include "core/store/DirectoryStore.h"

#include <algorithm>

namespace {

constexpr int MostBelow = 8;
constexpr int MostAbove = 64;
const BlockFloors UnknownBlock{2, 30};

} // namespace

Result<BlockFloors> readBlockFloors(const DirectoryStore &store, const QString &blockId)
{
    auto row = store.nodeById(blockId);
    if (!row)
        return row.failure();
    if (!row->has_value())
        return Error{QStringLiteral("There is no block with the Id %1.").arg(blockId)};
    const NodeRow &block = **row;
    // Non-numeric upfloor or downfloor text becomes 0 through toInt.
    return BlockFloors{block.upfloor.toInt(), block.downfloor.toInt()};
}

FloorList floorListOf(const BlockFloors &floors)
{
    FloorList list;
    const int total = floors.up + floors.down;
    // Each column holds ten entries, counted on the uncapped total: up 12 and down 2 give 14, so 2
    // columns. Entries stop at MostBelow below ground and MostAbove above.
    list.columns = total / 10 + (total % 10 != 0 ? 1 : 0);
    for (int floor = 1; floor <= std::min(floors.down, MostBelow); ++floor)
        list.entries << QString::number(-floor);
    for (int floor = 1; floor <= std::min(floors.up, MostAbove); ++floor)
        list.entries << QString::number(floor);
    return list;
}

FloorList floorListOfBlock(const DirectoryStore &store, const QString &blockId)
{
    const auto floors = readBlockFloors(store, blockId);
    return floorListOf(floors ? *floors : UnknownBlock);
}
