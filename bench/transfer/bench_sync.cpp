// A site sync against a simulated line of door stations as a building has them: a line at a
// real speed, each door station busy while it writes a record. Every block's door station holds
// what the directory says but one, which differs in two rooms.
//
//   bench_sync [--blocks N] [--phones N] [--baud B] [--busy-ms MS] [--drop P] [--seed S]
//
// Defaults: 10 blocks of 250 phones, 9600 baud, 40 ms busy, no lost replies, fast pace. It
// times the sync, then, on the same line, a verify of one block and a download of one block on
// their own. Target: the sync within 1.2 times verifying every block, downloading one and
// verifying it again. Exit status 1 when it is missed or a block does not end in step.

#include "DoorStationSimulator.h"

#include "core/link/DoorCommands.h"
#include "core/link/SerialLink.h"
#include "core/link/Unit_funcs.h"
#include "core/store/DirectoryStore.h"
#include "core/transfer/SiteSync.h"
#include "core/transfer/TransferJobs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <optional>

namespace {

constexpr double Target = 1.2;
QTextStream out(stdout);

struct Options
{
    int blocks = 10;
    int phones = 250;
    int baud = 9600;
    int busyMs = 40;
    double drop = 0;
    quint32 seed = 7;
};

QString blockId(int block)
{
    return QStringLiteral("0001%1").arg(block, 4, 10, QLatin1Char('0'));
}

QString stationCode(int block)
{
    return QStringLiteral("%1").arg(block, 4, 10, QLatin1Char('0')) + QStringLiteral("01");
}

NodeRow node(const QString &id, int type, const QString &name)
{
    NodeRow row;
    row.Id = id;
    row.EquipNum = id.right(4);
    row.type = type;
    row.cn_name = row.Username = name;
    row.MacNO = row.MacPort = row.ring = QStringLiteral("1");
    row.pwd = QStringLiteral("1234");
    return row;
}

// The site: one community, its blocks of phones (four per distributor, host names spread over
// the alphabet), each block's door station kept.
Status writeSite(DirectoryStore &store, const Options &options)
{
    if (Status added = store.insertNode(
            node(QStringLiteral("0001"), NodeKind::Community, QStringLiteral("Bench")));
        !added)
        return added;
    for (int b = 1; b <= options.blocks; ++b) {
        NodeRow block = node(blockId(b), NodeKind::Block, QStringLiteral("Block %1").arg(b));
        block.upfloor = QStringLiteral("64");
        block.downfloor = QStringLiteral("0");
        if (Status added = store.insertNode(block); !added)
            return added;
        for (int i = 0; i < options.phones; ++i) {
            const int floor = i / 10 + 1;
            const QString room =
                QStringLiteral("%1").arg(floor * 100 + i % 10 + 1, 4, 10, QLatin1Char('0'));
            NodeRow phone = node(block.Id + room, NodeKind::IndoorPhone, room);
            phone.Username = QChar(u'A' + i % 26) + QStringLiteral("oom") + room;
            phone.MacNO = QString::number(1 + i / 4);
            phone.MacPort = QString::number(1 + i % 4);
            phone.upfloor = QString::number(floor);
            phone.downfloor = QStringLiteral("0");
            if (Status added = store.insertNode(phone); !added)
                return added;
        }
        if (Status kept = store.setDoorStation(block.Id, block.EquipNum, QStringLiteral("1"));
            !kept)
            return kept;
    }
    return Status::success();
}

struct Line
{
    DoorStationSimulator sim;
    ReceiverRegistry receivers;
    SerialLink link{&receivers};

    bool open(const Options &options)
    {
        sim.setAcknowledge(true);
        sim.setOnlyDeclaredStations(true);
        sim.faults().baud = options.baud;
        sim.faults().busyMs = options.busyMs;
        sim.faults().dropFraction = options.drop;
        sim.faults().dropSeed = options.seed;
        return sim.open() && link.open(PortSettings{.port = sim.slavePath()});
    }
};

// One run of the engine on the line, with one re-down of what failed; its time.
qint64 timeRun(Line &line, const std::function<Status(TransferEngine &)> &setUp)
{
    TransferEngine engine([&line](const QByteArray &frame) { return line.link.write(frame); });
    engine.setPaceMode(PaceMode::Fast);
    if (!setUp(engine))
        return -1;
    const ReceiverRegistration registration(&line.receivers, &engine, {ReceiverRole::TransferRun});
    QEventLoop loop;
    bool redone = false;
    QObject::connect(&engine, &TransferEngine::runEnded, &loop, [&](RunEnd end) {
        if (end == RunEnd::PassFinished && engine.redownOffered() && !redone) {
            redone = true;
            engine.redownFailed();
            return;
        }
        loop.quit();
    });
    QElapsedTimer clock;
    clock.start();
    engine.start();
    loop.exec();
    return clock.elapsed();
}

std::optional<Options> parse(QStringList args)
{
    Options options;
    while (!args.isEmpty()) {
        const QString option = args.takeFirst();
        if (args.isEmpty())
            return std::nullopt;
        const QString value = args.takeFirst();
        bool ok = true;
        if (option == QStringLiteral("--blocks"))
            options.blocks = value.toInt(&ok);
        else if (option == QStringLiteral("--phones"))
            options.phones = value.toInt(&ok);
        else if (option == QStringLiteral("--baud"))
            options.baud = value.toInt(&ok);
        else if (option == QStringLiteral("--busy-ms"))
            options.busyMs = value.toInt(&ok);
        else if (option == QStringLiteral("--drop"))
            options.drop = value.toDouble(&ok);
        else if (option == QStringLiteral("--seed"))
            options.seed = value.toUInt(&ok);
        else
            return std::nullopt;
        if (!ok || options.blocks < 2 || options.blocks > 99 || options.phones < 3 ||
            options.phones > 250 || options.baud < 1)
            return std::nullopt;
    }
    return options;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const auto options = parse(app.arguments().mid(1));
    if (!options) {
        out << "usage: bench_sync [--blocks N] [--phones N] [--baud B] [--busy-ms MS] [--drop P] "
               "[--seed S]"
            << Qt::endl;
        return 2;
    }
    QTemporaryDir home;
    DirectoryStore store;
    if (!store.open(home.filePath(QStringLiteral("indoorphone.mdb"))) ||
        !store.inTransaction([&] { return writeSite(store, *options); })) {
        out << "cannot make the directory" << Qt::endl;
        return 1;
    }
    Line line;
    if (!line.open(*options)) {
        out << "cannot open the line" << Qt::endl;
        return 1;
    }
    const int differing = std::min(3, options->blocks);
    for (int b = 1; b <= options->blocks; ++b) {
        QVector<StoredPhone> held =
            phonesDownloaded(downloadJobs(store, blockId(b)).value(), stationCode(b)).value();
        if (b == differing) {
            held[0].password = QStringLiteral("6824");
            held[1].ring = 3;
        }
        line.sim.addStation(stationCode(b));
        line.sim.setPhones(stationCode(b), held);
    }
    out << QStringLiteral("%1 blocks of %2 phones, %3 baud, door stations busy %4 ms after each "
                          "record, %5 of the replies lost, block %6 differs in 2 rooms")
               .arg(options->blocks)
               .arg(options->phones)
               .arg(options->baud)
               .arg(options->busyMs)
               .arg(options->drop)
               .arg(differing)
        << Qt::endl;

    SiteSync sync(store, [&line](const QByteArray &frame) { return line.link.write(frame); },
                  TransferPacing(), {PaceMode::Fast, false});
    if (!sync.plan(QStringLiteral("0001"))) {
        out << "cannot plan the sync" << Qt::endl;
        return 1;
    }
    QEventLoop loop;
    QObject::connect(&sync, &SiteSync::finished, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    QObject::connect(&sync, &SiteSync::blockChanged, &loop, [&](int index) {
        out << QStringLiteral("  %1 ms  ").arg(clock.elapsed(), 7) << sync.blocks().at(index).line()
            << Qt::endl;
    });
    const ReceiverRegistration registration(&line.receivers, &sync, {ReceiverRole::TransferRun});
    clock.start();
    sync.start();
    loop.exec();
    const qint64 syncMs = clock.elapsed();
    const SyncCounts counts = sync.counts();

    // The same work one run at a time: a verify of a block in step, a download of a block.
    const auto phones = downloadJobs(store, blockId(1)).value();
    const qint64 verifyMs = timeRun(line, [&](TransferEngine &engine) {
        return engine.setVerify({stationCode(1), phones});
    });
    const qint64 downloadMs = timeRun(line, [&](TransferEngine &engine) {
        return engine.setDownload({stationCode(1), phones, true, true});
    });
    const double expected = double(options->blocks + 1) * verifyMs + downloadMs;
    const bool met =
        counts.updated == 1 && counts.inStep == options->blocks - 1 && syncMs <= Target * expected;
    out << QStringLiteral("sync %1 ms (%2); one verify %3 ms, one download %4 ms: %5 verifies + "
                          "1 download = %6 ms, sync/that %7 (target %8)%9")
               .arg(syncMs)
               .arg(counts.summary(false))
               .arg(verifyMs)
               .arg(downloadMs)
               .arg(options->blocks + 1)
               .arg(expected, 0, 'f', 0)
               .arg(syncMs / expected, 0, 'f', 2)
               .arg(Target)
               .arg(met ? QString() : QStringLiteral("  MISSED"))
        << Qt::endl;
    return met ? 0 : 1;
}
