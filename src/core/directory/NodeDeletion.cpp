/*
 * Turns a node and the counts of what lies below it into what a delete shows. planDelete reads
 * both from the store. The DeletePlan methods then choose between the first question, the second
 * question for a block and the refusal for any other node. The choice rests on whether blocks or
 * indoor phones lie below.
 */
#include "core/directory/NodeDeletion.h"

#include "core/directory/DirectoryTexts.h"
#include "core/store/DirectoryStore.h"

namespace {

QString withWhatGoes(const QString &question, const SubtreeCount &below)
{
    const QString going = DirectoryTexts::goingWith(below);
    return going.isEmpty() ? question : question + u'\n' + going;
}

} // namespace

QString DeletePlan::question() const
{
    return hasNodesBelow() ? DirectoryTexts::DeleteQuestion
                           : withWhatGoes(DirectoryTexts::DeleteQuestion, below);
}

std::optional<QString> DeletePlan::secondQuestion() const
{
    if (!hasNodesBelow() || node.type != NodeKind::Block)
        return std::nullopt;
    return withWhatGoes(DirectoryTexts::DeleteBlockQuestion, below);
}

std::optional<QString> DeletePlan::refusal() const
{
    if (!hasNodesBelow() || node.type == NodeKind::Block)
        return std::nullopt;
    return DirectoryTexts::SubNodesFirst;
}

Result<DeletePlan> planDelete(const DirectoryStore &store, const QString &id)
{
    const auto node = store.nodeById(id);
    if (!node)
        return node.failure();
    // A query that worked but found no row becomes an Error here, so a returned plan always holds
    // a real node.
    if (!node->has_value())
        return Error{QStringLiteral("no node has the Id %1").arg(id)};
    const auto below = store.countBelow(id);
    if (!below)
        return below.failure();
    return DeletePlan{**node, *below};
}
