/*
 * Imports and exports one block's indoor phones through a spreadsheet file chosen by the user,
 * with progress and outcome reported in the main window's first status panel. Both commands need a
 * block selected in the tree. Import reads the first worksheet and asks before a data-less sheet
 * empties the block. It then runs importSheet while a loading picture shows and the main window is
 * disabled, and finally refreshes the tree at the block. Export reads the block's rows from the
 * store and writes them to the chosen file.
 */
#include "ui/exchange/ExchangeCommands.h"

#include "core/common/SelectionTexts.h"
#include "core/exchange/ExchangeTexts.h"
#include "core/exchange/SheetImport.h"
#include "core/exchange/SheetReader.h"
#include "core/exchange/SheetWriter.h"
#include "ui/app/Unit_loading.h"
#include "ui/app/Unit_main.h"
#include "ui/common/Prompt.h"

#include <QCoreApplication>
#include <QLabel>

namespace {

// The file choices of both commands: the two workbook kinds, and comma-separated text.
const QString SheetFilter = QStringLiteral("*.xls;;*.xlsx;;*.csv");

} // namespace

namespace ExchangeCommands {

void importClick(Tfrm_main &main)
{
    if (main.SelectedNode.type != NodeKind::Block) {
        prompt().message(&main, SelectionText::SelectBlock);
        return;
    }
    const QString blockId = main.SelectedNode.Id;
    const QString file = prompt().openFileName(&main, QStringLiteral("Import"), SheetFilter);
    if (file.isEmpty())
        return;

    // The result holds either a read error, which is reported at once, or an optional sheet. An
    // empty optional is shown as the import error message.
    const auto sheet = readFirstWorksheet(file);
    if (!sheet) {
        prompt().errorReport(&main, sheet.error());
        return;
    }
    main.statusPanel1->setText(ExchangeText::Importing);
    if (!sheet->has_value()) {
        prompt().message(&main, ExchangeText::ImportError);
        main.statusPanel1->setText(ExchangeText::ImportError);
        return;
    }

    // A sheet without a single data row would only empty the block.
    if (dataRowCount(**sheet) == 0) {
        const auto phones = main.store().countIndoorPhones(blockId);
        if (!phones) {
            prompt().errorReport(&main, phones.error());
            return;
        }
        if (*phones > 0 && !prompt().question(&main, ExchangeText::emptySheetQuestion(*phones))) {
            main.statusPanel1->setText(ExchangeText::ImportStopped);
            return;
        }
    }

    auto *frm_loading = new Tfrm_loading(main.folder().loadingPicture(), &main);
    frm_loading->show();
    if (!frm_loading->pictureError().isEmpty())
        prompt().errorReport(&main, frm_loading->pictureError());
    // Disabled because processEvents runs between rows and would otherwise let the window take
    // clicks mid-import. It is re-enabled on every ending.
    main.setEnabled(false);

    ImportHooks hooks;
    // Called for each row the import refuses, with the row number and the reason; the user's
    // answer goes back to importSheet.
    hooks.skipRefusedRow = [&main](int rowNumber, const QString &reason) {
        return prompt().question(&main, ExchangeText::RowRefused + u'\n' +
                                            ExchangeText::refusedRow(rowNumber, reason));
    };
    // The picture keeps moving and the windows repaint between rows.
    hooks.rowDone = [](int) {
        QCoreApplication::processEvents();
    };
    const ImportOutcome outcome = importSheet(main.store(), blockId, **sheet, hooks);

    switch (outcome.ending) {
    case ImportOutcome::Finished:
        main.statusPanel1->setText(ExchangeText::ImportFinished);
        break;
    case ImportOutcome::CheckFailed:
        prompt().message(&main, outcome.message);
        main.statusPanel1->setText(ExchangeText::ImportStopped);
        break;
    case ImportOutcome::Cancelled:
        main.statusPanel1->setText(ExchangeText::ImportStopped);
        break;
    case ImportOutcome::Failed:
        prompt().errorReport(&main, outcome.message);
        main.statusPanel1->setText(ExchangeText::ImportStopped);
        break;
    }

    // Refreshed on every ending, failures included, so that the tree shows whatever the store now
    // holds.
    main.RefreshTreeView(blockId);
    delete frm_loading;
    main.setEnabled(true);
}

void export1Click(Tfrm_main &main)
{
    // This question comes before the selection check, so it is asked even when no block is
    // selected.
    if (!prompt().question(&main, ExchangeText::CloseExcel))
        return;
    if (main.SelectedNode.type != NodeKind::Block) {
        prompt().message(&main, SelectionText::SelectBlock);
        return;
    }

    main.statusPanel1->setText(ExchangeText::Exporting);
    const auto table = main.store().exportRows(main.SelectedNode.Id);
    if (!table) {
        prompt().message(&main, ExchangeText::ExportError);
        main.statusPanel1->setText(ExchangeText::ExportError);
        return;
    }
    const QString chosen = prompt().saveFileName(&main, QStringLiteral("Export"), SheetFilter);
    if (chosen.isEmpty())
        return;

    // The chosen name passes through exportFileName before writing. On a write error, the status
    // panel keeps the exporting text.
    if (Status written = writeSheetFile(exportFileName(chosen), *table); !written) {
        prompt().errorReport(&main, written.error());
        return;
    }
    main.statusPanel1->setText(ExchangeText::ExportFinished);
}

} // namespace ExchangeCommands
