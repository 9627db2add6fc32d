/*
 * Builds and checks hierarchical IDs made of fixed-width digit groups, where a child's ID is its
 * parent's ID plus one GroupLength-wide group. The kind of an ID is decided by its length alone,
 * and the prefix helpers cut an ID back to a higher level.
 */
#include "core/store/NodeId.h"

#include "core/link/Unit_funcs.h"
#include "core/store/NodeRow.h"

namespace NodeId {

namespace {

bool allDigits(const QString &text)
{
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    // An empty string has no non-digit but is still rejected.
    return !text.isEmpty();
}

} // namespace

int lengthOf(int kind)
{
    if (kind < NodeKind::Community || kind > NodeKind::IndoorPhone)
        return 0;
    // A kind value k maps to k+1 groups; out-of-range kinds give 0, which no ID length can match
    // for a kind.
    return GroupLength * (kind + 1);
}

int kindOf(const QString &id)
{
    for (int kind : {NodeKind::Community, NodeKind::Block, NodeKind::IndoorPhone}) {
        if (id.size() == lengthOf(kind))
            return kind;
    }
    return -1;
}

QString parentOf(const QString &id)
{
    // IDs of one group or fewer have no parent and yield an empty string.
    return id.size() > GroupLength ? id.left(id.size() - GroupLength) : QString();
}

QString blockOf(const QString &id)
{
    // An ID shorter than a block ID is returned whole, not padded.
    return id.left(lengthOf(NodeKind::Block));
}

QString communityOf(const QString &id)
{
    return id.left(lengthOf(NodeKind::Community));
}

QString ownGroup(const QString &id)
{
    return id.right(GroupLength);
}

QString groupOf(const QString &number)
{
    return PadLeft(number, GroupLength);
}

QString childOf(const QString &parentId, const QString &number)
{
    return parentId + groupOf(number);
}

bool isGroup(const QString &text)
{
    return text.size() == GroupLength && allDigits(text);
}

bool isWellFormed(const QString &id, int kind)
{
    return id.size() == lengthOf(kind) && allDigits(id);
}

} // namespace NodeId
