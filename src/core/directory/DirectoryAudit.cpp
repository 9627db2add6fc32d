#include "core/directory/DirectoryAudit.h"

#include "core/cards/CardRecords.h"
#include "core/directory/BlockRoster.h"
#include "core/store/DirectoryStore.h"
#include "core/store/NodeId.h"

#include <QHash>

namespace {

QString folded(const QString &text)
{
    return text.toUpper();
}

bool within(const QString &id, const QString &underId)
{
    return id.startsWith(underId, Qt::CaseInsensitive);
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

// The parent a well-formed node needs: the community of a block, the block of an indoor phone.
std::optional<Violation> missingParent(const NodeRow &row, const QHash<QString, int> &kinds)
{
    if (row.type == NodeKind::Community)
        return {};
    const QString parent = NodeId::parentOf(row.Id);
    const int parentKind = row.type - 1;
    if (kinds.value(folded(parent), -1) == parentKind)
        return {};
    const QString what =
        parentKind == NodeKind::Community ? QStringLiteral("community") : QStringLiteral("block");
    return brokenAt(row.Id, NodeField::Id, row.Id,
                    QStringLiteral("lies under no %1: there is no %1 %2").arg(what, parent));
}

QList<Violation> cardViolations(const CardRow &card, const QHash<QString, int> &kinds)
{
    QList<Violation> broken;
    const bool numberFits =
        card.cardnumber.size() == CardNumberDigits && checkCardNumber(card.cardnumber).ok();
    if (!numberFits)
        broken << brokenAt(card.owner, NodeField::Card, card.cardnumber,
                           QStringLiteral("must have 10 digits and be at most 4294967295"));
    if (kinds.value(folded(card.owner), -1) != NodeKind::IndoorPhone)
        broken << brokenAt(card.owner, NodeField::Card, card.cardnumber,
                           QStringLiteral("belongs to no indoor phone: there is no indoor phone %1")
                               .arg(card.owner));
    if (card.lift.size() != 18 || !isHex(card.lift))
        broken << brokenAt(
            card.owner, NodeField::Lift, card.lift,
            QStringLiteral("must be 18 hexadecimal digits (card %1)").arg(card.cardnumber));
    return broken;
}

} // namespace

QString DirectoryAudit::summary() const
{
    return QStringLiteral("%1 nodes checked, %2 problems").arg(nodesChecked).arg(violations.size());
}

Result<DirectoryAudit> auditDirectory(const DirectoryStore &store, const QString &underId)
{
    // Parents and the other phones of a block may lie outside underId: read everything.
    const auto rows = store.nodesBelow(QString());
    if (!rows)
        return rows.failure();
    const auto cards = store.cardsBelow(QString());
    if (!cards)
        return cards.failure();

    QHash<QString, int> kinds;
    for (const NodeRow &row : *rows)
        kinds.insert(folded(row.Id), row.type);

    DirectoryAudit audit;
    QHash<QString, BlockRoster> rosters;
    for (const NodeRow &row : *rows) {
        const bool counted = within(row.Id, underId);
        QList<Violation> broken = NodeRules::idLayout(row);
        const bool wellFormed = broken.isEmpty() || broken.first().field == NodeField::Number;
        if (wellFormed) {
            if (auto orphan = missingParent(row, kinds))
                broken << *orphan;
            broken << NodeRules::ownValues(row);
            if (row.type == NodeKind::Block)
                rosters.insert(folded(row.Id), BlockRoster(row));
        }
        if (wellFormed && row.type == NodeKind::IndoorPhone) {
            const QString blockId = folded(NodeId::blockOf(row.Id));
            auto roster = rosters.find(blockId);
            if (roster == rosters.end()) {
                NodeRow unknown;
                unknown.Id = NodeId::blockOf(row.Id);
                unknown.type = -1;
                roster = rosters.insert(blockId, BlockRoster(unknown));
            }
            // Its room is the last group of its Id; a different EquipNum is reported above.
            NodeRow phone = row;
            phone.EquipNum = NodeId::ownGroup(row.Id);
            for (Violation v : roster->violations(phone)) {
                v.id = row.Id;
                broken << v;
            }
            roster->put(row);
        }
        if (counted) {
            ++audit.nodesChecked;
            audit.violations << broken;
        }
    }
    for (const CardRow &card : *cards) {
        if (within(card.owner, underId))
            audit.violations << cardViolations(card, kinds);
    }
    return audit;
}

QString auditReport(const DirectoryAudit &audit, int lines)
{
    const qsizetype problems = audit.violations.size();
    QStringList text{
        QStringLiteral("The directory holds %1 %2 that a door station would refuse "
                       "(%3 nodes checked):")
            .arg(problems)
            .arg(problems == 1 ? QStringLiteral("problem") : QStringLiteral("problems"))
            .arg(audit.nodesChecked)};
    for (const Violation &violation : audit.violations.mid(0, lines))
        text << violation.line();
    if (audit.violations.size() > lines)
        text << QStringLiteral("... and %1 more; \"intercomctl check\" lists them all.")
                    .arg(audit.violations.size() - lines);
    return text.join(u'\n');
}
