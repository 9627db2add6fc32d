/*
 * Decides what a read-back of a block's indoor phones does to the directory. refusalOf screens one
 * record, and recordsRead gathers the records of succeeded jobs. endingOf classes the read as
 * unchanged, whole or partial; for a partial read it writes the question, using removedBy to count
 * what a replacing keep would delete. keep writes everything in one transaction, after a backup
 * when replacing, then reports notes and the warnings of values outside the typing rules. Ids are
 * compared upper-cased throughout, so letter case in stored Ids does not matter.
 */
#include "core/transfer/ReadBackKeeping.h"

#include "core/directory/BlockRoster.h"
#include "core/directory/DirectoryTexts.h"
#include "core/exchange/AutoBackups.h"
#include "core/store/DirectoryStore.h"
#include "core/store/NodeId.h"
#include "core/transfer/TransferJobs.h"

#include <QMap>
#include <QSet>

#include <algorithm>

namespace ReadBackKeeping {

namespace {

bool isDecimal(const QString &text)
{
    // Empty text fails, and so do signs or spaces: only ASCII digits pass.
    return !text.isEmpty() &&
           std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

QString refused(NodeField field, const QString &value, const QString &rule)
{
    return NodeRules::violation(field, value, rule).reason();
}

// A number the directory keeps in an integer column, within what a door station takes.
QString outOfRange(NodeField field, const QString &text, int from, int to)
{
    // A text too long for an int converts to 0 and so falls below from.
    if (isDecimal(text)) {
        const int value = text.toInt();
        if (value >= from && value <= to)
            return {};
    }
    return refused(field, text, QStringLiteral("must be from %1 to %2").arg(from).arg(to));
}

// The block's phones by Id, and the block's row.
struct BlockNow
{
    NodeRow block;
    QList<NodeRow> phones;
};

Result<BlockNow> blockNow(const DirectoryStore &store, const QString &blockId)
{
    // A store failure passes through. A missing row, or a row that is not a block, becomes the "no
    // block" error.
    const auto row = store.nodeById(blockId);
    if (!row)
        return row.failure();
    if (!row->has_value() || (*row)->type != NodeKind::Block)
        return Error{QStringLiteral("There is no block %1 in the directory.").arg(blockId)};
    const auto phones = store.children(blockId, NodeKind::IndoorPhone);
    if (!phones)
        return phones.failure();
    return BlockNow{**row, *phones};
}

QSet<QString> idsOf(const QString &blockId, const QList<ReadBackRecord> &records)
{
    QSet<QString> ids;
    for (const ReadBackRecord &record : records)
        ids.insert(NodeId::childOf(blockId, record.room).toUpper());
    return ids;
}

// The phones of the block that the read-back removes: replacing, those not read back.
QList<NodeRow> leaving(const BlockNow &now, const QSet<QString> &readIds, bool replaceBlock)
{
    QList<NodeRow> gone;
    // Without replacing, no phone leaves the block.
    if (!replaceBlock)
        return gone;
    for (const NodeRow &phone : now.phones) {
        if (!readIds.contains(phone.Id.toUpper()))
            gone << phone;
    }
    return gone;
}

// The floor counts that hold every record: the block's own, widened where a record lies beyond.
BlockFloors floorsHolding(const BlockFloors &floors, const QList<ReadBackRecord> &records)
{
    BlockFloors widened = floors;
    for (const ReadBackRecord &record : records) {
        // Example: a block with 10 up and 2 down, given records on floors 12 and -3, becomes 12 up
        // and 3 down. The counts only grow.
        widened.up = std::max(widened.up, record.floor);
        widened.down = std::max(widened.down, -record.floor);
    }
    return widened;
}

QStringList floorNotes(const QString &blockName, const BlockFloors &before,
                       const BlockFloors &after)
{
    QStringList notes;
    // Only changed counts get a note, with the below-ground one first.
    if (after.down != before.down)
        notes << QStringLiteral("%1: floors below ground %2 → %3")
                     .arg(blockName)
                     .arg(before.down)
                     .arg(after.down);
    if (after.up != before.up)
        notes << QStringLiteral("%1: floors above ground %2 → %3")
                     .arg(blockName)
                     .arg(before.up)
                     .arg(after.up);
    return notes;
}

} // namespace

QString refusalOf(const ReadBackRecord &record)
{
    // The checks run in order and the first failure is the one reported. A room of "0000" passes
    // the four-digit test but is refused as 0.
    if (!NodeId::isGroup(record.room))
        return refused(NodeField::Room, record.room, QStringLiteral("must have 4 digits"));
    if (record.room.toInt() == 0)
        return refused(NodeField::Room, record.room, QStringLiteral("must not be 0"));
    if (record.floor == 0)
        return refused(NodeField::Floor, QStringLiteral("0"),
                       QStringLiteral("must be from -%1 to -1 or 1 to %2")
                           .arg(NodeLimits::MaxFloorsBelow)
                           .arg(NodeLimits::MaxFloorsAbove));
    // The distributor and port must fall in 1..253 and 1..4 respectively.
    const std::tuple<NodeField, const QString &, int> numbers[] = {
        {NodeField::Distributor, record.distributor, NodeLimits::MaxDistributor},
        {NodeField::Port, record.port, NodeLimits::MaxPort},
    };
    for (const auto &[field, text, last] : numbers) {
        if (const QString why = outOfRange(field, text, 1, last); !why.isEmpty())
            return why;
    }
    // The ring type is kept in a number column: any number is kept, a ring beyond 1..3 reported.
    if (!isDecimal(record.ring))
        return refused(NodeField::Ring, record.ring, QStringLiteral("must be a number"));
    return {};
}

RecordsRead recordsRead(const QList<TransferJob> &jobs, int total)
{
    RecordsRead read;
    read.total = total;
    for (const TransferJob &job : jobs) {
        // Failed jobs and jobs without a record are skipped. The total stays the door station's
        // count however few records were read.
        if (job.state == JobState::Succeeded && job.record)
            read.records << *job.record;
    }
    return read;
}

QString Kept::summary() const
{
    QString text =
        QStringLiteral("%1: %2 %3 read back")
            .arg(blockName)
            .arg(phones)
            .arg(phones == 1 ? QStringLiteral("indoor phone") : QStringLiteral("indoor phones"));
    // Example: "Block A: 3 indoor phones read back; 1 indoor phone removed; 2 values kept as the
    // door station holds them".
    if (!removed.isEmpty())
        text += QStringLiteral("; %1 removed").arg(DirectoryTexts::countsInWords(removed));
    if (!warnings.isEmpty())
        text += QStringLiteral("; %1 kept as the door station holds %2")
                    .arg(warnings.size() == 1 ? QStringLiteral("1 value")
                                              : QStringLiteral("%1 values").arg(warnings.size()))
                    .arg(warnings.size() == 1 ? QStringLiteral("it") : QStringLiteral("them"));
    return text;
}

Result<SubtreeCount> removedBy(const DirectoryStore &store, const QString &blockId,
                               const QList<ReadBackRecord> &records, bool replaceBlock)
{
    const auto now = blockNow(store, blockId);
    if (!now)
        return now.failure();
    const auto cards = store.cardCountsBelow(blockId);
    if (!cards)
        return cards.failure();
    SubtreeCount removed;
    for (const NodeRow &phone : leaving(*now, idsOf(blockId, records), replaceBlock)) {
        ++removed.indoorPhones;
        // Card counts are looked up by the phone's Id as stored; an Id with no entry counts 0
        // cards.
        removed.cards += cards->value(phone.Id, 0);
    }
    return removed;
}

Result<Ending> endingOf(const DirectoryStore &store, const QString &blockId,
                        const RecordsRead &read, bool replaceBlock)
{
    const auto now = blockNow(store, blockId);
    if (!now)
        return now.failure();
    Ending ending;
    ending.blockName = now->block.cn_name;
    ending.unchanged =
        QStringLiteral("Nothing read back was kept: %1 is as it was.").arg(ending.blockName);
    // With no total, or with no records from a read that is not whole, the ending keeps its
    // default kind and only the unchanged text.
    if (!read.totalKnown() || (read.records.isEmpty() && !read.whole()))
        return ending;
    if (read.whole()) {
        ending.kind = Ending::Whole;
        return ending;
    }
    ending.kind = Ending::Partial;
    // The count uses the records read, so the question names exactly what keeping them would
    // delete.
    const auto removed = removedBy(store, blockId, read.records, replaceBlock);
    if (!removed)
        return removed.failure();
    // Example: "Only 3 of the 5 records of the door station were read. Keep the 3 indoor phones
    // read in Block A?" Then the removal sentence, when anything goes, and the cancel sentence.
    ending.partial = QStringLiteral("Only %1 of the %2 records of the door station were read.")
                         .arg(read.records.size())
                         .arg(read.total);
    QString question =
        ending.partial + QStringLiteral(" Keep the %1 read in %2?")
                             .arg(read.records.size() == 1
                                      ? QStringLiteral("indoor phone")
                                      : QStringLiteral("%1 indoor phones").arg(read.records.size()))
                             .arg(ending.blockName);
    if (!removed->isEmpty())
        question += QStringLiteral(" %1 not read back will be removed.")
                        .arg(DirectoryTexts::countsInWords(*removed));
    ending.question =
        question + QStringLiteral(" Cancel leaves %1 as it was.").arg(ending.blockName);
    return ending;
}

Result<Kept> keep(DirectoryStore &store, const QString &blockId,
                  const QList<ReadBackRecord> &records, bool replaceBlock)
{
    const auto now = blockNow(store, blockId);
    if (!now)
        return now.failure();
    // The block as it was can be put back from the copy kept before.
    if (replaceBlock) {
        // The backup comes before any change. If it fails, the keep stops with nothing written.
        if (const auto kept =
                AutoBackups::keepBefore(store, AutoBackups::Command::ReadBack, {}, blockId);
            !kept)
            return kept.failure();
    }

    Kept kept;
    kept.blockName = now->block.cn_name;
    const QSet<QString> readIds = idsOf(blockId, records);
    const QList<NodeRow> gone = leaving(*now, readIds, replaceBlock);
    // This set is taken before the transaction, so after it a row is new exactly when its Id is
    // absent here.
    QSet<QString> standing; // the phones of the block that exist before the records go in
    for (const NodeRow &phone : now->phones)
        standing.insert(phone.Id.toUpper());

    // The records in room order, so that a clash is reported on the later room as the check
    // reports it.
    QMap<QString, NodeRow> rows;
    // Keyed by upper-cased Id, two records of one room leave only the later. Iterating a QMap
    // follows key order, which within one block is room order.
    for (const ReadBackRecord &record : records) {
        const NodeRow row = readBackRow(blockId, record);
        rows.insert(row.Id.toUpper(), row);
    }

    NodeRow block = now->block;
    const BlockFloors floors = NodeRules::floorsOf(block);
    const BlockFloors widened = floorsHolding(floors, records);

    // The block is widened before the phones go in, and phones are deleted before others replace
    // them. The first failing step's status ends the lambda and is returned by inTransaction.
    const Status done = store.inTransaction([&]() -> Status {
        if (widened != floors) {
            block.upfloor = QString::number(widened.up);
            block.downfloor = QString::number(widened.down);
            if (Status changed = store.changeNode(block.Id, block); !changed)
                return changed;
            kept.notes << floorNotes(block.cn_name, floors, widened);
        }
        for (const NodeRow &phone : gone) {
            const auto deleted = store.deleteNode(phone.Id);
            if (!deleted)
                return deleted.failure();
            ++kept.removed.indoorPhones;
            kept.removed.cards += deleted->cards;
        }
        for (const NodeRow &row : rows) {
            if (Status stored = store.replaceIndoorPhone(row); !stored)
                return Error{
                    // The store's error is prefixed with the room number, so the message names the
                    // phone.
                    QStringLiteral("Indoor phone %1: %2").arg(row.EquipNum, stored.error())};
            ++kept.phones;
        }
        return Status::success();
    });
    if (!done)
        return done.failure();

    // Cards that named a room no phone had, from an older directory, now have their phone.
    for (const NodeRow &row : rows) {
        if (standing.contains(row.Id.toUpper()))
            continue;
        const auto adopted = store.cardsOfOwner(row.Id);
        if (adopted && !adopted->isEmpty())
            kept.notes << QStringLiteral("Indoor phone %1 took over %2 that belonged to no indoor "
                                         "phone")
                              .arg(row.EquipNum)
                              .arg(adopted->size() == 1
                                       ? QStringLiteral("card %1").arg(adopted->first().cardnumber)
                                       : QStringLiteral("%1 cards").arg(adopted->size()));
    }

    // What is kept beyond the typing rules, as the block now stands.
    QList<NodeRow> others;
    // When replacing, the roster starts from the block alone; otherwise the block's other phones
    // that were not read back are included.
    for (const NodeRow &phone : now->phones) {
        if (!readIds.contains(phone.Id.toUpper()) && !replaceBlock)
            others << phone;
    }
    // The roster takes the widened block, so floors that were just added do not warn.
    BlockRoster roster(block, others);
    for (const NodeRow &row : rows) {
        // Each row is checked against the phones put so far and then added itself, so a clash is
        // reported on the later room. Each warning carries the Id of the row it came from.
        for (Violation warning : roster.violations(row, row.Id)) {
            warning.id = row.Id;
            kept.warnings << warning;
        }
        roster.put(row, row.Id);
    }
    return kept;
}

} // namespace ReadBackKeeping
