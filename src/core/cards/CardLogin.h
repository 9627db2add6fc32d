#pragma once

// Single registration: the card manager registers the one card being edited in door station
// 0001. The request is sent, resent on RepeatTimer while LoginRetries lasts, and ends with the
// door station's reply that carries its sequence number and status 0, or fails at the last
// tick. The wait is a timer: the window stays responsive throughout.

#include "core/common/Result.h"
#include "core/store/NodeRow.h"
#include "core/transfer/TransferPacing.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

// The state of the single registration. One exists for the whole run of the program, so that
// the sequence numbers go on when the card manager is closed and opened again.
struct CardLoginState
{
    QString LoginCard;     // card of the last registration, for the status texts
    int LoginSequence = 0; // sequence number of the last registration; the first is 1
    int LoginRetries = 0;  // timer ticks left for the pending registration
    bool LoginPending = false;
    QByteArray LoginFrame; // the complete frame, kept for resending
    QString LastSavedCard; // the card that the last successful save stored
};

// The sequence number after this one: 1 follows 65535, the largest that fits the request.
int nextLoginSequence(int sequence);

// A registration ready to go: composed, not yet sent.
struct PreparedLogin
{
    QString card;
    int sequence = 0;
    QByteArray frame;
};

class CardLogin : public QObject
{
    Q_OBJECT

public:
    using Writer = std::function<Status(const QByteArray &frame)>;

    // The door station of a single registration.
    static inline const QString StationNumber = QStringLiteral("0001");
    // Resend interval at the standard pace.
    static constexpr int ResendMs = 800;
    // The first send and two resends.
    static constexpr int Attempts = 3;

    // The pacing scales the resend interval as it scales a transfer run's waits.
    CardLogin(Writer writer, CardLoginState &state, TransferPacing pacing = TransferPacing(),
              QObject *parent = nullptr);
    ~CardLogin() override;

    // The request for the card (its number, its indoor phone's room, its floors) with the
    // sequence number after the last. Refuses a card whose values do not fit the request: a
    // number above 4294967295, an owner that is no indoor phone with a four-digit room, a floor
    // set that is not 18 hex digits. Changes nothing.
    Result<PreparedLogin> prepare(const CardRow &card) const;

    // Sends the registration: the state takes its card, sequence number and frame, and the
    // registration is pending with LoginRetries 3. A registration still pending is replaced;
    // its reply no longer matches. A send that fails is not reported: the timer still runs and
    // the registration fails at its end.
    void send(const PreparedLogin &login);

    // A card registration reply (0x2A). Ends the pending registration when it carries its
    // sequence number and status 0; anything else is ignored. Returns whether it was taken.
    bool receiveReply(const QByteArray &payload);

    // Ends a pending registration without an outcome; the sequence number is kept.
    void abandon();

    bool isPending() const { return m_state.LoginPending; }
    const CardLoginState &state() const { return m_state; }
    const QTimer &RepeatTimer() const { return m_repeatTimer; }

signals:
    // The frame went to the line (attempt 1 is the first send).
    void frameSent(int attempt);
    void loginSucceeded(const QString &card);
    void loginFailed(const QString &card);

private:
    void RepeatTimerTimer();
    Status write();

    Writer m_write;
    CardLoginState &m_state;
    QTimer m_repeatTimer;
};
