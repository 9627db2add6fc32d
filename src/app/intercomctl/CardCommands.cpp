// Card registration in a door station: every card below a node, on the same transfer engine as
// the card manager's Down, with the run's status texts and one line per card.

#include "intercomctl/CtlCommand.h"

#include "cards/CardRecords.h"
#include "common/ProgramFolder.h"
#include "link/DoorCommands.h"
#include "link/SerialLink.h"
#include "store/DirectoryStore.h"
#include "transfer/TransferEngine.h"

#include <QEventLoop>
#include <QMap>

#include <algorithm>
#include <optional>

namespace {

const QString Usage = QStringLiteral("cards ID --station N [--redown]");
const QString NoCards = QStringLiteral("No data, please re-try before you add");

struct CardArguments
{
    QString nodeId;
    QString stationNumber; // four digits
    bool redown = false;
};

int fail(CtlContext &context, const QString &message, int status)
{
    context.err << "intercomctl: " << message << Qt::endl;
    return status;
}

std::optional<CardArguments> parseArguments(CtlContext &context, int &status)
{
    CardArguments parsed;
    QString station;
    QStringList positional;
    QStringList args = context.args;
    auto refuse = [&](const QString &message) {
        status = badArguments(context, message + QStringLiteral("\nusage: intercomctl ") + Usage);
        return std::nullopt;
    };
    while (!args.isEmpty()) {
        const QString arg = args.takeFirst();
        if (arg == QStringLiteral("--station")) {
            if (args.isEmpty())
                return refuse(QStringLiteral("--station needs a value"));
            station = args.takeFirst();
        } else if (arg == QStringLiteral("--redown")) {
            parsed.redown = true;
        } else if (arg.startsWith(QStringLiteral("--"))) {
            return refuse(QStringLiteral("unknown option %1").arg(arg));
        } else {
            positional << arg;
        }
    }
    if (positional.size() != 1)
        return refuse(QStringLiteral("one node Id is needed"));
    if (station.isEmpty())
        return refuse(QStringLiteral("--station is needed"));
    const Result<QString> number = makeStationNumber(station);
    if (!number)
        return refuse(number.error());
    parsed.nodeId = positional.first();
    parsed.stationNumber = *number;
    return parsed;
}

// Runs the card run to its end, printing as it goes; the exit status.
int runToEnd(CtlContext &context, TransferEngine &engine, bool redown)
{
    QTextStream &out = context.out;
    QMap<QString, bool> outcomes; // the last outcome of each card, across passes
    bool redone = false;
    bool ended = false;
    QEventLoop loop;

    QObject::connect(&engine, &TransferEngine::statusTextChanged, &loop,
                     [&out](const QString &text) { out << text << Qt::endl; });
    QObject::connect(&engine, &TransferEngine::resendFailed, &loop,
                     [&context](const QString &text, const QString &detail) {
                         context.err << "intercomctl: " << text << ' ' << detail << Qt::endl;
                     });
    QObject::connect(&engine, &TransferEngine::jobEnded, &loop, [&](const JobOutcome &job) {
        outcomes[job.key] = job.succeeded;
        out << job.serial << "  " << job.key << "  "
            << (job.room.isEmpty() ? QStringLiteral("-") : job.room) << "  "
            << (job.succeeded ? QStringLiteral("success") : QStringLiteral("fail")) << Qt::endl;
        if (!job.problem.isEmpty())
            context.err << "intercomctl: card " << job.key << ": " << job.problem << Qt::endl;
    });
    QObject::connect(&engine, &TransferEngine::runEnded, &loop, [&](RunEnd) {
        if (redown && !redone && engine.redownOffered()) {
            redone = true;
            engine.redownFailed();
            return;
        }
        ended = true;
        loop.quit();
    });

    engine.start();
    if (!ended)
        loop.exec();

    const auto succeeded = std::count(outcomes.cbegin(), outcomes.cend(), true);
    const auto failed = outcomes.size() - succeeded;
    out << succeeded << " succeeded, " << failed << " failed" << Qt::endl;
    return failed > 0 ? ExitCode::Failure : ExitCode::Success;
}

int cardsCommand(CtlContext &context)
{
    int status = ExitCode::BadArguments;
    const auto args = parseArguments(context, status);
    if (!args)
        return status;

    const ProgramFolder folder(context.options.home);
    DirectoryStore store;
    if (Status opened = store.open(folder.databaseFile()); !opened)
        return fail(context, opened.error(), ExitCode::BadArguments);
    const auto node = store.nodeById(args->nodeId);
    if (!node)
        return fail(context, node.error(), ExitCode::BadArguments);
    if (!node->has_value())
        return fail(context, QStringLiteral("no node has the Id %1").arg(args->nodeId),
                    ExitCode::BadArguments);

    // Nothing is sent from a list that could not be read whole.
    const auto cards = cardJobsBelow(store, args->nodeId);
    if (!cards)
        return fail(
            context,
            QStringLiteral("the cards cannot be read, nothing was sent: %1").arg(cards.error()),
            ExitCode::Failure);
    if (cards->isEmpty())
        return fail(context, NoCards, ExitCode::Failure);

    ReceiverRegistry receivers;
    SerialLink link(&receivers);
    PortSettings settings = loadPortSettings(folder.portSettingsFile());
    if (!context.options.port.isEmpty())
        settings.port = context.options.port;
    if (Status opened = link.open(settings); !opened)
        return fail(context, QStringLiteral("cannot open the serial port: %1").arg(opened.error()),
                    ExitCode::BadArguments);
    TransferEngine engine([&link](const QByteArray &frame) { return link.write(frame); },
                          TransferPacing(context.options.pacingScale));
    if (Status set = engine.setCards({args->stationNumber, *cards}); !set)
        return fail(context, set.error(), ExitCode::Failure);
    receivers.registerReceiver(ReceiverName::Transfer, &engine);
    return runToEnd(context, engine, args->redown);
}

} // namespace

QList<CtlCommand> cardCommands()
{
    return {
        {QStringLiteral("cards"),
         Usage + QStringLiteral("\n                       register every card below a node "
                                "(indoor phone, block, community) in a door station"),
         cardsCommand},
    };
}
