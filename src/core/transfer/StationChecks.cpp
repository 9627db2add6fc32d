/*
 * Words the outcome of comparing a block's door station with the directory, counts the rooms that
 * differ, and keeps the outcome with the block's door station through the store. Keeping always
 * reads the block's station first and writes nothing for a block without one. blocksBelow pairs
 * each block with its door station by Id, comparing Ids without regard to case.
 */
#include "core/transfer/StationChecks.h"

#include "core/store/DirectoryStore.h"

#include <QHash>

#include <algorithm>

namespace StationChecks {

QString differs(int rooms)
{
    return QStringLiteral("differs (%1)").arg(rooms);
}

QString updated(int rooms)
{
    return QStringLiteral("updated (%1 differed)").arg(rooms);
}

QString failed(const QString &reason)
{
    return QStringLiteral("failed: ") + reason;
}

// Every verdict other than Same counts, whatever kind of difference it is.
int differingRooms(const QList<RoomVerdict> &verdicts)
{
    return int(std::count_if(verdicts.cbegin(), verdicts.cend(), [](const RoomVerdict &verdict) {
        return verdict.verdict != Verdict::Same;
    }));
}

// One line for each room that is not Same, joined by newlines; empty when every room is the same.
QString differenceLines(const QList<RoomVerdict> &verdicts)
{
    QStringList lines;
    for (const RoomVerdict &verdict : verdicts) {
        if (verdict.verdict != Verdict::Same)
            lines << verdict.line();
    }
    return lines.join(u'\n');
}

QString verifyOutcome(const QList<RoomVerdict> &verdicts)
{
    const int rooms = differingRooms(verdicts);
    return rooms == 0 ? InStep : differs(rooms);
}

// Mirrors recordVerify: both treat a stop and a lost line alike and pass any other end that did
// not finish its pass as failed with the last status.
QString verifyEnding(RunEnd end, const QList<RoomVerdict> &verdicts, const QString &lastStatus)
{
    if (end == RunEnd::Interrupted || end == RunEnd::LineFailed)
        return QStringLiteral("stopped");
    if (end != RunEnd::PassFinished)
        return failed(lastStatus);
    return verifyOutcome(verdicts);
}

// Nothing is kept when the run was stopped or lost its line; a read that did not finish keeps the
// failure without differences.
Status recordVerify(DirectoryStore &store, const QString &blockId, RunEnd end,
                    const QList<RoomVerdict> &verdicts, const QString &lastStatus)
{
    if (end == RunEnd::Interrupted || end == RunEnd::LineFailed)
        return Status::success();
    if (end != RunEnd::PassFinished)
        return record(store, blockId, failed(lastStatus));
    return record(store, blockId, verifyOutcome(verdicts), differenceLines(verdicts));
}

// The six digits are split into the first four and the number in the last two, written without
// leading zeros: "000101" is kept as "0001" and "1".
Status remember(DirectoryStore &store, const QString &blockId, const QString &stationCode)
{
    return store.setDoorStation(blockId, stationCode.left(4),
                                QString::number(stationCode.mid(4).toInt()));
}

QString timeText(const QDateTime &when)
{
    return when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// A failed read of the block's door station is returned as the failure; a block without one
// returns success and writes nothing.
Status record(DirectoryStore &store, const QString &blockId, const QString &outcome,
              const QString &differences, const QDateTime &when)
{
    const auto own = store.doorStationOf(blockId);
    if (!own)
        return own.failure();
    if (!own->has_value())
        return Status::success();
    return store.recordCheck(blockId, timeText(when), outcome, differences);
}

// The station number is shown through toInt, so leading zeros are dropped ("0001" shows as 1); a
// station never checked reads "last: never".
QString blockLine(const NodeRow &block, const std::optional<DoorStationRow> &station)
{
    const QString named = block.Id + QStringLiteral("  ") + block.cn_name + QStringLiteral("  ");
    if (!station)
        return named + QStringLiteral("no door station");
    const QString last = station->checkedAt.isEmpty()
                             ? QStringLiteral("never")
                             : station->checkedAt + u' ' + station->outcome;
    return named + QStringLiteral("station %1 gate %2  last: %3")
                       .arg(station->station.toInt())
                       .arg(station->gate, last);
}

// Stations are matched to blocks by upper-cased Id, so "0001000a" and "0001000A" meet; if two
// stations give the same block Id, the later one kept by QHash::insert wins. Blocks keep the order
// children returns them in.
Result<QList<BlockStation>> blocksBelow(const DirectoryStore &store, const QString &nodeId)
{
    // The blocks alone: a site's phones are not read to find them.
    const auto nodes = store.children(nodeId, NodeKind::Block);
    if (!nodes)
        return nodes.failure();
    const auto stations = store.doorStationsBelow(nodeId);
    if (!stations)
        return stations.failure();
    QHash<QString, DoorStationRow> byBlock;
    for (const DoorStationRow &station : *stations)
        byBlock.insert(station.blockId.toUpper(), station);
    QList<BlockStation> blocks;
    for (const NodeRow &node : *nodes) {
        const auto found = byBlock.constFind(node.Id.toUpper());
        blocks << BlockStation{
            node, found == byBlock.cend() ? std::nullopt : std::optional<DoorStationRow>(*found)};
    }
    return blocks;
}

} // namespace StationChecks
