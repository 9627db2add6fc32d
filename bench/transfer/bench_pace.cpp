// Standard and fast pacing against a door-station simulator that behaves like a building's:
// a line at a real speed, a door station busy while it writes each record, replies lost now and
// then.
//
//   bench_pace [--phones N] [--baud B] [--busy-ms MS] [--drop P] [--seed S] [--pace
//   both|fast|standard]
//
// Defaults: 250 phones, 9600 baud, 40 ms busy, no lost replies, both paces. For each pace it
// downloads the phones with host information, then reads them back into a block, and prints
// each time, the wire time of the exchanges (request, acknowledgement, reply, acknowledgement,
// at the line's speed, 8N1), the door station's busy time, and the ratio fast / wire. A run whose
// jobs do not all succeed is sent again once (re-down), as an installer would.
//
// Targets: fast within 1.5 times the wire time plus the busy time, every job succeeded; the
// standard pace is the table's waits plus the wire time. Exit status 1 when a target is missed.
// The standard pace takes its full time: about 9 minutes per 250-phone run at 9600 baud.

#include "DoorStationSimulator.h"

#include "core/link/DoorCommands.h"
#include "core/link/SerialLink.h"
#include "core/store/DirectoryStore.h"
#include "core/transfer/ReadBackKeeping.h"
#include "core/transfer/TransferEngine.h"
#include "core/transfer/TransferJobs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTextStream>

#include <optional>

namespace {

constexpr double FastTarget = 1.5;
constexpr double BitsPerByte = 10.0; // 8N1: start, eight data bits, stop
const QString Station = QStringLiteral("000101");
const QString BlockId = QStringLiteral("00010001");

QTextStream out(stdout);

struct Options
{
    int phones = 250;
    int baud = 9600;
    int busyMs = 40;
    double drop = 0;
    quint32 seed = 7; // the same replies lost in every run of the benchmark
    bool standard = true;
    bool fast = true;
};

// The block's phones: four per distributor, host names spread over the alphabet (at most 40
// per initial in a block).
QList<TIndoorPhoneItem> phones(int count)
{
    QList<TIndoorPhoneItem> jobs;
    for (int i = 0; i < count; ++i) {
        const int floor = i / 10 + 1;
        const QString room =
            QStringLiteral("%1").arg(floor * 100 + i % 10 + 1, 4, 10, QLatin1Char('0'));
        const QString host = QChar(u'A' + i % 26) + QStringLiteral("oom") + room;
        jobs.append({BlockId + room, room, host, 1 + i / 4, 1 + i % 4, QStringLiteral("1234"),
                     QStringLiteral("1"), floor});
    }
    return jobs;
}

// The same phones as a door station holds them after a download.
QVector<StoredPhone> held(const QList<TIndoorPhoneItem> &jobs)
{
    QVector<StoredPhone> stored;
    for (const TIndoorPhoneItem &job : jobs) {
        StoredPhone phone;
        phone.nameIndex = static_cast<quint8>(job.UserName.at(0).unicode() - 0x40);
        phone.hostName = job.UserName;
        phone.room = job.EquipNum;
        phone.distributor = static_cast<quint8>(job.MacNo);
        phone.port = static_cast<quint8>(job.MacPort);
        phone.password = job.pwd;
        phone.ring = 1;
        phone.recordIndex = static_cast<quint16>(stored.size() + 1);
        phone.floor = static_cast<quint8>(job.upfloor);
        stored << phone;
    }
    return stored;
}

qsizetype frameSize(const QString &requestHex)
{
    return requestHex.size() / 2 + FrameLayout::HeaderSize + 1;
}

// The line time of one exchange: the request, the door station's acknowledgement, its reply and
// the tool's acknowledgement of the reply.
double exchangeMs(qsizetype requestFrame, qsizetype replyFrame, int baud)
{
    const qsizetype ack = acknowledgementFrame(0, 0).size();
    return double(requestFrame + ack + replyFrame + ack) * BitsPerByte * 1000.0 / baud;
}

struct Outcome
{
    qint64 ms = 0;
    int failed = 0;  // after the re-down pass
    int redowns = 0; // passes of failed jobs sent again
    int resends = 0; // requests sent again within a pass
    int lost = 0;    // replies the door station lost
    bool fellBack = false;
};

Outcome run(TransferEngine &engine)
{
    Outcome outcome;
    QObject::connect(&engine, &TransferEngine::logged, [&](const TransferLogLine &line) {
        outcome.resends += line.meaning.contains(QStringLiteral(", resend")) ? 1 : 0;
    });
    QObject::connect(&engine, &TransferEngine::statusTextChanged, [&](const QString &text) {
        outcome.fellBack = outcome.fellBack || text.contains(QStringLiteral("standard pace"));
    });
    QEventLoop loop;
    QObject::connect(&engine, &TransferEngine::runEnded, &loop, [&](RunEnd end) {
        // A failed job is sent once more, as an installer would with Re-down.
        if (end == RunEnd::PassFinished && engine.redownOffered() && outcome.redowns == 0) {
            ++outcome.redowns;
            engine.redownFailed();
            return;
        }
        loop.quit();
    });
    QElapsedTimer clock;
    clock.start();
    engine.start();
    loop.exec();
    outcome.ms = clock.elapsed();
    for (const TransferJob &job : engine.jobs())
        outcome.failed += job.state != JobState::Succeeded;
    return outcome;
}

// A simulator on a pseudo-terminal, a line to it and an engine at the pace given.
struct Bench
{
    DoorStationSimulator sim;
    ReceiverRegistry receivers;
    SerialLink link{&receivers};
    std::optional<TransferEngine> engine;

    bool open(const Options &options, PaceMode pace)
    {
        sim.setAcknowledge(true);
        sim.faults().baud = options.baud;
        sim.faults().busyMs = options.busyMs;
        sim.faults().dropFraction = options.drop;
        sim.faults().dropSeed = options.seed;
        sim.addStation(Station);
        if (Status opened = sim.open(); !opened) {
            out << "cannot open the simulator: " << opened.error() << Qt::endl;
            return false;
        }
        if (Status opened = link.open(PortSettings{.port = sim.slavePath()}); !opened) {
            out << "cannot open the line: " << opened.error() << Qt::endl;
            return false;
        }
        engine.emplace([this](const QByteArray &frame) { return link.write(frame); });
        engine->setPaceMode(pace);
        receivers.registerReceiver(ReceiverRole::TransferRun, &*engine);
        return true;
    }
};

struct Figures
{
    QString what;
    PaceMode pace;
    Outcome outcome;
    double wireMs;
    double busyMs;
    double tableMs; // the table's waits of the standard pace
};

std::optional<Figures> download(const Options &options, PaceMode pace)
{
    Bench bench;
    if (!bench.open(options, pace))
        return std::nullopt;
    const QList<TIndoorPhoneItem> jobs = phones(options.phones);
    if (Status set = bench.engine->setDownload({Station, jobs, false, true}); !set) {
        out << "cannot set the download up: " << set.error() << Qt::endl;
        return std::nullopt;
    }
    double wire = 0;
    for (int i = 0; i < jobs.size(); ++i) {
        const qsizetype request = frameSize(*longRecordRequest(Station, recordOf(jobs[i]), i + 1));
        wire += exchangeMs(request, request, options.baud); // the reply echoes the record
    }
    Outcome outcome = run(*bench.engine);
    outcome.lost = bench.sim.lostReplies();
    return Figures{QStringLiteral("download"),
                   pace,
                   outcome,
                   wire,
                   double(jobs.size()) * options.busyMs,
                   double(jobs.size()) * TransferPacing::standardMs(Pace::BeforeLongRecord)};
}

std::optional<Figures> readBack(const Options &options, PaceMode pace)
{
    Bench bench;
    if (!bench.open(options, pace))
        return std::nullopt;
    const QList<TIndoorPhoneItem> jobs = phones(options.phones);
    bench.sim.setPhones(Station, held(jobs));
    QTemporaryDir home;
    DirectoryStore store;
    NodeRow community;
    community.Id = QStringLiteral("0001");
    community.EquipNum = community.Id;
    community.type = NodeKind::Community;
    community.cn_name = community.Username = QStringLiteral("Bench");
    NodeRow block = community;
    block.Id = BlockId;
    block.EquipNum = QStringLiteral("0001");
    block.type = NodeKind::Block;
    block.upfloor = QStringLiteral("64");
    block.downfloor = QStringLiteral("0");
    if (!store.open(home.filePath(QStringLiteral("indoorphone.mdb"))) ||
        !store.insertNode(community) || !store.insertNode(block)) {
        out << "cannot make the directory" << Qt::endl;
        return std::nullopt;
    }
    if (Status set = bench.engine->setReadBack({Station}); !set) {
        out << "cannot set the read-back up: " << set.error() << Qt::endl;
        return std::nullopt;
    }
    const qsizetype recordReply = 29 + FrameLayout::HeaderSize + 1;
    double wire = exchangeMs(frameSize(readTotalRequest(Station)), 10 + 5, options.baud);
    for (int i = 1; i <= jobs.size(); ++i)
        wire += exchangeMs(frameSize(*readRecordRequest(Station, i)), recordReply, options.baud);
    Outcome outcome = run(*bench.engine);
    outcome.lost = bench.sim.lostReplies();
    // What was read goes into the block at the end, as the programs keep it.
    const auto read =
        ReadBackKeeping::recordsRead(bench.engine->jobs(), bench.engine->recordTotal());
    if (const auto kept = ReadBackKeeping::keep(store, BlockId, read.records, true); !kept)
        out << "cannot keep what was read: " << kept.error() << Qt::endl;
    return Figures{QStringLiteral("read"),
                   pace,
                   outcome,
                   wire,
                   0,
                   TransferPacing::standardMs(Pace::BeforeFirstRequest) +
                       double(jobs.size()) * TransferPacing::standardMs(Pace::BeforeRecordRead)};
}

bool report(const Figures &figures)
{
    const Outcome &o = figures.outcome;
    const bool fast = figures.pace == PaceMode::Fast;
    const double allowed = FastTarget * figures.wireMs + figures.busyMs;
    const double expected = figures.tableMs + figures.wireMs;
    const double ratio = double(o.ms) / (fast ? figures.wireMs : expected);
    bool met = o.failed == 0 && o.redowns <= 1;
    if (fast)
        met = met && o.ms <= allowed;
    out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9")
               .arg(figures.what, -8)
               .arg(paceModeName(figures.pace), -8)
               .arg(o.ms, 9)
               .arg(figures.wireMs, 8, 'f', 0)
               .arg(figures.busyMs, 7, 'f', 0)
               .arg(fast ? QStringLiteral("fast/wire %1 (allowed %2 ms)")
                               .arg(ratio, 0, 'f', 2)
                               .arg(allowed, 0, 'f', 0)
                         : QStringLiteral("table+wire %1 ms, ratio %2")
                               .arg(expected, 0, 'f', 0)
                               .arg(ratio, 0, 'f', 3),
                    -36)
               .arg(QStringLiteral("lost %1, resends %2").arg(o.lost).arg(o.resends), -20)
               .arg(QStringLiteral("re-down %1, failed %2%3")
                        .arg(o.redowns)
                        .arg(o.failed)
                        .arg(o.fellBack ? QStringLiteral(", fell back") : QString()))
               .arg(met ? QString() : QStringLiteral("  MISSED"))
        << Qt::endl;
    return met;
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
        if (option == QStringLiteral("--phones"))
            options.phones = value.toInt(&ok);
        else if (option == QStringLiteral("--baud"))
            options.baud = value.toInt(&ok);
        else if (option == QStringLiteral("--busy-ms"))
            options.busyMs = value.toInt(&ok);
        else if (option == QStringLiteral("--drop"))
            options.drop = value.toDouble(&ok);
        else if (option == QStringLiteral("--seed"))
            options.seed = value.toUInt(&ok);
        else if (option == QStringLiteral("--pace")) {
            options.standard = value != QStringLiteral("fast");
            options.fast = value != QStringLiteral("standard");
        } else
            return std::nullopt;
        if (!ok || options.phones < 1 || options.phones > 640 || options.baud < 1)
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
        out << "usage: bench_pace [--phones N] [--baud B] [--busy-ms MS] [--drop P] [--seed S] "
               "[--pace both|fast|standard]"
            << Qt::endl;
        return 2;
    }
    out << QStringLiteral("%1 phones with host information, %2 baud, door station busy %3 ms "
                          "after each record, %4 of the replies lost")
               .arg(options->phones)
               .arg(options->baud)
               .arg(options->busyMs)
               .arg(options->drop)
        << Qt::endl;
    out << "run      pace     measured_ms wire_ms busy_ms" << Qt::endl;
    bool met = true;
    QList<PaceMode> paces;
    if (options->fast)
        paces << PaceMode::Fast;
    if (options->standard)
        paces << PaceMode::Standard;
    for (PaceMode pace : paces) {
        for (auto measure : {download, readBack}) {
            const auto figures = measure(*options, pace);
            met = figures && report(*figures) && met;
        }
    }
    out << QStringLiteral("target: fast within %1 x wire + busy, every job succeeded with at "
                          "most one re-down: %2")
               .arg(FastTarget)
               .arg(met ? QStringLiteral("met") : QStringLiteral("MISSED"))
        << Qt::endl;
    return met ? 0 : 1;
}
