#pragma once

// The COM setting window: chooses the serial port, opens it and remembers the choice.

#include "core/common/Result.h"
#include "core/link/PortSettings.h"

#include <QDialog>

class Prompt;
class QComboBox;
class QPushButton;
class SerialLink;

inline const QString NoSerialPortMessage =
    QStringLiteral("There is no serial port , the software can not run ! ");
inline const QString PortUnavailableMessage = QStringLiteral("COM is used or no exist !");
// The message when a port cannot be opened: for a port refused for lack of permission, the
// message with how to get permission beneath it.
QString portUnavailable(const SerialLink &link, const Status &refused);

class Tfrm_login : public QDialog
{
    Q_OBJECT

public:
    // portNames: the ports to offer; settingsFile: portset.ini of the home folder;
    // portOverride: a port given on the command line, used instead of the file's;
    // rememberPort: whether Confirm stores the chosen port (not a simulator's terminal).
    Tfrm_login(SerialLink &link, Prompt &prompt, QString settingsFile, QStringList portNames,
               QString portOverride = {}, bool rememberPort = true, QWidget *parent = nullptr);

    // Loads the settings and opens the port. False when the machine has no serial port:
    // the message has been shown and the program must end.
    bool FormCreate();

    QComboBox *ComBoxPort = nullptr;
    QPushButton *Button1 = nullptr; // Confirm
    QPushButton *Button2 = nullptr; // Cancel

public slots:
    void Button1Click();
    void Button2Click();

private:
    void selectOpenPort();

    SerialLink &m_link;
    Prompt &m_prompt;
    QString m_settingsFile;
    QStringList m_portNames;
    QString m_portOverride;
    bool m_rememberPort = true;
    PortSettings m_settings;
};
