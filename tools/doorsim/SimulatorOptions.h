#pragma once

// The simulator's options as the doorsim program takes them, shared with the desktop program's
// --simulate-args: how the door station answers and what line it sits on.

#include "DoorStationSimulator.h"

#include "core/common/Result.h"

#include <QStringList>

struct SimulatorOptions
{
    bool acknowledge = false;
    int delayMs = 0;
    QString stationCode = QStringLiteral("000101"); // the station --records fills
    int records = 0;
    // Door stations given with their own records (--station CODE:N, several times): a line of
    // several door stations, where only those answer.
    QList<std::pair<QString, int>> line;
    bool verbose = false;
    int baud = 0;
    int busyMs = 0;
    double drop = 0;
    quint32 seed = 0; // 0: a new random choice each run
    bool help = false;
};

// The options in args (without the program name); an Error names the option that is wrong.
Result<SimulatorOptions> parseSimulatorOptions(const QStringList &args,
                                               SimulatorOptions defaults = {});
// The options' help text, one per line.
QString simulatorOptionsHelp();
// Sets a simulator up as the options say (before it is opened).
void applySimulatorOptions(DoorStationSimulator &simulator, const SimulatorOptions &options);
