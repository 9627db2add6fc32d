#pragma once

// The values kept in the directory's tables (Tusers, Tcard, Tstation) and the tree they form.

#include <QList>
#include <QString>
#include <QVariant>

// The kind of a node, column Tusers.type.
namespace NodeKind {
inline constexpr int Community = 0;
inline constexpr int Block = 1;
inline constexpr int IndoorPhone = 2;
} // namespace NodeKind

// What a door station takes and a block holds: the limits of the values of a node.
namespace NodeLimits {
inline constexpr int MaxHostNameLength = 10;
inline constexpr int MaxDistributor = 253;
inline constexpr int MaxPort = 4;
inline constexpr int MaxRing = 3;
inline constexpr int PasswordDigits = 4;
inline constexpr int MaxFloorsAbove = 64;
inline constexpr int MaxFloorsBelow = 8;
inline constexpr int MaxIndoorPhones = 250;
inline constexpr int MaxHostNamesPerInitial = 40;
} // namespace NodeLimits

// One row of Tusers. Besides the kind, the numeric columns are carried as text, as dialogs,
// sheets and the detail panel hold them: the store converts a numeric text and refuses one
// that is not a number. A number read back is its decimal text; a missing value is empty.
struct NodeRow
{
    QString Id;       // parent's Id + own number in four characters
    QString EquipNum; // community, door-station or room number
    int type = NodeKind::Community;
    QString cn_name;   // the node's text in the tree
    QString Username;  // host name of an indoor phone
    QString MacNO;     // distributor 1..253
    QString MacPort;   // distributor port 1..4
    QString pwd;       // four-digit password, leading zeros kept
    QString ring;      // ring type 1..3
    QString upfloor;   // block: floors above ground; indoor phone: its floor
    QString downfloor; // block: floors below ground

    bool operator==(const NodeRow &) const = default;
};

// One row of Tstation: the door station of a block, and how it stood when last compared with
// the block (a verify or a sync).
struct DoorStationRow
{
    QString blockId;
    QString station;     // door-station number, four digits
    QString gate;        // gate port, one digit
    QString checkedAt;   // when last verified or synced, local time "yyyy-MM-dd HH:mm:ss"; empty
                         // when never
    QString outcome;     // "in step", "updated (3 differed)", "differs (3)", "failed: ..."
    QString differences; // what that check found different, one room per line

    // The StationCode of its runs: number and gate port, six digits ("000101").
    QString stationCode() const { return station + QStringLiteral("0") + gate; }
    bool operator==(const DoorStationRow &) const = default;
};

// One row of Tcard.
struct CardRow
{
    QString cardnumber; // ten digits, leading zeros kept
    QString owner;      // Id of the owning indoor phone
    QString lift;       // 18 hexadecimal characters: the floors the card may reach

    bool operator==(const CardRow &) const = default;
};

// A distributor and one of its ports.
struct DistributorPort
{
    int distributor = 1;
    int port = 1;

    bool operator==(const DistributorPort &) const = default;
};

// What lies below a node (its own row not counted).
struct SubtreeCount
{
    int blocks = 0;
    int indoorPhones = 0;
    int cards = 0;

    bool isEmpty() const { return blocks == 0 && indoorPhones == 0 && cards == 0; }
    bool operator==(const SubtreeCount &) const = default;
};

// The whole directory as the tree shows it: communities, their blocks, the blocks' indoor
// phones, each level in Id order.
struct BlockNode
{
    NodeRow row;
    QList<NodeRow> indoorPhones;

    bool operator==(const BlockNode &) const = default;
};

struct CommunityNode
{
    NodeRow row;
    QList<BlockNode> blocks;

    bool operator==(const CommunityNode &) const = default;
};

struct DirectoryTree
{
    QList<CommunityNode> communities;

    bool isEmpty() const { return communities.isEmpty(); }
    bool operator==(const DirectoryTree &) const = default;
};

// A block's indoor phones in the seven-column sheet layout: the titles of the first row, then
// one row per phone with numbers as integers, texts as texts and a missing value as null.
struct ExportTable
{
    QStringList titles;
    QList<QVariantList> rows;
};
