/*
 * Runs one card registration against door station 0001 at a time. prepare() composes the frame
 * with the next sequence number and leaves the state alone. send() copies the frame into the
 * shared CardLoginState, sets the retry count and starts the repeat timer. Each tick resends until
 * the count runs out and then reports failure, while a reply with the matching sequence ends the
 * wait with success. The state is held by reference, so the sequence numbers outlive each
 * CardLogin.
 */
#include "core/cards/CardLogin.h"

#include "core/link/CardCommands.h"
#include "core/link/Unit_funcs.h"

#include <algorithm>
#include <cmath>
#include <utility>

int nextLoginSequence(int sequence)
{
    // Both the top value and any negative value restart at 1. From the initial 0 the next number
    // is 1.
    return sequence >= MaxSequenceNumber || sequence < 0 ? 1 : sequence + 1;
}

CardLogin::CardLogin(Writer writer, CardLoginState &state, TransferPacing pacing, QObject *parent)
    : QObject(parent), m_write(std::move(writer)), m_state(state)
{
    m_repeatTimer.setObjectName(QStringLiteral("RepeatTimer"));
    m_repeatTimer.setTimerType(Qt::PreciseTimer);
    // The interval is scaled, rounded and held at 1 ms or more. A scale of 0.5 gives 400 ms.
    m_repeatTimer.setInterval(
        std::max(1, static_cast<int>(std::lround(ResendMs * pacing.scale()))));
    connect(&m_repeatTimer, &QTimer::timeout, this, &CardLogin::RepeatTimerTimer);
}

CardLogin::~CardLogin()
{
    // A destroyed CardLogin must not leave the shared state marked pending.
    abandon();
}

Result<PreparedLogin> CardLogin::prepare(const CardRow &card) const
{
    // The sequence number is only computed here. send() is what records it.
    const int sequence = nextLoginSequence(m_state.LoginSequence);
    const Result<QString> request =
        cardRegistrationRequest({StationNumber, card.cardnumber, sequence, card.owner, card.lift});
    if (!request)
        return request.failure();
    const Result<QByteArray> frame = BuildFrame(*request);
    if (!frame)
        return frame.failure();
    return PreparedLogin{card.cardnumber, sequence, *frame};
}

void CardLogin::send(const PreparedLogin &login)
{
    m_state.LoginCard = login.card;
    m_state.LoginSequence = login.sequence;
    m_state.LoginFrame = login.frame;
    m_state.LoginPending = true;
    m_state.LoginRetries = Attempts;
    m_repeatTimer.start();
    if (write())
        emit frameSent(1);
}

bool CardLogin::receiveReply(const QByteArray &payload)
{
    if (!m_state.LoginPending)
        return false;
    // The door station is not compared: a single registration goes to 0001 only.
    const auto reply = decodeCardRegistrationReply(payload);
    // A reply is ignored, and the wait goes on, unless it carries the pending sequence number and
    // reports the card registered.
    if (!reply || reply->sequence != m_state.LoginSequence || !reply->registered())
        return false;
    m_state.LoginPending = false;
    m_repeatTimer.stop();
    emit loginSucceeded(m_state.LoginCard);
    return true;
}

void CardLogin::abandon()
{
    m_state.LoginPending = false;
    m_repeatTimer.stop();
}

void CardLogin::RepeatTimerTimer()
{
    // With Attempts = 3, send() writes attempt 1. Tick 1 writes attempt 2 and leaves 2 retries,
    // and tick 2 writes attempt 3 and leaves 1. Tick 3 then reports failure.
    if (m_state.LoginRetries <= 1) {
        m_state.LoginPending = false;
        m_repeatTimer.stop();
        emit loginFailed(m_state.LoginCard);
        return;
    }
    const int attempt = Attempts - m_state.LoginRetries + 2;
    if (write()) // a resend that cannot be written just uses up its tick
        emit frameSent(attempt);
    m_state.LoginRetries -= 1;
}

Status CardLogin::write()
{
    // Without a writer every send fails, and the timer alone ends the registration.
    if (!m_write)
        return Error{QStringLiteral("No line to the door station")};
    return m_write(m_state.LoginFrame);
}
