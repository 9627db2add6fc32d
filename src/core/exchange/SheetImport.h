#pragma once

// Replacing the indoor phones of a block by the rows of a sheet.

#include "core/exchange/SheetReader.h"

#include <QString>

#include <functional>

class DirectoryStore;

// What the import asks of whoever runs it.
struct ImportHooks
{
    // The directory refused a row: a value that a door station cannot take (the reason names
    // the field, the value and the rule) or that the store refused. rowNumber counts the
    // sheet's rows from 1, the title row included. true skips the row and goes on, false stops
    // the import. Without a hook the import stops.
    std::function<bool(int rowNumber, const QString &reason)> skipRefusedRow;
    // Called after every data row has been handled, with the count of rows handled so far;
    // lets a window repaint and its animation move on.
    std::function<void(int rowsDone)> rowDone;
};

struct ImportOutcome
{
    enum Ending
    {
        Finished,    // the end of the sheet or a row with an empty cell: the block is replaced
        CheckFailed, // a row failed a check; message says which and why
        Cancelled,   // a refused row was not skipped
        Failed,      // an error (unreadable sheet layout, a cell that is no number, the store)
    };
    Ending ending = Finished;
    QString message;  // the check's message or the error; empty otherwise
    int imported = 0; // rows inserted; kept only when Finished
    int skipped = 0;  // refused rows skipped on request

    bool replaced() const { return ending == Finished; }
};

// Replaces the indoor phones of the block by the sheet's rows: its first row holds titles,
// every further row one indoor phone in the columns room number, host name, floor,
// distributor, port, password and ring type. The room number is filled with "0" to four
// characters and becomes the last group of the phone's Id; a password typed as a number
// (0123 read back as 123) is filled the same way. Each row is checked against the rules of an
// indoor phone of the block as it stands after the rows before it (so repetitions within the
// sheet are caught): a host name, room or distributor port already used, forty host names with
// its initial, or the block's 250 phones stop the import with their message; a distributor or
// port that is not a number stops it with the conversion message; any other value a door
// station cannot take refuses the row, which skipRefusedRow may skip. The first row with an
// empty cell ends the data. All or nothing: unless the import finishes, the block keeps exactly
// the phones it had. Cards of the replaced phones stay with their rooms.
ImportOutcome importSheet(DirectoryStore &store, const QString &blockId, const Worksheet &sheet,
                          const ImportHooks &hooks = {});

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

struct ImportPreview
{
    QList<RowVerdict> rows;
    QString error; // the sheet cannot be imported at all (its layout); rows are then empty
    int toImport = 0;
    int refused = 0;
    int ignored = 0;
    int stopping = 0; // rows whose check stops the import: nothing would be imported

    bool canImport() const { return error.isEmpty() && stopping == 0; }
    // "3 rows to import, 1 refused, 2 ignored after the end of the data", and whether the
    // import would stop.
    QString summary() const;
};

// The verdict of each row, the block's phones replaced as importSheet replaces them; nothing
// is written.
ImportPreview previewSheet(const DirectoryStore &store, const QString &blockId,
                           const Worksheet &sheet);

// The data rows the import takes from the sheet: those after the title row and before the
// first row with an empty cell. None means the import would only empty the block.
int dataRowCount(const Worksheet &sheet);

// The number of columns a sheet must have: the layout's seven.
inline constexpr int SheetColumnCount = 7;