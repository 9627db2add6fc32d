// Card registration in a door station: every card below a node, on the same transfer engine as
// the card manager's Down, with the run's status texts and one line per card.

#include "app/intercomctl/CtlCommand.h"
#include "app/intercomctl/EngineRun.h"

#include "core/cards/CardRecords.h"
#include "core/link/DoorCommands.h"
#include "core/link/SerialLink.h"
#include "core/store/DirectoryStore.h"
#include "core/transfer/TransferEngine.h"

#include <optional>

namespace {

const QString Usage = QStringLiteral("cards ID --station N [--redown] [--pace standard|fast]");

struct CardArguments
{
    QString nodeId;
    QString stationNumber; // four digits
    bool redown = false;
};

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
        QString problem;
        if (takePaceOption(args, context.options, problem)) {
            if (!problem.isEmpty())
                return refuse(problem);
            continue;
        }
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

int cardsCommand(CtlContext &context)
{
    int status = ExitCode::BadArguments;
    const auto args = parseArguments(context, status);
    if (!args)
        return status;

    DirectoryStore store;
    if (!openStore(context, store) || !findNode(context, store, args->nodeId))
        return ExitCode::BadArguments;

    // Nothing is sent from a list that could not be read whole.
    const auto cards = cardJobsBelow(store, args->nodeId);
    if (!cards)
        return failWith(
            context,
            QStringLiteral("the cards cannot be read, nothing was sent: %1").arg(cards.error()),
            ExitCode::Failure);
    if (cards->isEmpty())
        return failWith(context, NoCardsMessage, ExitCode::Failure);

    const auto setUp = [&](TransferEngine &engine) {
        return engine.setCards({args->stationNumber, *cards});
    };
    return runOnLine(context, setUp, ExitCode::Failure, args->redown);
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
