#pragma once

// Replacing the indoor phones of a block by the rows of a sheet.

#include "core/exchange/SheetReader.h"
#include "core/store/NodeRow.h"

#include <QString>

#include <functional>

class DirectoryStore;

// What the import asks of whoever runs it.
struct ImportHooks
{
    // A row holds a value that a door station cannot take (the reason names the field, the value
    // and the rule). rowNumber counts the sheet's rows from 1, the title row included. true
    // skips the row and goes on, false stops the import. Every such row is asked about before
    // anything is written. Without a hook the import stops.
    std::function<bool(int rowNumber, const QString &reason)> skipRefusedRow;
    // Told as the rows go in, with the count of data rows handled so far. It runs inside the
    // unit of work: it must not run a window's event loop.
    std::function<void(int rowsDone)> rowDone;
};

struct ImportOutcome
{
    enum Ending
    {
        Finished,    // the end of the sheet or a row with an empty cell: the block is replaced
        CheckFailed, // a row failed a check; message says which and why
        Cancelled,   // a refused row was not skipped
        Failed,      // an error (unreadable sheet layout, a cell that is no number, the store,
                     // no automatic backup)
    };
    Ending ending = Finished;
    QString message;      // the check's message or the error; empty otherwise
    int imported = 0;     // rows inserted; kept only when Finished
    int skipped = 0;      // refused rows skipped on request
    SubtreeCount removed; // phones of the block the sheet does not hold, gone with their cards

    bool replaced() const { return ending == Finished; }
    // "48 indoor phones imported, 1 row skipped; 3 indoor phones and 2 cards removed"
    QString counts() const;
};

// What an import would do with each row of a sheet, before anything is written.
struct RowVerdict
{
    enum Kind
    {
        Import,  // the row would become an indoor phone
        Refused, // a value a door station cannot take: skipped, or the import stops
        Stops,   // a check that stops the whole import (a host name used twice, ...)
        Ignored, // after the end of the data (the first row with an empty cell)
    };
    int rowNumber = 0; // the sheet's row, the title row being 1
    Kind kind = Import;
    QString room;
    QString hostName;
    QString reason; // why it is refused or stops the import

    // "Row 3: 0102 Baker  import", "Row 4: 0103 Fox  refused: ring "loud" must be from 1 to 3"
    QString line() const;
};

// The import of one sheet into one block, worked out before anything is written: the verdict of
// each row, the phones that go in, and what goes out. The dry run, the preview and the import
// itself all read it, so that they cannot disagree.
struct ImportPlan
{
    QString blockId;
    QList<RowVerdict> rows;
    QString error; // the sheet cannot be imported at all (its layout); rows are then empty
    // The first row whose check stops the import: its ending and message.
    ImportOutcome::Ending stopEnding = ImportOutcome::Finished;
    QString stopMessage;
    QList<NodeRow> phones; // the rows that go in, in sheet order
    int dataRows = 0;      // rows before the end of the data
    int blockPhones = 0;   // the block's phones now
    // Phones of the block whose room the sheet does not hold, with their cards: they go.
    SubtreeCount removed;
    struct RemovedPhone
    {
        QString room;
        QString hostName;
        int cards = 0;
        // "0105 Smith  removed with 2 cards"
        QString line() const;
    };
    QList<RemovedPhone> removedPhones; // in room order
    // Cards left by an older directory without their phone, whose room the sheet brings back.
    int adoptedCards = 0;
    int toImport = 0;
    int refused = 0;
    int ignored = 0;
    int stopping = 0; // rows whose check stops the import: nothing would be imported

    bool canImport() const { return error.isEmpty() && stopping == 0; }
    // A sheet without a single data row would only empty the block: asked first.
    bool onlyEmptiesBlock() const { return error.isEmpty() && dataRows == 0 && blockPhones > 0; }
    // "3 rows to import, 1 refused, 2 ignored after the end of the data; 3 indoor phones and 2
    // cards will be removed", and whether the import would stop.
    QString summary() const;
    // What a preview lists: each row's verdict, then each phone that goes.
    QStringList previewLines() const;
};

// Plans the replacement of the block's indoor phones by the sheet's rows: its first row holds
// titles, every further row one indoor phone in the columns room number, host name, floor,
// distributor, port, password and ring type. The room number is filled with "0" to four
// characters and becomes the last group of the phone's Id; a password typed as a number (0123
// read back as 123) is filled the same way. Each row is checked against the rules of an indoor
// phone of the block as it stands after the rows before it (so repetitions within the sheet are
// caught): a host name, room or distributor port already used, forty host names with its
// initial, or the block's 250 phones stop the import with their message; a distributor or port
// that is not a number stops it with the conversion message; any other value a door station
// cannot take refuses the row. The first row with an empty cell ends the data; a sheet of fewer
// columns than the layout cannot be imported unless it holds no data at all.
ImportPlan planImport(const DirectoryStore &store, const QString &blockId, const Worksheet &sheet);

// Carries the plan out, all or nothing: every refused row is asked about first; then, with the
// automatic backup kept, the block's phones are replaced in one unit. A phone whose room the
// sheet holds again keeps its cards; the others go with theirs. Unless the import finishes,
// the block keeps exactly the phones and cards it had, and no backup is made for an import that
// a check or an answer stopped.
ImportOutcome importPlanned(DirectoryStore &store, const ImportPlan &plan,
                            const ImportHooks &hooks = {});

// planImport, then importPlanned.
ImportOutcome importSheet(DirectoryStore &store, const QString &blockId, const Worksheet &sheet,
                          const ImportHooks &hooks = {});

// The number of columns a sheet must have: the layout's seven.
inline constexpr int SheetColumnCount = 7;
