#include "cards/CardFloors.h"

#include "link/Unit_funcs.h"
#include "store/DirectoryStore.h"

namespace {

constexpr int FloorsBelow = 8;
constexpr int FloorsAbove = 64;
constexpr int BlockIdLength = 8;

} // namespace

CardFloorList cardFloorListOf(const BlockFloors &floors)
{
    const int total = floors.up + floors.down;
    return {floorListOf(floors).entries,
            total / CardFloorRows + (total % CardFloorRows != 0 ? 1 : 0)};
}

CardFloorList cardFloorListForNode(const DirectoryStore &store, const QString &nodeId)
{
    const auto floors = readBlockFloors(store, nodeId.left(BlockIdLength));
    return cardFloorListOf(floors ? *floors : BlockFloors{});
}

bool otherBlock(const QString &shownFor, const QString &nodeId)
{
    return shownFor.left(BlockIdLength) != nodeId.left(BlockIdLength);
}

std::optional<int> floorFlagOf(const QString &entry)
{
    bool ok = false;
    const int v = entry.toInt(&ok);
    if (!ok || v == 0 || v < -FloorsBelow || v > FloorsAbove)
        return std::nullopt;
    return v < 0 ? -v - 1 : v + FloorsBelow - 1;
}

QString liftOfTicked(const QStringList &entries, const QList<bool> &ticked)
{
    FloorFlags flags{};
    for (qsizetype i = 0; i < entries.size() && i < ticked.size(); ++i) {
        if (!ticked[i])
            continue;
        if (const auto flag = floorFlagOf(entries[i]))
            flags[*flag] = 1;
    }
    return PackFloorBits(flags);
}

Result<QList<bool>> tickedOfLift(const QString &lift, const QStringList &entries)
{
    const Result<FloorFlags> flags = UnpackFloorBits(lift);
    if (!flags)
        return Error{flags.error()};
    QList<bool> ticked;
    ticked.reserve(entries.size());
    for (const QString &entry : entries) {
        const auto flag = floorFlagOf(entry);
        ticked.append(flag && (*flags)[*flag] == 1);
    }
    return ticked;
}
