// Spreadsheet import benchmark: a full block of 250 indoor phones read from a CSV file and
// imported into a block that already holds 250, and a sheet of 10,000 rows, which the import
// refuses at the block's 250th phone. Each is the best of five runs, on a directory in a
// temporary folder.
//
//   bench_import        prints the figures; exit status 1 when a target is missed:
//                       250 rows under 200 ms, 10,000 rows refused under 1 s

#include "core/exchange/SheetImport.h"
#include "core/exchange/SheetReader.h"
#include "core/store/DirectoryStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>

namespace {

constexpr qint64 FullBlockTargetMs = 200;
constexpr qint64 LargeSheetTargetMs = 1000;
const QString BlockId = QStringLiteral("00010001");

NodeRow node(const QString &id, int type)
{
    NodeRow row;
    row.Id = id;
    row.EquipNum = id.right(4);
    row.type = type;
    row.cn_name = row.Username = id;
    row.MacNO = row.MacPort = row.ring = QStringLiteral("1");
    row.pwd = QStringLiteral("6824");
    row.upfloor = QStringLiteral("64");
    row.downfloor = QStringLiteral("0");
    return row;
}

// rows data rows of distinct rooms, host names (initials A to Y, 40 a letter at most) and
// distributor ports.
QByteArray sheetText(int rows)
{
    QByteArray text = "indoorphone,Username,Floor,MacNO,MacPort,Password,ring\n";
    for (int i = 0; i < rows; ++i)
        text += QByteArray::number(1000 + i) + ',' + char('A' + i % 25) + QByteArray::number(i) +
                ",1," + QByteArray::number(1 + i / 4) + ',' + QByteArray::number(1 + i % 4) +
                ",0123,1\n";
    return text;
}

// Best of five: reading the file and importing it into a block of 250 phones.
qint64 timeImport(const QString &file, ImportOutcome::Ending expected, const QString &folder)
{
    qint64 best = std::numeric_limits<qint64>::max();
    for (int run = 0; run < 5; ++run) {
        DirectoryStore store;
        if (!store.open(folder + QStringLiteral("/run%1.mdb").arg(run)))
            qFatal("cannot create the directory");
        (void)store.insertNode(node(QStringLiteral("0001"), NodeKind::Community));
        (void)store.insertNode(node(BlockId, NodeKind::Block));
        const auto before = readFirstWorksheet(file);
        if (!before || !before->has_value())
            qFatal("cannot read the sheet");
        (void)importSheet(store, BlockId, **before); // the block holds 250 phones, or fewer

        QElapsedTimer timer;
        timer.start();
        const auto sheet = readFirstWorksheet(file);
        const ImportOutcome outcome = importSheet(store, BlockId, **sheet);
        best = std::min(best, timer.elapsed());
        if (outcome.ending != expected)
            qFatal("the import ended otherwise than expected: %s", qPrintable(outcome.message));
        store.close();
        QFile::remove(folder + QStringLiteral("/run%1.mdb").arg(run));
    }
    return best;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir dir;
    auto write = [&dir](const QString &name, const QByteArray &text) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(name));
        file.write(text);
        return file.fileName();
    };

    const qint64 full =
        timeImport(write("250.csv", sheetText(250)), ImportOutcome::Finished, dir.path());
    const qint64 large =
        timeImport(write("10000.csv", sheetText(10000)), ImportOutcome::CheckFailed, dir.path());
    out << "read and import 250 rows into a block of 250: " << full << " ms (target "
        << FullBlockTargetMs << " ms)\n";
    out << "read 10,000 rows, refused at the 251st phone: " << large << " ms (target "
        << LargeSheetTargetMs << " ms)\n";
    const bool met = full < FullBlockTargetMs && large < LargeSheetTargetMs;
    out << (met ? "targets met" : "a target was missed") << Qt::endl;
    return met ? 0 : 1;
}
