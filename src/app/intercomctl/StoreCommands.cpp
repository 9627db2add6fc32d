// Commands on the directory database.

#include "app/intercomctl/CtlCommand.h"

#include "core/store/DirectoryStore.h"

namespace {

// One line per node, two blanks of indent per level: Id, name, and an indoor phone's host name.
void printNode(QTextStream &out, int level, const NodeRow &row)
{
    // Indent is two spaces per level, so a phone at level 2 gets four spaces before its Id.
    out << QString(2 * level, u' ') << row.Id << "  " << row.cn_name;
    // The host name in parentheses is shown only for indoor phones that have a non-empty Username.
    if (row.type == NodeKind::IndoorPhone && !row.Username.isEmpty())
        out << "  (" << row.Username << ')';
    out << '\n';
}

int treeCommand(CtlContext &context)
{
    if (!context.args.isEmpty())
        return badArguments(context, QStringLiteral("usage: intercomctl tree"));
    DirectoryStore store;
    // Here a store that fails to open gives the failure status, not bad arguments.
    if (!openStore(context, store))
        return ExitCode::Failure;
    auto tree = store.readTree();
    if (!tree) {
        context.err << "intercomctl: " << tree.error() << Qt::endl;
        return ExitCode::Failure;
    }
    // Communities, their blocks and the blocks' indoor phones are printed at levels 0, 1 and 2,
    // each under its parent.
    for (const CommunityNode &community : tree->communities) {
        printNode(context.out, 0, community.row);
        for (const BlockNode &block : community.blocks) {
            printNode(context.out, 1, block.row);
            for (const NodeRow &phone : block.indoorPhones)
                printNode(context.out, 2, phone);
        }
    }
    context.out.flush();
    return ExitCode::Success;
}

} // namespace

QList<CtlCommand> storeCommands()
{
    return {
        {QStringLiteral("tree"),
         QStringLiteral("tree                 print the directory (creates a missing database)"),
         treeCommand},
    };
}
