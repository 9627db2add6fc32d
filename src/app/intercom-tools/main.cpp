// intercom-tools: the desktop program.

#include "app/Unit_main.h"
#include "common/Icons.h"
#include "common/ProgramFolder.h"
#include "common/Prompt.h"
#include "directory/Unit_equipeach.h"
#include "exchange/Unit_backup.h"
#include "link/PortSettings.h"
#include "link/SerialLink.h"
#include "link/Unit_login.h"
#include "link/WindowRouter.h"

#include "DoorStationSimulator.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>

#include <memory>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("intercom-tools"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tools"));
    QApplication::setWindowIcon(Icons::application());

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Intercom Tools: configures the door stations of a building."));
    parser.addHelpOption();
    const QCommandLineOption homeOption(QStringLiteral("home"),
                                        QStringLiteral("Folder that holds database/ and portset.ini."),
                                        QStringLiteral("DIR"));
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Serial port to use."),
                                        QStringLiteral("NAME"));
    const QCommandLineOption simulateOption(
        QStringLiteral("simulate"), QStringLiteral("Use a built-in door-station simulator instead of a real line."));
    parser.addOptions({homeOption, portOption, simulateOption});
    parser.process(app);

    // The simulator stands in for the line to the door stations (demo mode).
    std::unique_ptr<DoorStationSimulator> simulator;
    QString port = parser.value(portOption);
    if (parser.isSet(simulateOption)) {
        simulator = std::make_unique<DoorStationSimulator>();
        simulator->setAcknowledge(true);
        const Status opened = simulator->open();
        if (!opened) {
            prompt().errorReport(nullptr, opened.error());
            return 1;
        }
        port = simulator->slavePath();
    }

    const ProgramFolder folder(parser.value(homeOption));
    WindowRouter router;
    SerialLink link(&router);

    // Start-up order: the main window first (it opens the database), then the COM
    // setting window (it opens the port), then the hidden windows.
    Tfrm_main frm_main(folder, link);
    frm_main.FormCreate();

    Tfrm_login frm_login(link, folder.portSettingsFile(), availablePortNames(), port, &frm_main);
    if (!frm_login.FormCreate())
        return 1;
    frm_main.setLoginWindow(&frm_login);

    auto *frm_equipeach = new Tfrm_equipeach(&frm_main);
    frm_equipeach->hide();
    frm_main.frm_backup = new Tfrm_backup(&frm_main);

    frm_main.show();
    return app.exec();
}
