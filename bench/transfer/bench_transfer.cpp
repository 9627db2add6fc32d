// Transfer benchmarks against the door-station simulator on a pseudo-terminal.
//
//   bench_transfer overhead [--phones N] [--scale F]        default 250 phones, scale 0.01
//   bench_transfer responsiveness [--phones N] [--scale F]  default 5 phones, scale 1
//
// overhead: a download with and without host information; the time the run takes beyond its
// scaled waits, against the waits plus the time the same frames take on a 9600 baud line.
// Exit status 1 when that is 5 % or more.
//
// responsiveness: the transfer window downloads with host information, clearing first, at the
// real pace, while a 1 ms timer measures the longest stall of the event loop. Exit status 1 when
// a stall reaches 50 ms.

#include "DoorStationSimulator.h"

#include "core/link/SerialLink.h"
#include "core/transfer/TransferEngine.h"
#include "ui/common/Prompt.h"
#include "ui/transfer/Unit_down.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

namespace {

// The overhead check passes only while the percentage stays strictly below this value, so exactly
// 5.0 % counts as missed.
constexpr double OverheadTarget = 5.0; // percent
constexpr qint64 StallTargetMs = 50;
constexpr double BitsPerByte = 10.0; // 8 data bits, start and stop bit
// Wire time is always worked out at this rate. For example, 1000 bytes in both directions give
// 1000 × 10 / 9600 × 1000 ≈ 1042 ms.
constexpr double BaudRate = 9600.0;

QTextStream out(stdout);

// Rooms are numbered ten per floor, and the floor and place also fill the distributor and port
// fields. For example, i = 13 gives floor 2, place 4, room "0204", id "000100010204" and host
// "Room0204".
QList<TIndoorPhoneItem> phones(int count)
{
    QList<TIndoorPhoneItem> jobs;
    for (int i = 0; i < count; ++i) {
        const int floor = i / 10 + 1;
        const int place = i % 10 + 1;
        const QString room = QStringLiteral("%1").arg(floor * 100 + place, 4, 10, QLatin1Char('0'));
        jobs.append({QStringLiteral("00010001") + room, room, QStringLiteral("Room") + room, floor,
                     place, QStringLiteral("1234"), QStringLiteral("1"), floor});
    }
    return jobs;
}

// One simulator together with a running count of the bytes it writes back, which becomes the door
// station's share of the wire time.
struct Peer
{
    DoorStationSimulator sim;
    qint64 stationBytes = 0;

    bool open()
    {
        if (Status opened = sim.open(); !opened) {
            out << "cannot open the simulator: " << opened.error() << Qt::endl;
            return false;
        }
        // Acknowledgements are switched on only after a successful open, so a failed open leaves
        // the simulator unconfigured.
        sim.setAcknowledge(true); // as a real door station does
        QObject::connect(&sim, &DoorStationSimulator::bytesWritten,
                         [this](const QByteArray &bytes) { stationBytes += bytes.size(); });
        return true;
    }
};

// Runs the engine's run to its end; the milliseconds it took.
qint64 runToEnd(TransferEngine &engine)
{
    QEventLoop loop;
    QObject::connect(&engine, &TransferEngine::runEnded, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    engine.start();
    loop.exec();
    return clock.elapsed();
}

// Each form builds its own simulator, line and engine, so the byte counts and failures of the long
// and short runs never mix.
bool overhead(int count, double scale)
{
    bool met = true;
    out << QStringLiteral("engine overhead: %1 phones at pacing scale %2").arg(count).arg(scale)
        << Qt::endl;
    out << "form   measured_ms  waits_ms  wire_ms  not_waiting_ms  overhead_%  failed" << Qt::endl;
    for (const bool withHost : {true, false}) {
        Peer peer;
        if (!peer.open())
            return false;
        ReceiverRegistry receivers;
        SerialLink link(&receivers);
        if (Status opened = link.open(PortSettings{.port = peer.sim.slavePath()}); !opened) {
            out << "cannot open the line: " << opened.error() << Qt::endl;
            return false;
        }
        qint64 toolBytes = 0;
        // Counts every byte the tool puts on the line; together with stationBytes it gives the
        // total that is priced at 9600 baud.
        QObject::connect(&link, &SerialLink::bytesSent,
                         [&](const QByteArray &bytes) { toolBytes += bytes.size(); });
        TransferEngine engine([&link](const QByteArray &frame) { return link.write(frame); },
                              TransferPacing(scale));
        receivers.registerReceiver(ReceiverRole::TransferRun, &engine);
        int failed = 0;
        // Each job is counted once, as it ends, so a job that never reaches jobEnded is not
        // counted as failed.
        QObject::connect(&engine, &TransferEngine::jobEnded, [&](int job) {
            failed += engine.jobs().at(job).state != JobState::Succeeded;
        });
        if (Status set =
                engine.setDownload({QStringLiteral("000101"), phones(count), false, withHost});
            !set) {
            out << "cannot set the run up: " << set.error() << Qt::endl;
            return false;
        }

        const qint64 measured = runToEnd(engine);
        const Pace pause = withHost ? Pace::BeforeLongRecord : Pace::BeforeShortRecord;
        // The waits come from the engine's own pacing, which was built with the scale. Lowering
        // the scale therefore shrinks the waits and leaves the wire time and the processing as
        // most of the measured time.
        const double waits = double(count) * engine.pacing().ms(pause);
        const double wire = double(toolBytes + peer.stationBytes) * BitsPerByte / BaudRate * 1000.0;
        const double notWaiting = double(measured) - waits;
        // Time not spent waiting still includes the wire time. For example, measured 3000, waits
        // 2500 and wire 1000 give 500 ms not waiting and 500 / 3500 ≈ 14.3 %, which misses.
        const double percent = 100.0 * notWaiting / (waits + wire);
        // One missed form is enough to fail the whole benchmark.
        met = met && percent < OverheadTarget && failed == 0;
        out << QStringLiteral("%1  %2  %3  %4  %5  %6  %7")
                   .arg(withHost ? "long " : "short")
                   .arg(measured, 11)
                   .arg(waits, 8, 'f', 0)
                   .arg(wire, 7, 'f', 0)
                   .arg(notWaiting, 14, 'f', 0)
                   .arg(percent, 10, 'f', 2)
                   .arg(failed, 6)
            << Qt::endl;
    }
    out << QStringLiteral("target: overhead under %1 % of waits + wire time: %2")
               .arg(OverheadTarget)
               .arg(met ? "met" : "MISSED")
        << Qt::endl;
    return met;
}

bool responsiveness(int count, double scale)
{
    out << QStringLiteral(
               "responsiveness: transfer window, %1 phones with host information, clearing first, "
               "pacing scale %2")
               .arg(count)
               .arg(scale)
        << Qt::endl;
    Peer peer;
    if (!peer.open())
        return false;
    ReceiverRegistry receivers;
    SerialLink link(&receivers);
    if (Status opened = link.open(PortSettings{.port = peer.sim.slavePath()}); !opened) {
        out << "cannot open the line: " << opened.error() << Qt::endl;
        return false;
    }
    PromptSlot prompt;
    // The engine is owned by the window, so the download is configured through window.engine() and
    // the run ends on that engine's runEnded.
    Tfrm_down window({link, receivers, prompt, TransferPacing(scale), {}, {}});
    if (Status set =
            window.engine().setDownload({QStringLiteral("000101"), phones(count), true, true});
        !set) {
        out << "cannot set the run up: " << set.error() << Qt::endl;
        return false;
    }

    // The event loop's heartbeat: the longest time between two ticks is the longest stall.
    QElapsedTimer sinceTick;
    // The longest gap between two heartbeats counts as the longest stall. At a 1 ms interval an
    // idle loop keeps it near 1 ms.
    qint64 longest = 0;
    qint64 ticks = 0;
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    heartbeat.setInterval(1);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        longest = std::max(longest, sinceTick.restart());
        ++ticks;
    });

    QEventLoop loop;
    QObject::connect(&window.engine(), &TransferEngine::runEnded, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    // The tick clock starts before the window is shown, so the time spent showing it falls into
    // the first gap and can set the longest stall.
    sinceTick.start();
    heartbeat.start();
    window.show();
    loop.exec();
    heartbeat.stop();
    const qint64 elapsed = clock.elapsed();
    // The comparison is strict, so a stall of exactly 50 ms counts as missed.
    const bool met = longest < StallTargetMs;
    out << QStringLiteral("run %1 ms, %2 heartbeats, longest stall %3 ms (%4)")
               .arg(elapsed)
               .arg(ticks)
               .arg(longest)
               .arg(window.statusPanel0->text())
        << Qt::endl;
    out << QStringLiteral("target: longest stall under %1 ms: %2")
               .arg(StallTargetMs)
               .arg(met ? "met" : "MISSED")
        << Qt::endl;
    return met;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    // The mode is always the first argument, and anything other than the two known modes prints
    // the usage and exits with 2.
    const QString mode = args.isEmpty() ? QString() : args.takeFirst();
    const bool responsive = mode == QStringLiteral("responsiveness");
    if (mode != QStringLiteral("overhead") && !responsive) {
        out << "usage: bench_transfer overhead|responsiveness [--phones N] [--scale F]" << Qt::endl;
        return 2;
    }
    int count = responsive ? 5 : 250;
    double scale = responsive ? 1.0 : 0.01;
    // Options are read in pairs. An unknown option, or a single value left at the end, is ignored
    // without an error. A --phones value that does not parse becomes 0 and is clamped up to 1. A
    // --scale value that does not parse becomes 0.
    while (args.size() >= 2) {
        const QString option = args.takeFirst();
        const QString value = args.takeFirst();
        if (option == QStringLiteral("--phones"))
            count = std::clamp(value.toInt(), 1, MaxDownloadJobs);
        else if (option == QStringLiteral("--scale"))
            scale = value.toDouble();
    }
    // Exit status 0 means the chosen target was met. Status 1 covers a missed target and also a
    // setup failure, because both return false.
    return (responsive ? responsiveness(count, scale) : overhead(count, scale)) ? 0 : 1;
}
