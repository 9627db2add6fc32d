/*
 * Reads and writes the serial line settings in an INI file and turns their text values into
 * QSerialPort enums. loadPortSettings reads one section through readIniSection and replaces each
 * value with its listed spelling, so later checks can compare exact text. savePortSettings puts
 * the keys in order through keysOf and passes them to writeIniKeys. writeIniKeys rewrites only
 * that section's lines and commits the whole file through QSaveFile. removeIniSection reads,
 * splits and rejoins the file the same way and keeps its line-end style; section names match
 * without regard to case throughout.
 */
#include "core/link/PortSettings.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSerialPortInfo>
#include <QTextStream>

#include <algorithm>

namespace {

// The first entry is a word, not a rate: a file value of "custom" becomes "Custom", which
// effectiveBaudRate and keysOf treat as the switch to customBaudRate.
const QStringList BaudRates = {
    QStringLiteral("Custom"), QStringLiteral("110"),    QStringLiteral("300"),
    QStringLiteral("600"),    QStringLiteral("1200"),   QStringLiteral("2400"),
    QStringLiteral("4800"),   QStringLiteral("9600"),   QStringLiteral("14400"),
    QStringLiteral("19200"),  QStringLiteral("38400"),  QStringLiteral("56000"),
    QStringLiteral("57600"),  QStringLiteral("115200"), QStringLiteral("128000"),
    QStringLiteral("256000")};
const QStringList StopBitValues = {QStringLiteral("1"), QStringLiteral("1.5"), QStringLiteral("2")};
const QStringList DataBitValues = {QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"),
                                   QStringLiteral("8")};
const QStringList ParityValues = {QStringLiteral("None"), QStringLiteral("Odd"),
                                  QStringLiteral("Even"), QStringLiteral("Mark"),
                                  QStringLiteral("Space")};
const QStringList FlowControlValues = {QStringLiteral("Hardware"), QStringLiteral("Software"),
                                       QStringLiteral("None"), QStringLiteral("Custom")};

// The listed spelling of value, or fallback when it is not listed (case ignored).
QString canonical(const QString &value, const QStringList &listed, const QString &fallback)
{
    // Returns the list's entry rather than value, so the stored text takes the list's casing: "
    // even " becomes "Even", while "Evens" gets the fallback.
    for (const QString &entry : listed) {
        if (entry.compare(value.trimmed(), Qt::CaseInsensitive) == 0)
            return entry;
    }
    return fallback;
}

} // namespace

QHash<QString, QString> readIniSection(const QString &iniPath, const QString &section)
{
    QHash<QString, QString> keys;
    QFile file(iniPath);
    // A missing or unreadable file gives an empty hash, so loadPortSettings keeps every current
    // value.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return keys;
    QTextStream in(&file);
    bool inSection = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        // Every header resets the state. Keys after a header of another section are ignored, and a
        // second header with the same name starts collecting again.
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            inSection =
                line.mid(1, line.size() - 2).trimmed().compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        // eq <= 0 drops lines without '=' and lines that start with it (an empty name); ';' lines
        // are skipped even when they hold '='. A later duplicate name replaces the earlier value
        // in the hash.
        if (!inSection || eq <= 0 || line.startsWith(u';'))
            continue;
        keys.insert(line.left(eq).trimmed().toLower(), line.mid(eq + 1).trimmed());
    }
    return keys;
}

qint32 PortSettings::effectiveBaudRate() const
{
    // Only this check ignores case. A rate that does not parse, such as "fast", gives 9600.
    if (baudRate.compare(QStringLiteral("Custom"), Qt::CaseInsensitive) == 0)
        return customBaudRate;
    bool ok = false;
    const int rate = baudRate.toInt(&ok);
    return ok ? rate : 9600;
}

QSerialPort::StopBits PortSettings::serialStopBits() const
{
    // Anything other than exactly "1.5" or "2" means one stop bit.
    if (stopBits == QStringLiteral("1.5"))
        return QSerialPort::OneAndHalfStop;
    if (stopBits == QStringLiteral("2"))
        return QSerialPort::TwoStop;
    return QSerialPort::OneStop;
}

QSerialPort::DataBits PortSettings::serialDataBits() const
{
    // The enum's values equal the bit counts 5 to 8, so "8" converts to QSerialPort::Data8.
    return static_cast<QSerialPort::DataBits>(dataBits.toInt());
}

QSerialPort::Parity PortSettings::serialParity() const
{
    static const QHash<QString, QSerialPort::Parity> parities = {
        {QStringLiteral("None"), QSerialPort::NoParity},
        {QStringLiteral("Odd"), QSerialPort::OddParity},
        {QStringLiteral("Even"), QSerialPort::EvenParity},
        {QStringLiteral("Mark"), QSerialPort::MarkParity},
        {QStringLiteral("Space"), QSerialPort::SpaceParity}};
    // The lookup is case-sensitive; text not in the table gives no parity.
    return parities.value(parity, QSerialPort::NoParity);
}

PortSettings loadPortSettings(const QString &iniPath, PortSettings current)
{
    const auto keys = readIniSection(iniPath, PortSettingsSection);
    // Looks the name up lower-cased, to match the names readIniSection stores, and runs assign
    // only when the key is there, so absent keys keep the value passed in.
    auto apply = [&](const char *key, auto &&assign) {
        const auto it = keys.constFind(QString::fromLatin1(key).toLower());
        if (it != keys.cend())
            assign(it.value());
    };
    // The port is taken as written, without checking it against the available ports.
    apply("Port", [&](const QString &v) { current.port = v; });
    apply("BaudRate",
          [&](const QString &v) { current.baudRate = canonical(v, BaudRates, "9600"); });
    apply("CustomBaudRate", [&](const QString &v) {
        bool ok = false;
        const int rate = v.toInt(&ok);
        // Zero, negative or non-numeric text gives 9600, e.g. "-5" or "abc".
        current.customBaudRate = ok && rate > 0 ? rate : 9600;
    });
    apply("StopBits",
          [&](const QString &v) { current.stopBits = canonical(v, StopBitValues, "1"); });
    apply("DataBits",
          [&](const QString &v) { current.dataBits = canonical(v, DataBitValues, "8"); });
    apply("Parity", [&](const QString &v) { current.parity = canonical(v, ParityValues, "None"); });
    apply("FlowControl", [&](const QString &v) {
        // An unknown value falls back to "Custom", under which SerialLink::open holds DTR and RTS
        // on.
        current.flowControl = canonical(v, FlowControlValues, "Custom");
    });
    return current;
}

namespace {

// The keys of the section in their fixed order, with the values to write.
QList<std::pair<QString, QString>> keysOf(const PortSettings &settings, bool withPort)
{
    QList<std::pair<QString, QString>> keys;
    if (withPort)
        keys.append({QStringLiteral("Port"), settings.port});
    keys.append({QStringLiteral("BaudRate"), settings.baudRate});
    // CustomBaudRate is written only while baudRate is exactly "Custom"; otherwise an existing
    // CustomBaudRate line is left as it is.
    if (settings.baudRate == QStringLiteral("Custom"))
        keys.append({QStringLiteral("CustomBaudRate"), QString::number(settings.customBaudRate)});
    keys.append({QStringLiteral("StopBits"), settings.stopBits});
    keys.append({QStringLiteral("DataBits"), settings.dataBits});
    keys.append({QStringLiteral("Parity"), settings.parity});
    keys.append({QStringLiteral("FlowControl"), settings.flowControl});
    return keys;
}

bool isSectionLine(const QString &line)
{
    const QString trimmed = line.trimmed();
    return trimmed.startsWith(u'[') && trimmed.endsWith(u']');
}

} // namespace

Status savePortSettings(const QString &iniPath, const PortSettings &settings, bool withPort)
{
    // With withPort false no Port key is passed, so writeIniKeys leaves any Port line alone and
    // adds none.
    return writeIniKeys(iniPath, PortSettingsSection, keysOf(settings, withPort));
}

Status removeIniSection(const QString &iniPath, const QString &section)
{
    QFile existing(iniPath);
    // With no file there is no section to remove.
    if (!existing.exists())
        return Status::success();
    if (!existing.open(QIODevice::ReadOnly))
        return Error{QStringLiteral("Failed to store settings")};
    const QString text = QString::fromUtf8(existing.readAll());
    existing.close();
    // A file with any CRLF is rewritten with CRLF throughout; otherwise with LF.
    const QString lineEnd =
        text.contains(QStringLiteral("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r?\n")));
    // split leaves an empty last element after a final line end. Dropping it keeps the rewrite
    // from growing a blank line, since one line end is added after the join.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    QStringList kept;
    bool inSection = false;
    for (const QString &line : lines) {
        // The header is tested before the keep check, so the matching header is dropped with its
        // keys. The next header of another section ends the removal and is kept, and lines before
        // the first header are always kept.
        if (isSectionLine(line)) {
            const QString trimmed = line.trimmed();
            inSection = trimmed.mid(1, trimmed.size() - 2)
                            .trimmed()
                            .compare(section, Qt::CaseInsensitive) == 0;
        }
        if (!inSection)
            kept << line;
    }
    // Nothing was removed, as with an empty file or no such section, so the file is not rewritten.
    if (kept.size() == lines.size())
        return Status::success();
    // QSaveFile writes to a temporary file and replaces the original only on commit, so a failed
    // write leaves the old file as it was.
    QSaveFile file(iniPath);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write((kept.join(lineEnd) + lineEnd).toUtf8()) < 0 || !file.commit())
        return Error{QStringLiteral("Failed to store settings")};
    return Status::success();
}

Status writeIniKeys(const QString &iniPath, const QString &section,
                    const QList<std::pair<QString, QString>> &keys)
{
    // The file as it is: other sections, comments and keys the program does not know stay.
    QStringList lines;
    QString lineEnd = QStringLiteral("\n");
    // A missing or unreadable file starts from no lines; the section is then created and the file
    // is written new.
    if (QFile existing(iniPath); existing.open(QIODevice::ReadOnly)) {
        const QString text = QString::fromUtf8(existing.readAll());
        if (text.contains(QStringLiteral("\r\n")))
            lineEnd = QStringLiteral("\r\n");
        lines = text.split(QRegularExpression(QStringLiteral("\r?\n")));
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
    }

    qsizetype start = -1; // the section's header line
    // Only the first header with this name is used; keys under a repeated header are not searched.
    for (qsizetype i = 0; i < lines.size() && start < 0; ++i) {
        if (isSectionLine(lines[i]) && lines[i].trimmed()
                                               .mid(1, lines[i].trimmed().size() - 2)
                                               .trimmed()
                                               .compare(section, Qt::CaseInsensitive) == 0)
            start = i;
    }
    if (start < 0) {
        // A blank line separates a new header from the text before it, unless the file already
        // ends with a blank line.
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines << QString();
        lines << QStringLiteral("[%1]").arg(section);
        start = lines.size() - 1;
    }
    qsizetype end = start + 1; // after the section's last line
    // end stops at the next header or at the end of the file.
    while (end < lines.size() && !isSectionLine(lines[end]))
        ++end;
    // New keys go after the section's last key, before the blank lines that end it.
    qsizetype insertAt = end;
    // E.g. with the header at 0, a key at 1, a blank at 2 and "[other]" at 3, end is 3 and
    // insertAt backs up to 2, so a new key goes in before the blank.
    while (insertAt > start + 1 && lines[insertAt - 1].trimmed().isEmpty())
        --insertAt;

    for (const auto &[name, value] : keys) {
        bool found = false;
        // Every line with this name in the section is updated, not just the first. The name keeps
        // the file's spelling, and the spaces around the line are dropped.
        for (qsizetype i = start + 1; i < end; ++i) {
            const QString line = lines[i].trimmed();
            const qsizetype eq = line.indexOf(u'=');
            if (eq <= 0 || line.startsWith(u';') ||
                line.left(eq).trimmed().compare(name, Qt::CaseInsensitive) != 0)
                continue;
            lines[i] = line.left(eq).trimmed() + u'=' + value;
            found = true;
        }
        if (!found) {
            // insertAt++ keeps new keys in the given order. ++end lets later keys in the list find
            // lines inserted here.
            lines.insert(insertAt++, name + u'=' + value);
            ++end;
        }
    }

    QSaveFile file(iniPath);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write((lines.join(lineEnd) + lineEnd).toUtf8()) < 0 || !file.commit())
        return Error{QStringLiteral("Failed to store settings")};
    return Status::success();
}

QStringList sortedPortNames(QStringList names)
{
    // std::sort is not stable, so names that differ only in case come out in no fixed order.
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return names;
}

QStringList availablePortNames()
{
    QStringList names;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        names.append(info.portName());
    return sortedPortNames(names);
}
