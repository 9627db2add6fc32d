// intercomctl: the command-line front end on the same core as the desktop program.

#include "app/intercomctl/CtlCommand.h"
#include "app/intercomctl/EngineRun.h"

#include "core/common/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <cstdio>
#include <memory>

namespace {

// The concatenation order fixes the order of the usage listing. Because lookup returns the first
// match, it also decides which command wins if two share a name.
QList<CtlCommand> allCommands()
{
    QList<CtlCommand> commands;
    commands += frameCommands();
    commands += storeCommands();
    commands += directoryCommands();
    commands += transferCommands();
    commands += exchangeCommands();
    commands += cardCommands();
    commands += siteCommands();
    commands += reportCommands();
    return commands;
}

void printUsage(QTextStream &out)
{
    out << "usage: intercomctl [--home DIR] [--port NAME] [--log FILE] [--pace MODE] "
           "[--pacing-scale F] COMMAND [ARGS]\n\n"
           "Global options:\n"
           "  --home DIR         folder holding database/, portset.ini and logs/ (default: "
           "beside\n"
           "                     the program when it holds database/, else\n"
           "                     ~/.local/share/intercom-tools)\n"
           "  --port NAME        serial port to use (default: the one in portset.ini)\n"
           "  --log FILE         append the log of a run against a door station to FILE\n"
           "                     (default: a file of its own in logs/ of the home folder)\n"
           "  --version          print the version, the home folder in use and the manual's "
           "place\n"
           "  --pace MODE        standard (default): the door stations' own waits; fast: each\n"
           "                     request once the last is answered, learning the door station's\n"
           "                     pace (also taken after the command's arguments)\n"
           "  --pacing-scale F   scale every protocol wait by F (default 1; for simulators and\n"
           "                     benchmarks only)\n\n"
           "Commands:\n";
    for (const CtlCommand &command : allCommands())
        out << "  " << command.synopsis << '\n';
    out.flush();
}

// Global options up to the command name; the rest goes to the command.
bool parseGlobalOptions(QStringList &args, GlobalOptions &options, QString &problem)
{
    // Parsing stops at the first word not starting with "--", which is taken as the command name.
    // Global options placed after it go to the command.
    while (!args.isEmpty() && args.first().startsWith(QStringLiteral("--"))) {
        // Pace options are tried first. A non-empty problem means the pace value was refused.
        if (takePaceOption(args, options, problem)) {
            if (!problem.isEmpty())
                return false;
            continue;
        }
        const QString option = args.takeFirst();
        // --help returns false with no problem, which main treats as a request for usage with a
        // success status.
        if (option == QStringLiteral("--help"))
            return false;
        // --version takes no value and does not end parsing, so a command may still follow it.
        if (option == QStringLiteral("--version")) {
            options.version = true;
            continue;
        }
        // Every other option consumes the next word as its value, even a word that starts with
        // "--".
        if (args.isEmpty()) {
            problem = QStringLiteral("%1 needs a value").arg(option);
            return false;
        }
        const QString value = args.takeFirst();
        if (option == QStringLiteral("--home")) {
            options.home = value;
        } else if (option == QStringLiteral("--port")) {
            options.port = value;
        } else if (option == QStringLiteral("--log")) {
            options.log = value;
        } else if (option == QStringLiteral("--pacing-scale")) {
            bool ok = false;
            options.pacingScale = value.toDouble(&ok);
            // A scale of 0 is accepted, and the commands then apply their own minimum waits.
            if (!ok || options.pacingScale < 0) {
                problem = QStringLiteral("--pacing-scale needs a number of 0 or more");
                return false;
            }
        } else {
            problem = QStringLiteral("unknown option %1").arg(option);
            return false;
        }
    }
    return true;
}

// The command named by the arguments, if any, before the application exists: a command that
// draws pages needs the GUI application.
std::optional<CtlCommand> commandOf(int argc, char *argv[])
{
    // argv is parsed here by hand because no QCoreApplication exists yet to provide arguments().
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    GlobalOptions options;
    QString problem;
    // A parse error, or no command name, falls back to the plain core application.
    if (!parseGlobalOptions(args, options, problem) || args.isEmpty())
        return std::nullopt;
    for (const CtlCommand &command : allCommands()) {
        if (command.name == args.first())
            return command;
    }
    return std::nullopt;
}

std::unique_ptr<QCoreApplication> makeApplication(int &argc, char *argv[])
{
    const auto command = commandOf(argc, argv);
    // Only a command that declares pages gets the GUI application and the environment set-up
    // below.
    if (!command || command->pages == CtlCommand::Pages::None)
        return std::make_unique<QCoreApplication>(argc, argv);
    // Pages are drawn off screen: over ssh, on a server or in a script there is no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Outside a login session (cron, sudo, a container) Qt would warn on standard error that it
    // makes a runtime folder of its own; the same private folder, made here, keeps a script's
    // output clean.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        // The folder is runtime-<user> in the temporary directory. When USER is empty, the home
        // folder's name is used instead.
        const QString runtime = QDir::temp().filePath(
            QStringLiteral("runtime-") + qEnvironmentVariable("USER", QDir::home().dirName()));
        // XDG_RUNTIME_DIR is exported only when the folder exists and has been made owner-only.
        // Otherwise Qt's own handling applies.
        if (QDir().mkpath(runtime) &&
            QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    }
    return std::make_unique<QGuiApplication>(argc, argv);
}

} // namespace

int main(int argc, char *argv[])
{
    const std::unique_ptr<QCoreApplication> application = makeApplication(argc, argv);
    QCoreApplication &app = *application;
    QCoreApplication::setApplicationName(QStringLiteral("intercomctl"));
    QTextStream out(stdout);
    QTextStream err(stderr);

    // Global options are parsed again, now from the application's arguments, with the first
    // element (the program) dropped.
    QStringList args = app.arguments().mid(1);
    GlobalOptions options;
    QString problem;
    const bool parsed = parseGlobalOptions(args, options, problem);
    // --version answers before any command runs, even when a command name follows it.
    if (parsed && options.version) {
        // The version, and where this copy keeps its data and finds its manual.
        const ProgramFolder folder(options.home);
        out << "intercomctl " << INTERCOM_VERSION << '\n'
            << "home: " << QDir::toNativeSeparators(folder.path()) << '\n'
            << "manual: " << QDir::toNativeSeparators(folder.helpFile()) << Qt::endl;
        return ExitCode::Success;
    }
    // A parse problem gives the bad-arguments status. Otherwise usage is printed.
    if (!parsed || args.isEmpty()) {
        if (!problem.isEmpty()) {
            err << "intercomctl: " << problem << Qt::endl;
            return ExitCode::BadArguments;
        }
        printUsage(out);
        // Usage with no command gives the bad-arguments status, unless --help appears anywhere.
        // For example, "intercomctl" alone fails, while "intercomctl --help" succeeds.
        return args.isEmpty() && !app.arguments().contains(QStringLiteral("--help"))
                   ? ExitCode::BadArguments
                   : ExitCode::Success;
    }

    const QString name = args.takeFirst();
    for (const CtlCommand &command : allCommands()) {
        if (command.name == name) {
            // The command receives only the words after its name, together with the parsed global
            // options and both streams.
            CtlContext context{options, args, out, err};
            return command.run(context);
        }
    }
    err << "intercomctl: unknown command " << name << " (see intercomctl --help)" << Qt::endl;
    return ExitCode::BadArguments;
}
