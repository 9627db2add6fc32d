#pragma once

// What a read-back does with the records a door station answered. The door station is the truth
// of what it holds: its records are kept as it holds them, and only what the directory cannot
// carry at all is refused. Nothing is written while the run goes on; the records are kept in one
// unit when the run ends, so that a run stopped or killed half-way leaves the block as it was.

#include "core/common/Result.h"
#include "core/directory/NodeRules.h"
#include "core/link/DoorCommands.h"
#include "core/store/NodeRow.h"
#include "core/transfer/TransferStep.h"

#include <QList>
#include <QString>
#include <QStringList>

class DirectoryStore;

namespace ReadBackKeeping {

// Why the directory cannot hold a record at all: a room that is not four digits or is 0 (it is
// the last group of the Id), a floor the decoder read as 0, a distributor, port or ring type
// that is no number in its range. Empty when the record can be kept; a host name, password or
// clash beyond the typing rules is kept and only reported (warningsOf).
QString refusalOf(const ReadBackRecord &record);

// The records of a run that were read and may be kept, in the order of their record index, and
// how many the door station holds.
struct RecordsRead
{
    QList<ReadBackRecord> records;
    int total = -1; // records the door station said it holds; -1 when it never said

    bool totalKnown() const { return total >= 0; }
    // Every record was read and may be kept.
    bool whole() const { return totalKnown() && records.size() == total; }
};
// total: what the door station answered to the read-total request, -1 without an answer.
RecordsRead recordsRead(const QList<TransferJob> &jobs, int total);

// What keeping the records does to the block.
struct Kept
{
    QString blockName;
    int phones = 0;            // records kept as indoor phones
    SubtreeCount removed;      // phones of the block that were not read back, with their cards
    QStringList notes;         // floors widened, cards that belonged to no indoor phone taken over
    QList<Violation> warnings; // what is kept beyond the typing rules, one line each

    // "Block A: 250 indoor phones read back; 3 indoor phones and 2 cards removed"
    QString summary() const;
};

// What keeping would remove, for the questions: the block's phones that were not read back
// (replacing only) and their cards.
Result<SubtreeCount> removedBy(const DirectoryStore &store, const QString &blockId,
                               const QList<ReadBackRecord> &records, bool replaceBlock);

// How a read-back run ends for the directory. A run that read every record keeps them; one that
// did not (stopped, the line lost, records unanswered or refused) keeps what it read only on the
// user's word; one that never learnt how many records there are has nothing to keep.
struct Ending
{
    enum Kind
    {
        NothingRead, // the block stays as it was
        Whole,       // every record read: kept
        Partial,     // kept only when the user says so
    };
    Kind kind = NothingRead;
    QString blockName;
    QString partial;   // Partial: how much was read, "Only 120 of the 250 records ... were read."
    QString question;  // Partial: what keeping means, and that Cancel leaves the block as it was
    QString unchanged; // what is said when nothing is kept
};
Result<Ending> endingOf(const DirectoryStore &store, const QString &blockId,
                        const RecordsRead &read, bool replaceBlock);

// Keeps the records under the block in one unit: each replaces the indoor phone with the same
// room (its cards stay with the room); replacing, the block's other phones go with their cards.
// A floor beyond the block's floor counts widens them to hold it. Replacing the block keeps an
// automatic backup first; when it cannot be made nothing is changed.
Result<Kept> keep(DirectoryStore &store, const QString &blockId,
                  const QList<ReadBackRecord> &records, bool replaceBlock);

} // namespace ReadBackKeeping
