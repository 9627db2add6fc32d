/*
 * Builds a small fixed directory in a program folder's database for window tests. fixtureNode
 * fills one NodeRow with shared defaults, and writeFixtureDirectory opens the store and inserts
 * seven rows through it. A failed QVERIFY in either helper returns only from that helper, so a
 * caller must check for failure before going on.
 */
#pragma once

// A small directory in a temporary program folder, for window tests.

#include "core/common/ProgramFolder.h"
#include "core/store/DirectoryStore.h"

#include <QTemporaryDir>
#include <QTest>

inline NodeRow fixtureNode(const QString &id, int type, const QString &name,
                           const QString &host = {}, const QString &floor = QStringLiteral("1"),
                           const QString &port = QStringLiteral("1"))
{
    NodeRow row;
    row.Id = id;
    // EquipNum is the last four characters of the Id, so "000100010102" gives "0102"; Username
    // falls back to the name when no host is given.
    row.EquipNum = id.right(4);
    row.type = type;
    row.cn_name = name;
    row.Username = host.isEmpty() ? name : host;
    row.MacNO = QStringLiteral("1");
    row.MacPort = port;
    row.pwd = QStringLiteral("6824");
    row.ring = QStringLiteral("1");
    // Blocks always get floors 18 and 2 and ignore the floor argument, so a block's floor is never
    // set from the caller; other kinds take floor with downfloor "0".
    row.upfloor = type == NodeKind::Block ? QStringLiteral("18") : floor;
    row.downfloor = type == NodeKind::Block ? QStringLiteral("2") : QStringLiteral("0");
    return row;
}

// Two communities; the first with two blocks, the first block with three indoor phones on
// distributor 1, ports 1 to 3.
inline void writeFixtureDirectory(const ProgramFolder &folder)
{
    DirectoryStore store;
    QVERIFY(store.open(folder.databaseFile()).ok());
    // Each parent is listed before its children, and Clark's floor "-2" tests a value below
    // ground.
    const QList<NodeRow> rows = {
        fixtureNode("0001", NodeKind::Community, "Green Park"),
        fixtureNode("00010001", NodeKind::Block, "Block A"),
        fixtureNode("000100010101", NodeKind::IndoorPhone, "0101", "Adams", "1"),
        fixtureNode("000100010102", NodeKind::IndoorPhone, "0102", "Baker", "1", "2"),
        fixtureNode("000100010201", NodeKind::IndoorPhone, "0201", "Clark", "-2", "3"),
        fixtureNode("00010002", NodeKind::Block, "Block B"),
        fixtureNode("0002", NodeKind::Community, "River Side"),
    };
    for (const NodeRow &row : rows)
        QVERIFY(store.insertNode(row).ok());
}
