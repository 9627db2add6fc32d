#include "core/transfer/TransferPacing.h"

#include "core/link/PortSettings.h"

#include <cmath>

TransferPacing::TransferPacing(double scale) : m_scale(scale < 0 ? 0 : scale) {}

int TransferPacing::standardMs(Pace pace)
{
    for (const PaceEntry &entry : PacingTable) {
        if (entry.pace == pace)
            return entry.ms;
    }
    return 0;
}

int TransferPacing::ms(Pace pace) const
{
    const int scaled = static_cast<int>(std::lround(standardMs(pace) * m_scale));
    const bool resend = pace == Pace::ShortRecordResend || pace == Pace::ClearResend ||
                        pace == Pace::LongResend || pace == Pace::MainClearResend ||
                        pace == Pace::FastResendFloor;
    return resend && scaled < 1 ? 1 : scaled;
}

QString paceModeName(PaceMode mode)
{
    return mode == PaceMode::Fast ? QStringLiteral("fast") : QStringLiteral("standard");
}

std::optional<PaceMode> paceModeNamed(const QString &name)
{
    for (PaceMode mode : {PaceMode::Standard, PaceMode::Fast}) {
        if (name.compare(paceModeName(mode), Qt::CaseInsensitive) == 0)
            return mode;
    }
    return std::nullopt;
}

namespace {
const QString PaceSection = QStringLiteral("transfer");
const QString PaceKey = QStringLiteral("Pace");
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
