#pragma once

// The waits of a transfer run: the pause before a request is sent and the resend interval
// while its reply is awaited. Door stations need the pauses to take in a record before the
// next one arrives; the values are those the door stations were built for. One table holds
// them all, so that simulators and benchmarks can run the same exchanges faster by a factor.

#include <QString>

#include <array>
#include <optional>

enum class Pace
{
    BeforeFirstRequest, // the first clear or read-total request of a run
    AfterClearReply,    // between the cleared indoor phones and the next request
    BeforeShortRecord,  // each record without host information
    BeforeLongRecord,   // each record with host information
    BeforeRecordRead,   // each record read back
    BeforeCard,         // each card registration
    ShortRecordResend,  // resend interval of a record without host information
    ClearResend,        // resend interval of the read-total request and of both clears
    LongResend,         // resend interval of a long record, a record read and a card
    MainClearResend,    // resend interval of the main window's Clear
    FastPauseStep,      // fast pacing: the first pause after a missed reply, and its floor
    FastResendFloor,    // fast pacing: the shortest resend interval
};

// How a run paces its requests: by the table (what every door station was built for), or fast,
// as soon as the previous request is answered, learning from the door station how long it needs.
enum class PaceMode
{
    Standard,
    Fast,
};

// "standard" or "fast", as the command line and the settings file write them.
QString paceModeName(PaceMode mode);
std::optional<PaceMode> paceModeNamed(const QString &name);

struct PaceEntry
{
    Pace pace;
    int ms;
    const char *meaning;
};

inline constexpr std::array<PaceEntry, 12> PacingTable{{
    {Pace::BeforeFirstRequest, 100, "wait before the first clear or read-total request"},
    {Pace::AfterClearReply, 200, "wait after the indoor phones were cleared"},
    {Pace::BeforeShortRecord, 300, "wait before each record without host information"},
    {Pace::BeforeLongRecord, 2000, "wait before each record with host information"},
    {Pace::BeforeRecordRead, 2000, "wait before each record read"},
    {Pace::BeforeCard, 300, "wait before each card registration"},
    {Pace::ShortRecordResend, 1000, "resend interval, record without host information"},
    {Pace::ClearResend, 2000, "resend interval, read total and clears"},
    {Pace::LongResend, 3000, "resend interval, long record, record read, card"},
    {Pace::MainClearResend, 1000, "resend interval, Clear of the main window"},
    {Pace::FastPauseStep, 20, "fast pacing: pause after a first missed reply"},
    {Pace::FastResendFloor, 100, "fast pacing: shortest resend interval"},
}};

// The table scaled by one factor: 1 in the product, small values for simulators.
class TransferPacing
{
public:
    explicit TransferPacing(double scale = 1.0);

    double scale() const { return m_scale; }
    // The pace in milliseconds, scaled and rounded. A resend interval is at least 1 ms so that
    // a scale of 0 still gives replies a turn of the event loop.
    int ms(Pace pace) const;
    // The unscaled value of the table.
    static int standardMs(Pace pace);

private:
    double m_scale;
};
