#pragma once

// The program's start-up: the windows that exist from the start, created in their order.

#include <QStringList>

#include <memory>

class Tfrm_main;
class Tfrm_login;
struct AppContext;

struct StartupOptions
{
    QString port;           // replaces the port of portset.ini (empty: the file's)
    QStringList portNames;  // the serial ports of the machine
    bool simulated = false; // the port is a simulator's terminal: never remembered
};

class Program
{
public:
    // The windows work on the context, which outlives them.
    Program(AppContext &context, StartupOptions options);
    ~Program();

    // The main window (it opens the database), then the COM setting window (it opens the port).
    // False when the program must end: no serial port at all.
    bool start();

    Tfrm_main &mainWindow() { return *m_main; }
    Tfrm_login &loginWindow() { return *m_login; }
    // Object names of the windows in the order they were created.
    const QStringList &creationOrder() const { return m_created; }

private:
    AppContext &m_context;
    StartupOptions m_options;
    std::unique_ptr<Tfrm_main> m_main;
    Tfrm_login *m_login = nullptr; // owned by the main window
    QStringList m_created;
};
