/*
 * Turns a block's stored cards into an export table, turns a read worksheet into an import plan,
 * then carries that plan out. plan reads the title row, the block's floors and its indoor phones.
 * It then gives each further row a RowVerdict and collects the cards to write, whether each is
 * stored now, and, with replace, the block's cards to delete. import takes only a plan with no
 * error and no refused row, keeps an automatic backup, then writes deletions and cards in one
 * store transaction. RowVerdict::line and ImportPlan::summary render the plan as text.
 */
#include "core/cards/CardSheet.h"

#include "core/cards/CardFloors.h"
#include "core/cards/CardNumber.h"
#include "core/cards/CardRecords.h"
#include "core/directory/BlockFloors.h"
#include "core/exchange/AutoBackups.h"
#include "core/link/CardCommands.h"
#include "core/link/Unit_funcs.h"
#include "core/store/DirectoryStore.h"
#include "core/store/NodeId.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace CardSheet {

Result<ExportTable> exportTable(const DirectoryStore &store, const QString &nodeId)
{
    auto cards = store.cardsBelow(nodeId);
    if (!cards)
        return cards.failure();
    // By indoor phone; each phone's cards stay in the order they were saved.
    QList<CardRow> sorted = *cards;
    // stable_sort keeps the store's order among cards of the same owner; owners compare without
    // regard to case.
    std::stable_sort(sorted.begin(), sorted.end(), [](const CardRow &a, const CardRow &b) {
        return a.owner.compare(b.owner, Qt::CaseInsensitive) < 0;
    });
    ExportTable table;
    table.titles = QStringList{RoomTitle, CardTitle, FloorsTitle};
    table.rows.reserve(sorted.size());
    for (const CardRow &card : sorted) {
        const Result<QString> floors = floorsTextOfLift(card.lift);
        // One card whose floors cannot be written as text fails the whole export, with its card
        // number in the message.
        if (!floors)
            return Error{QStringLiteral("The floors of the card %1 cannot be read: %2")
                             .arg(card.cardnumber, floors.error())};
        table.rows.append(QVariantList{roomOfOwner(card.owner), card.cardnumber, *floors});
    }
    return table;
}

QString RowVerdict::line() const
{
    QString verdict;
    switch (kind) {
    case Add:
        verdict = QStringLiteral("add");
        break;
    case Update:
        verdict = QStringLiteral("update");
        break;
    case Move:
        verdict = QStringLiteral("move from ") + reason;
        break;
    case Unchanged:
        verdict = QStringLiteral("unchanged");
        break;
    case Refused:
        verdict = QStringLiteral("refused: ") + reason;
        break;
    case Ignored:
        verdict = QStringLiteral("ignored (empty row)");
        break;
    }
    // An empty row shows only its number and verdict. Other rows show room, card and floors, with
    // an empty Floors cell shown as "all", as plan reads it.
    if (kind == Ignored)
        return QStringLiteral("Row %1: %2").arg(rowNumber).arg(verdict);
    return QStringLiteral("Row %1: %2  %3  %4  %5")
        .arg(rowNumber)
        .arg(room, card, floors.isEmpty() ? QStringLiteral("all") : floors, verdict);
}

QString ImportPlan::summary() const
{
    if (!error.isEmpty())
        return error;
    QStringList parts;
    // The add count is always shown, the others only when above zero. Example: toAdd 12, toUpdate
    // 2, refused 1 gives "12 cards to add, 2 to update, 1 refused. Nothing is imported while a row
    // is refused."
    parts << QStringLiteral("%1 cards to add").arg(toAdd);
    if (toUpdate > 0)
        parts << QStringLiteral("%1 to update").arg(toUpdate);
    if (toMove > 0)
        parts << QStringLiteral("%1 to move from other blocks").arg(toMove);
    if (unchanged > 0)
        parts << QStringLiteral("%1 unchanged").arg(unchanged);
    if (refused > 0)
        parts << QStringLiteral("%1 refused").arg(refused);
    if (ignored > 0)
        parts << QStringLiteral("%1 empty rows ignored").arg(ignored);
    QString text = parts.join(QStringLiteral(", "));
    if (!removed.isEmpty())
        text += QStringLiteral("; %1 cards of the block that the sheet does not hold will be "
                               "removed")
                    .arg(removed.size());
    if (refused > 0)
        text += QStringLiteral(". Nothing is imported while a row is refused.");
    return text;
}

namespace {

// The column of each title in the first row; -1 when it is not there.
struct Columns
{
    qsizetype room = -1, card = -1, floors = -1;
};

Columns columnsOf(const QStringList &titles)
{
    Columns columns;
    for (qsizetype i = 0; i < titles.size(); ++i) {
        const QString title = titles[i].simplified();
        // Titles are simplified and compared without case, so " card   NUMBER " finds the card
        // column. A title seen twice keeps its first column.
        if (title.compare(RoomTitle, Qt::CaseInsensitive) == 0 && columns.room < 0)
            columns.room = i;
        else if (title.compare(CardTitle, Qt::CaseInsensitive) == 0 && columns.card < 0)
            columns.card = i;
        else if (title.compare(FloorsTitle, Qt::CaseInsensitive) == 0 && columns.floors < 0)
            columns.floors = i;
    }
    return columns;
}

QString cell(const QStringList &row, qsizetype column)
{
    // QStringList::value gives an empty string past the row's end, so short rows read as blank
    // cells.
    return column >= 0 ? row.value(column).trimmed() : QString();
}

} // namespace

ImportPlan plan(const DirectoryStore &store, const QString &blockId, const Worksheet &sheet,
                const ImportOptions &options)
{
    ImportPlan planned;
    planned.blockId = blockId;
    planned.options = options;
    const Columns columns = sheet.rows.isEmpty() ? Columns{} : columnsOf(sheet.rows.first());
    // Only Room and Card number are required. A missing Floors column leaves columns.floors at -1,
    // so every Floors cell reads empty, which means every floor.
    if (columns.room < 0 || columns.card < 0) {
        planned.error = QStringLiteral("The sheet's first row must hold the titles \"Room\", "
                                       "\"Card number\" and \"Floors\".");
        return planned;
    }
    const auto floors = readBlockFloors(store, blockId);
    const auto phones = store.children(blockId, NodeKind::IndoorPhone);
    if (!floors || !phones) {
        planned.error = floors ? phones.error() : floors.error();
        return planned;
    }
    QHash<QString, QString> phoneOfRoom;
    for (const NodeRow &phone : *phones)
        phoneOfRoom.insert(NodeId::ownGroup(phone.Id), phone.Id);

    static const QRegularExpression roomDigits(QStringLiteral("^[0-9]{1,4}$"));
    QHash<QString, int> rowOfCard;
    for (qsizetype i = 1; i < sheet.rows.size(); ++i) {
        const QStringList &cells = sheet.rows[i];
        RowVerdict row;
        // The title row is sheet row 1, so index i is shown as row i + 1.
        row.rowNumber = int(i) + 1;
        row.room = cell(cells, columns.room);
        row.card = cell(cells, columns.card);
        row.floors = cell(cells, columns.floors);
        auto refuse = [&](const QString &reason) {
            row.kind = RowVerdict::Refused;
            row.reason = reason;
            ++planned.refused;
        };
        if (row.room.isEmpty() && row.card.isEmpty() && row.floors.isEmpty()) {
            row.kind = RowVerdict::Ignored;
            ++planned.ignored;
            planned.rows << row;
            continue;
        }
        // A room of one to four digits is padded by PadLeft to NodeId::GroupLength. Any other text
        // leaves room empty and row.room as written.
        const QString room = roomDigits.match(row.room).hasMatch()
                                 ? PadLeft(row.room, NodeId::GroupLength)
                                 : QString();
        if (!room.isEmpty())
            row.room = room;
        const QString phoneId = phoneOfRoom.value(room);
        const Result<QString> number = cardNumberOf(row.card);
        if (number)
            row.card = *number;
        const Result<QString> lift =
            liftOfFloorsText(row.floors.isEmpty() ? QStringLiteral("all") : row.floors, *floors);
        // The checks run in this order and only the first failing one is recorded: room, card
        // number, a number already seen in an earlier row, then the floors.
        if (phoneId.isEmpty()) {
            refuse(QStringLiteral("room \"%1\" is no indoor phone of the block").arg(row.room));
        } else if (!number) {
            refuse(number.error());
        } else if (rowOfCard.contains(*number)) {
            refuse(QStringLiteral("the card stands twice in the sheet (row %1)")
                       .arg(rowOfCard.value(*number)));
        } else if (!lift) {
            refuse(lift.error());
        } else {
            const auto stored = store.cardByNumber(*number);
            // A failed store read stops the whole plan: its rows are cleared and only the error
            // remains.
            if (!stored) {
                planned.error = stored.error();
                planned.rows.clear();
                return planned;
            }
            const CardRow card{*number, phoneId, *lift};
            // The block of the stored owner decides whether this is a move; a card that is not
            // stored is never otherBlock.
            const bool otherBlock =
                stored->has_value() &&
                NodeId::blockOf((*stored)->owner).compare(blockId, Qt::CaseInsensitive) != 0;
            if (otherBlock && !options.move) {
                refuse(QStringLiteral("stored for %1 of another block")
                           .arg(ownerName(store, (*stored)->owner)));
                // Such a row counts in refused as well as in elsewhere.
                ++planned.elsewhere;
            } else if (otherBlock) {
                row.kind = RowVerdict::Move;
                row.reason = ownerName(store, (*stored)->owner);
                ++planned.toMove;
            } else if (stored->has_value() && !changesStoredCard(*stored, card)) {
                row.kind = RowVerdict::Unchanged;
                ++planned.unchanged;
            } else if (stored->has_value()) {
                row.kind = RowVerdict::Update;
                ++planned.toUpdate;
            } else {
                // row.kind keeps its default, Add.
                ++planned.toAdd;
            }
            // Unchanged rows write nothing. cards and stored grow together, so stored[i] tells
            // import whether cards[i] is updated or inserted; a moved card is stored, so it is
            // updated.
            if (row.kind != RowVerdict::Refused && row.kind != RowVerdict::Unchanged) {
                planned.cards << card;
                planned.stored << stored->has_value();
            }
        }
        // The first row of each valid number is remembered even when that row was refused. A later
        // copy is then refused as standing twice and names that row.
        if (number && !rowOfCard.contains(*number))
            rowOfCard.insert(*number, row.rowNumber);
        planned.rows << row;
    }

    if (options.replace) {
        const auto blockCards = store.cardsBelow(blockId);
        if (!blockCards) {
            planned.error = blockCards.error();
            planned.rows.clear();
            return planned;
        }
        // A stored card of the block is removed only when no sheet row held its number, refused
        // rows included.
        for (const CardRow &card : *blockCards) {
            if (!rowOfCard.contains(card.cardnumber))
                planned.removed << card.cardnumber;
        }
    }
    return planned;
}

Result<ImportOutcome> import(DirectoryStore &store, const ImportPlan &plan)
{
    // A plan with an error, or with any refused row, writes nothing and returns the reason as the
    // error.
    if (!plan.error.isEmpty())
        return Error{plan.error};
    if (!plan.canImport())
        return Error{plan.summary()};

    // The block's cards as they were can be taken back from the copy.
    if (const auto kept =
            AutoBackups::keepBefore(store, AutoBackups::Command::CardImport, {}, plan.blockId);
        !kept)
        return kept.failure();

    ImportOutcome outcome;
    const Status done = store.inTransaction([&]() -> Status {
        // All deletions run before any card is written. The first failing step returns its status,
        // so inTransaction gets a failure and nothing after it is written.
        for (const QString &number : plan.removed) {
            if (Status deleted = store.deleteCard(number); !deleted)
                return deleted;
            ++outcome.removed;
        }
        for (qsizetype i = 0; i < plan.cards.size(); ++i) {
            const CardRow &card = plan.cards[i];
            const Status written =
                plan.stored.value(i) ? store.updateCard(card) : store.insertCard(card);
            if (!written)
                return Error{QStringLiteral("The card %1 could not be written: %2")
                                 .arg(card.cardnumber, written.error())};
        }
        return Status::success();
    });
    if (!done)
        return done.failure();
    // The added, updated and moved counts come from the verdicts, and only after the transaction
    // succeeded; removed was counted as each deletion went through.
    for (const RowVerdict &row : plan.rows) {
        outcome.added += row.kind == RowVerdict::Add;
        outcome.updated += row.kind == RowVerdict::Update;
        outcome.moved += row.kind == RowVerdict::Move;
    }
    return outcome;
}

} // namespace CardSheet
