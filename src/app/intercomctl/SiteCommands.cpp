// The door stations of a site: which answer on the line.

#include "app/intercomctl/CtlCommand.h"
#include "app/intercomctl/EngineRun.h"

#include "core/link/SerialLink.h"
#include "core/transfer/LineScan.h"

#include <QEventLoop>

namespace {

// How long the end of a command waits for its last frames to leave.
constexpr int DrainMs = 2000;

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

    ReceiverRegistry receivers;
    SerialLink link(&receivers);
    if (!openLine(context, link))
        return ExitCode::BadArguments;
    const int waitMs = qMax(1, qRound(ScanWaitMs * context.options.pacingScale));
    LineScan scan([&link](const QByteArray &frame) { return link.write(frame); }, range, waitMs);
    const ReceiverRegistration registration(&receivers, &scan, {ReceiverRole::TransferRun});

    QEventLoop loop;
    bool stopped = false;
    QString problem;
    QObject::connect(&scan, &LineScan::answered, &loop, [&context](const ScanAnswer &answer) {
        context.out << answer.line() << Qt::endl;
    });
    QObject::connect(&scan, &LineScan::finished, &loop, [&](bool wasStopped, const QString &why) {
        stopped = wasStopped;
        problem = why;
        loop.quit();
    });
    QObject::connect(&link, &SerialLink::portErrorOccurred, &loop, [&](const QString &why) {
        problem = why;
        scan.stop();
    });
    context.err << "scanning " << range.codes() << " door-station codes" << Qt::endl;
    scan.start();
    execInterruptible(loop, [&scan] { scan.stop(); });
    link.drain(DrainMs);

    context.out << LineScan::summary(int(scan.answers().size())) << Qt::endl;
    if (!problem.isEmpty())
        return failWith(context, QStringLiteral("com error ! %1").arg(problem), ExitCode::Failure);
    if (stopped) {
        context.err << "intercomctl: stopped after " << scan.asked() << " of " << range.codes()
                    << " codes" << Qt::endl;
        return ExitCode::Failure;
    }
    return ExitCode::Success;
}

} // namespace

QList<CtlCommand> siteCommands()
{
    return {
        {QStringLiteral("scan"),
         QStringLiteral("scan [--stations FROM-TO] [--gates FROM-TO]\n"
                        "                       ask each door-station code (stations 1-16, gates "
                        "1-4 unless\n"
                        "                       given) for its total, and list those that answer"),
         scanCommand},
    };
}
