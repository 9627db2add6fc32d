/*
 * Reads and writes the chosen pace in the ini file, and moves the door station remembered for each
 * block from the ini into the directory store within one store transaction.
 */
#include "core/transfer/TransferSettings.h"

#include "core/link/PortSettings.h"
#include "core/store/DirectoryStore.h"
#include "core/transfer/StationChecks.h"

#include <QRegularExpression>

namespace {
const QString PaceSection = QStringLiteral("transfer");
const QString PaceKey = QStringLiteral("Pace");
const QString StationSection = QStringLiteral("doorstations");
} // namespace

PaceMode loadChosenPace(const QString &iniPath)
{
    // The key is looked up as PaceKey.toLower(); a missing or unrecognised value falls back to
    // Standard.
    return paceModeNamed(readIniSection(iniPath, PaceSection).value(PaceKey.toLower()))
        .value_or(PaceMode::Standard);
}

bool saveChosenPace(const QString &iniPath, PaceMode mode)
{
    return bool(writeIniKeys(iniPath, PaceSection, {{PaceKey, paceModeName(mode)}}));
}

Status moveBlockStationsIntoDirectory(const QString &iniPath, DirectoryStore &store)
{
    const QHash<QString, QString> remembered = readIniSection(iniPath, StationSection);
    // Nothing to move, but any empty section is still removed.
    if (remembered.isEmpty())
        return removeIniSection(iniPath, StationSection); // an empty section, if any
    static const QRegularExpression sixDigits(QStringLiteral("^[0-9]{6}$"));
    const Status moved = store.inTransaction([&]() -> Status {
        for (auto entry = remembered.cbegin(); entry != remembered.cend(); ++entry) {
            const QString &code = entry.value();
            const auto block = store.nodeById(entry.key());
            // A store read error aborts the whole transaction; a key naming no node is skipped
            // below.
            if (!block)
                return block.failure();
            // Skipped entries: codes that are not exactly six digits, keys naming no node, and
            // nodes that are not blocks.
            if (!sixDigits.match(code).hasMatch() || !block->has_value() ||
                (*block)->type != NodeKind::Block)
                continue;
            const auto own = store.doorStationOf((*block)->Id);
            if (!own)
                return own.failure();
            // A block that already has a door station in the directory keeps it, and the ini's
            // code is dropped.
            if (own->has_value())
                continue;
            if (Status set = StationChecks::remember(store, (*block)->Id, code); !set)
                return set;
        }
        return Status::success();
    });
    // On failure the ini section stays, so a later call can try again; it is removed only after
    // the transaction succeeded.
    if (!moved)
        return moved;
    return removeIniSection(iniPath, StationSection);
}
