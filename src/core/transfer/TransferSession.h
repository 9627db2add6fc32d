#pragma once

// Runs against the door stations of one line, one after another. The session owns the engine
// of the run in flight (a new one for each run, so that nothing of a finished run leaks into
// the next), hands it the replies, and lets a run go on from what fast pacing learnt of the same
// door station in the run before. The front ends and the sync set each run up on it, watch it,
// and start it through the session.

#include "core/link/Routing.h"
#include "core/transfer/TransferEngine.h"

#include <QObject>

#include <memory>

class TransferSession : public QObject, public PayloadReceiver
{
    Q_OBJECT

public:
    TransferSession(TransferEngine::Writer writer, TransferPacing pacing,
                    QObject *parent = nullptr);
    ~TransferSession() override;

    // The engine of the next run, at the pace given; the engine of the run before goes. Not to
    // be called while that engine is still telling of its end (from a direct connection to its
    // runEnded): queue the call.
    TransferEngine &next(PaceMode pace);
    // Starts the run set up on next(): a run against the door station of the run before goes
    // on from what that one learnt of it.
    void start();

    TransferEngine *engine() const { return m_engine.get(); }

    // A payload routed to the run in flight.
    void receivePayload(quint32 code, const QByteArray &payload) override;

private:
    TransferEngine::Writer m_write;
    TransferPacing m_pacing;
    std::unique_ptr<TransferEngine> m_engine;
    // What the run before learnt, and of which door station.
    std::optional<AdaptivePace> m_learnt;
    QString m_learntOf;
};
