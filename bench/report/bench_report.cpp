// Handover report benchmark: a community of many indoor phones (blocks of 250, one card per
// phone, every block's door station checked, one block with differences) is written to a
// directory, then its report is read from the directory and written as a PDF, each timed.
//
//   bench_report [--phones N] [--cards-per-phone K] [--keep FILE.pdf]
//
// Prints the times and the size of the PDF; the aim is a community of 10,000 phones in under
// five seconds, read and written.

#include "core/link/Unit_funcs.h"
#include "core/report/HandoverReport.h"
#include "core/report/ReportPdf.h"
#include "core/store/DirectoryStore.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

// Pads to four digits without cutting longer values: 7 gives "0007", and room 101 gives "0101".
QString number(int n)
{
    return QString::number(n).rightJustified(4, u'0');
}

// Builds the whole community inside one call to the store's inTransaction. Each insert's Status is
// checked at once, and the first failure is returned out of the lambda; otherwise the result is
// success.
Status generate(DirectoryStore &store, int phones, int cardsPerPhone)
{
    return store.inTransaction([&]() -> Status {
        if (Status s = store.insertNode({"0001", "0001", NodeKind::Community, "Harbour View",
                                         "Harbour View", "1", "1", "6824", "1", "0", "0"});
            !s)
            return s;
        // Rounds up so that a partly filled last block still exists: with a limit of 250, 10,000
        // phones give 40 blocks and 10,001 give 41.
        const int blocks = (phones + NodeLimits::MaxIndoorPhones - 1) / NodeLimits::MaxIndoorPhones;
        // One running card number serves all blocks, so no two cards share a number; padded to ten
        // digits, the first is "0010000000".
        quint32 card = 10000000;
        for (int b = 1; b <= blocks; ++b) {
            // Block ids extend the community id: block 3 is "00010003".
            const QString blockId = QStringLiteral("0001") + number(b);
            const QString blockName = QStringLiteral("Tower ") + QString::number(b);
            if (Status s = store.insertNode({blockId, number(b), NodeKind::Block, blockName,
                                             blockName, "1", "1", "6824", "1", "25", "2"});
                !s)
                return s;
            // Every block gets a door station, so the report has one to show for each block.
            if (Status s = store.setDoorStation(blockId, number(b), "1"); !s)
                return s;
            // Only block 1 records differences; its text lists two rooms, which matches the "(2)"
            // in its result.
            const bool differs = b == 1;
            if (Status s = store.recordCheck(
                    blockId, "2026-12-13 05:23:01",
                    differs ? QStringLiteral("differs (2)") : QStringLiteral("in step"),
                    differs ? QStringLiteral("0101  differs  pwd directory=6824 station=1234\n"
                                             "0102  missing")
                            : QString());
                !s)
                return s;
            // Full blocks take the limit and the last block takes the rest: with 250 a block,
            // block 41 of 10,001 phones holds 10,001 - 40 × 250 = 1.
            const int inBlock =
                qMin(NodeLimits::MaxIndoorPhones, phones - (b - 1) * NodeLimits::MaxIndoorPhones);
            // Rooms run 0101 to 0110 on floor 1, then 0201: p = 9 gives (0 + 1) × 100 + 9 + 1 =
            // 110, and p = 10 gives 201.
            for (int p = 0; p < inBlock; ++p) {
                // Ten rooms a floor; distributors fill four ports each.
                const QString room = number((p / 10 + 1) * 100 + p % 10 + 1);
                // Letters cycle from A to Z and the number counts the rounds: p = 0 is A1, p = 25
                // is Z1, p = 26 is A2.
                const QString host = QChar(u'A' + p % 26) + QString::number(p / 26 + 1);
                // Distributor and port come from p / 4 + 1 and p % 4 + 1, so p = 5 gives
                // distributor 2, port 2; the floor field p / 10 + 1 is the floor in the room
                // number.
                const NodeRow phone{blockId + room,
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
                for (int c = 0; c < cardsPerPhone; ++c) {
                    FloorFlags floors{};
                    // The floor index is offset by eight: phones on floor 1 (p below 10) set index
                    // 8.
                    floors[8 + p / 10] = 1; // the phone's own floor
                    // c % 2 gives the garage only to odd-numbered cards (c = 1, 3, ...), so with
                    // the default of one card a phone no card reaches the garage.
                    floors[0] = c % 2;      // and the garage, for every other card
                    if (Status s =
                            store.insertCard({QString::number(card++).rightJustified(10, u'0'),
                                              phone.Id, PackFloorBits(floors)});
                        !s)
                        return s;
                }
            }
        }
        return Status::success();
    });
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    int phones = 10000;
    int cardsPerPhone = 1;
    QString keep;
    QStringList args = app.arguments().mid(1);
    // Options come in pairs, each taken together with its value. An option at the end with no
    // value, an unknown option, or a value that is not a number sets ok to false.
    while (!args.isEmpty()) {
        const QString arg = args.takeFirst();
        bool ok = !args.isEmpty();
        const QString value = ok ? args.takeFirst() : QString();
        if (arg == QStringLiteral("--phones"))
            phones = value.toInt(&ok);
        else if (arg == QStringLiteral("--cards-per-phone"))
            cardsPerPhone = value.toInt(&ok);
        else if (arg == QStringLiteral("--keep"))
            keep = value;
        else
            ok = false;
        // Checked after each pair, so --phones 0 or a negative card count prints the usage and
        // exits with 2; --cards-per-phone 0 is allowed and writes no cards.
        if (!ok || phones < 1 || cardsPerPhone < 0) {
            err << "usage: bench_report [--phones N] [--cards-per-phone K] [--keep FILE.pdf]"
                << Qt::endl;
            return 2;
        }
    }

    // The temporary folder holds the directory file and, unless --keep names another path, the
    // PDF; both are removed when main returns.
    QTemporaryDir folder;
    DirectoryStore store;
    if (Status opened = store.open(folder.filePath(QStringLiteral("indoorphone.mdb"))); !opened) {
        err << "bench_report: " << opened.error() << Qt::endl;
        return 1;
    }
    QElapsedTimer timer;
    // This first timing covers generation only, not opening the file.
    timer.start();
    if (Status made = generate(store, phones, cardsPerPhone); !made) {
        err << "bench_report: " << made.error() << Qt::endl;
        return 1;
    }
    out << "directory: " << phones << " indoor phones, " << phones * cardsPerPhone
        << " cards, written in " << timer.elapsed() << " ms" << Qt::endl;

    timer.restart();
    // The report covers community "0001", the only community that generate writes.
    const auto report = HandoverReport::collect(store, QStringLiteral("0001"), {});
    if (!report) {
        err << "bench_report: " << report.error() << Qt::endl;
        return 1;
    }
    const qint64 readMs = timer.elapsed();

    // A --keep path lies outside the temporary folder, so that PDF survives the run.
    const QString file = keep.isEmpty() ? folder.filePath(QStringLiteral("report.pdf")) : keep;
    timer.restart();
    if (Status written = ReportPdf::write(*report, file); !written) {
        err << "bench_report: " << written.error() << Qt::endl;
        return 1;
    }
    const qint64 writeMs = timer.elapsed();
    // The total adds only reading and writing, the two steps the five-second aim covers; the size
    // is given in whole KiB, rounded down.
    out << "read " << readMs << " ms, PDF " << writeMs << " ms, total " << readMs + writeMs
        << " ms (aim: under 5000 ms); " << report->blocks.size() << " blocks, "
        << QFileInfo(file).size() / 1024 << " KiB" << Qt::endl;
    return 0;
}
