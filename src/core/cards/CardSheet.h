#pragma once

// The cards of a block on a sheet: one row per card with its room, its number and its floors,
// written by the export and read by the import in .xlsx, .xls and .csv.

#include "core/common/Result.h"
#include "core/exchange/SheetReader.h"
#include "core/store/NodeRow.h"

#include <QList>
#include <QString>
#include <QStringList>

class DirectoryStore;

namespace CardSheet {

// The titles of the first row.
inline const QString RoomTitle = QStringLiteral("Room");
inline const QString CardTitle = QStringLiteral("Card number");
inline const QString FloorsTitle = QStringLiteral("Floors");

// The cards whose indoor phone lies below the node, by room and in the order saved: the room
// and the card number as text (ten digits, so that a sheet application keeps the zeros), the
// floors written as floors and ranges.
Result<ExportTable> exportTable(const DirectoryStore &store, const QString &nodeId);

// What the import does with each row.
struct RowVerdict
{
    enum Kind
    {
        Add,       // a card not stored yet
        Update,    // a stored card of the block that takes another room or other floors
        Move,      // a card stored for an indoor phone of another block, moved here
        Unchanged, // stored exactly so
        Refused,   // the row cannot go in: nothing is imported
        Ignored,   // an empty row
    };
    int rowNumber = 0; // the sheet's row, the title row being 1
    Kind kind = Add;
    QString room;
    QString card;   // ten digits when the number is valid, else as written
    QString floors; // as written
    QString reason; // why it is refused; for a move, where the card was

    // "Row 2: 0101  0005472177  1-4  add", "Row 5: 0102  12ab  all  refused: ..."
    QString line() const;
};

struct ImportOptions
{
    bool replace = false; // the block's cards the sheet does not hold go
    bool move = false;    // cards stored for other blocks' phones may be moved here
};

// The import of a sheet of cards into a block, worked out before anything is written; the dry
// run, the preview and the import read the same plan.
struct ImportPlan
{
    QString blockId;
    ImportOptions options;
    QString error; // the sheet cannot be read as cards at all; rows are then empty
    QList<RowVerdict> rows;
    QList<CardRow> cards; // the cards that go in or change, in sheet order
    QList<bool> stored;   // for each of them: whether a card of its number is stored now
    QStringList removed;  // with replace: the block's cards the sheet does not hold
    int toAdd = 0, toUpdate = 0, toMove = 0, unchanged = 0, refused = 0, ignored = 0;
    int elsewhere = 0; // rows refused only because the card is stored for another block

    // Nothing refused and the sheet readable: the import may go on.
    bool canImport() const { return error.isEmpty() && refused == 0; }
    // "12 cards to add, 2 to update, 1 refused; 3 cards of the block will be removed"
    QString summary() const;
};

// Plans the import: the first row holds the titles Room, Card number and Floors (in any order,
// case ignored; without Floors every card gets every floor of the block), each further row a
// card. A row is refused when its room is no indoor phone of the block, its card number is not
// valid in any written form or stands twice in the sheet, the card is stored for an indoor phone
// of another block (unless options.move), or its floors are not valid for the block; an empty
// Floors cell means every floor of the block.
ImportPlan plan(const DirectoryStore &store, const QString &blockId, const Worksheet &sheet,
                const ImportOptions &options);

struct ImportOutcome
{
    int added = 0, updated = 0, moved = 0, removed = 0;
};

// Carries the plan out, all or nothing, in one unit after an automatic backup: the cards are
// added or updated and, with replace, the block's cards the sheet does not hold are deleted.
// A plan with a refused row changes nothing.
Result<ImportOutcome> import(DirectoryStore &store, const ImportPlan &plan);

} // namespace CardSheet
