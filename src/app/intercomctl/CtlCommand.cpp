/*
 * Shared helpers for the intercomctl commands. They read a command's own arguments against its
 * syntax, print to standard output or standard error while handing back an exit status, open the
 * directory database under --home, and keep an automatic backup before a command that removes
 * data. Argument refusals go through badArguments and then failWith, so each one carries the
 * "intercomctl: " prefix, the usage line and status 2. openStore first settles the database
 * folder, then opens the store, then calls moveBlockStationsIntoDirectory with the port settings
 * file; a failure of that last step is only reported.
 */
#include "app/intercomctl/CtlCommand.h"

#include "core/exchange/AutoBackups.h"

#include "core/common/ProgramFolder.h"
#include "core/exchange/DatabaseBackup.h"
#include "core/store/DirectoryStore.h"
#include "core/transfer/TransferSettings.h"

#include <QDir>
#include <QFileInfo>

std::optional<CtlArguments> parseCommandArguments(CtlContext &context, const CtlSyntax &syntax,
                                                  int &status)
{
    CtlArguments parsed;
    QStringList args = context.args;
    // Sets status and yields nullopt, so each refusal below is a single return; the usage goes on
    // its own line after the message.
    auto refuse = [&](const QString &message) {
        status =
            badArguments(context, message + QStringLiteral("\nusage: intercomctl ") + syntax.usage);
        return std::nullopt;
    };
    while (!args.isEmpty()) {
        // Arguments are consumed in order, and a valued option takes whatever follows as its
        // value, even text starting with "--": "--name --up" sets --name to "--up".
        const QString arg = args.takeFirst();
        if (syntax.valued.contains(arg)) {
            if (args.isEmpty())
                return refuse(QStringLiteral("%1 needs a value").arg(arg));
            // A repeated valued option is refused rather than letting the later one win; a
            // repeated switch is harmless because switches go into a set.
            if (parsed.values.contains(arg))
                return refuse(QStringLiteral("%1 is given twice").arg(arg));
            parsed.values.insert(arg, args.takeFirst());
        } else if (syntax.switches.contains(arg)) {
            parsed.switches.insert(arg);
        } else if (arg.startsWith(QStringLiteral("--"))) {
            return refuse(QStringLiteral("unknown option %1").arg(arg));
        } else {
            parsed.positional << arg;
        }
    }
    const int given = int(parsed.positional.size());
    // With positional 3 and optional 1, fewest is 2: two or three arguments pass, and one gives "2
    // to 3 arguments are needed, 1 given".
    const int fewest = syntax.positional - syntax.optional;
    if (given < fewest || given > syntax.positional)
        return refuse(syntax.optional == 0
                          ? QStringLiteral("%1 arguments are needed, %2 given")
                                .arg(syntax.positional)
                                .arg(given)
                          : QStringLiteral("%1 to %2 arguments are needed, %3 given")
                                .arg(fewest)
                                .arg(syntax.positional)
                                .arg(given));
    return parsed;
}

int said(CtlContext &context, const QString &message, int status)
{
    context.out << message << Qt::endl;
    return status;
}

int badArguments(CtlContext &context, const QString &message)
{
    return failWith(context, message, ExitCode::BadArguments);
}

int failWith(CtlContext &context, const QString &message, int status)
{
    context.err << "intercomctl: " << message << Qt::endl;
    return status;
}

bool openStore(CtlContext &context, DirectoryStore &store, MissingDatabase missing)
{
    const QString database = ProgramFolder(context.options.home).databaseFile();
    const DatabaseBackup::FolderState folder = DatabaseBackup::settleDatabaseFolder(database);
    // The note on what settling did goes to standard error but does not stop the command.
    if (!folder.done.isEmpty())
        context.err << "intercomctl: " << folder.done << Qt::endl;
    if (!folder.missingCopy.isEmpty() && missing == MissingDatabase::Refuse) {
        failWith(context,
                 QStringLiteral("the directory database %1 is missing, and %2 is beside it: "
                                "\"intercomctl restore %2\" puts it back")
                     .arg(QDir::toNativeSeparators(database),
                          QDir::toNativeSeparators(folder.missingCopy)),
                 ExitCode::Failure);
        return false;
    }
    // With LeaveClosed and no database file, the result is true and the store is never opened.
    if (missing == MissingDatabase::LeaveClosed && !QFileInfo::exists(database))
        return true;
    if (Status opened = store.open(database); !opened) {
        failWith(context, opened.error(), ExitCode::Failure);
        return false;
    }
    // What an earlier version remembered is not lost; failing that, the command goes on.
    const QString settings = ProgramFolder(context.options.home).portSettingsFile();
    if (Status moved = moveBlockStationsIntoDirectory(settings, store); !moved)
        context.err << "intercomctl: " << moved.error() << Qt::endl;
    return true;
}

bool keptBefore(CtlContext &context, const DirectoryStore &store, const QString &command,
                const QString &about)
{
    // No third argument is passed, only an empty value.
    const auto kept = AutoBackups::keepBefore(store, command, {}, about);
    if (!kept)
        failWith(context, kept.error(), ExitCode::Failure);
    return bool(kept);
}
