/*
 * Holds the pacing arithmetic that the engine drives. It reports each request through
 * answeredFirstTry, answeredLate or resent, and reads its waits from pauseBefore, resendInterval
 * and takeSettleMs. Outcomes shift into a six-bit miss window and into counters that changePause
 * resets. Round trips feed a smoothed estimate, its deviation and the fastest one seen.
 */
#include "core/transfer/AdaptivePace.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

AdaptivePace::AdaptivePace(const TransferPacing &pacing)
    : m_stepMs(pacing.ms(Pace::FastPauseStep)), m_floorMs(pacing.ms(Pace::FastResendFloor))
{}

int AdaptivePace::pauseBefore(int standardMs) const
{
    // The learnt pause never exceeds the table's pause for this request. A negative table value
    // yields 0.
    return std::clamp(m_pauseMs, 0, std::max(standardMs, 0));
}

int AdaptivePace::resendInterval(int standardMs, int resend) const
{
    if (!m_smoothed)
        return standardMs;
    // Example: smoothed 40, deviation 10 gives 80. At resend 1 that doubles to 160, which stays
    // within a floor of 50 and a table value of 300. At resend 3 it reaches 640 and is cut to 300.
    // The exponent is capped at 16.
    double interval = *m_smoothed + 4 * m_deviation;
    interval *= std::pow(2.0, std::clamp(resend, 0, 16));
    // The floor is capped at the table value, so the clamp's lower bound never passes its upper
    // one.
    const int floor = std::min(m_floorMs, standardMs);
    return std::clamp(static_cast<int>(std::ceil(interval)), floor, standardMs);
}

void AdaptivePace::learnRoundTrip(double sample)
{
    sample = std::max(sample, 0.0);
    if (!m_smoothed) {
        m_smoothed = sample;
        // The first sample sets the deviation to half of itself, so the first interval is three
        // round trips: a 40 gives 120.
        m_deviation = sample / 2;
    } else {
        m_deviation = 0.75 * m_deviation + 0.25 * std::abs(*m_smoothed - sample);
        m_smoothed = 0.875 * *m_smoothed + 0.125 * sample;
    }
}

void AdaptivePace::count(bool missed)
{
    // The newest outcome enters at the low bit and the mask keeps the last Window bits. Example:
    // 101101 followed by a miss becomes 011011.
    m_misses = ((m_misses << 1) | (missed ? 1u : 0u)) & ((1u << Window) - 1);
    ++m_sinceChange;
    m_sinceLowered = std::min(m_sinceLowered + 1, CalmRun);
}

void AdaptivePace::changePause(int ms)
{
    if (ms < m_pauseMs)
        m_sinceLowered = 0;
    m_pauseMs = ms;
    m_sinceChange = 0;
    m_misses = 0; // the next change needs evidence at the new pause
}

void AdaptivePace::answeredFirstTry(double roundTripMs)
{
    learnRoundTrip(roundTripMs);
    m_fastest = std::min(m_fastest.value_or(roundTripMs), std::max(roundTripMs, 0.0));
    count(false);
    // With a step of 5, a pause of 8 halves to 4, which is below the step, so it drops to 0.
    if (m_pauseMs == 0 || m_sinceChange < CalmRun)
        return;
    // Below the first step the door station needed none.
    changePause(m_pauseMs / 2 < m_stepMs ? 0 : m_pauseMs / 2);
}

bool AdaptivePace::answersFirstSend(double sinceResendMs) const
{
    return m_fastest && sinceResendMs < *m_fastest / 2;
}

void AdaptivePace::answeredLate(double roundTripMs)
{
    learnRoundTrip(roundTripMs);
    count(false);
    m_settleMs = static_cast<int>(std::ceil(*m_smoothed));
}

int AdaptivePace::takeSettleMs()
{
    return std::exchange(m_settleMs, 0);
}

bool AdaptivePace::resent(int standardPauseMs)
{
    count(true);
    // Only misses counted since the last change count toward a cluster, because changePause clears
    // the window.
    const bool cluster = std::popcount(m_misses) >= ClusterMisses;
    // After a halving m_sinceLowered is 0, and count makes it 1 or 2 for the next two requests,
    // which are the probe.
    const bool tooShort = m_sinceLowered <= ProbeSpan;
    if (!cluster && !tooShort)
        return false; // a reply lost on the line: the door station was not slower
    const int before = m_pauseMs;
    const int doubled = m_pauseMs == 0 ? m_stepMs : 2 * m_pauseMs;
    // The max keeps the pause from ever shrinking here, even when the table's pause is below it.
    changePause(std::max(before, std::min(doubled, standardPauseMs)));
    // This ends the probe, so a later miss needs a real cluster to raise the pause again.
    m_sinceLowered = CalmRun;
    return m_pauseMs >= standardPauseMs && before < standardPauseMs;
}
