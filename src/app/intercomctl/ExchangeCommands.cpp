// Spreadsheet import and export of a block; backup and restore of the database.
//
// The messages are the program's own, on standard output; the reason behind a failure goes
// to standard error. Exit status 1 means refused or failed with nothing changed.

#include "app/intercomctl/CtlCommand.h"

#include "core/common/ProgramFolder.h"
#include "core/common/SelectionTexts.h"
#include "core/directory/DirectoryAudit.h"
#include "core/directory/DirectoryTexts.h"
#include "core/exchange/AutoBackups.h"
#include "core/exchange/DatabaseBackup.h"
#include "core/exchange/ExchangeTexts.h"
#include "core/exchange/SheetImport.h"
#include "core/exchange/SheetReader.h"
#include "core/exchange/SheetWriter.h"
#include "core/store/DirectoryStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <unistd.h>

#include <optional>

namespace {

int failed(CtlContext &context, const QString &why)
{
    context.err << "intercomctl: " << why << Qt::endl;
    return ExitCode::Failure;
}

// Opens the directory and checks that the Id names a block.
bool openBlock(CtlContext &context, DirectoryStore &store, const QString &blockId, int &status)
{
    if (!openStore(context, store)) {
        status = ExitCode::Failure;
        return false;
    }
    const auto node = store.nodeById(blockId);
    if (!node) {
        status = failed(context, node.error());
        return false;
    }
    if (!node->has_value() || (*node)->type != NodeKind::Block) {
        status = said(context, SelectionText::SelectBlock, ExitCode::Failure);
        return false;
    }
    return true;
}

int importCommand(CtlContext &context)
{
    QStringList args = context.args;
    const bool skipBadRows = args.removeAll(QStringLiteral("--skip-bad-rows")) > 0;
    const bool allowEmpty = args.removeAll(QStringLiteral("--allow-empty")) > 0;
    const bool dryRun = args.removeAll(QStringLiteral("--dry-run")) > 0;
    if (args.size() != 2)
        return badArguments(context, QStringLiteral("usage: intercomctl import BLOCKID FILE "
                                                    "[--skip-bad-rows] [--allow-empty] "
                                                    "[--dry-run]"));
    DirectoryStore store;
    int status = ExitCode::Success;
    if (!openBlock(context, store, args[0], status))
        return status;

    const auto sheet = readFirstWorksheet(args[1]);
    if (!sheet)
        return failed(context, sheet.error());
    if (!sheet->has_value())
        return said(context, ExchangeText::ImportError, ExitCode::Failure);

    // What the import would do, row by row: the dry run prints it, the import carries it out.
    const ImportPlan plan = planImport(store, args[0], **sheet);
    if (dryRun) {
        for (const QString &line : plan.previewLines())
            context.out << line << '\n';
        context.out << plan.summary() << '\n' << "Nothing was changed." << Qt::endl;
        const bool whole = plan.canImport() && plan.refused == 0 && plan.toImport > 0;
        return whole ? ExitCode::Success : ExitCode::Failure;
    }

    // A sheet without a single data row would only empty the block: not unless asked to.
    if (plan.onlyEmptiesBlock() && !allowEmpty) {
        context.out << ExchangeText::emptySheetQuestion(DirectoryTexts::countsInWords(plan.removed))
                    << '\n';
        context.err << "intercomctl: --allow-empty imports it" << Qt::endl;
        return said(context, ExchangeText::ImportStopped, ExitCode::Failure);
    }

    ImportHooks hooks;
    hooks.skipRefusedRow = [&](int rowNumber, const QString &reason) {
        context.out << ExchangeText::RowRefused << '\n'
                    << ExchangeText::refusedRow(rowNumber, reason) << Qt::endl;
        return skipBadRows;
    };
    // The directory as it was is kept in an automatic backup before the block's phones go.
    const ImportOutcome outcome = importPlanned(store, plan, hooks);
    switch (outcome.ending) {
    case ImportOutcome::Finished:
        if (!outcome.removed.isEmpty())
            context.out << "Removed: " << DirectoryTexts::countsInWords(outcome.removed)
                        << " that the sheet does not hold." << '\n';
        return said(context, ExchangeText::ImportFinished, ExitCode::Success);
    case ImportOutcome::CheckFailed:
        context.out << outcome.message << Qt::endl;
        break;
    case ImportOutcome::Cancelled:
        break;
    case ImportOutcome::Failed:
        context.err << "intercomctl: " << outcome.message << Qt::endl;
        break;
    }
    return said(context, ExchangeText::ImportStopped, ExitCode::Failure);
}

int exportCommand(CtlContext &context)
{
    if (context.args.size() != 2)
        return badArguments(context, QStringLiteral("usage: intercomctl export BLOCKID FILE"));
    DirectoryStore store;
    int status = ExitCode::Success;
    if (!openBlock(context, store, context.args[0], status))
        return status;

    const auto table = store.exportRows(context.args[0]);
    if (!table) {
        context.err << "intercomctl: " << table.error() << Qt::endl;
        return said(context, ExchangeText::ExportError, ExitCode::Failure);
    }
    if (Status written = writeSheetFile(exportFileName(context.args[1]), *table); !written)
        return failed(context, written.error());
    return said(context, ExchangeText::ExportFinished, ExitCode::Success);
}

// While a backup is written, Ctrl+C or a termination signal takes its unfinished copy with it:
// the handler removes the file and its journal, then ends the program as the signal would.
class PartialRemovedOnSignal
{
public:
    explicit PartialRemovedOnSignal(const QString &partial)
    {
        const QByteArray path = QFile::encodeName(partial);
        const QByteArray journal = QFile::encodeName(partial + QStringLiteral("-journal"));
        if (journal.size() >= qsizetype(sizeof s_journal))
            return; // a path too long for the handler's room: left to the next start
        qstrncpy(s_partial, path.constData(), sizeof s_partial);
        qstrncpy(s_journal, journal.constData(), sizeof s_journal);
        struct sigaction action = {};
        action.sa_handler = &removeAndEnd;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGINT, &action, &m_int);
        ::sigaction(SIGTERM, &action, &m_term);
        m_installed = true;
    }
    ~PartialRemovedOnSignal()
    {
        if (!m_installed)
            return;
        ::sigaction(SIGINT, &m_int, nullptr);
        ::sigaction(SIGTERM, &m_term, nullptr);
    }
    PartialRemovedOnSignal(const PartialRemovedOnSignal &) = delete;
    PartialRemovedOnSignal &operator=(const PartialRemovedOnSignal &) = delete;

private:
    // Only calls that are safe in a signal handler.
    static void removeAndEnd(int signal)
    {
        ::unlink(s_partial);
        ::unlink(s_journal);
        struct sigaction fallback = {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        ::sigaction(signal, &fallback, nullptr);
        ::raise(signal);
    }

    static inline char s_partial[4096] = {};
    static inline char s_journal[4096] = {};
    struct sigaction m_int = {};
    struct sigaction m_term = {};
    bool m_installed = false;
};

int backupCommand(CtlContext &context)
{
    if (context.args.size() != 1)
        return badArguments(context, QStringLiteral("usage: intercomctl backup DIR"));
    const QString name = DatabaseBackup::backupFileName(QDateTime::currentDateTime());
    const auto target = DatabaseBackup::prepareTarget(context.args[0], name);
    if (!target)
        return failed(context, target.error());
    Status copied;
    {
        const PartialRemovedOnSignal stopped(DatabaseBackup::partialOf(*target));
        copied = DatabaseBackup::copyDatabase(ProgramFolder(context.options.home).databaseFile(),
                                              *target);
    }
    if (copied)
        return said(context, ExchangeText::BackupSuccess.arg(name), ExitCode::Success);
    context.err << "intercomctl: " << copied.error() << Qt::endl;
    return said(context, ExchangeText::BackupFail, ExitCode::Failure);
}

// The automatic backup numbered n (1: the newest) of --auto, or the file given.
std::optional<QString> backupToRestore(CtlContext &context, const QString &database)
{
    const QStringList &args = context.args;
    if (args.size() == 1 && !args[0].startsWith(QStringLiteral("--")))
        return args[0];
    const QList<AutoBackups::AutoBackup> kept = AutoBackups::list(database);
    bool ok = false;
    const int n = args.size() == 2 && args[0] == QStringLiteral("--auto") ? args[1].toInt(&ok) : 0;
    if (!ok) {
        badArguments(context, QStringLiteral("usage: intercomctl restore FILE | --auto N"));
        return std::nullopt;
    }
    if (n < 1 || n > kept.size()) {
        badArguments(context, kept.isEmpty() ? QStringLiteral("there is no automatic backup")
                                             : QStringLiteral("--auto takes 1 (the newest) to %1; "
                                                              "intercomctl backups lists them")
                                                   .arg(kept.size()));
        return std::nullopt;
    }
    return kept.at(n - 1).file;
}

int restoreCommand(CtlContext &context)
{
    const QString database = ProgramFolder(context.options.home).databaseFile();
    const auto backup = backupToRestore(context, database);
    if (!backup)
        return ExitCode::BadArguments;
    DirectoryStore store;
    // A missing database is not made empty first: there is nothing to keep of it.
    if (!openStore(context, store, MissingDatabase::LeaveClosed))
        return ExitCode::Failure;
    // The backup is checked whole before the database is touched: what its directory holds
    // that a door station refuses is listed as check lists it, line by line as found. The
    // directory it replaces is kept as an automatic backup only once the backup has passed.
    DatabaseBackup::RestoreHooks hooks;
    hooks.problem = [&context](const Violation &violation) {
        context.out << violation.line() << '\n';
    };
    const auto restored = DatabaseBackup::restoreDatabase(store, database, *backup,
                                                          QDateTime::currentDateTime(), hooks);
    if (!restored) {
        context.err << "intercomctl: " << restored.error() << Qt::endl;
        return said(context, ExchangeText::RecoverFail, ExitCode::Failure);
    }
    if (restored->audit.problems > 0)
        context.out << restored->audit.summary() << '\n';
    return said(context, ExchangeText::RecoverSuccess, ExitCode::Success);
}

int backupsCommand(CtlContext &context)
{
    if (!context.args.isEmpty())
        return badArguments(context, QStringLiteral("usage: intercomctl backups"));
    const QList<AutoBackups::AutoBackup> kept =
        AutoBackups::list(ProgramFolder(context.options.home).databaseFile());
    // The file in the fourth column, what was at stake after it.
    for (qsizetype i = 0; i < kept.size(); ++i) {
        context.out << i + 1 << "  " << kept[i].heading() << "  "
                    << QDir::toNativeSeparators(kept[i].file);
        if (!kept[i].what.isEmpty())
            context.out << "  " << kept[i].what;
        context.out << '\n';
    }
    context.out << kept.size() << " automatic backups" << Qt::endl;
    return ExitCode::Success;
}

} // namespace

QList<CtlCommand> exchangeCommands()
{
    return {
        {QStringLiteral("import"),
         QStringLiteral("import BLOCKID FILE [--skip-bad-rows] [--allow-empty] [--dry-run]\n"
                        "                       replace the block's indoor phones by a sheet "
                        "(.xls, .xlsx, .csv)"),
         importCommand},
        {QStringLiteral("export"),
         QStringLiteral("export BLOCKID FILE  write the block's indoor phones to a sheet"),
         exportCommand},
        {QStringLiteral("backup"),
         QStringLiteral("backup DIR           copy the database into DIR as yyyymmdd-hhnnss.mdb"),
         backupCommand},
        {QStringLiteral("restore"),
         QStringLiteral("restore FILE | --auto N\n"
                        "                       replace the database by a backup, or by the N-th "
                        "automatic backup\n"
                        "                       (1: the newest; the old database is kept as an "
                        "automatic backup)"),
         restoreCommand},
        {QStringLiteral("backups"),
         QStringLiteral("backups              list the automatic backups, newest first, with the "
                        "command\n"
                        "                       each was made before"),
         backupsCommand},
    };
}
