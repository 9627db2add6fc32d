#pragma once

// What the commands that talk to a door station share: opening the database and the line as
// the desktop program does, and running the transfer engine to its end with one line per job.

#include "intercomctl/CtlCommand.h"

#include "common/Result.h"
#include "store/NodeRow.h"

#include <functional>
#include <optional>

class DirectoryStore;
class SerialLink;
class TransferEngine;
struct JobOutcome;

// The port of --port, else of portset.ini, with the file's settings; false when it cannot open.
bool openLine(CtlContext &context, SerialLink &link);
// The node with this Id; no node (message printed) when there is none or reading fails.
std::optional<NodeRow> findNode(CtlContext &context, DirectoryStore &store, const QString &id);

struct JobLine
{
    QString noun; // how a job is named in a problem report: "job", "card"
    // The second column of a job's line (host name, card number) and the job's name.
    std::function<QString(const JobOutcome &)> column;
    std::function<QString(const JobOutcome &)> name;
};

// Opens the line, sets a run up on a new engine with setUp (a refusal is printed and returns
// refusedStatus) and runs it to its end as runToEnd does.
int runOnLine(CtlContext &context, const std::function<Status(TransferEngine &)> &setUp,
              int refusedStatus, bool redown, const JobLine &line);

// Runs what was set up on the engine to its end, printing the status texts and one line per
// job ("serial  column  room  success|fail"), then "N succeeded, M failed". With redown the
// failed jobs of the first pass are sent once more. Exit status: 0 when every job succeeded,
// 1 when any failed or the run stopped.
int runToEnd(CtlContext &context, TransferEngine &engine, bool redown, const JobLine &line);
