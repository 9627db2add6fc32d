// doorsim: a door station on a pseudo-terminal, for trying the tool without hardware.
//
// Prints the device path to open as the serial port on the first line of standard output,
// then serves until SIGTERM or SIGINT.

#include "DoorStationSimulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
}

int usageError(const QString &message)
{
    std::fprintf(stderr, "doorsim: %s\n", qPrintable(message));
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("doorsim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Door-station simulator: prints the device path to use as the serial "
                       "port, then answers the tool's requests until it is stopped."));
    parser.addHelpOption();
    const QCommandLineOption ack(QStringLiteral("ack"), QStringLiteral("Acknowledge every frame."));
    const QCommandLineOption delay(QStringLiteral("delay"),
                                   QStringLiteral("Answer each request MS milliseconds late."),
                                   QStringLiteral("MS"), QStringLiteral("0"));
    const QCommandLineOption station(
        QStringLiteral("station"),
        QStringLiteral("Door station (number and gate port, 6 digits) that --records fills."),
        QStringLiteral("CODE"), QStringLiteral("000101"));
    const QCommandLineOption records(
        QStringLiteral("records"), QStringLiteral("Indoor phones held from the start (0 to 640)."),
        QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption verbose(QStringLiteral("verbose"),
                                     QStringLiteral("One line per request on standard error."));
    parser.addOptions({ack, delay, station, records, verbose});
    if (!parser.parse(app.arguments()))
        return usageError(parser.errorText());
    if (parser.isSet(QStringLiteral("help"))) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return 0;
    }
    if (!parser.positionalArguments().isEmpty())
        return usageError(
            QStringLiteral("unexpected argument %1").arg(parser.positionalArguments().first()));

    bool ok = false;
    const int delayMs = parser.value(delay).toInt(&ok);
    if (!ok || delayMs < 0)
        return usageError(QStringLiteral("--delay takes a number of milliseconds"));
    const int recordCount = parser.value(records).toInt(&ok);
    if (!ok || recordCount < 0 || recordCount > 640)
        return usageError(QStringLiteral("--records takes a number from 0 to 640"));
    const QString stationCode = parser.value(station);
    if (!QRegularExpression(QStringLiteral("^[0-9]{6}$")).match(stationCode).hasMatch())
        return usageError(
            QStringLiteral("--station takes six digits: door-station number and gate port"));

    DoorStationSimulator simulator;
    simulator.setAcknowledge(parser.isSet(ack));
    simulator.faults().replyDelayMs = delayMs;
    simulator.addStation(stationCode);
    simulator.setPhones(stationCode, samplePhones(recordCount));
    if (parser.isSet(verbose)) {
        QObject::connect(&simulator, &DoorStationSimulator::requestReceived,
                         [](int number, const QByteArray &payload) {
                             std::fprintf(stderr, "request %d: %s\n", number,
                                          qPrintable(toSpacedHex(payload)));
                         });
    }

    // Signals end the event loop from the loop itself, where quitting is safe.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) {
        std::perror("doorsim: socketpair");
        return 1;
    }
    QSocketNotifier stopNotifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&stopNotifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);

    if (Status opened = simulator.open(); !opened) {
        std::fprintf(stderr, "doorsim: %s\n", qPrintable(opened.error()));
        return 1;
    }
    std::printf("%s\n", qPrintable(simulator.slavePath()));
    std::fflush(stdout);

    const int status = app.exec();
    simulator.close();
    return status;
}
