#include "core/transfer/AdaptivePace.h"

#include <algorithm>
#include <cmath>
#include <utility>

AdaptivePace::AdaptivePace(const TransferPacing &pacing)
    : m_stepMs(pacing.ms(Pace::FastPauseStep)), m_floorMs(pacing.ms(Pace::FastResendFloor))
{}

int AdaptivePace::pauseBefore(int standardMs) const
{
    return std::clamp(m_pauseMs, 0, std::max(standardMs, 0));
}

int AdaptivePace::resendInterval(int standardMs, int resend) const
{
    if (!m_smoothed)
        return standardMs;
    double interval = *m_smoothed + 4 * m_deviation;
    interval *= std::pow(2.0, std::clamp(resend, 0, 16));
    const int floor = std::min(m_floorMs, standardMs);
    return std::clamp(static_cast<int>(std::ceil(interval)), floor, standardMs);
}

void AdaptivePace::learnRoundTrip(double sample)
{
    sample = std::max(sample, 0.0);
    if (!m_smoothed) {
        m_smoothed = sample;
        m_deviation = sample / 2;
    } else {
        m_deviation = 0.75 * m_deviation + 0.25 * std::abs(*m_smoothed - sample);
        m_smoothed = 0.875 * *m_smoothed + 0.125 * sample;
    }
}

void AdaptivePace::answeredFirstTry(double roundTripMs)
{
    learnRoundTrip(roundTripMs);
    m_fastest = std::min(m_fastest.value_or(roundTripMs), std::max(roundTripMs, 0.0));
    if (++m_calm < CalmRun)
        return;
    m_calm = 0;
    m_pauseMs /= 2;
    if (m_pauseMs < m_stepMs)
        m_pauseMs = 0; // below the first step the door station needed none
}

bool AdaptivePace::answersFirstSend(double sinceResendMs) const
{
    return m_fastest && sinceResendMs < *m_fastest / 2;
}

void AdaptivePace::answeredLate(double roundTripMs)
{
    learnRoundTrip(roundTripMs);
    m_calm = 0;
    m_settleMs = static_cast<int>(std::ceil(*m_smoothed));
}

int AdaptivePace::takeSettleMs()
{
    return std::exchange(m_settleMs, 0);
}

void AdaptivePace::answeredAfterResend()
{
    m_calm = 0;
}

bool AdaptivePace::resent(int standardPauseMs)
{
    m_calm = 0;
    const int before = m_pauseMs;
    const int doubled = m_pauseMs == 0 ? m_stepMs : 2 * m_pauseMs;
    m_pauseMs = std::max(before, std::min(doubled, standardPauseMs));
    return m_pauseMs >= standardPauseMs && before < standardPauseMs;
}
