#pragma once

// Fast pacing: the next request goes as soon as the previous one is answered, after a pause that
// the door station teaches. The pause starts at nothing. A reply lost on the line and a request a
// busy door station did not hear look the same: a resend. They differ in how they come: a door
// station that needs a longer pause misses request after request, a lossy line now and then. So
// the pause doubles (from FastPauseStep up to the table's pause for that request) only when
// requests go unanswered in a cluster (ClusterMisses of the last Window requests), or at once
// when a request goes unanswered just after the pause was shortened (it was too short); a resend
// on its own changes nothing. CalmRun requests without such a cluster halve the pause again, so
// that a chance cluster of lost replies costs a few pauses, not the rest of the run. The resend
// interval follows the measured answer times (a smoothed round trip plus four times its
// deviation, as TCP does), between FastResendFloor and the table's interval; each further resend
// of the same request waits twice as long, never longer than the table.
//
// A request "needed" its resend when its first send went unanswered. An answer that comes
// sooner after the resend than any answer to it could (less than half the fastest round trip
// seen) is the first send's, merely late: the door station was slow to answer, not deaf, and
// the pause stays; the round trip it took is learnt instead, so that the next resend waits longer.
//
// Pure arithmetic on the times it is told: the engine measures and waits.

#include "core/transfer/TransferPacing.h"

#include <optional>

class AdaptivePace
{
public:
    // Requests since the pause last changed, without a cluster of missed ones, that halve it.
    static constexpr int CalmRun = 20;
    // A cluster: this many of the last Window requests needed a resend.
    static constexpr int Window = 6;
    static constexpr int ClusterMisses = 3;
    // A request this soon after the pause was halved that needs a resend undoes the halving.
    static constexpr int ProbeSpan = 2;

    explicit AdaptivePace(const TransferPacing &pacing = TransferPacing());

    // The pause before a request whose pause in the table is standardMs (scaled).
    int pauseBefore(int standardMs) const;
    // The wait before the resend'th resend of a request (0: after its first send) whose resend
    // interval in the table is standardMs (scaled). Before any answer was timed, the table's.
    int resendInterval(int standardMs, int resend) const;

    // A request was answered at its first try, roundTripMs after it was sent.
    void answeredFirstTry(double roundTripMs);
    // Whether an answer sinceResendMs after a resend came too soon to answer it: the first send
    // was answered late.
    bool answersFirstSend(double sinceResendMs) const;
    // The first send of a request was answered late, roundTripMs after it: learnt as a round
    // trip; it breaks a run of first-try answers but leaves the pause. The resend is on its way
    // to the door station, which will answer it too: the next request waits a round trip once,
    // so that it does not queue behind that exchange.
    void answeredLate(double roundTripMs);
    // The wait owed to an exchange still on the line (once; 0 when there is none).
    int takeSettleMs();
    // A request needed a resend (answered after it, or not at all: which send an answer after
    // a resend answered is not known, so its time teaches nothing); standardPauseMs is the table's
    // pause for it. The pause grows when this miss is one of a cluster (see above). True when the
    // pause has now reached the table's: the run is back on the standard waits.
    bool resent(int standardPauseMs);

    int pauseMs() const { return m_pauseMs; }
    // The smoothed round trip, once one was timed.
    std::optional<double> roundTripMs() const { return m_smoothed; }

private:
    int m_stepMs;
    int m_floorMs;
    int m_pauseMs = 0;
    int m_sinceChange = 0;        // requests since the pause last changed
    int m_sinceLowered = CalmRun; // requests since it was last halved (saturating)
    unsigned m_misses = 0;        // the last Window requests, a bit each: 1 needed a resend
    std::optional<double> m_smoothed;
    double m_deviation = 0;
    std::optional<double> m_fastest; // the shortest round trip seen
    int m_settleMs = 0;

    void learnRoundTrip(double sample);
    // One more request, missed or not, in the window and the counts.
    void count(bool missed);
    void changePause(int ms);
};
