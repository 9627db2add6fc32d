#pragma once

// What the commands that talk to a door station share: opening the line as the desktop program
// does, and running the transfer engine to its end with one line per job.

#include "app/intercomctl/CtlCommand.h"

#include "core/common/Result.h"
#include "core/store/NodeRow.h"
#include "core/transfer/TransferEngine.h"

#include <functional>
#include <optional>

class DirectoryStore;
class QEventLoop;
class TransferLogFile;
class SerialLink;

// The port of --port, else of portset.ini, with the file's settings; false when it cannot open.
bool openLine(CtlContext &context, SerialLink &link);
// The node with this Id; no node (message printed) when there is none or reading fails.
std::optional<NodeRow> findNode(CtlContext &context, DirectoryStore &store, const QString &id);

// Opens the line, sets a run up on a new engine with setUp (a refusal is printed and returns
// refusedStatus) and runs it to its end: the status texts and one line per job ("serial
// column  room  success|fail"), then "N succeeded, M failed". With redown the failed jobs of the
// first pass are sent once more. Ctrl+C stops the run, prints what was done and returns 1; a
// line that fails is said with its reason. The run's log goes to the file of --log, else to a
// file of its own in the home's logs folder. Every frame queued, the last acknowledgement
// included, is on the line before it returns. Exit status: 0 when every job succeeded, 1 when
// any failed or the run did not end normally.
int runOnLine(CtlContext &context, const std::function<Status(TransferEngine &)> &setUp,
              int refusedStatus, bool redown);

// How a run on the line ended.
struct RunOutcome
{
    int status = 0;            // the run's exit status
    std::optional<RunEnd> end; // none when it never started
    QString lastStatus;        // the last status text: why a run that stopped stopped
};

// One run of a command that makes several on one line (a download, then its verify).
struct LineRun
{
    std::function<Status(TransferEngine &)> setUp;
    int refusedStatus = 1;
    bool redown = false;
    // A verify run: the status texts go to standard error, and standard output has one line per
    // room with its verdict, then the counts; exit 0 only when every room is the same.
    bool verify = false;
    // What the command does once the run has ended (a read-back keeps what it read, a verify
    // keeps how the door station stood), given how it ended; returns the command's status.
    std::function<int(const TransferEngine &, const RunOutcome &)> ended;
};

// The runs one after the other on one line, with the pace of --pace, each as runOnLine runs
// it; a run that is stopped, refused or loses the line ends the command. The exit status is the
// worst of the runs'.
int runAllOnLine(CtlContext &context, const QList<LineRun> &runs);

// Opens the log of a run: the file of --log, else a new one in the home's logs folder named by
// the moment and what it is for (a door-station code, "sync"). A log that cannot be written is
// said, and the run goes on without it.
void openRunLog(CtlContext &context, TransferLogFile &log, const QString &name);

// Runs the loop until it quits; Ctrl+C meanwhile calls interrupted, which should make it quit.
void execInterruptible(QEventLoop &loop, const std::function<void()> &interrupted);

// Takes "--pace standard|fast" from the front of args into the options; false, with problem
// set, for another value. Returns whether args began with --pace.
bool takePaceOption(QStringList &args, GlobalOptions &options, QString &problem);
