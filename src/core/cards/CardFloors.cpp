/*
 * Converts between a block's floor counts, the check-list entries, the per-floor flag array and
 * the 18-hex-digit floor-set text, and writes floors as readable text. floorFlagOf is the one
 * mapping from a floor number to a flag index. Every path between entries, written floors and
 * flags goes through it, and PackFloorBits and UnpackFloorBits then turn the flags into text and
 * back. The writers (liftOfTicked, liftOfAllFloors, liftOfFloorsText) produce floor-set text. The
 * readers (tickedOfLift, liftInWords, floorsTextOfLift) interpret it.
 */
#include "core/cards/CardFloors.h"

#include "core/link/Unit_funcs.h"
#include "core/store/DirectoryStore.h"
#include "core/store/NodeId.h"

#include <QRegularExpression>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int FloorsBelow = NodeLimits::MaxFloorsBelow;
constexpr int FloorsAbove = NodeLimits::MaxFloorsAbove;

} // namespace

CardFloorList cardFloorListOf(const BlockFloors &floors)
{
    const int total = floors.up + floors.down;
    // The column count is the entry count divided by eight, rounded up. For example, 20 floors up
    // and 2 down give 22 entries and 3 columns, and a block with no floors gives 0 columns.
    return {floorListOf(floors).entries,
            total / CardFloorRows + (total % CardFloorRows != 0 ? 1 : 0)};
}

CardFloorList cardFloorListForNode(const DirectoryStore &store, const QString &nodeId)
{
    const auto floors = readBlockFloors(store, NodeId::blockOf(nodeId));
    // A failed read falls back to a default-constructed BlockFloors instead of passing the error
    // on.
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
    // Text that is not an integer, floor 0 and floors beyond the block limits have no flag.
    if (!ok || v == 0 || v < -FloorsBelow || v > FloorsAbove)
        return std::nullopt;
    // Basement floors fill the low flags (-1 gives 0, -2 gives 1). Floor 1 starts right after
    // them, at flag FloorsBelow.
    return v < 0 ? -v - 1 : v + FloorsBelow - 1;
}

QString liftOfTicked(const QStringList &entries, const QList<bool> &ticked)
{
    FloorFlags flags{};
    // The pairing stops at the shorter of the two lists.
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
        // An entry that names no floor is always unticked.
        ticked.append(flag && (*flags)[*flag] == 1);
    }
    return ticked;
}

QString liftInWords(const QString &lift)
{
    const Result<FloorFlags> flags = UnpackFloorBits(lift);
    // UnpackFloorBits tolerates other lengths, so this function also demands exactly 18 digits.
    if (!flags || lift.size() != 2 * 9)
        return QStringLiteral("unreadable (%1)").arg(lift);
    QStringList floors;
    for (int flag = 0; flag < FloorFlagCount; ++flag) {
        if ((*flags)[flag] == 1)
            floors << QString::number(flag < FloorsBelow ? -flag - 1 : flag - FloorsBelow + 1);
    }
    return floors.isEmpty() ? QStringLiteral("none") : floors.join(QStringLiteral(", "));
}

QString liftOfAllFloors(const BlockFloors &floors)
{
    const QStringList entries = cardFloorListOf(floors).entries;
    // All entries are ticked, which gives the same text the check list's Sel-All gives.
    return liftOfTicked(entries, QList<bool>(entries.size(), true));
}

namespace {

// "1 to 20 and -1 to -2", "no floor"
QString blockFloorsInWords(const BlockFloors &floors)
{
    // The counts are clamped to what the flags can hold, so the message never names a floor with
    // no flag.
    const int up = std::min(floors.up, FloorsAbove);
    const int down = std::min(floors.down, FloorsBelow);
    QStringList parts;
    if (up > 0)
        parts << (up == 1 ? QStringLiteral("1") : QStringLiteral("1 to %1").arg(up));
    if (down > 0)
        parts << (down == 1 ? QStringLiteral("-1") : QStringLiteral("-1 to -%1").arg(down));
    return parts.isEmpty() ? QStringLiteral("no floor") : parts.join(QStringLiteral(" and "));
}

Error badFloorsText(const QString &text)
{
    return Error{QStringLiteral("The floors \"%1\" are not valid: write floors and ranges such as "
                                "1-4,-1, or all, or none.")
                     .arg(text)};
}

// Writes a run of floors: a range from three floors on.
void writeRun(QStringList &parts, int first, int last)
{
    // Runs of one or two floors are written as separate numbers and longer runs as a range. For
    // example, 1..2 gives "1" and "2", 1..3 gives "1-3", and -1..-3 gives "-1--3".
    if (first == last)
        parts << QString::number(first);
    else if (std::abs(last - first) == 1)
        parts << QString::number(first) << QString::number(last);
    else
        parts << QStringLiteral("%1-%2").arg(first).arg(last);
}

} // namespace

Result<QString> liftOfFloorsText(const QString &text, const BlockFloors &floors)
{
    const QString trimmed = text.trimmed();
    // The keywords ignore case and surrounding spaces.
    if (trimmed.compare(QStringLiteral("all"), Qt::CaseInsensitive) == 0)
        return liftOfAllFloors(floors);
    if (trimmed.compare(QStringLiteral("none"), Qt::CaseInsensitive) == 0)
        return PackFloorBits(FloorFlags{});
    if (trimmed.isEmpty())
        return badFloorsText(text);

    // Each part is one floor or a range of up to three digits per end, with optional spaces around
    // the dash. "-2-3" therefore captures -2 and 3.
    static const QRegularExpression floorOrRange(
        QStringLiteral("^(-?[0-9]{1,3})(?:\\s*-\\s*(-?[0-9]{1,3}))?$"));
    const int up = std::min(floors.up, FloorsAbove);
    const int down = std::min(floors.down, FloorsBelow);
    FloorFlags flags{};
    // An empty part, as in "1,,2", fails the pattern and rejects the whole text.
    for (const QString &part : trimmed.split(u',')) {
        const auto match = floorOrRange.match(part.trimmed());
        if (!match.hasMatch())
            return badFloorsText(text);
        const int from = match.captured(1).toInt();
        const int to = match.hasCaptured(2) ? match.captured(2).toInt() : from;
        // Floor 0 is refused only as an end of a range. Inside a range that crosses ground level
        // it is skipped.
        if (from == 0 || to == 0)
            return Error{QStringLiteral("The floors \"%1\" name floor 0: floors are counted 1, "
                                        "2, ... above ground and -1, -2, ... below.")
                             .arg(text)};
        // A range may be written backwards: "4-1" ticks the same floors as "1-4".
        for (int floor = std::min(from, to); floor <= std::max(from, to); ++floor) {
            if (floor == 0)
                continue;
            // A floor is refused if it lies above the block's top floor or deeper than its lowest
            // basement.
            if (floor > up || -floor > down)
                return Error{QStringLiteral("The floors \"%1\" name floor %2: the block has "
                                            "%3.")
                                 .arg(text)
                                 .arg(floor)
                                 .arg(blockFloorsInWords(floors))};
            // At this point the floor is nonzero and within the clamped limits, so floorFlagOf
            // always has a value.
            flags[*floorFlagOf(QString::number(floor))] = 1;
        }
    }
    return PackFloorBits(flags);
}

Result<QString> floorsTextOfLift(const QString &lift)
{
    const Result<FloorFlags> flags = UnpackFloorBits(lift);
    if (!flags)
        return flags.failure();
    QStringList parts;
    // Above ground upwards, then below ground downwards; each direction in runs.
    for (const int step : {1, -1}) {
        const int last = step > 0 ? FloorsAbove : -FloorsBelow;
        std::optional<int> runStart;
        int previous = 0;
        // The loop walks 1 up to FloorsAbove, then -1 down to -FloorsBelow, and starts a run at
        // the first set floor.
        for (int floor = step; step > 0 ? floor <= last : floor >= last; floor += step) {
            const bool set = (*flags)[*floorFlagOf(QString::number(floor))] == 1;
            if (set && !runStart)
                runStart = floor;
            if (!set && runStart) {
                // The floor before the first unset one closes the run.
                writeRun(parts, *runStart, previous);
                runStart.reset();
            }
            previous = floor;
        }
        // A run still open when the loop ends reaches the last floor.
        if (runStart)
            writeRun(parts, *runStart, last);
    }
    // For example, floors 1, 2, 3, 5 and -1 give "1-3,5,-1".
    return parts.isEmpty() ? QStringLiteral("none") : parts.join(u',');
}
