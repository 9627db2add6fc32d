/*
 * Keeps one engine per run, replacing it on each next(), and carries the adaptive pace learnt by a
 * fast run over to a following run against the same door station.
 */
#include "core/transfer/TransferSession.h"

TransferSession::TransferSession(TransferEngine::Writer writer, TransferPacing pacing,
                                 QObject *parent)
    : QObject(parent), m_write(std::move(writer)), m_pacing(pacing)
{}

TransferSession::~TransferSession() = default;

TransferEngine &TransferSession::next(PaceMode pace)
{
    // The outgoing engine's learnt pace is saved before the engine is destroyed; a standard-paced
    // run leaves the last learnt pace as it was.
    if (m_engine && m_engine->paceMode() == PaceMode::Fast) {
        m_learnt = m_engine->adaptivePace();
        m_learntOf = m_engine->stationCode();
    }
    m_engine = std::make_unique<TransferEngine>(m_write, m_pacing);
    m_engine->setPaceMode(pace);
    return *m_engine;
}

void TransferSession::start()
{
    if (!m_engine)
        return;
    // The same door station: a four-digit number (cards) is the start of a six-digit code.
    const QString station = m_engine->stationCode();
    // Codes match on their first four characters: "000101" and "0001" count as the same door
    // station. An empty code on either side never matches.
    if (m_learnt && !station.isEmpty() && !m_learntOf.isEmpty() &&
        station.left(4) == m_learntOf.left(4))
        m_engine->continuePace(*m_learnt);
    m_engine->start();
}

void TransferSession::receivePayload(quint32 code, const QByteArray &payload)
{
    // A payload arriving while no engine exists is dropped.
    if (m_engine)
        m_engine->receivePayload(code, payload);
}
