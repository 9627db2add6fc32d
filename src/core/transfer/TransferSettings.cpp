#include "core/transfer/TransferSettings.h"

#include "core/link/PortSettings.h"

#include <QRegularExpression>

namespace {
const QString PaceSection = QStringLiteral("transfer");
const QString PaceKey = QStringLiteral("Pace");
const QString StationSection = QStringLiteral("doorstations");
} // namespace

PaceMode loadChosenPace(const QString &iniPath)
{
    return paceModeNamed(readIniSection(iniPath, PaceSection).value(PaceKey.toLower()))
        .value_or(PaceMode::Standard);
}

bool saveChosenPace(const QString &iniPath, PaceMode mode)
{
    return bool(writeIniKeys(iniPath, PaceSection, {{PaceKey, paceModeName(mode)}}));
}

QString loadBlockStation(const QString &iniPath, const QString &blockId)
{
    static const QRegularExpression sixDigits(QStringLiteral("^[0-9]{6}$"));
    const QString code = readIniSection(iniPath, StationSection).value(blockId.toLower());
    return sixDigits.match(code).hasMatch() ? code : QString();
}

bool saveBlockStation(const QString &iniPath, const QString &blockId, const QString &stationCode)
{
    return bool(writeIniKeys(iniPath, StationSection, {{blockId, stationCode}}));
}
