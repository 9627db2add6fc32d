/*
 * Builds a Report from the directory store, either for one node or for a list of blocks. collect
 * and collectBlocks start from emptyReport and fill blocks through readBelow, which makes one node
 * pass, one door-station query and one card pass per prefix. nameCommunities then gives each block
 * its community name and lists communities not read yet. Between these passes, lookups go through
 * hashes keyed by upper-case Ids: the first four characters of an Id name its community and the
 * first eight its block.
 */
#include "core/report/HandoverReport.h"

#include "core/cards/CardFloors.h"
#include "core/directory/NodeRules.h"
#include "core/store/DirectoryStore.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace HandoverReport {

namespace {

constexpr int BlockIdLength = 8;
constexpr int CommunityIdLength = 4;

// The floors a card reaches, written as everywhere else in the program; "all" when it is every
// floor of the block (allFloors, as Sel-All stores it) and no other.
QString floorsText(const QString &lift, const QString &allFloors)
{
    // A lift value that parses but differs in length from the block's all-floors value is shown as
    // "unreadable (…)" with the raw value. One equal to the all-floors value, ignoring case,
    // becomes "all".
    const Result<QString> written = floorsTextOfLift(lift);
    if (!written || lift.size() != allFloors.size())
        return QStringLiteral("unreadable (%1)").arg(lift);
    if (lift.compare(allFloors, Qt::CaseInsensitive) == 0)
        return QStringLiteral("all");
    return *written;
}

// The lines the last check kept ("0102  differs  pwd directory=6824 station=1234"), cut into
// their room, finding and details. Without passwords a differing password is named, its values
// left out.
QList<Difference> differencesOf(const QString &lines, bool withPasswords)
{
    static const QRegularExpression password(
        QStringLiteral("\\bpwd directory=[^ ,]* station=[^ ,]*"));
    QList<Difference> found;
    // Fields are separated by two spaces; single spaces stay inside the details, which rejoin
    // everything after the second field.
    const QString separator = QStringLiteral("  ");
    for (const QString &line : lines.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(separator);
        Difference difference;
        difference.room = parts.value(0).trimmed();
        difference.finding = parts.value(1).trimmed();
        difference.details = parts.mid(2).join(separator).trimmed();
        // The pattern's values stop at a space or comma, so only the password values are replaced
        // and the rest of the details line is kept.
        if (!withPasswords)
            difference.details.replace(password, QStringLiteral("pwd (not shown)"));
        found << difference;
    }
    return found;
}

// Reads the blocks below the prefix with their phones, door stations and cards, and the
// communities among the rows, into report; three queries however large the site.
Status readBelow(const DirectoryStore &store, const QString &prefix, Report &report,
                 QHash<QString, QString> &communityNames)
{
    QHash<QString, qsizetype> blockAt; // block Id, upper case
    QHash<QString, qsizetype> phoneAt; // phone Id, upper case: index in its block
    // Blocks already in the report from an earlier call by collectBlocks are left alone; only
    // those from firstBlock on are sorted at the end.
    const qsizetype firstBlock = report.blocks.size();
    const Status nodes = store.forEachNodeBelow(prefix, [&](const NodeRow &row) {
        switch (row.type) {
        case NodeKind::Community:
            communityNames.insert(row.Id.toUpper(), row.cn_name);
            report.communities << row;
            break;
        case NodeKind::Block: {
            blockAt.insert(row.Id.toUpper(), report.blocks.size());
            Block block;
            block.row = row;
            report.blocks << block;
            break;
        }
        case NodeKind::IndoorPhone: {
            // A phone is attached through the first eight characters of its Id, and only when that
            // block came earlier in this pass; otherwise it is left out of the report.
            const auto at = blockAt.constFind(row.Id.left(BlockIdLength).toUpper());
            if (at == blockAt.cend())
                break;
            Block &block = report.blocks[*at];
            phoneAt.insert(row.Id.toUpper(), block.phones.size());
            // Fields follow Phone's order: EquipNum as room, Username as host name, upfloor as
            // floor, MacNO as distributor and MacPort as port. The password is dropped here unless
            // passwords were asked for.
            block.phones << Phone{row.EquipNum,
                                  row.Username,
                                  row.upfloor,
                                  row.MacNO,
                                  row.MacPort,
                                  row.ring,
                                  report.withPasswords ? row.pwd : QString(),
                                  0};
            break;
        }
        default:
            break;
        }
    });
    if (!nodes)
        return nodes;

    const auto stations = store.doorStationsBelow(prefix);
    if (!stations)
        return stations.failure();
    for (const DoorStationRow &station : *stations) {
        // Stations of blocks not read in this pass are skipped, and a later station of the same
        // block replaces an earlier one.
        const auto at = blockAt.constFind(station.blockId.toUpper());
        if (at == blockAt.cend())
            continue;
        Block &block = report.blocks[*at];
        block.station = station;
        if (!station.differences.isEmpty())
            block.differences = differencesOf(station.differences, report.withPasswords);
    }

    QHash<qsizetype, QString> allFloorsOfBlock;
    // The all-floors value is worked out once per block index and reused for every later card of
    // that block.
    auto allFloors = [&](qsizetype index) {
        auto known = allFloorsOfBlock.constFind(index);
        if (known == allFloorsOfBlock.cend())
            known = allFloorsOfBlock.insert(
                index, liftOfAllFloors(NodeRules::floorsOf(report.blocks.at(index).row)));
        return *known;
    };
    const Status cards = store.forEachCardBelow(prefix, [&](const CardRow &card, int ownerKind) {
        const auto at = blockAt.constFind(card.owner.left(BlockIdLength).toUpper());
        if (at == blockAt.cend())
            return;
        Block &block = report.blocks[*at];
        QString room = card.owner.mid(BlockIdLength);
        const auto phone = phoneAt.constFind(card.owner.toUpper());
        // A card counts on its phone only when its owner is an indoor phone read in this pass. Any
        // other owner keeps the room part of its Id with " (no indoor phone)" appended.
        if (ownerKind == NodeKind::IndoorPhone && phone != phoneAt.cend())
            ++block.phones[*phone].cards;
        else
            room += QStringLiteral(" (no indoor phone)");
        block.cards << Card{card.cardnumber, room, floorsText(card.lift, allFloors(*at))};
    });
    if (!cards)
        return cards;

    for (qsizetype i = firstBlock; i < report.blocks.size(); ++i) {
        Block &block = report.blocks[i];
        std::stable_sort(block.cards.begin(), block.cards.end(), [](const Card &a, const Card &b) {
            // Stable order by room, then by number, both compared as plain strings, so "0102"
            // comes before "0105".
            return a.room != b.room ? a.room < b.room : a.number < b.number;
        });
    }
    return Status::success();
}

// Each block names its community. The communities listed are those read with the blocks (all of
// the directory's, or the one asked for) and those of blocks asked for one by one.
Status nameCommunities(const DirectoryStore &store, Report &report,
                       QHash<QString, QString> &communityNames)
{
    for (Block &block : report.blocks) {
        const QString id = block.row.Id.left(CommunityIdLength).toUpper();
        // A community not known yet is looked up once. A missing one is remembered with an empty
        // name, so it is neither queried again nor listed.
        if (!communityNames.contains(id)) {
            const auto community = store.nodeById(id);
            if (!community)
                return community.failure();
            communityNames.insert(id, *community ? (*community)->cn_name : QString());
            if (*community)
                report.communities << **community;
        }
        block.communityName = communityNames.value(id);
    }
    return Status::success();
}

Report emptyReport(const Options &options)
{
    Report report;
    report.title = options.title;
    report.made = options.made.isValid() ? options.made : QDateTime::currentDateTime();
    report.withPasswords = options.withPasswords;
    return report;
}

} // namespace

QString Block::doorStationText() const
{
    if (!station)
        return QStringLiteral("none");
    // The station number is read as an integer, so "01" shows as 1 and a non-number as 0.
    return QStringLiteral("station %1 gate %2").arg(station->station.toInt()).arg(station->gate);
}

QString Block::lastCheckText() const
{
    if (!station)
        return {};
    return station->checkedAt.isEmpty() ? QStringLiteral("never") : station->checkedAt;
}

QString Block::outcomeText() const
{
    // Empty both without a station and before a first check, even when an outcome is stored.
    return station && !station->checkedAt.isEmpty() ? station->outcome : QString();
}

int Report::phoneCount() const
{
    int count = 0;
    for (const Block &block : blocks)
        count += int(block.phones.size());
    return count;
}

int Report::cardCount() const
{
    int count = 0;
    for (const Block &block : blocks)
        count += int(block.cards.size());
    return count;
}

QString Report::totalsText() const
{
    auto counted = [](qsizetype n, const char *one, const char *many) {
        // The singular is used only for exactly one: "1 block", but "0 blocks" and "2 blocks".
        return QStringLiteral("%1 %2").arg(n).arg(QLatin1StringView(n == 1 ? one : many));
    };
    return counted(blocks.size(), "block", "blocks") + QStringLiteral(", ") +
           counted(phoneCount(), "indoor phone", "indoor phones") + QStringLiteral(", ") +
           counted(cardCount(), "card", "cards");
}

Result<Report> collect(const DirectoryStore &store, const QString &nodeId, const Options &options)
{
    Report report = emptyReport(options);
    QString prefix;
    if (!nodeId.isEmpty()) {
        const auto node = store.nodeById(nodeId);
        if (!node)
            return node.failure();
        if (!*node)
            return Error{QStringLiteral("There is no node %1.").arg(nodeId)};
        prefix = (*node)->Id;
        QString name = (*node)->cn_name;
        // An indoor phone stands for its block: the prefix is cut to eight characters, and the
        // title comes from the block, or from the bare prefix when no block node exists.
        if ((*node)->type == NodeKind::IndoorPhone) {
            prefix = prefix.left(BlockIdLength);
            const auto block = store.nodeById(prefix);
            if (!block)
                return block.failure();
            name = *block ? (*block)->cn_name : prefix;
        }
        // A title given in the options wins over the node's name.
        if (report.title.isEmpty())
            report.title = name;
    }
    QHash<QString, QString> communityNames;
    if (Status read = readBelow(store, prefix, report, communityNames); !read)
        return read.failure();
    if (Status named = nameCommunities(store, report, communityNames); !named)
        return named.failure();
    // With neither a node nor a title, the title is the single community's name, or otherwise "All
    // communities", which also covers the case where no community was read.
    if (report.title.isEmpty())
        report.title = report.communities.size() == 1 ? report.communities.first().cn_name
                                                      : QStringLiteral("All communities");
    return report;
}

Result<Report> collectBlocks(const DirectoryStore &store, const QStringList &blockIds,
                             const Options &options)
{
    Report report = emptyReport(options);
    QHash<QString, QString> communityNames;
    for (const QString &id : blockIds) {
        const auto node = store.nodeById(id);
        if (!node)
            return node.failure();
        // A failed lookup stops the whole report, but an Id that names nothing or names a
        // non-block is only skipped.
        if (!*node || (*node)->type != NodeKind::Block)
            continue;
        // Each block is read under its stored Id, and the sort in readBelow touches only the
        // blocks this call added.
        if (Status read = readBelow(store, (*node)->Id, report, communityNames); !read)
            return read.failure();
    }
    if (Status named = nameCommunities(store, report, communityNames); !named)
        return named.failure();
    if (report.title.isEmpty()) {
        QStringList names;
        for (const NodeRow &community : report.communities)
            names << community.cn_name;
        // The title joins the names of the listed communities, or is "Blocks" when none are
        // listed.
        report.title =
            names.isEmpty() ? QStringLiteral("Blocks") : names.join(QStringLiteral(", "));
    }
    return report;
}

} // namespace HandoverReport
