#pragma once

// Keeping a whole site in step: every block below a node that has a door station is verified;
// one whose door station differs is downloaded whole (the old data cleared, with host
// information) and verified again. A door station that does not answer fails its block and the
// sync goes on with the next. How each door station stood is kept with it in the directory.
//
// The sync runs its phases one after the other on a transfer session of its own; the front ends
// drive it and show what it says.

#include "core/link/Routing.h"
#include "core/store/NodeRow.h"
#include "core/transfer/TransferEngine.h"
#include "core/transfer/TransferSession.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class DirectoryStore;

// Where a block stands in the sync, and how it ended.
struct SyncBlock
{
    enum class State
    {
        Waiting,
        Verifying,
        Downloading,
        VerifyingAgain,
        InStep,    // the door station held what the directory says
        Updated,   // it did not, and was downloaded and verified
        Differs,   // it does not (a dry run downloads nothing)
        Failed,    // it did not answer, or did not take the download
        NoStation, // the block has no door station
    };

    NodeRow block;
    std::optional<DoorStationRow> station;
    State state = State::Waiting;
    int differed = 0; // rooms that were not the same at the first verify
    QString reason;   // why it failed

    bool ended() const { return state >= State::InStep; }
    // The phase or outcome in words: "verifying", "in step", "updated (3 differed)",
    // "failed: read the total number fail !", "no door station".
    QString outcome() const;
    // "00010001  Block A  in step", as the command line prints it.
    QString line() const;
};

// The counts of a sync: "10 blocks: 8 in step, 1 updated, 1 failed, 0 without a door station"
// (a dry run: "... 1 differ ...").
struct SyncCounts
{
    int blocks = 0;
    int inStep = 0;
    int updated = 0;
    int differ = 0;
    int failed = 0;
    int noStation = 0;

    // Every block with a door station ended in step.
    bool allInStep() const { return differ + failed == 0; }
    QString summary(bool dryRun) const;
};

class SiteSync : public QObject, public PayloadReceiver
{
    Q_OBJECT

public:
    struct Options
    {
        PaceMode pace = PaceMode::Fast;
        bool dryRun = false; // verify only
    };

    SiteSync(DirectoryStore &store, TransferEngine::Writer writer, TransferPacing pacing,
             const Options &options, QObject *parent = nullptr);
    ~SiteSync() override;

    // The blocks below the node (all for an empty Id), in Id order; an Error when the
    // directory cannot be read.
    Status plan(const QString &nodeId);
    const QList<SyncBlock> &blocks() const { return m_blocks; }
    SyncCounts counts() const;
    bool dryRun() const { return m_options.dryRun; }

    void start();
    // Stops the phase in flight as a user would; the sync then ends with what it has.
    void stop();
    // Holds the sync while the user is asked whether to stop it: no request goes out and no
    // phase begins until release() (or stop()).
    void hold();
    void release();
    // The line reported an error: the sync ends.
    void lineFailed(const QString &reason);
    bool stopped() const { return m_stopped; }

    // Replies go to the phase in flight.
    void receivePayload(quint32 code, const QByteArray &payload) override;

signals:
    void blockChanged(int index);
    // Every frame and step of every phase, for the sync's log.
    void logged(const TransferLogLine &line);
    void lineError(const QString &text, const QString &reason);
    // Every block has ended, or the sync was stopped or lost its line.
    void finished();

private:
    void nextBlock();
    void startPhase(SyncBlock::State phase);
    void phaseEnded(RunEnd end);
    void endBlock(SyncBlock::State state, const QString &reason = {});
    Status setUpPhase(TransferEngine &engine, SyncBlock::State phase);

    DirectoryStore &m_store;
    TransferSession m_session;
    Options m_options;
    QList<SyncBlock> m_blocks;
    int m_current = -1;
    QString m_lastStatus;
    QString m_differences; // what the block's last verify found, for the directory
    bool m_redone = false;
    bool m_stopped = false;
    bool m_held = false;
    std::function<void()> m_heldPhaseEnd; // a phase that ended while the sync was held
    bool m_finished = false;
};
