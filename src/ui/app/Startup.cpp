#include "ui/app/Startup.h"

#include "ui/app/Unit_main.h"
#include "ui/directory/Unit_equipeach.h"
#include "ui/exchange/Unit_backup.h"
#include "ui/link/Unit_login.h"

Program::Program(StartupOptions options)
    : m_options(std::move(options)), m_folder(m_options.home), m_link(&m_router)
{}

Program::~Program()
{
    // Windows go first: the port and the database close with them.
    m_main.reset();
}

bool Program::start()
{
    m_main = std::make_unique<Tfrm_main>(m_folder, m_link);
    m_main->FormCreate();
    m_created << m_main->objectName();

    m_login = new Tfrm_login(m_link, m_folder.portSettingsFile(), m_options.portNames,
                             m_options.port, !m_options.simulated, m_main.get());
    m_created << m_login->objectName();
    if (!m_login->FormCreate())
        return false;
    m_main->setLoginWindow(m_login);

    auto *matrixInput = new Tfrm_equipeach(m_main.get());
    m_created << matrixInput->objectName();
    m_main->frm_backup = new Tfrm_backup(m_main.get());
    m_created << m_main->frm_backup->objectName();
    return true;
}
