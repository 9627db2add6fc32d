#include "ui/exchange/ExchangeController.h"

#include "core/common/SelectionTexts.h"
#include "core/directory/DirectoryTexts.h"
#include "core/exchange/ExchangeTexts.h"
#include "core/exchange/SheetImport.h"
#include "core/exchange/SheetReader.h"
#include "core/exchange/SheetWriter.h"
#include "core/store/DirectoryStore.h"
#include "ui/common/DirectoryView.h"
#include "ui/common/Prompt.h"
#include "ui/exchange/Unit_backup.h"
#include "ui/exchange/Unit_loading.h"

#include <QCoreApplication>
#include <QDate>
#include <QRegularExpression>

namespace {

// The file choices of both commands: the two workbook kinds, and comma-separated text.
// Every sheet the import reads at once, then each kind on its own; an export's kind is the
// name's extension.
const QString SheetFilter = QStringLiteral("Sheets (*.xls *.xlsx *.csv);;Excel 97-2003 (*.xls);;"
                                           "Excel (*.xlsx);;Text separated by commas (*.csv)");

} // namespace

ExchangeController::ExchangeController(DirectoryStore &store, const ProgramFolder &folder,
                                       DirectoryView &view, QObject *parent)
    : QObject(parent), m_store(store), m_folder(folder), m_view(view)
{}

void ExchangeController::importClick()
{
    QWidget *window = m_view.commandWindow();
    if (m_view.selectedNode().type != NodeKind::Block) {
        m_view.prompt().message(window, SelectionText::SelectBlock);
        return;
    }
    const QString blockId = m_view.selectedNode().Id;
    const QString file =
        m_view.prompt().openFileName(window, QStringLiteral("Import"), SheetFilter);
    if (file.isEmpty())
        return;

    const auto sheet = readFirstWorksheet(file);
    if (!sheet) {
        m_view.prompt().errorReport(window, sheet.error());
        return;
    }
    m_view.showCommandStatus(ExchangeText::Importing);
    if (!sheet->has_value()) {
        m_view.prompt().message(window, ExchangeText::ImportError);
        m_view.showCommandStatus(ExchangeText::ImportError);
        return;
    }

    // Every row with its verdict before anything is written: OK imports, Cancel changes nothing.
    // A sheet without a single data row would only empty the block: that is asked first.
    const ImportPlan plan = planImport(m_store, blockId, **sheet);
    if (plan.onlyEmptiesBlock() &&
        !m_view.prompt().question(window, ExchangeText::emptySheetQuestion(
                                              DirectoryTexts::countsInWords(plan.removed)))) {
        m_view.showCommandStatus(ExchangeText::ImportStopped);
        return;
    }
    if (!m_view.prompt().review(window, QStringLiteral("Import"), plan.summary(),
                                plan.previewLines(), plan.canImport())) {
        m_view.showCommandStatus(ExchangeText::ImportStopped);
        return;
    }

    window->setEnabled(false);
    auto *frm_loading = new Tfrm_loading(m_folder.loadingPicture(), window);
    frm_loading->show();
    if (!frm_loading->pictureError().isEmpty())
        m_view.prompt().errorReport(window, frm_loading->pictureError());
    QCoreApplication::processEvents(); // the picture is up before the block is written

    // OK in the preview was the answer for every refused row: they are skipped, not asked about
    // again. The directory as it was is kept in an automatic backup before the block's phones go.
    ImportHooks hooks;
    hooks.skipRefusedRow = [](int, const QString &) {
        return true;
    };
    const ImportOutcome outcome = importPlanned(m_store, plan, hooks);

    switch (outcome.ending) {
    case ImportOutcome::Finished:
        m_view.showCommandStatus(ExchangeText::ImportFinished + u' ' + outcome.counts());
        break;
    case ImportOutcome::CheckFailed:
        m_view.prompt().message(window, outcome.message);
        m_view.showCommandStatus(ExchangeText::ImportStopped);
        break;
    case ImportOutcome::Cancelled:
        m_view.showCommandStatus(ExchangeText::ImportStopped);
        break;
    case ImportOutcome::Failed:
        m_view.prompt().errorReport(window, outcome.message);
        m_view.showCommandStatus(ExchangeText::ImportStopped);
        break;
    }

    m_view.RefreshTreeView(blockId);
    delete frm_loading;
    window->setEnabled(true);
}

void ExchangeController::export1Click()
{
    QWidget *window = m_view.commandWindow();
    if (!m_view.prompt().question(window, ExchangeText::CloseExcel))
        return;
    if (m_view.selectedNode().type != NodeKind::Block) {
        m_view.prompt().message(window, SelectionText::SelectBlock);
        return;
    }

    m_view.showCommandStatus(ExchangeText::Exporting);
    const auto table = m_store.exportRows(m_view.selectedNode().Id);
    if (!table) {
        m_view.prompt().message(window, ExchangeText::ExportError + u'\n' + table.error());
        m_view.showCommandStatus(ExchangeText::ExportError);
        return;
    }
    // "Block A 2026-12-13.xlsx"; characters no file name takes become "_".
    const QString proposed =
        QStringLiteral("%1 %2.xlsx")
            .arg(m_view.selectedNode().cn_name.trimmed(),
                 QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")))
            .replace(QRegularExpression(QStringLiteral("[/\\\\:*?\"<>|]")), QStringLiteral("_"));
    const QString chosen =
        m_view.prompt().saveFileName(window, QStringLiteral("Export"), SheetFilter, proposed);
    if (chosen.isEmpty())
        return;

    if (Status written = writeSheetFile(exportFileName(chosen), *table); !written) {
        m_view.prompt().errorReport(window, written.error());
        return;
    }
    m_view.showCommandStatus(ExchangeText::ExportFinished);
}

void ExchangeController::showBackupWindow(bool backupMode)
{
    Tfrm_backup frm_backup(m_store, m_view.prompt(), m_folder, m_view.commandWindow());
    frm_backup.BackupMode = backupMode;
    // The whole tree as the database now stands, nothing selected.
    connect(&frm_backup, &Tfrm_backup::directoryReplaced, this, [this](const QString &outcome) {
        m_view.RefreshTreeView(QString());
        m_view.showCommandStatus(outcome);
    });
    connect(&frm_backup, &Tfrm_backup::backupTried, this,
            [this](const QString &outcome) { m_view.showCommandStatus(outcome); });
    frm_backup.exec();
}

void ExchangeController::backup2Click()
{
    showBackupWindow(true);
}

void ExchangeController::recover1Click()
{
    showBackupWindow(false);
}
