#pragma once

// One run against one door station: a list of steps (TransferRuns), driven one at a time. Each
// step's request goes out after its pause, is matched to its reply, resent by RepeatTimer while
// its attempts last and then given up. Pauses are timers, never blocking waits: the event loop
// keeps running, and a reply that arrives during a pause is not taken for the request still to
// come.
//
// The engine keeps the run's jobs with their latest outcome and reports what happens through
// signals; TransferPresenter turns that into the rows, counts and texts that a window and the
// command line show.

#include "core/common/Result.h"
#include "core/directory/BlockFloors.h"
#include "core/link/Routing.h"
#include "core/store/NodeRow.h"
#include "core/transfer/AdaptivePace.h"
#include "core/transfer/RunLook.h"
#include "core/transfer/TransferPacing.h"
#include "core/transfer/TransferStep.h"

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

enum class RunEnd
{
    PassFinished, // every step was taken; failed jobs may be sent again
    Stopped,      // a clear or the read-total request got no answer, or the store failed
    Cleared,      // the main window's Clear was answered
    Interrupted,  // the user stopped the run; it may be resumed
    LineFailed,   // the line refused a write or reported an error
};

// A line of the run's log: a frame sent or received, or what happened to a step.
struct TransferLogLine
{
    enum Direction
    {
        Sent,
        Received,
        Event,
    };
    QDateTime time;
    Direction direction = Event;
    QByteArray frame; // the frame's bytes; empty for an event
    QString meaning;  // "record 3 of 250 answered", "resend 2", "gave up"
};

class TransferEngine : public QObject, public PayloadReceiver
{
    Q_OBJECT

public:
    // Writes one complete frame to the line.
    using Writer = std::function<Status(const QByteArray &frame)>;

    explicit TransferEngine(Writer writer, TransferPacing pacing = TransferPacing(),
                            QObject *parent = nullptr);
    ~TransferEngine() override;

    // --- Setting up a run; start() then begins it. A refused set-up leaves the engine idle. ---

    struct Download
    {
        QString stationCode; // 6 digits
        QList<TIndoorPhoneItem> jobs;
        bool clearFirst = false;   // clear the door station's indoor phones first
        bool withHostInfo = false; // long-form records; host names cleared too
        // The block's floors: a phone on a floor the block does not have is not sent.
        BlockFloors floors{NodeLimits::MaxFloorsAbove, NodeLimits::MaxFloorsBelow};
    };
    // Refuses more jobs than the job table holds, and a malformed station code. A phone whose
    // values break the rules of an indoor phone fails without being sent (downloadRefusal).
    Status setDownload(const Download &run);

    struct ReadBack
    {
        QString stationCode;
    };
    // Reads the door station's records into the run: nothing is stored while it goes on (the
    // records are kept at its end, ReadBack::keep). A record the directory cannot hold at all,
    // or a room read twice, fails with its reason.
    Status setReadBack(const ReadBack &run);

    struct Cards
    {
        QString stationNumber; // 4 digits
        QList<TCardItem> cards;
    };
    Status setCards(const Cards &run);

    struct Clear
    {
        QString stationCode;
        bool withHostInfo = false;
    };
    // The main window's Clear: indoor phones, then host names, resent every MainClearResend.
    Status setClear(const Clear &run);

    struct Verify
    {
        QString stationCode;
        QList<TIndoorPhoneItem> phones; // the block's indoor phones, as the directory has them
    };
    // Reads the door station's records into the run only: nothing is stored, nothing cleared.
    Status setVerify(const Verify &run);

    // How the runs set up from now on are paced (standard unless told).
    void setPaceMode(PaceMode mode) { m_paceMode = mode; }
    // The run set up goes on from what an earlier run learnt of the same door station (its
    // round trip, its pause), instead of learning it anew. Call after the set-up.
    void continuePace(const AdaptivePace &learnt) { m_adaptive = learnt; }

    // Begins the run that was set up.
    void start();
    // Sends the jobs that failed again, as a new pass: for a read-back, reads their records
    // again.
    void redownFailed();
    // Stops the run where it stands, as the user asked: nothing more is sent, late replies are
    // ignored, and resume() goes on with the step that was stopped.
    void stop();
    // Goes on with a stopped run, or a run whose clear or read-total request was given up.
    void resume();
    // Holds the run while the user is asked whether to stop it: a reply still comes in, but no
    // request or resend goes out until release() (or stop()).
    void hold();
    void release();
    // The line reported an error: the step in flight ends and the run stops.
    void lineFailed(const QString &reason);
    // Ends the run without a word (its window is closing).
    void abandon();

    // --- What the run is ---

    RunKind kind() const { return m_kind; }
    // How the run reads to the user: part of its plan.
    const RunLook &look() const { return m_look; }
    QString stationCode() const { return m_stationCode; }
    const QList<TransferJob> &jobs() const { return m_jobs; }
    // The number of records the door station said it holds; -1 before it said.
    int recordTotal() const { return m_recordTotal; }
    // A verify run's indoor phones of the directory.
    const QList<TIndoorPhoneItem> &directoryPhones() const { return m_directoryPhones; }
    PaceMode paceMode() const { return m_paceMode; }
    // What fast pacing has learnt of the door station in this run.
    const AdaptivePace &adaptivePace() const { return m_adaptive; }
    // A pause or a request in flight: the run is going on.
    bool isBusy() const;
    bool redownOffered() const { return m_redownOffered; }
    bool resumeOffered() const { return m_resumeOffered; }
    const QTimer &RepeatTimer() const { return m_repeatTimer; }
    const TransferPacing &pacing() const { return m_pacing; }

    // A payload routed to the transfer window (or to the main window, for its Clear).
    void receivePayload(quint32 code, const QByteArray &payload) override;

signals:
    void runStarted(RunKind kind);
    // A job was sent, resent, or ended.
    void jobChanged(int job);
    void jobEnded(int job);
    // The status of the run (a step sent or answered, a clear given up).
    void statusTextChanged(const QString &text);
    void redownOfferChanged(bool offered);
    void resumeOfferChanged(bool offered);
    // Every frame written and received, and what happened to each step.
    void logged(const TransferLogLine &line);
    // A write refused or an error of the port: "com error !" and the reason.
    void lineError(const QString &text, const QString &reason);
    void runEnded(RunEnd end);

private:
    void prepare(RunKind kind, const QString &stationCode);
    // The steps of a pass of the jobs given (download and card jobs are composed anew for
    // their position in the pass).
    void planPass(const QList<int> &jobs);
    void next();
    void sendStep();
    void RepeatTimerTimer();
    void giveUp();
    void stepSucceeded(const QString &hex);
    void stepFailed(const QString &problem);
    void stopRun(RunEnd end, const QString &text);
    void finishPass();
    void offerRedown(bool offered);
    void offerResume(bool offered);
    TransferJob *jobOf(const TransferStep &step);
    Status totalAnswered(int total);
    // Why a read-back record cannot be kept: one the directory cannot hold, or a room already
    // read in this run by another record.
    Status readBackKeepable(int job, const ReadBackRecord &record) const;
    // Writes the request; a line that refuses it stops the run.
    bool write(const QString &hex, const QString &meaning);
    void log(TransferLogLine::Direction direction, const QByteArray &frame, const QString &meaning);
    void after(int ms, std::function<void()> then);
    void pauseElapsed();
    void quiet();
    bool fast() const { return m_paceMode == PaceMode::Fast; }
    // The table's wait before a step: the previous step's pause after its reply, and its own.
    int standardWaitBefore(int step) const;
    // Fast pacing learns from a request that needed a resend; said once when it is back on the
    // table.
    void learnFromResend();
    // Fast pacing learns from the reply to the step in flight.
    void learnFromAnswer();

    Writer m_write;
    TransferPacing m_pacing;
    RunKind m_kind = RunKind::None;
    RunLook m_look = RunLooks::download(true); // before a run is set up: the designed list
    QString m_stationCode;
    bool m_withHostInfo = false;
    // The step that sends a job, at its position in a pass: what the kind of run sends.
    std::function<TransferStep(int job, int position)> m_stepOfJob;
    int m_recordTotal = -1;

    QList<TransferJob> m_jobs;
    QList<TIndoorPhoneItem> m_directoryPhones;
    PaceMode m_paceMode = PaceMode::Standard;
    AdaptivePace m_adaptive;
    bool m_fellBackSaid = false;
    QElapsedTimer m_sentAt;   // the first send of the step in flight
    QElapsedTimer m_resentAt; // its latest resend
    QList<TransferStep> m_steps;
    int m_step = 0;          // the step in flight or next
    bool m_awaiting = false; // the step's request is out and its reply awaited
    int m_attemptsLeft = 0;
    bool m_started = false;
    bool m_redownOffered = false;
    bool m_resumeOffered = false;

    QTimer m_pauseTimer;
    std::function<void()> m_afterPause;
    bool m_held = false;
    std::function<void()> m_heldSend; // the send or resend the hold kept back
    QTimer m_repeatTimer;
};
