// The directory from the command line: adding, editing and deleting nodes, matrix input and
// the check of a directory, on the same proposals, checks and rows as the dialogs.
//
// A refusal prints the dialog's message on standard output and the field, value and rule on
// standard error. Exit status: 0 done, 1 refused (nothing changed), 2 bad arguments (an
// unknown option, a missing value, an Id that names no node of the right kind).

#include "app/intercomctl/CtlCommand.h"
#include "app/intercomctl/EngineRun.h"

#include "core/directory/BlockRoster.h"
#include "core/directory/DirectoryAudit.h"
#include "core/directory/MatrixInput.h"
#include "core/directory/NodeDeletion.h"
#include "core/directory/NodeInput.h"
#include "core/exchange/AutoBackups.h"
#include "core/store/DirectoryStore.h"
#include "core/store/NodeId.h"

#include <QHash>
#include <QSet>

#include <optional>

namespace {

// The refusal as the dialog shows it, and why.
int refused(CtlContext &context, const Violation &broken)
{
    // Always returns Failure, so callers return it directly as the exit status.
    context.out << broken.message << Qt::endl;
    context.err << "intercomctl: " << broken.reason() << Qt::endl;
    return ExitCode::Failure;
}

// A check's verdict: an Error is printed (status 1), a refusal printed as above; true when the
// command may go on.
bool passed(CtlContext &context, const Result<Refusal> &verdict, int &status)
{
    // The outer layer holds an error when the check could not be made; the inner optional holds a
    // Violation when the input breaks a rule. Only when both are empty may the command go on.
    if (!verdict) {
        status = failWith(context, verdict.error(), ExitCode::Failure);
        return false;
    }
    if (verdict->has_value()) {
        status = refused(context, **verdict);
        return false;
    }
    return true;
}

// Opens the directory and reads the node with the Id, of the kind; nothing (status 2) when the
// directory cannot be opened or there is no such node.
std::optional<NodeRow> openNodeOfKind(CtlContext &context, DirectoryStore &store, const QString &id,
                                      int kind, int &status)
{
    // openStore has already printed its reason; a store that cannot be opened is reported here as
    // status 2, not 1.
    if (!openStore(context, store)) {
        status = ExitCode::BadArguments;
        return std::nullopt;
    }
    auto node = findNode(context, store, id);
    // No message is printed here when findNode returns nothing.
    if (!node) {
        status = ExitCode::BadArguments;
        return std::nullopt;
    }
    if (node->type != kind) {
        // names is indexed by the requested kind, so this lookup relies on the kinds being
        // numbered 0, 1, 2 in this order. The message names the kind that was asked for, not the
        // node's own kind.
        const QString names[] = {QStringLiteral("community"), QStringLiteral("block"),
                                 QStringLiteral("indoor phone")};
        status = failWith(context, QStringLiteral("%1 is not a %2").arg(id, names[kind]),
                          ExitCode::BadArguments);
        return std::nullopt;
    }
    return node;
}

int inserted(CtlContext &context, DirectoryStore &store, const NodeRow &row)
{
    // On failure the dialog's AddFail text goes to standard output and the store's error goes to
    // standard error, the same split that refused uses.
    if (Status added = store.insertNode(row); !added) {
        context.out << DirectoryTexts::AddFail << Qt::endl;
        return failWith(context, added.error(), ExitCode::Failure);
    }
    context.out << "added " << row.Id << "  " << row.cn_name << Qt::endl;
    return ExitCode::Success;
}

// The options of each field of a node, and where they go.
const QString NumberOption = QStringLiteral("--number");
// These constants are shared by the syntax lists, fieldsOfKind in edit and the withOptions
// overloads, so every comparison uses the same strings.
const QString NameOption = QStringLiteral("--name");
const QString UpOption = QStringLiteral("--up");
const QString DownOption = QStringLiteral("--down");
const QString HostNameOption = QStringLiteral("--hostname");
const QString DistributorOption = QStringLiteral("--distributor");
const QString PortOption = QStringLiteral("--port");
const QString PasswordOption = QStringLiteral("--password");
const QString RingOption = QStringLiteral("--ring");
const QString FloorOption = QStringLiteral("--floor");

// A switch, not a valued option: it goes into CtlArguments::switches.
const QString AdoptCardsOption = QStringLiteral("--adopt-cards");

// The phone fields other than number and hostname. add-phone takes those two as positionals, so
// only these are valued options there; edit adds the two back in fieldsOfKind.
const QStringList PhoneOptions = {DistributorOption, PortOption, PasswordOption, RingOption,
                                  FloorOption};

// The phone's fields with the options given in place of their values.
IndoorPhoneFields withOptions(IndoorPhoneFields fields, const CtlArguments &args)
{
    // Each pair holds an option and a member pointer, so one loop covers all seven fields. With
    // port "3" and --port 7 the field becomes "7"; without --port it stays "3", because args.value
    // falls back to the current value.
    const std::pair<const QString *, QString IndoorPhoneFields::*> options[] = {
        {&HostNameOption, &IndoorPhoneFields::hostName},
        {&NumberOption, &IndoorPhoneFields::roomNumber},
        {&DistributorOption, &IndoorPhoneFields::distributor},
        {&PortOption, &IndoorPhoneFields::port},
        {&PasswordOption, &IndoorPhoneFields::password},
        {&RingOption, &IndoorPhoneFields::ring},
        {&FloorOption, &IndoorPhoneFields::floor}};
    for (const auto &[option, field] : options)
        fields.*field = args.value(*option, fields.*field);
    return fields;
}

// Phone options are never read here, which is why edit refuses them for a block before this runs.
BlockFields withOptions(BlockFields fields, const CtlArguments &args)
{
    fields.name = args.value(NameOption, fields.name);
    fields.number = args.value(NumberOption, fields.number);
    fields.up = args.value(UpOption, fields.up);
    fields.down = args.value(DownOption, fields.down);
    return fields;
}

CommunityFields withOptions(CommunityFields fields, const CtlArguments &args)
{
    fields.name = args.value(NameOption, fields.name);
    fields.number = args.value(NumberOption, fields.number);
    return fields;
}

// --- add-community, add-block, add-phone ---

int addCommunityCommand(CtlContext &context)
{
    int status = ExitCode::Success;
    // A syntax of exactly two positionals, with no options and none optional.
    const auto args =
        parseCommandArguments(context, {QStringLiteral("add-community NUMBER NAME"), 2}, status);
    if (!args)
        return status;
    DirectoryStore store;
    // A store that cannot be opened exits with 2, as it does in every command of this file.
    if (!openStore(context, store))
        return ExitCode::BadArguments;
    // NAME (positional[1]) is given first and NUMBER (positional[0]) second.
    const CommunityFields fields{args->positional[1], args->positional[0]};
    // The last argument is empty here; edit passes the community's EquipNum in its place.
    if (!passed(context, checkNodeNumber(store, NodeKind::Community, {}, fields.number, QString()),
                status))
        return status;
    return inserted(context, store, communityRow(fields));
}

int addBlockCommand(CtlContext &context)
{
    int status = ExitCode::Success;
    // --up is only a valued option, and the parser cannot require an option, so it is checked
    // after parsing.
    const auto args = parseCommandArguments(
        context,
        {QStringLiteral("add-block COMMUNITYID NUMBER NAME --up N [--down N]"),
         3,
         {UpOption, DownOption}},
        status);
    if (!args)
        return status;
    if (!args->has(UpOption))
        return badArguments(context, QStringLiteral("--up is needed"));
    DirectoryStore store;
    const QString communityId = args->positional[0];
    // The row is discarded: only the check that the Id names a community counts, and the store
    // stays open for the checks and the insert below.
    if (!openNodeOfKind(context, store, communityId, NodeKind::Community, status))
        return status;
    // A block given without --down gets "0".
    const BlockFields fields{args->positional[2], args->positional[1], args->value(UpOption),
                             args->value(DownOption, QStringLiteral("0"))};
    if (!passed(context, checkBlock(store, communityId, fields, QString()), status))
        return status;
    return inserted(context, store, blockRow(communityId, fields));
}

// Cards an older directory left for the node's Id go to it only when --adopt-cards says so.
bool adoptsAwaitingCards(CtlContext &context, const DirectoryStore &store, const NodeRow &node,
                         const CtlArguments &args, int &status)
{
    // Cards are looked up by the Id of the row about to be written, so a phone is checked at the
    // Id it will have, before anything is inserted or changed.
    const auto awaiting = cardsAwaitingNode(store, node.Id);
    if (!awaiting) {
        status = failWith(context, awaiting.error(), ExitCode::Failure);
        return false;
    }
    if (awaiting->isEmpty() || args.switches.contains(AdoptCardsOption))
        return true;
    // Refusing here leaves the directory as it was, since no insert or change has happened yet.
    status = failWith(context,
                      DirectoryTexts::cardsAwaitingRefusal(DirectoryTexts::awaitingPlace(node),
                                                           *awaiting, AdoptCardsOption),
                      ExitCode::Failure);
    return false;
}

int addPhoneCommand(CtlContext &context)
{
    int status = ExitCode::Success;
    const auto args =
        parseCommandArguments(context,
                              {QStringLiteral("add-phone BLOCKID ROOM HOSTNAME [--distributor N] "
                                              "[--port N] [--password NNNN] [--ring N] [--floor N] "
                                              "[--adopt-cards]"),
                               3,
                               PhoneOptions,
                               {AdoptCardsOption}},
                              status);
    if (!args)
        return status;
    DirectoryStore store;
    const auto block = openNodeOfKind(context, store, args->positional[0], NodeKind::Block, status);
    if (!block)
        return status;
    // What the single-input dialog would propose, with what was given in its place.
    auto proposed = proposeIndoorPhone(store, *block);
    if (!proposed)
        return failWith(context, proposed.error(), ExitCode::Failure);
    IndoorPhoneFields fields = withOptions(*proposed, *args);
    fields.roomNumber = args->positional[1];
    fields.hostName = args->positional[2];
    // No node Id is excluded here, unlike edit, which passes the phone's own Id.
    if (!passed(context, checkIndoorPhone(store, block->Id, fields), status))
        return status;
    // The row is built before the card check so that its Id is the one looked up.
    const NodeRow row = indoorPhoneRow(block->Id, fields);
    if (!adoptsAwaitingCards(context, store, row, *args, status))
        return status;
    return inserted(context, store, row);
}

// --- edit ---

int editCommand(CtlContext &context)
{
    int status = ExitCode::Success;
    // --room is accepted though the usage does not show it; it is folded into --number below.
    const QStringList valued = {NumberOption,
                                NameOption,
                                UpOption,
                                DownOption,
                                HostNameOption,
                                DistributorOption,
                                PortOption,
                                PasswordOption,
                                RingOption,
                                FloorOption,
                                QStringLiteral("--room")};
    const auto parsed = parseCommandArguments(
        context,
        {QStringLiteral("edit ID [--number N] [--name TEXT] [--up N] [--down N] "
                        "[--hostname TEXT] [--distributor N] [--port N] [--password NNNN] "
                        "[--ring N] [--floor N] [--adopt-cards]"),
         1,
         valued,
         {AdoptCardsOption}},
        status);
    if (!parsed)
        return status;
    // A copy, because parsed is const and --room gets rewritten.
    CtlArguments args = *parsed;
    // An indoor phone's number is its room.
    if (args.has(QStringLiteral("--room"))) {
        if (args.has(NumberOption))
            return badArguments(context, QStringLiteral("--room and --number name one field"));
        // take() removes --room, so the field check below sees only --number: "edit X --room 101"
        // becomes --number 101.
        args.values.insert(NumberOption, args.values.take(QStringLiteral("--room")));
    }
    // Only valued options count, so --adopt-cards alone is "nothing to change".
    if (args.values.isEmpty())
        return badArguments(context, QStringLiteral("nothing to change: give the fields to edit"));

    DirectoryStore store;
    if (!openStore(context, store))
        return ExitCode::BadArguments;
    const auto node = findNode(context, store, args.positional[0]);
    if (!node)
        return ExitCode::BadArguments;

    const QHash<int, QStringList> fieldsOfKind = {
        {NodeKind::Community, {NumberOption, NameOption}},
        {NodeKind::Block, {NumberOption, NameOption, UpOption, DownOption}},
        {NodeKind::IndoorPhone, QStringList{NumberOption, HostNameOption} + PhoneOptions}};
    // Any option that is not a field of the node's kind refuses the whole command before any check
    // runs: --ring on a block gives "--ring is not a field of <Id>".
    for (auto option = args.values.cbegin(); option != args.values.cend(); ++option) {
        if (!fieldsOfKind.value(node->type).contains(option.key()))
            return badArguments(
                context, QStringLiteral("%1 is not a field of %2").arg(option.key(), node->Id));
    }

    NodeRow changed;
    switch (node->type) {
    case NodeKind::Community: {
        const CommunityFields fields = withOptions(communityFieldsOf(*node), args);
        if (!passed(context,
                    checkNodeNumber(store, NodeKind::Community, {}, fields.number, node->EquipNum),
                    status))
            return status;
        changed = communityRow(fields);
        break;
    }
    case NodeKind::Block: {
        // The parent Id is derived from the node's own Id and no option changes it, so an edit
        // cannot move a block to another community.
        const QString communityId = NodeId::communityOf(node->Id);
        const BlockFields fields = withOptions(blockFieldsOf(*node), args);
        // The node's own EquipNum and Id are passed here, which add-block does not pass.
        if (!passed(context, checkBlock(store, communityId, fields, node->EquipNum, node->Id),
                    status))
            return status;
        changed = blockRow(communityId, fields);
        break;
    }
    case NodeKind::IndoorPhone: {
        const QString blockId = NodeId::blockOf(node->Id);
        const IndoorPhoneFields fields = withOptions(indoorPhoneFieldsOf(*node), args);
        if (!passed(context, checkIndoorPhone(store, blockId, fields, node->Id), status))
            return status;
        changed = indoorPhoneRow(blockId, fields);
        break;
    }
    // A stored type outside the three kinds exits with 2.
    default:
        return failWith(context, QStringLiteral("%1 is of no known kind").arg(node->Id),
                        ExitCode::BadArguments);
    }
    // Waiting cards are checked only when the edit gives the node a new Id.
    if (changed.Id != node->Id && !adoptsAwaitingCards(context, store, changed, args, status))
        return status;
    // A renumbered community or block takes its subtree and its cards along, all or nothing.
    if (Status saved = store.changeNode(node->Id, changed); !saved) {
        context.out << DirectoryTexts::SaveFail << Qt::endl;
        return failWith(context, saved.error(), ExitCode::Failure);
    }
    context.out << "changed " << node->Id;
    // "changed OLD -> NEW" is printed only when the Id changed.
    if (changed.Id != node->Id)
        context.out << " -> " << changed.Id;
    context.out << Qt::endl;
    return ExitCode::Success;
}

// --- delete ---

int deleteCommand(CtlContext &context)
{
    int status = ExitCode::Success;
    const QString withChildren = QStringLiteral("--with-children");
    const auto args = parseCommandArguments(
        context, {QStringLiteral("delete ID [--with-children]"), 1, {}, {withChildren}}, status);
    if (!args)
        return status;
    DirectoryStore store;
    if (!openStore(context, store))
        return ExitCode::BadArguments;
    // The node is looked up first so that an unknown Id exits with 2 rather than with planDelete's
    // 1.
    if (!findNode(context, store, args->positional[0]))
        return ExitCode::BadArguments;
    const auto plan = planDelete(store, args->positional[0]);
    if (!plan)
        return failWith(context, plan.error(), ExitCode::Failure);
    // These pointers point into plan, which lives until the function returns.
    const NodeRow *node = &plan->node;
    const SubtreeCount *below = &plan->below;
    // --with-children is the answer to the question the desktop asks of a node with nodes
    // below it.
    if (plan->hasNodesBelow() && !args->switches.contains(withChildren)) {
        context.out << DirectoryTexts::SubNodesFirst << Qt::endl;
        return failWith(context,
                        QStringLiteral("%1 has nodes below it; %2 deletes them too. %3")
                            .arg(node->Id, withChildren, DirectoryTexts::goingWith(*below)),
                        ExitCode::Failure);
    }
    // A backup is made only when something is counted below the node; if it cannot be made,
    // nothing is deleted.
    if (!below->isEmpty() && !keptBefore(context, store, AutoBackups::Command::Delete, node->Id))
        return ExitCode::Failure;
    const auto gone = store.deleteNode(node->Id);
    if (!gone)
        return failWith(context, gone.error(), ExitCode::Failure);
    context.out << "deleted " << node->Id << "  " << node->cn_name;
    // The summary comes from what deleteNode reports as removed, not from the plan.
    if (const QString going = DirectoryTexts::goingWith(*gone); !going.isEmpty())
        context.out << "  " << going;
    context.out << Qt::endl;
    return ExitCode::Success;
}

// --- matrix ---

int matrixCommand(CtlContext &context)
{
    int status = ExitCode::Success;
    const QString rooms = QStringLiteral("--rooms");
    const QString perFloor = QStringLiteral("--per-floor");
    const QString portTo = QStringLiteral("--port-to");
    const QString skipRefused = QStringLiteral("--skip-refused");
    const auto args = parseCommandArguments(
        context,
        {QStringLiteral("matrix BLOCKID --rooms FROM-TO --per-floor N [--distributor N] "
                        "[--port-to N] [--password NNNN] [--ring N] [--skip-refused]"),
         1,
         {rooms, perFloor, DistributorOption, portTo, PasswordOption, RingOption},
         {skipRefused}},
        status);
    if (!args)
        return status;
    // "101-120" gives two parts; "101", "1-2-3" or a missing --rooms (an empty string) gives
    // another count and is refused.
    const QStringList range = args->value(rooms).split(u'-');
    if (range.size() != 2 || !args->has(perFloor))
        return badArguments(context,
                            QStringLiteral("--rooms FROM-TO and --per-floor N are needed"));

    DirectoryStore store;
    const auto block = openNodeOfKind(context, store, args->positional[0], NodeKind::Block, status);
    if (!block)
        return status;
    // The roster's floors feed checkMatrixInput, and the whole roster feeds planMatrix.
    const auto roster = BlockRoster::load(store, block->Id);
    if (!roster)
        return failWith(context, roster.error(), ExitCode::Failure);

    // Options not given keep MatrixFields' own defaults.
    MatrixFields fields;
    fields.firstPhone = range[0];
    fields.lastPhone = range[1];
    fields.perFloor = args->value(perFloor);
    fields.firstDistributor = args->value(DistributorOption, fields.firstDistributor);
    fields.lastPort = args->value(portTo, fields.lastPort);
    fields.password = args->value(PasswordOption, fields.password);
    fields.ring = args->value(RingOption, fields.ring);
    if (!passed(context, checkMatrixInput(fields, roster->floors()), status))
        return status;
    const auto plan = readMatrixPlan(fields);
    if (!plan)
        return failWith(context, plan.error(), ExitCode::Failure);

    const MatrixCheck check = planMatrix(*roster, *plan);
    if (!check.refused.isEmpty()) {
        context.out << DirectoryTexts::matrixRefused(check, int(check.refused.size()), false)
                    << Qt::endl;
        // Nothing is created unless every room is accepted or --skip-refused is given, and never
        // when none is accepted. For example, 20 rooms with 3 refused and no switch prints
        // "Nothing was created" and "--skip-refused creates the other 17".
        if (check.accepted.isEmpty() || !args->switches.contains(skipRefused)) {
            context.out << "Nothing was created." << Qt::endl;
            if (!check.accepted.isEmpty())
                context.err << "intercomctl: " << skipRefused << " creates the other "
                            << check.accepted.size() << Qt::endl;
            return ExitCode::Failure;
        }
    }
    // Unlike delete, a backup is always kept before a matrix insert.
    if (!keptBefore(context, store, AutoBackups::Command::Matrix, block->Id))
        return ExitCode::Failure;
    const auto made = insertMatrix(store, check.accepted);
    if (!made)
        return failWith(context, made.error(), ExitCode::Failure);
    context.out << "created " << *made << " indoor phones in " << block->Id << Qt::endl;
    return ExitCode::Success;
}

// --- check ---

int checkCommand(CtlContext &context)
{
    // Parsed by hand: at most one argument and no option. With no argument, underId is empty and
    // the whole directory is audited.
    if (context.args.size() > 1 || context.args.value(0).startsWith(QStringLiteral("--")))
        return badArguments(context, QStringLiteral("usage: intercomctl check [ID]"));
    DirectoryStore store;
    if (!openStore(context, store))
        return ExitCode::BadArguments;
    const QString underId = context.args.value(0);
    if (!underId.isEmpty() && !findNode(context, store, underId))
        return ExitCode::BadArguments;
    // Each problem is printed as it is found, none gathered: any number of them costs nothing.
    const auto audit = auditDirectory(store, underId, [&context](const Violation &violation) {
        // '\n' instead of endl avoids a flush for each problem; the summary's endl flushes at the
        // end.
        context.out << violation.line() << '\n';
    });
    if (!audit)
        return failWith(context, audit.error(), ExitCode::Failure);
    context.out << audit->summary() << Qt::endl;
    // Exit 1 when any problem was found, so a script can test the status alone.
    return audit->problems == 0 ? ExitCode::Success : ExitCode::Failure;
}

} // namespace

// The continuation lines of each synopsis are indented with spaces to line up under the
// description column; every command here keeps Pages at None.
QList<CtlCommand> directoryCommands()
{
    return {
        {QStringLiteral("add-community"),
         QStringLiteral("add-community NUMBER NAME\n"
                        "                       add a community"),
         addCommunityCommand},
        {QStringLiteral("add-block"),
         QStringLiteral("add-block COMMUNITYID NUMBER NAME --up N [--down N]\n"
                        "                       add a block (its door station) to a community"),
         addBlockCommand},
        {QStringLiteral("add-phone"),
         QStringLiteral("add-phone BLOCKID ROOM HOSTNAME [--distributor N] [--port N]\n"
                        "          [--password NNNN] [--ring N] [--floor N] [--adopt-cards]\n"
                        "                       add an indoor phone; what is not given is "
                        "proposed as the\n"
                        "                       single-input dialog proposes it; cards of an "
                        "older directory\n"
                        "                       stored for its room are refused unless "
                        "--adopt-cards"),
         addPhoneCommand},
        {QStringLiteral("edit"),
         QStringLiteral("edit ID [--number N] [--name TEXT] [--up N] [--down N] [--hostname "
                        "TEXT]\n"
                        "          [--distributor N] [--port N] [--password NNNN] [--ring N] "
                        "[--floor N]\n"
                        "                       change a node; a new number renumbers its "
                        "subtree"),
         editCommand},
        {QStringLiteral("delete"),
         QStringLiteral("delete ID [--with-children]\n"
                        "                       delete a node and the cards of its indoor "
                        "phones"),
         deleteCommand},
        {QStringLiteral("matrix"),
         QStringLiteral("matrix BLOCKID --rooms FROM-TO --per-floor N [--distributor N] "
                        "[--port-to N]\n"
                        "          [--password NNNN] [--ring N] [--skip-refused]\n"
                        "                       create a block's indoor phones from a "
                        "rectangle of rooms"),
         matrixCommand},
        {QStringLiteral("check"),
         QStringLiteral("check [ID]           list what a door station would refuse in the "
                        "directory"),
         checkCommand},
    };
}
