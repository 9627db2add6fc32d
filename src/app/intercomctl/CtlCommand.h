#pragma once

#include "core/transfer/TransferPacing.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <functional>
#include <optional>

class DirectoryStore;

// Exit status of intercomctl.
namespace ExitCode {
inline constexpr int Success = 0;
inline constexpr int Failure = 1; // the command ran and failed
inline constexpr int BadArguments = 2;
} // namespace ExitCode

// Options that come before the command name.
struct GlobalOptions
{
    QString home;             // replaces the program folder for the database and portset.ini
    QString port;             // replaces the port of portset.ini
    double pacingScale = 1.0; // scales protocol waits; for simulators and benchmarks
    QString log;              // the file a run's log goes to (else one of its own in logs/)
    PaceMode pace = PaceMode::Standard; // how runs against a door station are paced
    bool paceGiven = false;             // --pace was given (a sync is fast unless it is)
    bool version = false;               // --version: the version and the folders in use
};

struct CtlContext
{
    GlobalOptions options;
    QStringList args; // the command's own arguments, its name excluded
    QTextStream &out;
    QTextStream &err;
};

struct CtlCommand
{
    // Whether the command draws pages (a PDF): it then runs with Qt's GUI support, on the
    // offscreen platform unless QT_QPA_PLATFORM says otherwise, so that it needs no display.
    enum class Pages
    {
        None,
        Drawn,
    };

    QString name;
    QString synopsis; // one line for --help
    std::function<int(CtlContext &)> run;
    Pages pages = Pages::None;
};

// A command's own arguments: positional ones, options with a value, switches.
struct CtlArguments
{
    QStringList positional;
    QHash<QString, QString> values;
    QSet<QString> switches;

    bool has(const QString &option) const { return values.contains(option); }
    QString value(const QString &option, const QString &otherwise = {}) const
    {
        return values.value(option, otherwise);
    }
};

struct CtlSyntax
{
    QString usage;
    int positional = 0;
    QStringList valued = {};   // options that take a value, "--port"
    QStringList switches = {}; // options without one
    int optional = 0;          // of the positional ones, the last that may be left out
};

// The command's arguments read by its syntax; nothing, with the usage printed and status set to
// the bad-arguments status, when they do not fit it.
std::optional<CtlArguments> parseCommandArguments(CtlContext &context, const CtlSyntax &syntax,
                                                  int &status);

// Prints the message on standard output and returns status.
int said(CtlContext &context, const QString &message, int status);

// Prints "intercomctl: message" on standard error and returns the bad-arguments status.
int badArguments(CtlContext &context, const QString &message);
// Prints "intercomctl: message" on standard error and returns status.
int failWith(CtlContext &context, const QString &message, int status);

// Opens the database of --home, after finishing or undoing an interrupted restore there and
// removing what killed copies left. A database missing beside the copy a restore kept is not
// replaced by an empty one: the command is refused, or (the restore command, which puts a copy
// in its place) the database is left missing and the store closed. False, with the message
// printed, when it cannot be opened.
enum class MissingDatabase
{
    Refuse,
    LeaveClosed,
};
bool openStore(CtlContext &context, DirectoryStore &store,
               MissingDatabase missing = MissingDatabase::Refuse);

// Keeps an automatic backup of the database before a command that removes or replaces data in
// the node about (named with what it holds in the list of copies); false, with the message
// printed, when none could be made (the command must not go on).
bool keptBefore(CtlContext &context, const DirectoryStore &store, const QString &command,
                const QString &about);

// The commands of each area, gathered by main().
QList<CtlCommand> frameCommands();
QList<CtlCommand> storeCommands();
QList<CtlCommand> directoryCommands();
QList<CtlCommand> transferCommands();
QList<CtlCommand> exchangeCommands();
QList<CtlCommand> cardCommands();
QList<CtlCommand> siteCommands();
QList<CtlCommand> reportCommands();
