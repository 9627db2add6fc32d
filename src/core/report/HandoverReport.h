#pragma once

// What a handover report tells of a site: its communities and blocks, each block with its door
// station and how it stood at the last verify or sync, its indoor phones and its cards. Read
// from the directory in one pass, apart from how it is put on paper (ReportPdf).

#include "core/common/Result.h"
#include "core/store/NodeRow.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class DirectoryStore;

namespace HandoverReport {

struct Phone
{
    QString room;
    QString hostName;
    QString floor;
    QString distributor;
    QString port;
    QString ring;
    QString password; // empty unless the report was asked for with passwords
    int cards = 0;
};

struct Card
{
    QString number;
    QString room;   // "0102", or "0105 (no indoor phone)" for a card whose phone is gone
    QString floors; // "1-4,-1", "all" (every floor of the block), "none"
};

// One room of what the last check found different: "0102", "differs", "pwd directory=6824
// station=1234" ("pwd (not shown)" in a report without passwords).
struct Difference
{
    QString room;
    QString finding;
    QString details;
};

struct Block
{
    NodeRow row;
    QString communityName;
    std::optional<DoorStationRow> station;
    QList<Phone> phones;
    QList<Card> cards;
    // Of the last verify or sync, when it found any.
    QList<Difference> differences;

    // "station 1 gate 1", or "none".
    QString doorStationText() const;
    // "2026-12-13 05:23:01", "never" before a first check, empty without a door station.
    QString lastCheckText() const;
    QString outcomeText() const;
};

struct Report
{
    QString title;
    QDateTime made;
    bool withPasswords = false;
    QList<NodeRow> communities; // those with a block in the report, or the one asked for
    QList<Block> blocks;

    int phoneCount() const;
    int cardCount() const;
    // "3 blocks, 26 indoor phones, 1 card"
    QString totalsText() const;
};

struct Options
{
    QString title; // empty: the node's name
    bool withPasswords = false;
    QDateTime made; // when the report is made; now when not given
};

// The report of the node: a community's blocks, a block (an indoor phone stands for its block),
// or every block of the directory for an empty Id. Fails when the Id names no node.
Result<Report> collect(const DirectoryStore &store, const QString &nodeId, const Options &options);

// The report of these blocks, in the order given (the blocks a sync or a verify covered); Ids
// that name no block are left out.
Result<Report> collectBlocks(const DirectoryStore &store, const QStringList &blockIds,
                             const Options &options);

} // namespace HandoverReport
