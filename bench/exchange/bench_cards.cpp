// Card sheet benchmark: 500 cards of a block of 250 indoor phones (two a room, hexadecimal and
// 26-bit numbers among them) written to an .xlsx sheet, then read, checked row by row and
// imported into the block. The best of five runs, each on a directory of its own in a temporary
// folder; the target is under 1 s.
//
//   bench_cards         prints the figure and the target

#include "core/cards/CardSheet.h"
#include "core/exchange/SheetReader.h"
#include "core/exchange/SheetWriter.h"
#include "core/store/DirectoryStore.h"
#include "core/store/NodeId.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <limits>

namespace {

constexpr qint64 TargetMs = 1000;
constexpr int Rooms = 250;
constexpr int CardsPerRoom = 2;
const QString BlockId = QStringLiteral("00010001");

NodeRow node(const QString &id, int type)
{
    NodeRow row;
    row.Id = id;
    row.EquipNum = id.right(4);
    row.type = type;
    row.cn_name = row.Username = id.right(4);
    row.MacNO = QString::number(1 + (id.right(4).toInt() - 1) / 4);
    row.MacPort = QString::number(1 + (id.right(4).toInt() - 1) % 4);
    row.ring = QStringLiteral("1");
    row.pwd = QStringLiteral("6824");
    row.upfloor = QStringLiteral("30");
    row.downfloor = QStringLiteral("2");
    return row;
}

// Rooms 0001 to 0250, two cards each: one as ten digits, one in hexadecimal or 26-bit form.
ExportTable sheet()
{
    ExportTable table;
    table.titles = QStringList{CardSheet::RoomTitle, CardSheet::CardTitle, CardSheet::FloorsTitle};
    for (int room = 1; room <= Rooms; ++room) {
        const QString roomText = QString::number(room).rightJustified(4, u'0');
        const quint32 number = 5000000u + quint32(room) * 7u;
        table.rows.append(QVariantList{roomText, QString::number(number).rightJustified(10, u'0'),
                                       QStringLiteral("1-%1,-1").arg(1 + room % 30)});
        const QString other =
            room % 2 == 0
                ? QStringLiteral("0x%1").arg(number + 1, 0, 16)
                : QStringLiteral("%1,%2").arg((number + 1) / 65536).arg((number + 1) % 65536);
        table.rows.append(QVariantList{roomText, other, QStringLiteral("all")});
    }
    return table;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("cards.xlsx"));
    if (!writeSheetFile(file, sheet()))
        qFatal("cannot write the sheet");

    qint64 best = std::numeric_limits<qint64>::max();
    for (int run = 0; run < 5; ++run) {
        const QString database = dir.filePath(QStringLiteral("run%1/indoorphone.mdb").arg(run));
        DirectoryStore store;
        if (!store.open(database))
            qFatal("cannot create the directory");
        (void)store.insertNode(node(QStringLiteral("0001"), NodeKind::Community));
        (void)store.insertNode(node(BlockId, NodeKind::Block));
        for (int room = 1; room <= Rooms; ++room)
            (void)store.insertNode(
                node(NodeId::childOf(BlockId, QString::number(room)), NodeKind::IndoorPhone));

        QElapsedTimer timer;
        timer.start();
        const auto read = readFirstWorksheet(file);
        if (!read || !read->has_value())
            qFatal("cannot read the sheet");
        const CardSheet::ImportPlan plan = CardSheet::plan(store, BlockId, **read, {});
        const auto imported = CardSheet::import(store, plan);
        best = std::min(best, timer.elapsed());
        if (!imported || imported->added != Rooms * CardsPerRoom)
            qFatal("the import did not add every card: %s", qPrintable(plan.summary()));
    }
    out << "read, check and import 500 cards of a block from an .xlsx sheet: " << best
        << " ms (target under " << TargetMs << " ms)" << Qt::endl;
    return 0;
}
