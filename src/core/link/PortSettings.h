#pragma once

// The serial line settings and their INI file, portset.ini, section cportGlj.

#include "core/common/Result.h"

#include <QHash>
#include <QSerialPort>
#include <QString>
#include <QStringList>

#include <utility>

struct PortSettings
{
    QString port = QStringLiteral("COM1");
    QString baudRate = QStringLiteral("9600"); // a listed rate or "Custom"
    int customBaudRate = 9600;                 // used when baudRate is "Custom"
    QString stopBits = QStringLiteral("1");
    QString dataBits = QStringLiteral("8");
    QString parity = QStringLiteral("None");
    QString flowControl = QStringLiteral("Custom"); // DTR and RTS held on

    qint32 effectiveBaudRate() const;
    QSerialPort::StopBits serialStopBits() const;
    QSerialPort::DataBits serialDataBits() const;
    QSerialPort::Parity serialParity() const;

    bool operator==(const PortSettings &) const = default;
};

inline const QString PortSettingsFileName = QStringLiteral("portset.ini");
inline const QString PortSettingsSection = QStringLiteral("cportGlj");

// Reads the section over current: a missing key keeps the current value, an
// unrecognised value takes the key's default. A missing file returns current.
PortSettings loadPortSettings(const QString &iniPath, PortSettings current = {});

// Writes the section's keys, one by one: a key there takes its new value where it stands, a key
// missing is added in the fixed order; other sections, comments and unknown keys stay as they
// are. withPort false leaves the port as the file has it (a simulator's terminal is no port to
// remember).
Status savePortSettings(const QString &iniPath, const PortSettings &settings, bool withPort = true);

// The keys of one section of an INI file, names lower-cased (INI files ignore case in names);
// nothing when the file or the section is missing.
QHash<QString, QString> readIniSection(const QString &iniPath, const QString &section);
// Writes keys into a section of an INI file one by one, keeping everything else as it is.
Status writeIniKeys(const QString &iniPath, const QString &section,
                    const QList<std::pair<QString, QString>> &keys);

// Removes a section with its keys from an INI file, keeping everything else as it is; a file
// or section that is not there is no failure.
Status removeIniSection(const QString &iniPath, const QString &section);

// The serial ports the system reports, sorted as text without regard to case.
QStringList availablePortNames();
QStringList sortedPortNames(QStringList names);
