/*
 * Plans and then carries out the replacement of a block's indoor phones by the rows of a
 * worksheet. planImport loads the block's roster and treats row 1 as titles. It reads data rows
 * until the first one with an empty cell, checks each phone against a roster that gathers the
 * phones already accepted, and sorts each row into import, refused, stops or ignored. It then
 * counts which of the block's current phones and cards would go. importPlanned refuses a plan with
 * an error or a stopping row, and asks about every refused row before anything is written. It then
 * keeps an automatic backup and, in one transaction, removes the phones the sheet does not hold
 * and inserts the planned phones in row order.
 */
#include "core/exchange/SheetImport.h"

#include "core/directory/BlockRoster.h"
#include "core/directory/DirectoryTexts.h"
#include "core/exchange/AutoBackups.h"
#include "core/exchange/ExchangeTexts.h"
#include "core/link/Unit_funcs.h"
#include "core/store/DirectoryStore.h"
#include "core/store/NodeId.h"

#include <QSet>

#include <algorithm>

namespace {

// The columns of the sheet, by position.
enum Column
{
    // These are indexes into the list cellsOf returns, in the order of the sheet's columns that
    // columnsMissing names.
    Room,
    HostName,
    Floor,
    Distributor,
    Port,
    Password,
    Ring
};

// A row's check, or why it could not be made.
struct Verdict
{
    // An ending other than Finished stops the whole import. Finished with a refusal marks a row
    // the user may skip. Finished with an empty refusal means the phone goes in.
    ImportOutcome::Ending ending = ImportOutcome::Finished; // Finished: the row may go in
    QString message;
    QString refusal; // a value the door station cannot take: the row may be skipped
};

Verdict stop(ImportOutcome::Ending ending, const QString &message)
{
    return {ending, message, {}};
}

bool isDigits(const QString &text)
{
    // Only ASCII digits count, so an empty text or one with any other character is not a number
    // here.
    return !text.isEmpty() &&
           std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// The indoor phone a data row describes.
NodeRow phoneOf(const QString &blockId, const QStringList &cells)
{
    NodeRow phone;
    // The Id is derived from the widened room, so it depends on the padded form and not on the
    // text as typed.
    phone.EquipNum = PadLeft(cells[Room], NodeId::GroupLength);
    phone.Id = NodeId::childOf(blockId, phone.EquipNum);
    phone.type = NodeKind::IndoorPhone;
    phone.cn_name = phone.EquipNum;
    phone.Username = cells[HostName];
    phone.MacNO = cells[Distributor];
    phone.MacPort = cells[Port];
    // A sheet application reads 0123 as the number 123.
    const QString &password = cells[Password];
    // Only an all-digit password is padded to NodeLimits::PasswordDigits. Any other text is passed
    // on unchanged and left for the roster's check.
    phone.pwd = isDigits(password) ? PadLeft(password, NodeLimits::PasswordDigits) : password;
    phone.ring = cells[Ring];
    phone.upfloor = cells[Floor];
    return phone;
}

bool isInteger(const QString &text)
{
    bool ok = false;
    // Surrounding spaces are ignored. Text that does not parse as an int, such as "1.5" or a value
    // beyond the int range, fails.
    text.trimmed().toInt(&ok);
    return ok;
}

// The message a clash with the block stops the import with.
QString clashMessage(const Violation &broken, const QStringList &cells)
{
    switch (broken.clash) {
    case Violation::InitialFull:
        // front() is safe here because checkRow only sees complete rows, so the host name is never
        // empty.
        return ExchangeText::TooManyInitials.arg(cells[HostName].front());
    case Violation::PortUsed:
        return ExchangeText::PortUsed.arg(cells[Distributor], cells[Port]);
    default:
        return broken.message;
    }
}

Verdict checkRow(const BlockRoster &roster, const NodeRow &phone, const QStringList &cells)
{
    // An empty Refusal means no rule is broken, and the default Verdict lets the row go in.
    const Refusal broken = roster.firstViolation(phone);
    if (!broken)
        return {};
    // A clash with the block stops with CheckFailed. A non-integer distributor or port stops with
    // Failed. Any other broken field becomes a refusal the user may skip.
    if (broken->clash != Violation::None)
        return stop(ImportOutcome::CheckFailed, clashMessage(*broken, cells));
    const std::pair<NodeField, int> numbers[] = {{NodeField::Distributor, Distributor},
                                                 {NodeField::Port, Port}};
    for (const auto &[field, column] : numbers) {
        if (broken->field == field && !isInteger(cells[column]))
            return stop(ImportOutcome::Failed, ExchangeText::NotAnInteger.arg(cells[column]));
    }
    return {ImportOutcome::Finished, {}, broken->reason()};
}

// The seven cells of a row, empty where the row ends before them.
QStringList cellsOf(const QStringList &row)
{
    // Cells beyond the layout are dropped, and a short row is padded with empty texts, so
    // isComplete treats its missing cells as empty.
    QStringList cells = row.mid(0, SheetColumnCount);
    while (cells.size() < SheetColumnCount)
        cells << QString();
    return cells;
}

bool isComplete(const QStringList &cells)
{
    return std::none_of(cells.cbegin(), cells.cend(),
                        [](const QString &cell) { return cell.isEmpty(); });
}

// Why a sheet has too few columns for the layout; empty when it has them.
QString columnsMissing(const Worksheet &sheet)
{
    if (sheet.width() >= SheetColumnCount)
        return {};
    return QStringLiteral("The sheet has %1 columns; the indoor phones of a block need %2: "
                          "indoorphone, Username, Floor, MacNO, MacPort, Password, ring.")
        .arg(sheet.width())
        .arg(SheetColumnCount);
}

bool holdsAnything(const QStringList &cells)
{
    return std::any_of(cells.cbegin(), cells.cend(), [](const QString &c) { return !c.isEmpty(); });
}

// The phones of the block that the sheet's phones do not replace, and their cards.
Status countRemoved(const DirectoryStore &store, ImportPlan &plan)
{
    const auto now = store.children(plan.blockId, NodeKind::IndoorPhone);
    if (!now)
        return now.failure();
    const auto cards = store.cardCountsBelow(plan.blockId);
    if (!cards)
        return cards.failure();
    // Ids are compared upper-cased, so two Ids differing only in case are the same phone.
    QSet<QString> staying;
    for (const NodeRow &phone : plan.phones)
        staying.insert(phone.Id.toUpper());
    plan.blockPhones = int(now->size());
    QSet<QString> standing;
    for (const NodeRow &phone : *now) {
        standing.insert(phone.Id.toUpper());
        if (staying.contains(phone.Id.toUpper()))
            continue;
        ++plan.removed.indoorPhones;
        // cardCountsBelow is looked up with the Id's own case, and a phone without cards counts 0.
        plan.removed.cards += cards->value(phone.Id, 0);
        plan.removedPhones << ImportPlan::RemovedPhone{phone.EquipNum, phone.Username,
                                                       cards->value(phone.Id, 0)};
    }
    // Cards of an older directory whose phone is gone, naming a room the sheet brings back.
    for (auto card = cards->cbegin(); card != cards->cend(); ++card) {
        // Example: cards are stored under Id X, the block has no phone X, and the sheet brings X.
        // Those cards are counted as adopted.
        if (staying.contains(card.key().toUpper()) && !standing.contains(card.key().toUpper()))
            plan.adoptedCards += card.value();
    }
    return Status::success();
}

ImportOutcome stopped(ImportOutcome::Ending ending, const QString &message)
{
    ImportOutcome outcome;
    outcome.ending = ending;
    outcome.message = message;
    return outcome;
}

} // namespace

QString RowVerdict::line() const
{
    // Words is indexed by kind's value, so its order must follow RowVerdict's kinds. Ignored
    // returns before the lookup.
    static const char *const Words[] = {"import", "refused", "stops the import", "ignored"};
    QString text = QStringLiteral("Row %1: ").arg(rowNumber);
    if (kind == Ignored)
        return text + QStringLiteral("ignored, after the end of the data");
    // Example: "Row 3: 101 Smith  refused: " followed by the reason.
    text += room + u' ' + hostName + QStringLiteral("  ") + QLatin1String(Words[kind]);
    if (!reason.isEmpty())
        text += QStringLiteral(": ") + reason;
    return text;
}

QString ImportPlan::RemovedPhone::line() const
{
    QString text = room + u' ' + hostName + QStringLiteral("  removed");
    // Example: 1 gives " with 1 card", 3 gives " with 3 cards", and 0 adds nothing.
    if (cards > 0)
        text += QStringLiteral(" with %1 card%2").arg(cards).arg(cards == 1 ? "" : "s");
    return text;
}

QStringList ImportPlan::previewLines() const
{
    QStringList lines;
    for (const RowVerdict &row : rows)
        lines << row.line();
    // A stopped import removes nothing.
    if (canImport()) {
        for (const RemovedPhone &phone : removedPhones)
            lines << phone.line();
    }
    return lines;
}

QString ImportOutcome::counts() const
{
    QString text =
        QStringLiteral("%1 indoor phone%2 imported").arg(imported).arg(imported == 1 ? "" : "s");
    if (skipped > 0)
        text += QStringLiteral(", %1 row%2 skipped").arg(skipped).arg(skipped == 1 ? "" : "s");
    if (!removed.isEmpty())
        text += QStringLiteral("; %1 removed").arg(DirectoryTexts::countsInWords(removed));
    return text;
}

QString ImportPlan::summary() const
{
    if (!error.isEmpty())
        return error;
    QString text = QStringLiteral("%1 %2 to import, %3 refused, %4 ignored after the end of the "
                                  "data")
                       .arg(toImport)
                       .arg(toImport == 1 ? QStringLiteral("row") : QStringLiteral("rows"))
                       .arg(refused)
                       .arg(ignored);
    // A single stopping row means nothing would be imported, so removals and adopted cards are not
    // mentioned.
    if (stopping > 0)
        return text + QStringLiteral("; the import would stop at the first row that stops it: "
                                     "nothing would be imported");
    if (!removed.isEmpty())
        text += QStringLiteral("; %1 will be removed").arg(DirectoryTexts::countsInWords(removed));
    if (adoptedCards > 0)
        text += QStringLiteral("; %1 that belonged to no indoor phone will belong to the "
                               "imported phones of their rooms")
                    .arg(DirectoryTexts::countsInWords(SubtreeCount{0, 0, adoptedCards}));
    return text;
}

ImportPlan planImport(const DirectoryStore &store, const QString &blockId, const Worksheet &sheet)
{
    ImportPlan plan;
    plan.blockId = blockId;
    const auto loaded = BlockRoster::load(store, blockId);
    if (!loaded) {
        plan.error = loaded.error();
        return plan;
    }
    // A sheet too narrow for the layout is refused, unless it holds nothing below its titles:
    // then the import would only empty the block, which is asked.
    const bool holdsRows =
        std::any_of(sheet.rows.cbegin() + std::min<qsizetype>(1, sheet.rows.size()),
                    sheet.rows.cend(), holdsAnything);
    if (holdsRows) {
        if (const QString missing = columnsMissing(sheet); !missing.isEmpty()) {
            plan.error = missing;
            return plan;
        }
    }
    bool ended = false;
    // dataRows counts only the complete rows before the first incomplete one.
    for (qsizetype r = 1; r < sheet.rows.size() && !ended; ++r) {
        ended = !isComplete(cellsOf(sheet.rows[r]));
        plan.dataRows += ended ? 0 : 1;
    }

    // The block as the import leaves it: its own phones gone, the sheet's going in one by one.
    BlockRoster roster(loaded->block(), {});
    ended = false;
    for (qsizetype r = 1; r < sheet.rows.size(); ++r) {
        const QStringList cells = cellsOf(sheet.rows[r]);
        RowVerdict row;
        // The row number is 1-based as the sheet shows it: r = 1 is the sheet's row 2.
        row.rowNumber = int(r) + 1;
        // Once a row lacks a cell, every later row is past the end of the data, even a complete
        // one.
        ended = ended || !isComplete(cells);
        if (ended) {
            // Only rows that hold something are worth naming.
            if (holdsAnything(cells)) {
                row.kind = RowVerdict::Ignored;
                ++plan.ignored;
                plan.rows << row;
            }
            continue;
        }
        const NodeRow phone = phoneOf(blockId, cells);
        row.room = phone.EquipNum;
        row.hostName = phone.Username;
        const Verdict verdict = checkRow(roster, phone, cells);
        if (verdict.ending != ImportOutcome::Finished) {
            row.kind = RowVerdict::Stops;
            row.reason = verdict.message;
            // Every stopping row is counted, but only the first one's ending and message are kept
            // for the outcome.
            if (plan.stopping++ == 0) {
                plan.stopEnding = verdict.ending;
                plan.stopMessage = verdict.message;
            }
        } else if (!verdict.refusal.isEmpty()) {
            row.kind = RowVerdict::Refused;
            row.reason = verdict.refusal;
            ++plan.refused;
        } else {
            roster.put(phone);
            plan.phones << phone;
            ++plan.toImport;
        }
        plan.rows << row;
    }
    // countRemoved also runs when rows stop, and if it fails its error replaces the plan's result.
    if (Status counted = countRemoved(store, plan); !counted)
        plan.error = counted.error();
    return plan;
}

ImportOutcome importPlanned(DirectoryStore &store, const ImportPlan &plan, const ImportHooks &hooks)
{
    if (!plan.error.isEmpty())
        return stopped(ImportOutcome::Failed, plan.error);
    if (plan.stopping > 0)
        return stopped(plan.stopEnding, plan.stopMessage);

    // Every refused row is answered for before anything is written.
    ImportOutcome outcome;
    for (const RowVerdict &row : plan.rows) {
        if (row.kind != RowVerdict::Refused)
            continue;
        // A missing hook cancels at the first refused row. Because this happens before the backup,
        // a cancel writes nothing.
        if (!hooks.skipRefusedRow || !hooks.skipRefusedRow(row.rowNumber, row.reason))
            return stopped(ImportOutcome::Cancelled, {});
        ++outcome.skipped;
    }

    // The block's phones are replaced: the directory as it was is kept first.
    if (const auto kept =
            AutoBackups::keepBefore(store, AutoBackups::Command::Import, {}, plan.blockId);
        !kept)
        return stopped(ImportOutcome::Failed, kept.error());

    QSet<QString> staying;
    for (const NodeRow &phone : plan.phones)
        staying.insert(phone.Id.toUpper());
    // The removals and inserts all happen inside one call, and the first failing step returns its
    // Status out of the lambda.
    const Status done = store.inTransaction([&]() -> Status {
        // A phone the sheet does not hold goes with its cards; one it holds again keeps them.
        const auto now = store.children(plan.blockId, NodeKind::IndoorPhone);
        if (!now)
            return now.failure();
        // The removed counts come from deleteNode's results at write time, not from the plan's
        // preview.
        for (const NodeRow &phone : *now) {
            if (staying.contains(phone.Id.toUpper()))
                continue;
            const auto gone = store.deleteNode(phone.Id);
            if (!gone)
                return gone.failure();
            outcome.removed.indoorPhones += 1;
            outcome.removed.cards += gone->cards;
        }
        if (auto removed = store.deleteIndoorPhones(plan.blockId); !removed)
            return removed.failure();
        int handled = 0;
        qsizetype next = 0;
        // Import rows and plan.phones were appended together in planImport, so next walks both in
        // the same order.
        for (const RowVerdict &row : plan.rows) {
            if (row.kind == RowVerdict::Ignored)
                continue;
            if (row.kind == RowVerdict::Import) {
                const NodeRow &phone = plan.phones.at(next++);
                if (Status inserted = store.insertNodeWithDefaultDownfloor(phone); !inserted)
                    return Error{ExchangeText::refusedRow(row.rowNumber, inserted.error())};
                ++outcome.imported;
            }
            // handled counts import and refused rows. Ignored rows are skipped, and no stopping
            // row gets this far.
            if (hooks.rowDone)
                hooks.rowDone(++handled);
        }
        return Status::success();
    });
    // On failure the counts gathered so far are dropped, and only the error is reported.
    if (!done)
        return stopped(ImportOutcome::Failed, done.error());
    return outcome;
}

ImportOutcome importSheet(DirectoryStore &store, const QString &blockId, const Worksheet &sheet,
                          const ImportHooks &hooks)
{
    // The plan is made from the same store just before it is carried out, so the checks see the
    // current block.
    return importPlanned(store, planImport(store, blockId, sheet), hooks);
}
