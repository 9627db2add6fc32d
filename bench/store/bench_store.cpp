// Directory store benchmark: generates directories of a given size and times loading the whole
// tree with the per-level queries and with the one-pass read, against a plain ordered scan of
// Tusers on the same file.
//
//   bench_store generate FILE COMMUNITIES BLOCKS PHONES
//   bench_store tree [--keep DIR] [CxBxP ...]     default sizes 2x5x50 10x20x100 50x40x250
//
// The tree command prints one line per size and exits with 1 when the one-pass read takes
// more than three times the plain scan.

#include "core/store/DirectoryStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <functional>

namespace {

// The one-pass read may take up to three times the plain scan, equal included. If any size goes
// above that, tree still prints every line but exits with 1.
constexpr double AllowedRatio = 3.0;

// Counts are per level: blocks are per community and phones per block, so each total is a product.
struct Size
{
    int communities = 0;
    int blocks = 0; // per community
    int phones = 0; // per block

    // Widened to qint64 before multiplying, because 9999 × 9999 × 9999 would overflow int.
    qint64 totalPhones() const { return qint64(communities) * blocks * phones; }
    // There is one row per community, block and phone: 50x40x250 gives 50 + 2,000 + 500,000 =
    // 502,050.
    qint64 totalRows() const { return communities + qint64(communities) * blocks + totalPhones(); }
    QString text() const
    {
        return QStringLiteral("%1x%2x%3").arg(communities).arg(blocks).arg(phones);
    }
};

// Accepts exactly three positive whole numbers, none above 9999, separated by x: "10x20x100"
// passes, while "10x20", "0x5x5" and "10x20xa" fail. size is assigned even when the text is
// refused.
bool parseSize(const QString &text, Size &size)
{
    const QStringList parts = text.split(u'x');
    if (parts.size() != 3)
        return false;
    bool ok[3];
    // The braces fill communities, blocks and phones in that order.
    size = {parts[0].toInt(&ok[0]), parts[1].toInt(&ok[1]), parts[2].toInt(&ok[2])};
    return ok[0] && ok[1] && ok[2] && size.communities > 0 && size.blocks > 0 && size.phones > 0 &&
           size.communities <= 9999 && size.blocks <= 9999 && size.phones <= 9999;
}

// Pads to four digits: 3 becomes "0003", and longer numbers are kept whole.
QString number(int n)
{
    return QString::number(n).rightJustified(4, u'0');
}

// Writes the directory through the store, in one unit so that the file is synced once.
Status generate(const QString &file, const Size &size)
{
    // Removing any old file first makes open start from an empty directory instead of adding to
    // rows already there.
    QFile::remove(file);
    DirectoryStore store;
    if (Status opened = store.open(file); !opened)
        return opened;
    // The first failing Status from an insert leaves the lambda at once and is what inTransaction
    // gets back.
    return store.inTransaction([&]() -> Status {
        for (int c = 1; c <= size.communities; ++c) {
            const QString communityId = number(c);
            const QString communityName = QStringLiteral("Community ") + communityId;
            if (Status s =
                    store.insertNode({communityId, communityId, NodeKind::Community, communityName,
                                      communityName, "1", "1", "6824", "1", "0", "0"});
                !s)
                return s;
            for (int b = 1; b <= size.blocks; ++b) {
                // Block ids extend the community id: community 2, block 7 is "00020007".
                const QString blockId = communityId + number(b);
                const QString blockName = QStringLiteral("Block  ") + number(b);
                if (Status s = store.insertNode({blockId, number(b), NodeKind::Block, blockName,
                                                 blockName, "1", "1", "6824", "1", "64", "0"});
                    !s)
                    return s;
                // p = 0 gives room "0101", host A1, distributor 1, port 1; p = 10 gives room
                // "0201"; p = 26 gives host A2, distributor 7, port 3.
                for (int p = 0; p < size.phones; ++p) {
                    // Rooms floor by floor, ten per floor; distributors fill four ports each.
                    const QString room = number((p / 10 + 1) * 100 + p % 10 + 1);
                    const QString host = QChar(u'A' + p % 26) + QString::number(p / 26 + 1);
                    NodeRow phone{blockId + room,
                                  room,
                                  NodeKind::IndoorPhone,
                                  room,
                                  host,
                                  QString::number(p / 4 + 1),
                                  QString::number(p % 4 + 1),
                                  "6824",
                                  "1",
                                  QString::number(p / 10 + 1),
                                  {}};
                    if (Status s = store.insertNodeWithDefaultDownfloor(phone); !s)
                        return s;
                }
            }
        }
        return Status::success();
    });
}

// The best of several runs, in milliseconds.
double bestOf(int runs, const std::function<bool()> &work)
{
    // -1 means no run has finished yet. Any run whose work returns false ends the loop with -1,
    // which treeCommand reports as a failed read; zero runs also give -1.
    double best = -1;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        if (!work())
            return -1;
        // Nanoseconds give fractions of a millisecond, which matters for the small sizes.
        const double ms = timer.nsecsElapsed() / 1e6;
        best = best < 0 ? ms : std::min(best, ms);
    }
    return best;
}

// Every row in Id order with every value fetched: what any reader of the whole table pays.
bool plainScan(const QString &file, qint64 &rows)
{
    // The database handle and the query live in their own scope, so they are gone before
    // removeDatabase, as Qt expects for a named connection.
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "bench-scan");
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery query(db);
            // Forward-only lets the driver drop each row once it is read instead of keeping them
            // all.
            query.setForwardOnly(true);
            ok = query.exec(QStringLiteral("SELECT * FROM Tusers ORDER BY Id"));
            // rows is reset only when the file opens; when it does not, rows keeps its old value
            // and the result is false.
            rows = 0;
            while (ok && query.next()) {
                // Eleven columns are fetched and their values discarded, so the scan pays for
                // every value as a reader of the whole table would.
                for (int column = 0; column < 11; ++column)
                    query.value(column);
                ++rows;
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("bench-scan");
    return ok;
}

// Sums the phones of every block of every community. The timed tree reads count as successful only
// when this equals the size's total.
qint64 phonesIn(const DirectoryTree &tree)
{
    qint64 phones = 0;
    for (const CommunityNode &community : tree.communities) {
        for (const BlockNode &block : community.blocks)
            phones += block.indoorPhones.size();
    }
    return phones;
}

// The three counts are joined with x and checked by parseSize: "generate f.mdb 2 5 50" checks
// "2x5x50". Bad arguments exit with 2; a failed generation exits with 1.
int generateCommand(const QStringList &args, QTextStream &out, QTextStream &err)
{
    Size size;
    if (args.size() != 4 || !parseSize(args.mid(1).join(u'x'), size)) {
        err << "usage: bench_store generate FILE COMMUNITIES BLOCKS PHONES" << Qt::endl;
        return 2;
    }
    QElapsedTimer timer;
    timer.start();
    if (Status made = generate(args[0], size); !made) {
        err << "bench_store: " << made.error() << Qt::endl;
        return 1;
    }
    out << "generated " << size.totalRows() << " rows (" << size.totalPhones() << " phones) in "
        << timer.elapsed() << " ms: " << args[0] << Qt::endl;
    return 0;
}

int treeCommand(QStringList args, QTextStream &out, QTextStream &err)
{
    QString keep;
    // --keep is recognised only as the first two arguments; everything after it is read as sizes.
    if (args.size() >= 2 && args[0] == QStringLiteral("--keep")) {
        keep = args[1];
        args = args.mid(2);
    }
    if (args.isEmpty())
        args = {QStringLiteral("2x5x50"), QStringLiteral("10x20x100"), QStringLiteral("50x40x250")};
    QList<Size> sizes;
    for (const QString &text : args) {
        Size size;
        if (!parseSize(text, size)) {
            err << "usage: bench_store tree [--keep DIR] [CxBxP ...]" << Qt::endl;
            return 2;
        }
        sizes << size;
    }

    // Without --keep the files are removed with the temporary folder when the command returns;
    // with it they stay and later runs reuse them.
    QTemporaryDir temporary;
    const QDir folder(keep.isEmpty() ? temporary.path() : keep);
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder.path())) {
        err << "bench_store: cannot create " << folder.path() << Qt::endl;
        return 1;
    }

    // The header uses the same widths as each result line. A negative width pads on the right, so
    // the size column is left-aligned.
    out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7\n")
               .arg("size (CxBxP)", -14)
               .arg("phones", 9)
               .arg("scan ms", 10)
               .arg("levels ms", 10)
               .arg("one-pass ms", 12)
               .arg("one-pass/scan", 14)
               .arg("levels/one-pass", 16);
    out.flush();

    bool withinLimit = true;
    for (const Size &size : sizes) {
        const QString file = folder.filePath(QStringLiteral("directory-%1.mdb").arg(size.text()));
        qint64 rows = 0;
        // A file is reused only when it exists, scans and holds exactly the expected number of
        // rows; a missing, unreadable or partial file is generated again.
        if (!QFileInfo::exists(file) || !plainScan(file, rows) || rows != size.totalRows()) {
            err << "generating " << size.text() << " ..." << Qt::endl;
            if (Status made = generate(file, size); !made) {
                err << "bench_store: " << made.error() << Qt::endl;
                return 1;
            }
        }

        // Small files are timed more often so that the best run is not noise.
        const int runs = size.totalRows() > 100000 ? 3 : 10;
        DirectoryStore store;
        if (Status opened = store.open(file); !opened) {
            err << "bench_store: " << opened.error() << Qt::endl;
            return 1;
        }
        plainScan(file, rows); // warm the file cache
        // The scan and both tree reads use the same file and the same run count, so their ratios
        // compare like with like.
        const double scan = bestOf(runs, [&] { return plainScan(file, rows); });
        const double levels = bestOf(runs, [&] {
            // A read counts only when it succeeds and returns every phone; otherwise bestOf gives
            // -1.
            auto tree = store.readTreeByLevels();
            return tree.ok() && phonesIn(*tree) == size.totalPhones();
        });
        const double onePass = bestOf(runs, [&] {
            auto tree = store.readTree();
            return tree.ok() && phonesIn(*tree) == size.totalPhones();
        });
        if (scan < 0 || levels < 0 || onePass < 0) {
            err << "bench_store: reading " << file << " failed" << Qt::endl;
            return 1;
        }
        // For example, a 100 ms scan with a 250 ms one-pass read gives 2.50 and passes; with a 310
        // ms read it gives 3.10 and fails.
        const double ratio = onePass / scan;
        // Stays false once any size fails, while the loop goes on to time and print the remaining
        // sizes.
        withinLimit = withinLimit && ratio <= AllowedRatio;
        // In the last column, a value above 1 means the one-pass read beat the per-level queries.
        out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7\n")
                   .arg(size.text(), -14)
                   .arg(size.totalPhones(), 9)
                   .arg(scan, 10, 'f', 1)
                   .arg(levels, 10, 'f', 1)
                   .arg(onePass, 12, 'f', 1)
                   .arg(ratio, 14, 'f', 2)
                   .arg(levels / onePass, 16, 'f', 2);
        out.flush();
    }
    if (!withinLimit) {
        err << "bench_store: the one-pass read took more than " << AllowedRatio
            << " times the plain scan" << Qt::endl;
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList args = app.arguments().mid(1);
    // With no arguments, the tree command runs on the default sizes.
    const QString command = args.isEmpty() ? QStringLiteral("tree") : args.takeFirst();
    if (command == QStringLiteral("generate"))
        return generateCommand(args, out, err);
    if (command == QStringLiteral("tree"))
        return treeCommand(args, out, err);
    // Any other command prints both usages and exits with 2.
    err << "usage: bench_store generate FILE COMMUNITIES BLOCKS PHONES\n"
           "       bench_store tree [--keep DIR] [CxBxP ...]"
        << Qt::endl;
    return 2;
}
