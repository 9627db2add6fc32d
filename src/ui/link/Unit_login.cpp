/*
 * Dialog for choosing the serial port. FormCreate must run before the dialog is shown: it fills
 * the list, merges saved settings with a command-line port, tries to open that port and selects it
 * in the list. Confirm reopens the link on the chosen port and saves the choice. The dialog closes
 * only when the port opened. Cancel rejects it.
 */
#include "ui/link/Unit_login.h"

#include "core/link/SerialLink.h"
#include "ui/common/Prompt.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

Tfrm_login::Tfrm_login(SerialLink &link, Prompt &prompt, QString settingsFile,
                       QStringList portNames, QString portOverride, bool rememberPort,
                       QWidget *parent)
    : QDialog(parent), m_link(link), m_prompt(prompt), m_settingsFile(std::move(settingsFile)),
      m_portNames(std::move(portNames)), m_portOverride(std::move(portOverride)),
      m_rememberPort(rememberPort)
{
    setObjectName(QStringLiteral("frm_login"));
    setWindowTitle(QStringLiteral("COM Setting"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);

    auto *label = new QLabel(QStringLiteral("COM"), this);
    ComBoxPort = new QComboBox(this);
    ComBoxPort->setObjectName(QStringLiteral("ComBoxPort"));
    ComBoxPort->setMinimumWidth(150);
    label->setBuddy(ComBoxPort);
    Button1 = new QPushButton(QStringLiteral("Confirm"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Cancel"), this);
    Button2->setObjectName(QStringLiteral("Button2"));

    auto *portRow = new QHBoxLayout;
    portRow->addWidget(label);
    portRow->addWidget(ComBoxPort, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(portRow);
    layout->addSpacing(12);
    layout->addLayout(buttons);
    // At least 260 pixels wide, at the layout's own height, so the dialog cannot be resized.
    setFixedSize(qMax(260, sizeHint().width()), sizeHint().height());

    connect(Button1, &QPushButton::clicked, this, &Tfrm_login::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &Tfrm_login::Button2Click);
}

bool Tfrm_login::FormCreate()
{
    // A port given on the command line is offered among the others, in their order.
    if (!m_portOverride.isEmpty() && !m_portNames.contains(m_portOverride))
        m_portNames = sortedPortNames(m_portNames + QStringList{m_portOverride});
    // Checked after the override is merged in, so a port given on the command line lets the dialog
    // run even when no port was detected.
    if (m_portNames.isEmpty()) {
        m_prompt.message(nullptr, NoSerialPortMessage);
        return false;
    }
    ComBoxPort->addItems(m_portNames);

    // Without the file, m_settings keeps its defaults; the current settings are passed in as the
    // base for loading.
    if (QFileInfo::exists(m_settingsFile))
        m_settings = loadPortSettings(m_settingsFile, m_settings);
    // The command-line port wins over the one stored in the file.
    if (!m_portOverride.isEmpty())
        m_settings.port = m_portOverride;
    // A failed open is only reported; FormCreate still returns true, so the user can pick another
    // port in the dialog.
    if (Status opened = m_link.open(m_settings); !opened)
        m_prompt.message(nullptr, portUnavailable(m_link, opened));
    // When the settings name a port that is not in the list, findText gives -1 and the first port
    // added stays selected.
    selectOpenPort();
    return true;
}

QString portUnavailable(const SerialLink &link, const Status &refused)
{
    // Without permission on the device, the user is told how to get it.
    return link.permissionDenied() ? PortUnavailableMessage + u'\n' + refused.error()
                                   : PortUnavailableMessage;
}

void Tfrm_login::selectOpenPort()
{
    const int index = ComBoxPort->findText(m_settings.port);
    if (index >= 0)
        ComBoxPort->setCurrentIndex(index);
}

void Tfrm_login::Button1Click()
{
    // The link is closed first, so the open below starts from no port even when the same port is
    // chosen again.
    m_link.close();
    m_settings.port = ComBoxPort->currentText();
    const Status open = m_link.open(m_settings);
    const bool opened = open.ok();
    if (!opened)
        m_prompt.message(this, portUnavailable(m_link, open));
    // The choice is remembered even when the port cannot be opened now.
    const Status saved = savePortSettings(m_settingsFile, m_settings, m_rememberPort);
    // A failed save is reported but does not keep an opened port from being accepted.
    if (!saved)
        m_prompt.errorReport(this, saved.error());
    // On a failed open the dialog stays up, so the user can try another port.
    if (opened)
        accept();
}

void Tfrm_login::Button2Click()
{
    reject();
}
