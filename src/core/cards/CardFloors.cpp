#include "core/cards/CardFloors.h"

#include "core/link/Unit_funcs.h"
#include "core/store/DirectoryStore.h"
#include "core/store/NodeId.h"

namespace {

constexpr int FloorsBelow = NodeLimits::MaxFloorsBelow;
constexpr int FloorsAbove = NodeLimits::MaxFloorsAbove;

} // namespace

CardFloorList cardFloorListOf(const BlockFloors &floors)
{
    const int total = floors.up + floors.down;
    return {floorListOf(floors).entries,
            total / CardFloorRows + (total % CardFloorRows != 0 ? 1 : 0)};
}

CardFloorList cardFloorListForNode(const DirectoryStore &store, const QString &nodeId)
{
    const auto floors = readBlockFloors(store, NodeId::blockOf(nodeId));
    return cardFloorListOf(floors ? *floors : BlockFloors{});
}

bool otherBlock(const QString &shownFor, const QString &nodeId)
{
    return NodeId::blockOf(shownFor) != NodeId::blockOf(nodeId);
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
        return flags.failure();
    QList<bool> ticked;
    ticked.reserve(entries.size());
    for (const QString &entry : entries) {
        const auto flag = floorFlagOf(entry);
        ticked.append(flag && (*flags)[*flag] == 1);
    }
    return ticked;
}

QString liftInWords(const QString &lift)
{
    const Result<FloorFlags> flags = UnpackFloorBits(lift);
    if (!flags || lift.size() != 2 * 9)
        return QStringLiteral("unreadable (%1)").arg(lift);
    QStringList floors;
    for (int flag = 0; flag < FloorFlagCount; ++flag) {
        if ((*flags)[flag] == 1)
            floors << QString::number(flag < FloorsBelow ? -flag - 1 : flag - FloorsBelow + 1);
    }
    return floors.isEmpty() ? QStringLiteral("none") : floors.join(QStringLiteral(", "));
}
