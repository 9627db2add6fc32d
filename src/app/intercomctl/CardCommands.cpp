// The cards of the directory from the command line: listing, adding, changing and deleting
// cards, card sheets, and registering cards in door stations (every card below a node, on the
// same transfer engine as the card manager's Down, with the run's status texts and one line
// per card).
//
// A card is given in any written form (ten digits, hexadecimal, a 26-bit card's facility and
// number). Exit status 1 means refused, with nothing changed; 2 bad arguments.

#include "app/intercomctl/CtlCommand.h"
#include "app/intercomctl/EngineRun.h"

#include "core/cards/CardBook.h"
#include "core/cards/CardFloors.h"
#include "core/cards/CardNumber.h"
#include "core/cards/CardRecords.h"
#include "core/cards/CardSheet.h"
#include "core/exchange/SheetReader.h"
#include "core/exchange/SheetWriter.h"
#include "core/link/CardCommands.h"
#include "core/link/DoorCommands.h"
#include "core/link/SerialLink.h"
#include "core/store/DirectoryStore.h"
#include "core/store/NodeId.h"
#include "core/transfer/TransferEngine.h"

#include <QDir>
#include <QHash>

#include <algorithm>
#include <optional>

namespace {

// Each usage text is handed to parseCommandArguments as the first member of the command's spec;
// Usage is also appended by parseArguments' refusals, and all seven start the help texts of
// cardCommands.
const QString Usage = QStringLiteral("cards ID [--station N] [--redown] [--pace standard|fast]");
const QString ListUsage = QStringLiteral("list-cards [ID]");
const QString AddUsage = QStringLiteral("add-card PHONEID CARD [--floors LIST] [--move]");
const QString EditUsage = QStringLiteral("edit-card CARD [--owner PHONEID] [--floors LIST]");
const QString DeleteUsage = QStringLiteral("delete-card CARD");
const QString ExportUsage = QStringLiteral("export-cards ID FILE");
const QString ImportUsage =
    QStringLiteral("import-cards BLOCKID FILE [--dry-run] [--replace] [--move]");

// The card of a command line, in any written form; a bad argument (message printed) otherwise.
std::optional<QString> cardArgument(CtlContext &context, const QString &typed, int &status)
{
    // Any written form goes through cardNumberOf, so the stored number is whatever it returns; on
    // failure the caller's status becomes badArguments' result and the caller returns that status.
    const Result<QString> number = cardNumberOf(typed);
    if (!number) {
        status = badArguments(context, number.error());
        return std::nullopt;
    }
    return *number;
}

// An indoor phone of the directory.
bool isIndoorPhone(CtlContext &context, const CardBook &book, const QString &id, int &status)
{
    // An unknown ID and a node of another kind are both bad arguments (exit 2), since either means
    // the typed ID is wrong, not that the store failed.
    const Result<int> kind = book.kindOf(id);
    if (!kind) {
        status = badArguments(context, kind.error());
        return false;
    }
    if (*kind != NodeKind::IndoorPhone) {
        status = badArguments(context,
                              QStringLiteral("%1 (%2) is no indoor phone: cards belong to indoor "
                                             "phones")
                                  .arg(id, book.ownerName(id)));
        return false;
    }
    return true;
}

// The floor-set text of --floors for the phone's block, or every floor of it when not given.
std::optional<QString> floorsArgument(CtlContext &context, const CardBook &book,
                                      const QString &phoneId, const std::optional<QString> &given,
                                      int &status)
{
    // A failure to read the block's floors is a Failure (exit 1); only a floor text that does not
    // fit those floors is a bad argument.
    const Result<BlockFloors> floors = book.floorsOf(phoneId);
    if (!floors) {
        status = failWith(context, floors.error(), ExitCode::Failure);
        return std::nullopt;
    }
    // A missing --floors becomes the text "all", so both cases go through the same
    // liftOfFloorsText conversion against the phone's block.
    const Result<QString> lift = liftOfFloorsText(given.value_or(QStringLiteral("all")), *floors);
    if (!lift) {
        status = badArguments(context, lift.error());
        return std::nullopt;
    }
    return *lift;
}

// When floorsTextOfLift cannot render a stored lift as a floor set, liftInWords describes it
// instead, so every printed card line has some floors text.
QString floorsInText(const QString &lift)
{
    const Result<QString> text = floorsTextOfLift(lift);
    return text ? *text : liftInWords(lift);
}

// "0000000011  000100010101  0101  1-4"
QString cardLine(const CardRow &card)
{
    return QStringLiteral("%1  %2  %3  %4")
        .arg(card.cardnumber, card.owner, roomOfOwner(card.owner), floorsInText(card.lift));
}

int listCardsCommand(CtlContext &context)
{
    // The status starts as bad arguments; parseCommandArguments may set it, and it is returned
    // only when parsing fails.
    int status = ExitCode::BadArguments;
    const auto args = parseCommandArguments(context, {ListUsage, 1, {}, {}, 1}, status);
    if (!args)
        return status;
    DirectoryStore store;
    if (!openStore(context, store))
        return ExitCode::Failure;
    // With no ID, value(0) yields an empty string; that skips the node check, and cardsBelow gets
    // the empty ID, which the help text lists as all cards.
    const QString nodeId = args->positional.value(0);
    if (!nodeId.isEmpty() && !findNode(context, store, nodeId))
        return ExitCode::BadArguments;
    const auto cards = store.cardsBelow(nodeId);
    if (!cards)
        return failWith(context, cards.error(), ExitCode::Failure);
    for (const CardRow &card : *cards)
        context.out << cardLine(card) << '\n';
    // The count line is printed even when nothing matched, e.g. "0 cards".
    context.out << cards->size() << " cards" << Qt::endl;
    return ExitCode::Success;
}

// Saves a checked card and says what became of it.
int saveChecked(CtlContext &context, CardBook &book, const CardChange &change)
{
    // The save outcome picks the message: an insert, an update that moves (naming the earlier
    // owner from change.stored) or keeps the owner, or Unchanged, which falls out of the switch to
    // the last message; all three exit with success.
    const auto saved = book.save(change);
    if (!saved)
        return failWith(context, saved.error(), ExitCode::Failure);
    const QString where =
        QStringLiteral("%1 with the floors %2")
            .arg(book.ownerName(change.card.owner), floorsInText(change.card.lift));
    switch (*saved) {
    case CardSaveOutcome::Inserted:
        return said(
            context,
            QStringLiteral("The card %1 is stored for %2.").arg(change.card.cardnumber, where),
            ExitCode::Success);
    case CardSaveOutcome::Updated:
        return said(context,
                    change.moves() ? QStringLiteral("The card %1 moved from %2 to %3.")
                                         .arg(change.card.cardnumber,
                                              book.ownerName(change.stored->owner), where)
                                   : QStringLiteral("The card %1 is stored for %2.")
                                         .arg(change.card.cardnumber, where),
                    ExitCode::Success);
    case CardSaveOutcome::Unchanged:
        break;
    }
    return said(context,
                QStringLiteral("The card %1 is already stored for %2: nothing changed.")
                    .arg(change.card.cardnumber, where),
                ExitCode::Success);
}

int addCardCommand(CtlContext &context)
{
    // Steps run cheapest first: arguments and card text are checked before the store is opened,
    // and every refusal returns before save, so a refused add changes nothing.
    int status = ExitCode::BadArguments;
    const auto args = parseCommandArguments(
        context, {AddUsage, 2, {QStringLiteral("--floors")}, {QStringLiteral("--move")}}, status);
    if (!args)
        return status;
    const auto number = cardArgument(context, args->positional[1], status);
    if (!number)
        return status;
    DirectoryStore store;
    if (!openStore(context, store))
        return ExitCode::Failure;
    CardBook book(store);
    const QString phoneId = args->positional[0];
    if (!isIndoorPhone(context, book, phoneId, status))
        return status;
    // contains() separates an absent --floors from a given one, so a given but empty value reaches
    // liftOfFloorsText as it is instead of turning into "all".
    const auto floorsGiven =
        args->values.contains(QStringLiteral("--floors"))
            ? std::optional<QString>(args->values.value(QStringLiteral("--floors")))
            : std::nullopt;
    const auto lift = floorsArgument(context, book, phoneId, floorsGiven, status);
    if (!lift)
        return status;
    const auto change = book.check(*number, phoneId, *lift);
    if (!change)
        return failWith(context, change.error(), ExitCode::Failure);
    // A card already held by this same phone is refused here rather than saved again; edit-card is
    // the command for changing its floors.
    if (!change->isNew() && !change->moves())
        return failWith(
            context,
            QStringLiteral("the card %1 is already stored for %2 with the floors %3; "
                           "edit-card changes it")
                .arg(*number, book.ownerName(phoneId), floorsInText(change->stored->lift)),
            ExitCode::Failure);
    // The card manager's question, answered on the command line.
    if (change->moves() && !args->switches.contains(QStringLiteral("--move")))
        return failWith(context,
                        QStringLiteral("the card %1 is stored for %2 with the floors %3; --move "
                                       "moves it to %4")
                            .arg(*number, book.ownerName(change->stored->owner),
                                 floorsInText(change->stored->lift), book.ownerName(phoneId)),
                        ExitCode::Failure);
    return saveChecked(context, book, *change);
}

int editCardCommand(CtlContext &context)
{
    int status = ExitCode::BadArguments;
    const auto args = parseCommandArguments(
        context, {EditUsage, 1, {QStringLiteral("--owner"), QStringLiteral("--floors")}}, status);
    if (!args)
        return status;
    // With neither value option there is nothing to change, so the call is refused before the card
    // text or the store is looked at.
    if (args->values.isEmpty())
        return badArguments(context, QStringLiteral("--owner or --floors is needed\nusage: "
                                                    "intercomctl ") +
                                         EditUsage);
    const auto number = cardArgument(context, args->positional[0], status);
    if (!number)
        return status;
    DirectoryStore store;
    if (!openStore(context, store))
        return ExitCode::Failure;
    CardBook book(store);
    // find reports two things: an error when the store cannot be read, and an empty optional when
    // the card is simply not stored.
    const auto stored = book.find(*number);
    if (!stored)
        return failWith(context, stored.error(), ExitCode::Failure);
    if (!stored->has_value())
        return failWith(context,
                        QStringLiteral("the card %1 is not stored; add-card adds it").arg(*number),
                        ExitCode::Failure);
    // Without --owner the card keeps its stored owner, which is still checked to be an indoor
    // phone.
    const QString owner = args->values.value(QStringLiteral("--owner"), (*stored)->owner);
    if (!isIndoorPhone(context, book, owner, status))
        return status;
    // The stored lift stays unless --floors is given; a new floor text is read against the block
    // of the new owner, not the old one.
    QString lift = (*stored)->lift;
    if (args->values.contains(QStringLiteral("--floors"))) {
        const auto given = floorsArgument(context, book, owner,
                                          args->values.value(QStringLiteral("--floors")), status);
        if (!given)
            return status;
        lift = *given;
    }
    // The hint is appended to whatever error check gives, pointing the user at --floors.
    const auto change = book.check(*number, owner, lift);
    if (!change)
        return failWith(context, change.error() + QStringLiteral(" (--floors gives others)"),
                        ExitCode::Failure);
    return saveChecked(context, book, *change);
}

int deleteCardCommand(CtlContext &context)
{
    int status = ExitCode::BadArguments;
    // The spec holds only the usage and the number one, unlike the other commands' specs, which
    // also list options.
    const auto args = parseCommandArguments(context, {DeleteUsage, 1}, status);
    if (!args)
        return status;
    const auto number = cardArgument(context, args->positional[0], status);
    if (!number)
        return status;
    DirectoryStore store;
    if (!openStore(context, store))
        return ExitCode::Failure;
    CardBook book(store);
    // The card as it was is kept in an automatic backup before it goes.
    const auto removed = book.remove(*number);
    if (!removed)
        return failWith(context, removed.error(), ExitCode::Failure);
    return said(context,
                QStringLiteral("The card %1 of %2 was deleted.")
                    .arg(removed->cardnumber, book.ownerName(removed->owner)),
                ExitCode::Success);
}

int exportCardsCommand(CtlContext &context)
{
    int status = ExitCode::BadArguments;
    const auto args = parseCommandArguments(context, {ExportUsage, 2}, status);
    if (!args)
        return status;
    DirectoryStore store;
    if (!openStore(context, store))
        return ExitCode::Failure;
    // The node is checked before the table is built, so an unknown ID exits with 2 and no file is
    // written.
    if (!findNode(context, store, args->positional[0]))
        return ExitCode::BadArguments;
    const auto table = CardSheet::exportTable(store, args->positional[0]);
    if (!table)
        return failWith(context, table.error(), ExitCode::Failure);
    // The message reports the name exportFileName returns, in native separators, which need not be
    // the text typed.
    const QString file = exportFileName(args->positional[1]);
    if (Status written = writeSheetFile(file, *table); !written)
        return failWith(context, written.error(), ExitCode::Failure);
    return said(context,
                QStringLiteral("%1 cards written to %2")
                    .arg(table->rows.size())
                    .arg(QDir::toNativeSeparators(file)),
                ExitCode::Success);
}

int importCardsCommand(CtlContext &context)
{
    int status = ExitCode::BadArguments;
    const auto args = parseCommandArguments(
        context,
        {ImportUsage,
         2,
         {},
         {QStringLiteral("--dry-run"), QStringLiteral("--replace"), QStringLiteral("--move")}},
        status);
    if (!args)
        return status;
    DirectoryStore store;
    if (!openStore(context, store))
        return ExitCode::Failure;
    // Only a node of kind Block is accepted; any other existing node is a bad argument.
    const QString blockId = args->positional[0];
    const auto block = findNode(context, store, blockId);
    if (!block)
        return ExitCode::BadArguments;
    if (block->type != NodeKind::Block)
        return badArguments(context, QStringLiteral("%1 is no block: cards are imported into a "
                                                    "block")
                                         .arg(blockId));
    const auto sheet = readFirstWorksheet(args->positional[1]);
    if (!sheet)
        return failWith(context, sheet.error(), ExitCode::Failure);
    // The outer result fails when the file cannot be read; an empty optional means it was read but
    // had no worksheet.
    if (!sheet->has_value())
        return failWith(context, QStringLiteral("the file holds no worksheet"), ExitCode::Failure);

    CardSheet::ImportOptions options;
    options.replace = args->switches.contains(QStringLiteral("--replace"));
    options.move = args->switches.contains(QStringLiteral("--move"));
    // Every row with its verdict first, as the desktop's preview shows them.
    const CardSheet::ImportPlan plan = CardSheet::plan(store, blockId, **sheet, options);
    for (const CardSheet::RowVerdict &row : plan.rows)
        context.out << row.line() << '\n';
    context.out << plan.summary() << '\n';
    // The hint goes to the error stream whenever the plan counts cards stored for other blocks,
    // even when --move is already given.
    if (plan.elsewhere > 0)
        context.err << "intercomctl: --move moves the cards stored for other blocks" << Qt::endl;
    // A dry run exits with 0 only when the plan could be imported, so scripts can test a sheet
    // without changing anything.
    if (args->switches.contains(QStringLiteral("--dry-run")))
        return said(context, QStringLiteral("Nothing was changed."),
                    plan.canImport() ? ExitCode::Success : ExitCode::Failure);
    if (!plan.canImport()) {
        if (!plan.error.isEmpty())
            context.err << "intercomctl: " << plan.error << Qt::endl;
        return said(context,
                    QStringLiteral("Import of cards stopped: nothing was imported, the block's "
                                   "cards are unchanged."),
                    ExitCode::Failure);
    }
    // The directory as it was is kept in an automatic backup first.
    const auto outcome = CardSheet::import(store, plan);
    // A failed import reports the same all-or-nothing message as a refused plan, after the error
    // itself.
    if (!outcome) {
        context.err << "intercomctl: " << outcome.error() << Qt::endl;
        return said(context,
                    QStringLiteral("Import of cards stopped: nothing was imported, the block's "
                                   "cards are unchanged."),
                    ExitCode::Failure);
    }
    return said(context,
                QStringLiteral("Import of cards finished: %1 added, %2 updated, %3 moved, %4 "
                               "removed.")
                    .arg(outcome->added)
                    .arg(outcome->updated)
                    .arg(outcome->moved)
                    .arg(outcome->removed),
                ExitCode::Success);
}

// The result of parseArguments: the single node ID, the normalised station number and whether
// --redown was given.
struct CardArguments
{
    QString nodeId;
    QString stationNumber; // four digits; empty: each block's own door station
    bool redown = false;
};

// The cards command reads its own arguments instead of parseCommandArguments, because --pace
// options are taken out by takePaceOption before each argument is looked at.
std::optional<CardArguments> parseArguments(CtlContext &context, int &status)
{
    CardArguments parsed;
    QString station;
    QStringList positional;
    QStringList args = context.args;
    // refuse records a bad-arguments status with the usage and yields nullopt, so each error path
    // is one return.
    auto refuse = [&](const QString &message) {
        status = badArguments(context, message + QStringLiteral("\nusage: intercomctl ") + Usage);
        return std::nullopt;
    };
    while (!args.isEmpty()) {
        QString problem;
        // takePaceOption returns true when it consumed a pace option; a non-empty problem then
        // means its value was rejected.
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
    // The positional count is checked before the station text is normalised, so a missing or extra
    // node ID is reported first.
    if (positional.size() != 1)
        return refuse(QStringLiteral("one node Id is needed"));
    parsed.nodeId = positional.first();
    if (station.isEmpty())
        return parsed;
    // The raw --station text is kept until makeStationNumber turns it into the four-digit form the
    // run sends.
    const Result<QString> number = makeStationNumber(station);
    if (!number)
        return refuse(number.error());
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
    // Here a store that cannot be opened exits with 2, the same as an unknown node, unlike the
    // other card commands, which exit with 1.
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

    // A given station receives every card below the node in one run, whatever blocks the owners
    // are in.
    if (!args->stationNumber.isEmpty()) {
        const auto setUp = [&](TransferEngine &engine) {
            return engine.setCards({args->stationNumber, *cards});
        };
        return runOnLine(context, setUp, ExitCode::Failure, args->redown);
    }

    // Each block's cards go to the door station the block remembers, one run per block; a
    // block without one stops the command before anything is sent.
    const auto owners = store.cardsBelow(args->nodeId);
    if (!owners)
        return failWith(context, owners.error(), ExitCode::Failure);
    QStringList blocks;
    QHash<QString, QList<TCardItem>> jobsOf;
    for (const CardRow &card : *owners) {
        // The block key is uppercased so owners written in different cases fall in one block and
        // one run.
        const QString block = NodeId::blockOf(card.owner).toUpper();
        if (!jobsOf.contains(block))
            blocks << block;
        jobsOf[block].append(cardItemOf(card));
    }
    // Blocks are collected in first-seen order and then sorted, e.g. owners in blocks B, A, B give
    // the runs A then B.
    std::sort(blocks.begin(), blocks.end());
    QList<LineRun> runs;
    // Every block's door station is looked up before runAllOnLine starts, so one block without a
    // station stops the command with nothing sent.
    for (const QString &block : blocks) {
        const auto station = store.doorStationOf(block);
        if (!station)
            return failWith(context, station.error(), ExitCode::Failure);
        if (!station->has_value())
            return failWith(context,
                            QStringLiteral("%1 (%2) has no door station: give --station N, or "
                                           "keep its door station with intercomctl station %1 "
                                           "--station N; nothing was sent")
                                .arg(block, ownerName(store, block)),
                            ExitCode::Failure);
        LineRun run;
        const QString number = (*station)->station;
        const QList<TCardItem> jobs = jobsOf.value(block);
        // The station number and job list are captured by value, because the run is set up after
        // this loop's locals are gone.
        run.setUp = [number, jobs](TransferEngine &engine) {
            return engine.setCards({number, jobs});
        };
        run.refusedStatus = ExitCode::Failure;
        run.redown = args->redown;
        runs << run;
    }
    return runAllOnLine(context, runs);
}

} // namespace

// Each entry pairs a command name with its help text and handler; the help texts' continuation
// lines are padded with spaces so they line up under the first line's description.
QList<CtlCommand> cardCommands()
{
    return {
        {QStringLiteral("cards"),
         Usage + QStringLiteral("\n                       register every card below a node "
                                "(indoor phone, block,\n"
                                "                       community) in a door station: the one "
                                "given, else each\n"
                                "                       block's own"),
         cardsCommand},
        {QStringLiteral("list-cards"),
         ListUsage + QStringLiteral("      the cards below a node (all without one): CARD  "
                                    "PHONEID  ROOM  FLOORS"),
         listCardsCommand},
        {QStringLiteral("add-card"),
         AddUsage + QStringLiteral("\n                       store a card for an indoor phone "
                                   "(every floor of the block\n"
                                   "                       unless --floors; --move takes it from "
                                   "another phone)"),
         addCardCommand},
        {QStringLiteral("edit-card"),
         EditUsage + QStringLiteral("\n                       give a stored card another indoor "
                                    "phone or other floors"),
         editCardCommand},
        {QStringLiteral("delete-card"),
         DeleteUsage + QStringLiteral("     delete a stored card (an automatic backup first)"),
         deleteCardCommand},
        {QStringLiteral("export-cards"),
         ExportUsage + QStringLiteral(" write the cards below a node to a sheet (.xlsx, "
                                      ".xls, .csv)"),
         exportCardsCommand},
        {QStringLiteral("import-cards"),
         ImportUsage + QStringLiteral("\n                       add a sheet's cards to a block "
                                      "(--replace: in place of its\n"
                                      "                       cards), every row checked first, "
                                      "all or nothing"),
         importCardsCommand},
    };
}
