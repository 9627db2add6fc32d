// doorsim: a door station on a pseudo-terminal, for trying the tool without hardware.
//
// Prints the device path to open as the serial port on the first line of standard output,
// then serves until SIGTERM or SIGINT.

#include "DoorStationSimulator.h"
#include "SimulatorOptions.h"

#include <QCoreApplication>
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

    QStringList args = app.arguments();
    args.removeFirst();
    const Result<SimulatorOptions> options = parseSimulatorOptions(args);
    if (!options)
        return usageError(options.error());
    if (options->help) {
        std::fputs("usage: doorsim [options]\n"
                   "Door-station simulator: prints the device path to use as the serial port, "
                   "then answers\nthe tool's requests until it is stopped.\n\nOptions:\n",
                   stdout);
        std::fputs(qPrintable(simulatorOptionsHelp()), stdout);
        return 0;
    }

    DoorStationSimulator simulator;
    applySimulatorOptions(simulator, *options);
    if (options->verbose) {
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
