/*
 * Imports a block's cards from a sheet file after the user reviews a preview of every row, and
 * writes the cards below a node to a sheet file. importInto reads the first worksheet and has
 * CardSheet plan every row. It plans again with move set when the user agrees to move other
 * blocks' cards, shows the plan for review and imports only after OK. exportOf builds the table
 * before asking for a file name. Both report failures through the prompt and return a status text,
 * empty only when the user picks no file.
 */
#include "ui/cards/CardSheetCommands.h"

#include "core/cards/CardSheet.h"
#include "core/exchange/SheetReader.h"
#include "core/exchange/SheetWriter.h"
#include "core/store/DirectoryStore.h"
#include "ui/common/Prompt.h"

#include <QDate>
#include <QDir>
#include <QRegularExpression>

namespace CardSheetCommands {

// The open and the save dialog of both commands use this filter; its first entry offers all three
// extensions at once.
const QString SheetFilter = QStringLiteral("Sheets (*.xls *.xlsx *.csv);;Excel 97-2003 (*.xls);;"
                                           "Excel (*.xlsx);;Text separated by commas (*.csv)");

namespace {

// Every failure or refusal after a file was chosen returns this text, so the caller still has a
// status to show.
const QString ImportStopped = QStringLiteral(
    "Import of cards stopped: nothing was imported, the block's cards are unchanged.");

} // namespace

QString importInto(QWidget *window, Prompt &prompt, DirectoryStore &store, const QString &blockId,
                   bool replace)
{
    const QString title =
        replace ? QStringLiteral("Replace cards") : QStringLiteral("Import cards");
    const QString file = prompt.openFileName(window, title, SheetFilter);
    if (file.isEmpty())
        return {};
    // The result has two levels: an outer failure is a read error to report, while an empty inner
    // value means the file opened but holds no worksheet.
    const auto sheet = readFirstWorksheet(file);
    if (!sheet) {
        prompt.errorReport(window, sheet.error());
        return ImportStopped;
    }
    if (!sheet->has_value()) {
        prompt.message(window, QStringLiteral("The file holds no worksheet."));
        return ImportStopped;
    }

    CardSheet::ImportOptions options;
    options.replace = replace;
    CardSheet::ImportPlan plan = CardSheet::plan(store, blockId, **sheet, options);
    // Cards kept for other blocks' phones come here only when the user says so.
    if (plan.elsewhere > 0 &&
        prompt.question(window,
                        QStringLiteral("%1 cards of the sheet are stored for indoor phones of "
                                       "other blocks.\nMove them to this block?")
                            .arg(plan.elsewhere))) {
        // Planning again is needed because the rows shown for review and the plan handed to import
        // must both reflect the move.
        options.move = true;
        plan = CardSheet::plan(store, blockId, **sheet, options);
    }
    QStringList lines;
    for (const CardSheet::RowVerdict &row : plan.rows)
        lines << row.line();
    // Cancelling here returns before import is ever called.
    if (!prompt.review(window, title, plan.summary(), lines, plan.canImport()))
        return ImportStopped;

    // The reviewed plan is what gets imported; the sheet is not read again.
    const auto outcome = CardSheet::import(store, plan);
    if (!outcome) {
        prompt.errorReport(window, outcome.error());
        return ImportStopped;
    }
    return QStringLiteral("Import of cards finished: %1 added, %2 updated, %3 moved, %4 removed.")
        .arg(outcome->added)
        .arg(outcome->updated)
        .arg(outcome->moved)
        .arg(outcome->removed);
}

QString exportOf(QWidget *window, Prompt &prompt, const DirectoryStore &store,
                 const QString &nodeId, const QString &nodeName)
{
    // The table is built before any dialog, so an unreadable directory stops the command without
    // asking for a file.
    const auto table = CardSheet::exportTable(store, nodeId);
    if (!table) {
        prompt.errorReport(window, table.error());
        return QStringLiteral("Export of cards failed.");
    }
    // "Block A cards 2026-12-13.xlsx"; characters no file name takes become "_".
    const QString proposed =
        QStringLiteral("%1 cards %2.xlsx")
            .arg(nodeName.trimmed(), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")))
            .replace(QRegularExpression(QStringLiteral("[/\\\\:*?\"<>|]")), QStringLiteral("_"));
    const QString chosen =
        prompt.saveFileName(window, QStringLiteral("Export cards"), SheetFilter, proposed);
    if (chosen.isEmpty())
        return {};
    // The file actually written is exportFileName of the choice, and the status names that file
    // with native separators.
    const QString file = exportFileName(chosen);
    if (Status written = writeSheetFile(file, *table); !written) {
        prompt.errorReport(window, written.error());
        return QStringLiteral("Export of cards failed.");
    }
    return QStringLiteral("%1 cards written to %2")
        .arg(table->rows.size())
        .arg(QDir::toNativeSeparators(file));
}

} // namespace CardSheetCommands
