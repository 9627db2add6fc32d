// Runs against a door station: download, read and clear, on the same transfer engine as the
// transfer window, with its status texts and one line per job on standard output.

#include "app/intercomctl/CtlCommand.h"
#include "app/intercomctl/EngineRun.h"

#include "core/link/DoorCommands.h"
#include "core/link/SerialLink.h"
#include "core/store/DirectoryStore.h"
#include "core/store/NodeId.h"
#include "core/transfer/ReadBackKeeping.h"
#include "core/transfer/StationChecks.h"
#include "core/transfer/TransferEngine.h"
#include "core/transfer/TransferPlans.h"
#include "core/transfer/TransferPresenter.h"
#include "core/transfer/TransferTexts.h"

#include <optional>

namespace {

// The arguments of a transfer command: an optional node Id, the door station and switches.
struct TransferArguments
{
    QString nodeId;
    QString stationCode;
    bool withHost = false;
    bool clear = false;
    bool redown = false;
    bool verify = false;
    bool keepPartial = false;
};

struct ArgumentRules
{
    QString usage;
    bool nodeId = false;
    bool withHost = false;
    bool clear = false;
    bool redown = false;
    bool verify = false;
    bool keepPartial = false;
    // The block's remembered door station stands in for --station.
    bool remembered = false;
};

std::optional<TransferArguments> parseArguments(CtlContext &context, const ArgumentRules &rules,
                                                int &status)
{
    TransferArguments parsed;
    QString station;
    QString gate = QStringLiteral("1");
    QStringList positional;
    QStringList args = context.args;
    auto refuse = [&](const QString &message) {
        status =
            badArguments(context, message + QStringLiteral("\nusage: intercomctl ") + rules.usage);
        return std::nullopt;
    };
    while (!args.isEmpty()) {
        QString problem;
        if (takePaceOption(args, context.options, problem)) {
            if (!problem.isEmpty())
                return refuse(problem);
            continue;
        }
        const QString arg = args.takeFirst();
        if (arg == QStringLiteral("--station") || arg == QStringLiteral("--gate")) {
            if (args.isEmpty())
                return refuse(QStringLiteral("%1 needs a value").arg(arg));
            (arg == QStringLiteral("--station") ? station : gate) = args.takeFirst();
        } else if (arg == QStringLiteral("--with-host") && rules.withHost) {
            parsed.withHost = true;
        } else if (arg == QStringLiteral("--clear") && rules.clear) {
            parsed.clear = true;
        } else if (arg == QStringLiteral("--redown") && rules.redown) {
            parsed.redown = true;
        } else if (arg == QStringLiteral("--verify") && rules.verify) {
            parsed.verify = true;
        } else if (arg == QStringLiteral("--keep-partial") && rules.keepPartial) {
            parsed.keepPartial = true;
        } else if (arg.startsWith(QStringLiteral("--"))) {
            return refuse(QStringLiteral("unknown option %1").arg(arg));
        } else {
            positional << arg;
        }
    }
    if (positional.size() != (rules.nodeId ? 1 : 0))
        return refuse(rules.nodeId ? QStringLiteral("one node Id is needed")
                                   : QStringLiteral("no node Id is taken"));
    parsed.nodeId = positional.value(0);
    if (station.isEmpty() && rules.remembered)
        return parsed; // the block's own, once the directory is open
    if (station.isEmpty())
        return refuse(QStringLiteral("--station is needed"));
    const Result<QString> stationCode = makeStationCode(station, gate);
    if (!stationCode)
        return refuse(stationCode.error());
    parsed.stationCode = *stationCode;
    parsed.nodeId = positional.value(0);
    return parsed;
}

// Opens the database and finds the node of a download (a block or an indoor phone) or of a
// read-back (a block); false, with the message printed, otherwise.
bool openTarget(CtlContext &context, DirectoryStore &store, const QString &id, bool blockOnly)
{
    if (!openStore(context, store))
        return false;
    const auto row = findNode(context, store, id);
    if (!row)
        return false;
    if (blockOnly ? row->type != NodeKind::Block : row->type <= NodeKind::Community) {
        failWith(context,
                 blockOnly ? QStringLiteral("%1 is not a block").arg(id)
                           : QStringLiteral("%1 is neither a block nor an indoor phone").arg(id),
                 ExitCode::BadArguments);
        return false;
    }
    return true;
}

// The door station of the run: the one given, which the block remembers from now on, else the
// one it remembers. False, with the message printed, when there is neither.
bool resolveStation(CtlContext &context, DirectoryStore &store, TransferArguments &args)
{
    const QString blockId = NodeId::blockOf(args.nodeId);
    if (!args.stationCode.isEmpty()) {
        if (Status kept = StationChecks::remember(store, blockId, args.stationCode); !kept)
            context.err << "intercomctl: " << kept.error() << Qt::endl;
        return true;
    }
    const auto own = store.doorStationOf(blockId);
    if (!own) {
        failWith(context, own.error(), ExitCode::Failure);
        return false;
    }
    if (!own->has_value()) {
        failWith(context,
                 QStringLiteral("--station is needed: block %1 has no door station (intercomctl "
                                "station %1 --station N keeps one)")
                     .arg(blockId),
                 ExitCode::BadArguments);
        return false;
    }
    args.stationCode = (*own)->stationCode();
    return true;
}

// Opens the database on the node of a run and its door station (false, with the message
// printed, when it cannot).
bool openRun(CtlContext &context, DirectoryStore &store, TransferArguments &args, bool blockOnly)
{
    return openTarget(context, store, args.nodeId, blockOnly) &&
           resolveStation(context, store, args);
}

// The verify run of a block: its indoor phones against the door station's records. How the
// door station stood is kept with it. Nothing (the message printed) when the block cannot be
// read.
std::optional<LineRun> verifyRun(CtlContext &context, DirectoryStore &store, const QString &blockId,
                                 const QString &stationCode)
{
    const auto verify = verifyOf(store, blockId, stationCode);
    if (!verify) {
        failWith(context, verify.error(), ExitCode::BadArguments);
        return std::nullopt;
    }
    LineRun run;
    run.setUp = [verify = *verify](TransferEngine &engine) {
        return engine.setVerify(verify);
    };
    run.refusedStatus = ExitCode::BadArguments;
    run.verify = true;
    run.ended = [&context, &store, blockId](const TransferEngine &engine, const RunOutcome &ran) {
        if (!ran.end)
            return ran.status;
        const Status kept = StationChecks::recordVerify(
            store, blockId, *ran.end, TransferPresenter(engine).verdicts(), ran.lastStatus);
        if (!kept)
            context.err << "intercomctl: " << kept.error() << Qt::endl;
        return ran.status;
    };
    return run;
}

int downloadCommand(CtlContext &context)
{
    int status = ExitCode::BadArguments;
    auto args = parseArguments(context,
                               {QStringLiteral("download ID [--station N [--gate G]] "
                                               "[--with-host] [--clear] [--redown] [--verify] "
                                               "[--pace standard|fast]"),
                                true, true, true, true, true, false, true},
                               status);
    if (!args)
        return status;
    DirectoryStore store;
    if (!openRun(context, store, *args, false))
        return ExitCode::BadArguments;
    const auto plan =
        downloadOf(store, args->nodeId, args->stationCode, args->clear, args->withHost);
    if (!plan)
        return failWith(context, plan.error(), ExitCode::BadArguments);

    LineRun download;
    download.setUp = [&](TransferEngine &engine) {
        return engine.setDownload(*plan);
    };
    download.refusedStatus = ExitCode::BadArguments;
    download.redown = args->redown;
    QList<LineRun> runs{download};
    if (args->verify) {
        // The door station is checked against the whole block, not only the phone sent.
        const auto verify =
            verifyRun(context, store, NodeId::blockOf(args->nodeId), args->stationCode);
        if (!verify)
            return ExitCode::BadArguments;
        runs << *verify;
    }
    return runAllOnLine(context, runs);
}

int verifyCommand(CtlContext &context)
{
    int status = ExitCode::BadArguments;
    auto args = parseArguments(context,
                               {QStringLiteral("verify BLOCKID [--station N [--gate G]] [--redown] "
                                               "[--pace standard|fast]"),
                                true, false, false, true, false, false, true},
                               status);
    if (!args)
        return status;
    DirectoryStore store;
    if (!openRun(context, store, *args, true))
        return ExitCode::BadArguments;
    auto run = verifyRun(context, store, args->nodeId, args->stationCode);
    if (!run)
        return ExitCode::BadArguments;
    run->redown = args->redown;
    return runAllOnLine(context, {*run});
}

// What a read-back read goes into the block once the run has ended: every record read, or with
// --keep-partial what a run that did not read them all read. Prints what was kept, the floors
// widened and the values kept beyond the typing rules.
int keepReadBack(CtlContext &context, DirectoryStore &store, const TransferArguments &args,
                 const TransferEngine &run, int status)
{
    const ReadBackKeeping::RecordsRead read =
        ReadBackKeeping::recordsRead(run.jobs(), run.recordTotal());
    const auto ending = ReadBackKeeping::endingOf(store, args.nodeId, read, args.clear);
    if (!ending)
        return failWith(context, ending.error(), ExitCode::Failure);
    const bool keeping = ending->kind == ReadBackKeeping::Ending::Whole ||
                         (ending->kind == ReadBackKeeping::Ending::Partial && args.keepPartial);
    if (!keeping) {
        context.out << ending->unchanged << Qt::endl;
        if (ending->kind == ReadBackKeeping::Ending::Partial)
            context.err << "intercomctl: " << ending->partial << " --keep-partial keeps them."
                        << Qt::endl;
        return ExitCode::Failure;
    }
    const auto kept = ReadBackKeeping::keep(store, args.nodeId, read.records, args.clear);
    if (!kept) {
        context.out << ending->unchanged << Qt::endl;
        return failWith(context, kept.error(), ExitCode::Failure);
    }
    context.out << kept->summary() << '\n';
    for (const QString &note : kept->notes)
        context.out << note << '\n';
    for (const Violation &warning : kept->warnings)
        context.out << warning.line() << '\n';
    context.out.flush();
    return status;
}

int readCommand(CtlContext &context)
{
    int status = ExitCode::BadArguments;
    ArgumentRules rules{QStringLiteral("read BLOCKID [--station N [--gate G]] [--clear] "
                                       "[--keep-partial] [--pace standard|fast]"),
                        true, false, true, false};
    rules.keepPartial = true;
    rules.remembered = true;
    auto args = parseArguments(context, rules, status);
    if (!args)
        return status;
    DirectoryStore store;
    if (!openRun(context, store, *args, true))
        return ExitCode::BadArguments;

    LineRun run;
    run.setUp = [&](TransferEngine &engine) {
        return engine.setReadBack({args->stationCode});
    };
    run.refusedStatus = ExitCode::BadArguments;
    // Nothing is written while the run goes on: a run stopped or killed leaves the block as it
    // was.
    run.ended = [&](const TransferEngine &engine, const RunOutcome &ran) {
        return keepReadBack(context, store, *args, engine, ran.status);
    };
    return runAllOnLine(context, {run});
}

int clearCommand(CtlContext &context)
{
    int status = ExitCode::BadArguments;
    const auto args = parseArguments(
        context,
        {QStringLiteral("clear --station N [--gate G] [--with-host]"), false, true, false, false},
        status);
    if (!args)
        return status;

    const auto setUp = [&](TransferEngine &engine) {
        return engine.setClear({args->stationCode, args->withHost});
    };
    return runOnLine(context, setUp, ExitCode::BadArguments, false);
}

} // namespace

QList<CtlCommand> transferCommands()
{
    return {
        {QStringLiteral("download"),
         QStringLiteral(
             "download ID [--station N [--gate G]] [--with-host] [--clear] [--redown] [--verify]\n"
             "                       download a block's indoor phones, or one phone, into a door "
             "station\n"
             "                       (--verify: then compare the door station with the block);\n"
             "                       without --station, into the block's own door station"),
         downloadCommand},
        {QStringLiteral("verify"),
         QStringLiteral("verify BLOCKID [--station N [--gate G]] [--redown]\n"
                        "                       compare a door station's indoor phones with the "
                        "block, room by room;\n"
                        "                       changes nothing"),
         verifyCommand},
        {QStringLiteral("read"),
         QStringLiteral("read BLOCKID [--station N [--gate G]] [--clear] [--keep-partial]\n"
                        "                       read a door station's indoor phones into a block "
                        "(kept when the\n"
                        "                       run ends; --keep-partial keeps what a run that did "
                        "not read\n"
                        "                       every record read)"),
         readCommand},
        {QStringLiteral("clear"),
         QStringLiteral(
             "clear --station N [--gate G] [--with-host]\n"
             "                       clear a door station's indoor phones (and host names)"),
         clearCommand},
    };
}
