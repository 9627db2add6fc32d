// The door stations of a site: each block's own, kept in the directory, and which answer on
// the line.

#include "app/intercomctl/CtlCommand.h"
#include "app/intercomctl/EngineRun.h"

#include "core/link/DoorCommands.h"
#include "core/link/SerialLink.h"
#include "core/store/DirectoryStore.h"
#include "core/transfer/LineScan.h"
#include "core/transfer/SiteSync.h"
#include "core/transfer/StationChecks.h"
#include "core/transfer/TransferLog.h"

#include <QEventLoop>

namespace {

// How long the end of a command waits for its last frames to leave.
constexpr int DrainMs = 2000;

// Options are read in any order, and a repeated --stations or --gates replaces the earlier bounds.
// Station bounds are checked against 1 to 9999 and gate bounds against 0 to 9. Any unknown word,
// or an option without its FROM-TO value, ends the command with the usage text before the line is
// opened.
int scanCommand(CtlContext &context)
{
    ScanRange range;
    QStringList args = context.args;
    const QString usage =
        QStringLiteral("\nusage: intercomctl scan [--stations FROM-TO] [--gates FROM-TO]");
    while (!args.isEmpty()) {
        const QString arg = args.takeFirst();
        const bool stations = arg == QStringLiteral("--stations");
        if (!stations && arg != QStringLiteral("--gates"))
            return badArguments(context, QStringLiteral("unknown argument %1").arg(arg) + usage);
        if (args.isEmpty())
            return badArguments(context, QStringLiteral("%1 needs FROM-TO").arg(arg) + usage);
        const auto bounds = stations ? parseScanBounds(args.takeFirst(), 1, 9999)
                                     : parseScanBounds(args.takeFirst(), 0, 9);
        if (!bounds)
            return badArguments(context, arg + QStringLiteral(": ") + bounds.error() + usage);
        (stations ? range.firstStation : range.firstGate) = bounds->first;
        (stations ? range.lastStation : range.lastGate) = bounds->second;
    }

    // The link is built on the registry, so anything registered there later is tied to this port.
    // If the line fails to open, the command ends with the bad-arguments status, not the failure
    // status.
    ReceiverRegistry receivers;
    SerialLink link(&receivers);
    if (!openLine(context, link))
        return ExitCode::BadArguments;
    // The per-code wait is ScanWaitMs scaled by --pacing-scale and rounded, with a floor of 1 ms.
    // The global parser accepts a scale of 0, which gives round(0) = 0, and qMax then lifts that
    // to 1.
    const int waitMs = qMax(1, qRound(ScanWaitMs * context.options.pacingScale));
    // The writer lambda holds the link by reference. Because link is declared before scan, it is
    // destroyed after scan, so the lambda never outlives it.
    LineScan scan([&link](const QByteArray &frame) { return link.write(frame); }, range, waitMs);
    // The registration is declared after scan, so it is destroyed before scan at scope exit and
    // never refers to a scan that is gone.
    const ReceiverRegistration registration(&receivers, &scan, {ReceiverRole::TransferRun});

    // These locals are captured by reference in the handlers below and read once the loop has
    // returned.
    QEventLoop loop;
    bool stopped = false;
    QString problem;
    // Each answer goes to standard output as it arrives. Progress and errors go to standard error,
    // so standard output holds only answers and the summary.
    QObject::connect(&scan, &LineScan::answered, &loop, [&context](const ScanAnswer &answer) {
        context.out << answer.line() << Qt::endl;
    });
    // Of the three handlers, only this one quits the loop. It keeps whether the scan was stopped
    // and any reason it gave.
    QObject::connect(&scan, &LineScan::finished, &loop, [&](bool wasStopped, const QString &why) {
        stopped = wasStopped;
        problem = why;
        loop.quit();
    });
    // A port error does not quit the loop. It records the reason and stops the scan, and the loop
    // is left through the finished handler.
    QObject::connect(&link, &SerialLink::portErrorOccurred, &loop, [&](const QString &why) {
        problem = why;
        scan.stop();
    });
    context.err << "scanning " << range.codes() << " door-station codes" << Qt::endl;
    scan.start();
    // An interruption while the loop runs stops the scan rather than leaving the loop directly.
    execInterruptible(loop, [&scan] { scan.stop(); });
    // Frames still queued after the loop ends get up to DrainMs to leave the port.
    link.drain(DrainMs);

    // The summary of how many codes answered is printed in every outcome, including failure and
    // stop.
    context.out << LineScan::summary(int(scan.answers().size())) << Qt::endl;
    // A port error takes precedence over a stop. A run stopped because of the line reports the com
    // error, not the stopped count.
    if (!problem.isEmpty())
        return failWith(context, QStringLiteral("com error ! %1").arg(problem), ExitCode::Failure);
    if (stopped) {
        // asked() shows how far through range.codes() the scan got before it stopped.
        context.err << "intercomctl: stopped after " << scan.asked() << " of " << range.codes()
                    << " codes" << Qt::endl;
        return ExitCode::Failure;
    }
    return ExitCode::Success;
}

// The block with this Id; nothing (status 2, message printed) for another kind or no node.
std::optional<NodeRow> findBlock(CtlContext &context, DirectoryStore &store, const QString &id)
{
    const auto node = findNode(context, store, id);
    if (!node)
        return std::nullopt;
    // A node that exists but is a community or an indoor phone is refused here. A missing node was
    // already reported by findNode.
    if (node->type != NodeKind::Block) {
        badArguments(context, QStringLiteral("%1 is not a block").arg(id));
        return std::nullopt;
    }
    return node;
}

// Opens the directory for a command over the blocks below a node: the Id must name a community
// or a block, or be empty for all. False, with the message printed, otherwise.
bool openScope(CtlContext &context, DirectoryStore &store, const QString &id)
{
    // The store is opened even for an empty Id, because the caller then reads blocks from it.
    if (!openStore(context, store))
        return false;
    if (id.isEmpty())
        return true;
    const auto node = findNode(context, store, id);
    if (!node)
        return false;
    // Only an indoor phone is refused. Any other node kind passes as a scope.
    if (node->type == NodeKind::IndoorPhone) {
        badArguments(context, QStringLiteral("%1 is an indoor phone").arg(id));
        return false;
    }
    return true;
}

int stationCommand(CtlContext &context)
{
    const QString usage =
        QStringLiteral("\nusage: intercomctl station BLOCKID --station N [--gate G] | --none");
    QStringList args = context.args;
    // The gate defaults to "1" when only --station is given.
    QString blockId, station, gate = QStringLiteral("1");
    bool none = false, gateGiven = false;
    while (!args.isEmpty()) {
        const QString arg = args.takeFirst();
        if (arg == QStringLiteral("--none")) {
            none = true;
        } else if (arg == QStringLiteral("--station") || arg == QStringLiteral("--gate")) {
            if (args.isEmpty())
                return badArguments(context, QStringLiteral("%1 needs a value").arg(arg) + usage);
            const bool isStation = arg == QStringLiteral("--station");
            (isStation ? station : gate) = args.takeFirst();
            gateGiven = gateGiven || !isStation;
        } else if (arg.startsWith(QStringLiteral("--")) || !blockId.isEmpty()) {
            return badArguments(context, QStringLiteral("unknown argument %1").arg(arg) + usage);
        } else {
            blockId = arg;
        }
    }
    if (blockId.isEmpty())
        return badArguments(context, QStringLiteral("a block Id is needed") + usage);
    // The first test is true when --none and --station are both given, and also when neither is
    // given. For example, "station B1" alone gives false == false, which is refused.
    if (none == !station.isEmpty() || (none && gateGiven))
        return badArguments(context,
                            QStringLiteral("give either --station (and --gate) or --none") + usage);
    const auto code = none ? Result<QString>(QString()) : makeStationCode(station, gate);
    if (!code)
        return badArguments(context, code.error() + usage);

    DirectoryStore store;
    if (!openStore(context, store))
        return ExitCode::BadArguments;
    const auto block = findBlock(context, store, blockId);
    if (!block)
        return ExitCode::BadArguments;
    // --none forgets the block's door station. Otherwise StationChecks::remember stores the new
    // code.
    const Status done = none ? store.forgetDoorStation(block->Id)
                             : StationChecks::remember(store, block->Id, *code);
    if (!done)
        return failWith(context, done.error(), ExitCode::Failure);
    // The door station is read back from the store, so the printed line shows what was actually
    // kept.
    const auto kept = store.doorStationOf(block->Id);
    if (!kept)
        return failWith(context, kept.error(), ExitCode::Failure);
    context.out << StationChecks::blockLine(*block, *kept) << Qt::endl;
    return ExitCode::Success;
}

int stationsCommand(CtlContext &context)
{
    // At most one argument is taken, and it must not look like an option.
    if (context.args.size() > 1 ||
        (!context.args.isEmpty() && context.args.first().startsWith(QStringLiteral("--"))))
        return badArguments(context, QStringLiteral("usage: intercomctl stations [ID]"));
    DirectoryStore store;
    // value(0) gives an empty Id when no argument is given, which openScope and blocksBelow take
    // as the whole directory.
    const QString id = context.args.value(0);
    if (!openScope(context, store, id))
        return ExitCode::BadArguments;
    const auto blocks = StationChecks::blocksBelow(store, id);
    if (!blocks)
        return failWith(context, blocks.error(), ExitCode::Failure);
    for (const StationChecks::BlockStation &each : *blocks)
        context.out << StationChecks::blockLine(each.block, each.station) << '\n';
    // Lines are ended with '\n' and flushed once at the end, instead of being flushed line by
    // line.
    context.out.flush();
    return ExitCode::Success;
}

int syncCommand(CtlContext &context)
{
    const QString usage =
        QStringLiteral("\nusage: intercomctl sync [ID] [--dry-run] [--pace fast|standard]");
    QStringList args = context.args;
    QString nodeId;
    SiteSync::Options options;
    while (!args.isEmpty()) {
        QString problem;
        // Pace options are taken wherever they appear among the arguments. A non-empty problem
        // means the pace value was refused.
        if (takePaceOption(args, context.options, problem)) {
            if (!problem.isEmpty())
                return badArguments(context, problem + usage);
            continue;
        }
        const QString arg = args.takeFirst();
        if (arg == QStringLiteral("--dry-run"))
            options.dryRun = true;
        else if (arg.startsWith(QStringLiteral("--")) || !nodeId.isEmpty())
            return badArguments(context, QStringLiteral("unknown argument %1").arg(arg) + usage);
        else
            nodeId = arg;
    }

    // Fast unless told: a sync is many runs against door stations known to answer.
    options.pace = context.options.paceGiven ? context.options.pace : PaceMode::Fast;

    DirectoryStore store;
    // The scope is checked before the line is opened, so a bad Id never touches the serial port.
    if (!openScope(context, store, nodeId))
        return ExitCode::BadArguments;

    ReceiverRegistry receivers;
    SerialLink link(&receivers);
    if (!openLine(context, link))
        return ExitCode::BadArguments;
    SiteSync sync(
        store, [&link](const QByteArray &frame) { return link.write(frame); },
        TransferPacing(context.options.pacingScale), options);
    // Planning happens before the registration and the signal connections. A plan that fails ends
    // the command with the failure status and nothing sent.
    if (Status planned = sync.plan(nodeId); !planned)
        return failWith(context, planned.error(), ExitCode::Failure);
    const ReceiverRegistration registration(&receivers, &sync, {ReceiverRole::TransferRun});
    // Port errors are passed to the sync itself, which decides how the run ends.
    QObject::connect(&link, &SerialLink::portErrorOccurred, &sync, &SiteSync::lineFailed);

    // One log for the whole sync.
    TransferLogFile log;
    // One run log, named "sync", receives every line the sync logs, whichever block it comes from.
    openRunLog(context, log, QStringLiteral("sync"));
    QObject::connect(&sync, &SiteSync::logged, &sync,
                     [&log](const TransferLogLine &line) { log.write(line); });

    QEventLoop loop;
    // A block that has ended is printed to standard output. While it is still running, each phase
    // change goes to standard error.
    QObject::connect(&sync, &SiteSync::blockChanged, &loop, [&](int index) {
        const SyncBlock &block = sync.blocks().at(index);
        if (block.ended())
            context.out << block.line() << Qt::endl;
        else
            context.err << block.line() << Qt::endl; // the phase, as it goes
    });
    QObject::connect(&sync, &SiteSync::lineError, &loop,
                     [&context](const QString &text, const QString &reason) {
                         context.err << "intercomctl: " << text << ' ' << reason << Qt::endl;
                     });
    QObject::connect(&sync, &SiteSync::finished, &loop, &QEventLoop::quit);
    // The blocks without a door station are said first: nothing is run for them.
    for (const SyncBlock &block : sync.blocks()) {
        if (block.state == SyncBlock::State::NoStation)
            context.out << block.line() << Qt::endl;
    }
    sync.start();
    execInterruptible(loop, [&sync] { sync.stop(); });
    // As in scan, queued frames get up to DrainMs to leave before the summary.
    link.drain(DrainMs);

    const SyncCounts counts = sync.counts();
    context.out << counts.summary(options.dryRun) << Qt::endl;
    if (sync.stopped())
        context.err << "intercomctl: the sync was stopped" << Qt::endl;
    // Success needs both every block in step and an unstopped sync.
    return counts.allInStep() && !sync.stopped() ? ExitCode::Success : ExitCode::Failure;
}

} // namespace

// The order of this list is the order in which main lists these commands in its usage text.
QList<CtlCommand> siteCommands()
{
    return {
        {QStringLiteral("sync"),
         QStringLiteral("sync [ID] [--dry-run] [--pace fast|standard]\n"
                        "                       verify every block below ID that has a door "
                        "station, and\n"
                        "                       download and verify again those that differ "
                        "(--dry-run:\n"
                        "                       verify only); fast pace unless told"),
         syncCommand},
        {QStringLiteral("station"),
         QStringLiteral("station BLOCKID --station N [--gate G] | --none\n"
                        "                       keep (or forget) the door station of a block"),
         stationCommand},
        {QStringLiteral("stations"),
         QStringLiteral("stations [ID]\n"
                        "                       the blocks below ID (all without one), each with "
                        "its door\n"
                        "                       station and how it stood when last verified or "
                        "synced"),
         stationsCommand},
        {QStringLiteral("scan"),
         QStringLiteral("scan [--stations FROM-TO] [--gates FROM-TO]\n"
                        "                       ask each door-station code (stations 1-16, gates "
                        "1-4 unless\n"
                        "                       given) for its total, and list those that answer"),
         scanCommand},
    };
}
