#include "core/directory/DirectoryAudit.h"

#include "core/cards/CardRecords.h"
#include "core/directory/BlockRoster.h"
#include "core/store/DirectoryStore.h"
#include "core/store/NodeId.h"

#include <vector>

namespace {

// Ids compared as the store compares them: ASCII letters without regard to case.
QString folded(const QString &text)
{
    QString result = text;
    for (QChar &c : result) {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    }
    return result;
}

bool within(const QString &id, const QString &underId)
{
    return folded(id.left(underId.size())) == folded(underId);
}

bool isHex(const QString &text)
{
    for (QChar c : text) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f')))
            return false;
    }
    return true;
}

Violation brokenAt(const QString &id, NodeField field, const QString &value, const QString &rule)
{
    Violation v = NodeRules::violation(field, value, rule);
    v.id = id;
    return v;
}

// The rows read so far whose Ids begin the Id of the row being checked, shortest first. Rows
// come in Id order, so a node's parent, when there is one, came before it, and every row read
// between the two lies below the parent: the parent is still here when its child is read.
class Ancestors
{
public:
    // Forgets the rows that do not begin id, then takes id's row in.
    void enter(const QString &id, int kind)
    {
        const QString key = folded(id);
        while (!m_line.empty() && !key.startsWith(m_line.back().first))
            m_line.pop_back();
        m_line.emplace_back(key, kind);
    }
    // The kind of the row with this Id among them; -1 when there is none.
    int kindOf(const QString &id) const
    {
        const QString key = folded(id);
        for (const auto &[ancestor, kind] : m_line) {
            if (ancestor == key)
                return kind;
        }
        return -1;
    }

private:
    std::vector<std::pair<QString, int>> m_line;
};

// The parent a well-formed node needs: the community of a block, the block of an indoor phone.
std::optional<Violation> missingParent(const NodeRow &row, const Ancestors &ancestors)
{
    if (row.type == NodeKind::Community)
        return {};
    const QString parent = NodeId::parentOf(row.Id);
    const int parentKind = row.type - 1;
    if (ancestors.kindOf(parent) == parentKind)
        return {};
    const QString what =
        parentKind == NodeKind::Community ? QStringLiteral("community") : QStringLiteral("block");
    return brokenAt(row.Id, NodeField::Id, row.Id,
                    QStringLiteral("lies under no %1: there is no %1 %2").arg(what, parent));
}

void checkCard(const CardRow &card, int ownerKind, const AuditSink &problem, qint64 &problems)
{
    auto report = [&](const Violation &v) {
        ++problems;
        problem(v);
    };
    const bool numberFits =
        card.cardnumber.size() == CardNumberDigits && checkCardNumber(card.cardnumber).ok();
    if (!numberFits)
        report(brokenAt(card.owner, NodeField::Card, card.cardnumber,
                        QStringLiteral("must have 10 digits and be at most 4294967295")));
    if (ownerKind != NodeKind::IndoorPhone)
        report(brokenAt(card.owner, NodeField::Card, card.cardnumber,
                        QStringLiteral("belongs to no indoor phone: there is no indoor phone %1")
                            .arg(card.owner)));
    if (card.lift.size() != 18 || !isHex(card.lift))
        report(brokenAt(
            card.owner, NodeField::Lift, card.lift,
            QStringLiteral("must be 18 hexadecimal digits (card %1)").arg(card.cardnumber)));
}

} // namespace

QString DirectoryAudit::summary() const
{
    return QStringLiteral("%1 nodes checked, %2 problems").arg(nodesChecked).arg(problems);
}

Result<DirectoryAudit> auditDirectory(const DirectoryStore &store, const QString &underId,
                                      const AuditSink &problem)
{
    DirectoryAudit audit;
    Ancestors ancestors;
    // The phones of a block follow its row in Id order: one block is held at a time.
    QString rosterKey;
    BlockRoster roster;
    // Parents and the other phones of a block may lie outside underId: read everything.
    const Status nodes = store.forEachNodeBelow(QString(), [&](const NodeRow &row) {
        const bool counted = within(row.Id, underId);
        QList<Violation> broken = NodeRules::idLayout(row);
        const bool wellFormed = broken.isEmpty() || broken.first().field == NodeField::Number;
        if (wellFormed) {
            if (auto orphan = missingParent(row, ancestors))
                broken << *orphan;
            broken << NodeRules::ownValues(row);
            if (row.type == NodeKind::Block) {
                rosterKey = folded(row.Id);
                roster = BlockRoster(row);
            }
        }
        ancestors.enter(row.Id, row.type);
        if (wellFormed && row.type == NodeKind::IndoorPhone) {
            const QString blockKey = folded(NodeId::blockOf(row.Id));
            if (blockKey != rosterKey) {
                NodeRow unknown;
                unknown.Id = NodeId::blockOf(row.Id);
                unknown.type = -1;
                rosterKey = blockKey;
                roster = BlockRoster(unknown);
            }
            // Its room is the last group of its Id; a different EquipNum is reported above.
            NodeRow phone = row;
            phone.EquipNum = NodeId::ownGroup(row.Id);
            for (Violation v : roster.violations(phone)) {
                v.id = row.Id;
                broken << v;
            }
            roster.put(row);
        }
        if (counted) {
            ++audit.nodesChecked;
            audit.problems += broken.size();
            for (const Violation &v : broken)
                problem(v);
        }
    });
    if (!nodes)
        return nodes.failure();
    const Status cards = store.forEachCardBelow(underId, [&](const CardRow &card, int ownerKind) {
        checkCard(card, ownerKind, problem, audit.problems);
    });
    if (!cards)
        return cards.failure();
    return audit;
}

void AuditExcerpt::add(const Violation &violation)
{
    if (m_first.size() < m_lines)
        m_first << violation.line();
}

AuditSink AuditExcerpt::sink()
{
    return [this](const Violation &violation) {
        add(violation);
    };
}

QString AuditExcerpt::report(const DirectoryAudit &audit) const
{
    if (audit.problems == 0)
        return {};
    QStringList text{
        QStringLiteral("The directory holds %1 %2 that a door station would refuse "
                       "(%3 nodes checked):")
            .arg(audit.problems)
            .arg(audit.problems == 1 ? QStringLiteral("problem") : QStringLiteral("problems"))
            .arg(audit.nodesChecked)};
    text << m_first;
    if (audit.problems > m_first.size())
        text << QStringLiteral("... and %1 more; \"intercomctl check\" lists them all.")
                    .arg(audit.problems - m_first.size());
    return text.join(u'\n');
}
