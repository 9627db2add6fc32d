// intercom-tools: the desktop program.

#include "core/link/PortSettings.h"
#include "ui/app/AppContext.h"
#include "ui/app/Startup.h"
#include "ui/app/Unit_main.h"
#include "ui/common/Icons.h"
#include "ui/common/Prompt.h"

#include "DemoSite.h"
#include "DoorStationSimulator.h"
#include "SimulatorOptions.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QProcess>
#include <QScreen>

#include <cstdio>
#include <memory>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("intercom-tools"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tools"));
    QApplication::setWindowIcon(Icons::application());

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Intercom Tools: configures the door stations of a building."));
    parser.addHelpOption();
    const QCommandLineOption homeOption(
        QStringLiteral("home"), QStringLiteral("Folder that holds database/ and portset.ini."),
        QStringLiteral("DIR"));
    const QCommandLineOption portOption(
        QStringLiteral("port"), QStringLiteral("Serial port to use."), QStringLiteral("NAME"));
    const QCommandLineOption simulateOption(
        QStringLiteral("simulate"),
        QStringLiteral("Use a built-in door-station simulator instead of a real line."));
    const QCommandLineOption simulateArgsOption(
        QStringLiteral("simulate-args"),
        QStringLiteral("Options of the built-in simulator, as doorsim takes them, e.g. \"--baud "
                       "9600 --busy-ms 40 --drop 0.02 --records 20\" (implies --simulate)."),
        QStringLiteral("ARGS"));
    const QCommandLineOption demoOption(
        QStringLiteral("demo"),
        QStringLiteral("A sample site of three blocks on a simulated line of their three door "
                       "stations, in a home folder of its own (made anew at each start; never "
                       "the user's directory). Implies --simulate."));
    parser.addOptions({homeOption, portOption, simulateOption, simulateArgsOption, demoOption});
    parser.process(app);
    const bool demo = parser.isSet(demoOption);
    // The demo makes its directory anew at each start: never in a folder of the user's.
    if (demo && parser.isSet(homeOption)) {
        std::fputs("--demo keeps a home folder of its own; it cannot be given with --home\n",
                   stderr);
        return 2;
    }
    const QString home = demo ? DemoSite::home() : parser.value(homeOption);

    // The simulator stands in for the line to the door stations (demo mode).
    std::unique_ptr<DoorStationSimulator> simulator;
    PromptSlot boxes; // before the windows' own: a demo or simulator that cannot start
    QString port = parser.value(portOption);
    const bool simulated = demo || parser.isSet(simulateOption) || parser.isSet(simulateArgsOption);
    if (simulated) {
        // A door station acknowledges every frame unless the arguments say otherwise.
        SimulatorOptions defaults;
        defaults.acknowledge = true;
        const Result<SimulatorOptions> options = parseSimulatorOptions(
            QProcess::splitCommand(parser.value(simulateArgsOption)), defaults);
        if (!options || options->help) {
            const QString text = options ? simulatorOptionsHelp()
                                         : QStringLiteral("--simulate-args: %1\n\n%2")
                                               .arg(options.error(), simulatorOptionsHelp());
            std::fputs(qPrintable(text), options ? stdout : stderr);
            return options ? 0 : 2;
        }
        simulator = std::make_unique<DoorStationSimulator>();
        applySimulatorOptions(*simulator, *options);
        if (demo) {
            if (Status built = DemoSite::build(home, *simulator); !built) {
                boxes.errorReport(nullptr, built.error());
                return 1;
            }
        }
        const Status opened = simulator->open();
        if (!opened) {
            boxes.errorReport(nullptr, opened.error());
            return 1;
        }
        port = simulator->slavePath();
    }

    // What the windows share lives as long as the program runs; the windows go first.
    AppContext context(home);
    // The windows of the start, in their order; without any serial port the program ends.
    Program program(context, {port, availablePortNames(), simulated});
    if (!program.start())
        return 1;

    // Centred on the desktop, as installers expect to find it, unless it opens where they left it.
    Tfrm_main &window = program.mainWindow();
    if (const QScreen *screen = QGuiApplication::primaryScreen(); screen && !window.placedAsLeft())
        window.move(screen->availableGeometry().center() - window.rect().center());
    window.show();
    return app.exec();
}
