#include "core/exchange/SheetImport.h"

#include "core/directory/BlockRoster.h"
#include "core/exchange/ExchangeTexts.h"
#include "core/link/Unit_funcs.h"
#include "core/store/DirectoryStore.h"
#include "core/store/NodeId.h"

#include <algorithm>

namespace {

// The columns of the sheet, by position.
enum Column
{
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
    return !text.isEmpty() &&
           std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// The indoor phone a data row describes.
NodeRow phoneOf(const QString &blockId, const QStringList &cells)
{
    NodeRow phone;
    phone.EquipNum = PadLeft(cells[Room], NodeId::GroupLength);
    phone.Id = NodeId::childOf(blockId, phone.EquipNum);
    phone.type = NodeKind::IndoorPhone;
    phone.cn_name = phone.EquipNum;
    phone.Username = cells[HostName];
    phone.MacNO = cells[Distributor];
    phone.MacPort = cells[Port];
    // A sheet application reads 0123 as the number 123.
    const QString &password = cells[Password];
    phone.pwd = isDigits(password) ? PadLeft(password, NodeLimits::PasswordDigits) : password;
    phone.ring = cells[Ring];
    phone.upfloor = cells[Floor];
    return phone;
}

bool isInteger(const QString &text)
{
    bool ok = false;
    text.trimmed().toInt(&ok);
    return ok;
}

// The message a clash with the block stops the import with.
QString clashMessage(const Violation &broken, const QStringList &cells)
{
    switch (broken.clash) {
    case Violation::InitialFull:
        return ExchangeText::TooManyInitials.arg(cells[HostName].front());
    case Violation::PortUsed:
        return ExchangeText::PortUsed.arg(cells[Distributor], cells[Port]);
    default:
        return broken.message;
    }
}

Verdict checkRow(const BlockRoster &roster, const NodeRow &phone, const QStringList &cells)
{
    const Refusal broken = roster.firstViolation(phone);
    if (!broken)
        return {};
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

} // namespace

int dataRowCount(const Worksheet &sheet)
{
    int count = 0;
    for (qsizetype r = 1; r < sheet.rows.size() && isComplete(cellsOf(sheet.rows[r])); ++r)
        ++count;
    return count;
}

ImportOutcome importSheet(DirectoryStore &store, const QString &blockId, const Worksheet &sheet,
                          const ImportHooks &hooks)
{
    ImportOutcome outcome;
    if (const QString missing = columnsMissing(sheet); !missing.isEmpty()) {
        outcome.ending = ImportOutcome::Failed;
        outcome.message = missing;
        return outcome;
    }

    // Anything but the end of the data undoes the whole unit, the removal of the old phones
    // included.
    const Status done = store.inTransaction([&]() -> Status {
        if (auto removed = store.deleteIndoorPhones(blockId); !removed) {
            outcome.ending = ImportOutcome::Failed;
            outcome.message = removed.error();
            return Error{outcome.message};
        }
        auto roster = BlockRoster::load(store, blockId);
        if (!roster) {
            outcome.ending = ImportOutcome::Failed;
            outcome.message = roster.error();
            return Error{outcome.message};
        }
        auto refused = [&](int rowNumber, const QString &reason) {
            if (hooks.skipRefusedRow && hooks.skipRefusedRow(rowNumber, reason)) {
                ++outcome.skipped;
                return true;
            }
            outcome.ending = ImportOutcome::Cancelled;
            return false;
        };
        for (qsizetype r = 1; r < sheet.rows.size(); ++r) {
            const QStringList cells = cellsOf(sheet.rows[r]);
            if (!isComplete(cells))
                break; // the data ends at the first row with an empty cell

            const int rowNumber = int(r) + 1;
            const NodeRow phone = phoneOf(blockId, cells);
            const Verdict verdict = checkRow(*roster, phone, cells);
            if (verdict.ending != ImportOutcome::Finished) {
                outcome.ending = verdict.ending;
                outcome.message = verdict.message;
                return Error{outcome.message};
            }
            if (!verdict.refusal.isEmpty()) {
                if (!refused(rowNumber, verdict.refusal))
                    return Error{QStringLiteral("cancelled")};
            } else if (Status inserted = store.insertNodeWithDefaultDownfloor(phone); inserted) {
                roster.value().put(phone);
                ++outcome.imported;
            } else if (!refused(rowNumber, inserted.error())) {
                return Error{QStringLiteral("cancelled")};
            }
            if (hooks.rowDone)
                hooks.rowDone(int(r));
        }
        return Status::success();
    });

    if (!done && outcome.ending == ImportOutcome::Finished) {
        // Keeping the new rows failed after every row went in.
        outcome.ending = ImportOutcome::Failed;
        outcome.message = done.error();
    }
    if (!outcome.replaced())
        outcome.imported = 0;
    return outcome;
}

QString RowVerdict::line() const
{
    static const char *const Words[] = {"import", "refused", "stops the import", "ignored"};
    QString text = QStringLiteral("Row %1: ").arg(rowNumber);
    if (kind == Ignored)
        return text + QStringLiteral("ignored, after the end of the data");
    text += room + u' ' + hostName + QStringLiteral("  ") + QLatin1String(Words[kind]);
    if (!reason.isEmpty())
        text += QStringLiteral(": ") + reason;
    return text;
}

QString ImportPreview::summary() const
{
    if (!error.isEmpty())
        return error;
    QString text = QStringLiteral("%1 %2 to import, %3 refused, %4 ignored after the end of the "
                                  "data")
                       .arg(toImport)
                       .arg(toImport == 1 ? QStringLiteral("row") : QStringLiteral("rows"))
                       .arg(refused)
                       .arg(ignored);
    if (stopping > 0)
        text += QStringLiteral("; the import would stop at the first row that stops it: nothing "
                               "would be imported");
    return text;
}

ImportPreview previewSheet(const DirectoryStore &store, const QString &blockId,
                           const Worksheet &sheet)
{
    ImportPreview preview;
    if (const QString missing = columnsMissing(sheet); !missing.isEmpty()) {
        preview.error = missing;
        return preview;
    }
    const auto loaded = BlockRoster::load(store, blockId);
    if (!loaded) {
        preview.error = loaded.error();
        return preview;
    }
    // The block as the import leaves it: its own phones gone, the sheet's going in one by one.
    BlockRoster roster(loaded->block(), {});
    bool ended = false;
    for (qsizetype r = 1; r < sheet.rows.size(); ++r) {
        const QStringList cells = cellsOf(sheet.rows[r]);
        RowVerdict row;
        row.rowNumber = int(r) + 1;
        ended = ended || !isComplete(cells);
        if (ended) {
            // Only rows that hold something are worth naming.
            if (std::any_of(cells.cbegin(), cells.cend(),
                            [](const QString &c) { return !c.isEmpty(); })) {
                row.kind = RowVerdict::Ignored;
                ++preview.ignored;
                preview.rows << row;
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
            ++preview.stopping;
        } else if (!verdict.refusal.isEmpty()) {
            row.kind = RowVerdict::Refused;
            row.reason = verdict.refusal;
            ++preview.refused;
        } else {
            roster.put(phone);
            ++preview.toImport;
        }
        preview.rows << row;
    }
    return preview;
}
