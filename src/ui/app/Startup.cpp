/*
 * Creates the program's windows in a fixed order: first the main window, which opens the database,
 * then the COM setting window as its child.
 */
#include "ui/app/Startup.h"

#include "ui/app/AppContext.h"
#include "ui/app/Unit_main.h"
#include "ui/link/Unit_login.h"

Program::Program(AppContext &context, StartupOptions options)
    : m_context(context), m_options(std::move(options))
{}

Program::~Program() = default;

bool Program::start()
{
    m_main = std::make_unique<Tfrm_main>(m_context);
    m_main->FormCreate();
    m_created << m_main->objectName();

    m_login =
        new Tfrm_login(m_context.link, m_context.prompt, m_context.folder.portSettingsFile(),
                       m_options.portNames, m_options.port, !m_options.simulated, m_main.get());
    m_created << m_login->objectName();
    // If the COM window's FormCreate fails, start-up ends before the main window is given its
    // login window.
    if (!m_login->FormCreate())
        return false;
    m_main->setLoginWindow(m_login);
    return true;
}
