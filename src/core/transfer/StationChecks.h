#pragma once

// How each block's door station stood when it was last compared with the block (a verify or a
// sync), kept with the door station in the directory for the lists, the sync and the report.

#include "core/common/Result.h"
#include "core/store/NodeRow.h"
#include "core/transfer/TransferEngine.h"
#include "core/transfer/Verification.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

class DirectoryStore;

namespace StationChecks {

// The outcomes, as lists and the sync print them.
inline const QString InStep = QStringLiteral("in step");
QString differs(int rooms);            // "differs (3)": a verify, or a sync's dry run
QString updated(int rooms);            // "updated (3 differed)": a sync that downloaded the block
QString failed(const QString &reason); // "failed: reason"

// The rooms that are not the same, and their lines ("0102  differs  pwd directory=6824
// station=1234"), one per line.
int differingRooms(const QList<RoomVerdict> &verdicts);
QString differenceLines(const QList<RoomVerdict> &verdicts);

// The outcome of a verify that read the door station: in step, or differs.
QString verifyOutcome(const QList<RoomVerdict> &verdicts);
// How a verify run that ended as end came out, as the status bar says it: in step, differs,
// failed with why (lastStatus), or "stopped" when the user stopped it or the line failed.
QString verifyEnding(RunEnd end, const QList<RoomVerdict> &verdicts, const QString &lastStatus);

// Keeps the outcome of the check made at that moment with the block's door station; a block
// without one keeps nothing (no failure).
Status record(DirectoryStore &store, const QString &blockId, const QString &outcome,
              const QString &differences = {},
              const QDateTime &when = QDateTime::currentDateTime());

// Keeps how a verify run that ended as end left the block's door station: in step or differs
// with the rooms, when it read the door station; failed with why (lastStatus), when the door
// station did not answer. A run the user stopped or a lost line teaches nothing: nothing kept.
Status recordVerify(DirectoryStore &store, const QString &blockId, RunEnd end,
                    const QList<RoomVerdict> &verdicts, const QString &lastStatus);

// Remembers the door station a run of the block addressed (six digits), as the block's own.
Status remember(DirectoryStore &store, const QString &blockId, const QString &stationCode);

// "2026-12-13 05:23:01", as the check's time is kept and shown.
QString timeText(const QDateTime &when);

// A block with its door station as the lists show it: "00010001  Block A  station 1 gate 1
// last: 2026-12-13 05:23:01 in step" ("last: never" before a check), or "00010001  Block A  no
// door station".
QString blockLine(const NodeRow &block, const std::optional<DoorStationRow> &station);

// The blocks below the node (all for an empty Id; the block itself for a block), in Id order,
// each with its door station if it has one.
struct BlockStation
{
    NodeRow block;
    std::optional<DoorStationRow> station;
};
Result<QList<BlockStation>> blocksBelow(const DirectoryStore &store, const QString &nodeId);

} // namespace StationChecks
