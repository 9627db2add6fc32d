#pragma once

// Fast pacing: the next request goes as soon as the previous one is answered, after a pause that
// the door station teaches. The pause starts at nothing; a request that has to be sent again
// doubles it (from FastPauseStep up to the table's pause for that request) for the rest of the
// run, and 20 requests in a row answered at the first try halve it again. The resend interval
// follows the measured answer times (a smoothed round trip plus four times its deviation, as
// TCP does), between FastResendFloor and the table's interval; each further resend of the same
// request waits twice as long, never longer than the table.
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
    // Answers in a row at the first try that halve the pause.
    static constexpr int CalmRun = 20;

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
    // A request was answered only after a resend: its time says nothing (which send did it
    // answer?), but it breaks a run of first-try answers.
    void answeredAfterResend();
    // A request needed a resend; standardPauseMs is the table's pause for it. True when the
    // pause has now reached the table's: the run is back on the standard waits.
    bool resent(int standardPauseMs);

    int pauseMs() const { return m_pauseMs; }
    // The smoothed round trip, once one was timed.
    std::optional<double> roundTripMs() const { return m_smoothed; }

private:
    int m_stepMs;
    int m_floorMs;
    int m_pauseMs = 0;
    int m_calm = 0; // first-try answers since the pause last changed
    std::optional<double> m_smoothed;
    double m_deviation = 0;
    std::optional<double> m_fastest; // the shortest round trip seen
    int m_settleMs = 0;

    void learnRoundTrip(double sample);
};
