#pragma once

// The program's start-up: the windows that exist from the start, created in their order.

#include "core/common/ProgramFolder.h"
#include "core/link/SerialLink.h"
#include "ui/link/WindowRouter.h"

#include <QStringList>

#include <memory>

class Tfrm_main;
class Tfrm_login;
class Tfrm_equipeach;

struct StartupOptions
{
    QString home;           // replaces the program folder (empty: the program's own)
    QString port;           // replaces the port of portset.ini (empty: the file's)
    QStringList portNames;  // the serial ports of the machine
    bool simulated = false; // the port is a simulator's terminal: never remembered
};

class Program
{
public:
    explicit Program(StartupOptions options);
    ~Program();

    // The main window (it opens the database), the COM setting window (it opens the port),
    // then the hidden windows. False when the program must end: no serial port at all.
    bool start();

    Tfrm_main &mainWindow() { return *m_main; }
    Tfrm_login &loginWindow() { return *m_login; }
    SerialLink &link() { return m_link; }
    const ProgramFolder &folder() const { return m_folder; }
    // Object names of the windows in the order they were created.
    const QStringList &creationOrder() const { return m_created; }

private:
    StartupOptions m_options;
    ProgramFolder m_folder;
    WindowRouter m_router;
    SerialLink m_link;
    std::unique_ptr<Tfrm_main> m_main;
    Tfrm_login *m_login = nullptr; // owned by the main window
    QStringList m_created;
};
