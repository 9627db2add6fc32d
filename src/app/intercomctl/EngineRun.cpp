#include "intercomctl/EngineRun.h"

#include "common/ProgramFolder.h"
#include "link/SerialLink.h"
#include "store/DirectoryStore.h"
#include "transfer/TransferEngine.h"

#include <QEventLoop>
#include <QMap>

#include <algorithm>

bool openLine(CtlContext &context, SerialLink &link)
{
    PortSettings settings =
        loadPortSettings(ProgramFolder(context.options.home).portSettingsFile());
    if (!context.options.port.isEmpty())
        settings.port = context.options.port;
    if (Status opened = link.open(settings); !opened) {
        failWith(context, QStringLiteral("cannot open the serial port: %1").arg(opened.error()),
                 ExitCode::BadArguments);
        return false;
    }
    return true;
}

std::optional<NodeRow> findNode(CtlContext &context, DirectoryStore &store, const QString &id)
{
    const auto node = store.nodeById(id);
    if (!node) {
        failWith(context, node.error(), ExitCode::BadArguments);
        return std::nullopt;
    }
    if (!node->has_value()) {
        failWith(context, QStringLiteral("no node has the Id %1").arg(id), ExitCode::BadArguments);
        return std::nullopt;
    }
    return **node;
}

int runOnLine(CtlContext &context, const std::function<Status(TransferEngine &)> &setUp,
              int refusedStatus, bool redown, const JobLine &line)
{
    ReceiverRegistry receivers;
    SerialLink link(&receivers);
    if (!openLine(context, link))
        return ExitCode::BadArguments;
    TransferEngine engine([&link](const QByteArray &frame) { return link.write(frame); },
                          TransferPacing(context.options.pacingScale));
    if (Status set = setUp(engine); !set)
        return failWith(context, set.error(), refusedStatus);
    receivers.registerReceiver(ReceiverName::Transfer, &engine);
    return runToEnd(context, engine, redown, line);
}

int runToEnd(CtlContext &context, TransferEngine &engine, bool redown, const JobLine &line)
{
    QTextStream &out = context.out;
    QMap<QString, bool> outcomes; // the last outcome of each job, across passes
    std::optional<RunEnd> end;
    bool redone = false;
    QEventLoop loop;

    QObject::connect(&engine, &TransferEngine::statusTextChanged, &loop,
                     [&out](const QString &text) { out << text << Qt::endl; });
    QObject::connect(&engine, &TransferEngine::resendFailed, &loop,
                     [&context](const QString &text, const QString &detail) {
                         context.err << "intercomctl: " << text << ' ' << detail << Qt::endl;
                     });
    QObject::connect(&engine, &TransferEngine::jobEnded, &loop, [&](const JobOutcome &job) {
        outcomes[job.key] = job.succeeded;
        out << job.serial << "  " << line.column(job) << "  "
            << (job.room.isEmpty() ? QStringLiteral("-") : job.room) << "  "
            << (job.succeeded ? QStringLiteral("success") : QStringLiteral("fail")) << Qt::endl;
        if (!job.problem.isEmpty())
            context.err << "intercomctl: " << line.noun << ' ' << line.name(job) << ": "
                        << job.problem << Qt::endl;
    });
    QObject::connect(&engine, &TransferEngine::runEnded, &loop, [&](RunEnd ended) {
        if (ended == RunEnd::PassFinished && redown && !redone && engine.redownOffered()) {
            redone = true;
            engine.redownFailed();
            return;
        }
        end = ended;
        loop.quit();
    });

    engine.start();
    if (!end)
        loop.exec();

    const auto succeeded = std::count(outcomes.cbegin(), outcomes.cend(), true);
    const auto failed = outcomes.size() - succeeded;
    out << succeeded << " succeeded, " << failed << " failed" << Qt::endl;
    return (end == RunEnd::Stopped || failed > 0) ? ExitCode::Failure : ExitCode::Success;
}
