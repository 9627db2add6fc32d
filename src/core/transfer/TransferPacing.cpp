/*
 * Looks pacing values up in the shared table and scales them by the factor given at construction,
 * and maps pace modes to and from the names written on the command line and in settings.
 */
#include "core/transfer/TransferPacing.h"

#include <cmath>

// A negative scale is taken as 0, so no wait can come out negative.
TransferPacing::TransferPacing(double scale) : m_scale(scale < 0 ? 0 : scale) {}

int TransferPacing::standardMs(Pace pace)
{
    for (const PaceEntry &entry : PacingTable) {
        if (entry.pace == pace)
            return entry.ms;
    }
    // A pace not found in the table waits 0 ms.
    return 0;
}

int TransferPacing::ms(Pace pace) const
{
    // With scale 0.5, BeforeLongRecord's 2000 ms gives 1000; with 0.0004, ShortRecordResend's 1000
    // ms gives 0.4, rounded to 0, which the resend floor below lifts to 1.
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
    // Names compare case-insensitively, so "FAST" reads as Fast; an unknown name gives no mode.
    for (PaceMode mode : {PaceMode::Standard, PaceMode::Fast}) {
        if (name.compare(paceModeName(mode), Qt::CaseInsensitive) == 0)
            return mode;
    }
    return std::nullopt;
}
