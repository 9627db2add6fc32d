#pragma once

// A directory in a temporary file for the core tests of directory editing.
//
// Community 0001 has blocks 0001 to 0003; community 0003 has none. Blocks have 64 floors above
// ground unless said otherwise; indoor phones are on floor 1.
// Block 00010001 (18 floors above, 2 below; password 1357, ring 3): rooms 0101 "tom" on
//   distributor 2 port 3, and 0102 "Baker" on distributor 3 port 2.
// Block 00010002: 40 host names with the initial A, in both cases (A1..A20, a21..a40).
// Block 00010003: 39 host names with the initial A (A1..A39).
// The phones of blocks 2 and 3 use distributors 50 and up.

#include "core/store/DirectoryStore.h"

#include <QTemporaryDir>
#include <QTest>

inline NodeRow coreNode(const QString &id, int type, const QString &name,
                        const QString &distributor = "1", const QString &port = "1")
{
    // Blocks have 64 floors above ground, indoor phones are on floor 1.
    const QString up = type == NodeKind::Block ? "64" : type == NodeKind::IndoorPhone ? "1" : "0";
    NodeRow row{id, id.right(4), type, name, name, distributor, port, "6824", "1", up, "0"};
    if (type == NodeKind::IndoorPhone)
        row.cn_name = row.EquipNum;
    return row;
}

struct CoreFixture
{
    QTemporaryDir dir;
    DirectoryStore store;

    CoreFixture()
    {
        QVERIFY(store.open(dir.filePath("indoorphone.mdb")).ok());
        NodeRow blockA = coreNode("00010001", NodeKind::Block, "Block A");
        blockA.upfloor = "18";
        blockA.downfloor = "2";
        blockA.pwd = "1357";
        blockA.ring = "3";
        QList<NodeRow> rows = {
            coreNode("0001", NodeKind::Community, "Green Park"),
            coreNode("0003", NodeKind::Community, "River Side"),
            blockA,
            coreNode("00010002", NodeKind::Block, "Block B"),
            coreNode("00010003", NodeKind::Block, "Block C"),
            coreNode("000100010101", NodeKind::IndoorPhone, "tom", "2", "3"),
            coreNode("000100010102", NodeKind::IndoorPhone, "Baker", "3", "2"),
        };
        auto initials = [&rows](const QString &blockId, int count) {
            for (int i = 1; i <= count; ++i) {
                const QString host = (i <= 20 ? "A" : "a") + QString::number(i);
                rows << coreNode(blockId + QString::asprintf("01%02d", i), NodeKind::IndoorPhone,
                                 host, QString::number(50 + (i - 1) / 4),
                                 QString::number((i - 1) % 4 + 1));
            }
        };
        initials("00010002", 40);
        initials("00010003", 39);
        const Status written = store.inTransaction([&]() -> Status {
            for (const NodeRow &row : rows) {
                if (Status inserted = store.insertNode(row); !inserted)
                    return inserted;
            }
            return Status::success();
        });
        QVERIFY2(written.ok(), qPrintable(written.error()));
    }
};
