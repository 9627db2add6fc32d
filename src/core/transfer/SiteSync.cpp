/*
 * Runs a check over every block below a node, one block and one phase at a time, on a single
 * transfer session. plan lists the blocks with their door stations; start walks them through
 * nextBlock, which skips any already ended (those without a station). Each block is verified, and
 * if it differs and the run is not dry it is downloaded and verified again; phaseEnded judges each
 * phase's end and either starts the next phase or calls endBlock, which keeps the outcome in the
 * directory and queues the next block. m_current, m_stopped, m_held and m_finished are shared
 * across these steps, and the finished signal is emitted once per start.
 */
#include "core/transfer/SiteSync.h"

#include "core/store/DirectoryStore.h"
#include "core/transfer/StationChecks.h"
#include "core/transfer/TransferPlans.h"
#include "core/transfer/TransferPresenter.h"
#include "core/transfer/TransferTexts.h"

#include <algorithm>

// Every state is worded here; NoStation falls out of the switch to the closing text, as does any
// value the switch does not name.
QString SyncBlock::outcome() const
{
    switch (state) {
    case State::Waiting:
        return QStringLiteral("waiting");
    case State::Verifying:
        return QStringLiteral("verifying");
    case State::Downloading:
        return QStringLiteral("downloading");
    case State::VerifyingAgain:
        return QStringLiteral("verifying again");
    case State::InStep:
        // The ended states use the StationChecks words so the sync and the lists read the same: a
        // block updated after 3 rooms differed reads "updated (3 differed)".
        return StationChecks::InStep;
    case State::Updated:
        return StationChecks::updated(differed);
    case State::Differs:
        return StationChecks::differs(differed);
    case State::Failed:
        return StationChecks::failed(reason);
    case State::NoStation:
        break;
    }
    return QStringLiteral("no door station");
}

QString SyncBlock::line() const
{
    // Two spaces between Id, name and outcome, the way StationChecks::blockLine also separates
    // them.
    return block.Id + QStringLiteral("  ") + block.cn_name + QStringLiteral("  ") + outcome();
}

// The fourth count is the differing blocks in a dry run and the updated ones otherwise, since a
// dry run updates nothing; a single block reads "1 block:" without the plural s.
QString SyncCounts::summary(bool dryRun) const
{
    return QStringLiteral("%1 block%2: %3 in step, %4 %5, %6 failed, %7 without a door station")
        .arg(blocks)
        .arg(blocks == 1 ? "" : "s")
        .arg(inStep)
        .arg(dryRun ? differ : updated)
        .arg(dryRun ? QStringLiteral("differ") : QStringLiteral("updated"))
        .arg(failed)
        .arg(noStation);
}

// The session owns the writer and pacing; every phase's engine comes from it.
SiteSync::SiteSync(DirectoryStore &store, TransferEngine::Writer writer, TransferPacing pacing,
                   const Options &options, QObject *parent)
    : QObject(parent), m_store(store), m_session(std::move(writer), pacing), m_options(options)
{}

SiteSync::~SiteSync() = default;

// A directory that cannot be read returns before m_blocks is cleared, so an earlier plan stays. A
// block without a door station starts as NoStation, which ended() counts as ended, so nextBlock
// never starts a phase for it.
Status SiteSync::plan(const QString &nodeId)
{
    const auto blocks = StationChecks::blocksBelow(m_store, nodeId);
    if (!blocks)
        return blocks.failure();
    m_blocks.clear();
    for (const StationChecks::BlockStation &each : *blocks) {
        SyncBlock block;
        block.block = each.block;
        block.station = each.station;
        block.state = each.station ? SyncBlock::State::Waiting : SyncBlock::State::NoStation;
        m_blocks << block;
    }
    return Status::success();
}

// Waiting and the three phase states count nowhere, so after a stop the five counts can add up to
// fewer than blocks.
SyncCounts SiteSync::counts() const
{
    SyncCounts counts;
    counts.blocks = int(m_blocks.size());
    for (const SyncBlock &block : m_blocks) {
        switch (block.state) {
        case SyncBlock::State::InStep:
            ++counts.inStep;
            break;
        case SyncBlock::State::Updated:
            ++counts.updated;
            break;
        case SyncBlock::State::Differs:
            ++counts.differ;
            break;
        case SyncBlock::State::Failed:
            ++counts.failed;
            break;
        case SyncBlock::State::NoStation:
            ++counts.noStation;
            break;
        default:
            break; // a block a stop left in its phase counts nowhere
        }
    }
    return counts;
}

// m_current starts at -1 because nextBlock increments before it looks, so the first block looked
// at is index 0.
void SiteSync::start()
{
    m_current = -1;
    m_stopped = false;
    m_finished = false;
    nextBlock();
}

// A phase end that arrived while held is judged now with the sync already marked stopped: what it
// found is kept, and startPhase or nextBlock then ends the sync. An engine still busy is stopped
// and its Interrupted end, queued, ends the block and the sync; with nothing in flight the sync
// ends at once.
void SiteSync::stop()
{
    if (m_finished)
        return;
    m_stopped = true;
    m_held = false;
    if (auto phaseEnd = std::exchange(m_heldPhaseEnd, {})) {
        phaseEnd(); // what the phase found is kept; nothing further begins
        return;
    }
    if (TransferEngine *engine = m_session.engine(); engine && engine->isBusy())
        engine->stop(); // its end ends the sync
    else
        nextBlock();
}

// The engine only holds when it has started and has something in flight; a phase end that arrives
// meanwhile is held by phaseEnded instead.
void SiteSync::hold()
{
    if (m_finished)
        return;
    m_held = true;
    if (TransferEngine *engine = m_session.engine())
        engine->hold();
}

// The engine's held send goes out first, then any phase end that came while held is judged.
void SiteSync::release()
{
    m_held = false;
    if (TransferEngine *engine = m_session.engine())
        engine->release();
    if (auto phaseEnd = std::exchange(m_heldPhaseEnd, {}))
        phaseEnd();
}

// The engine's LineFailed end reaches phaseEnded, which marks the sync stopped.
void SiteSync::lineFailed(const QString &reason)
{
    if (TransferEngine *engine = m_session.engine())
        engine->lineFailed(reason);
}

// Replies are passed to the session, which routes them to the engine of the phase in flight.
void SiteSync::receivePayload(quint32 code, const QByteArray &payload)
{
    m_session.receivePayload(code, payload);
}

// After a stop the loop is skipped and the sync finishes straight away. The m_finished guard keeps
// finished from being emitted twice when a queued nextBlock arrives after the sync has already
// ended.
void SiteSync::nextBlock()
{
    if (m_finished)
        return;
    if (!m_stopped) {
        while (++m_current < m_blocks.size()) {
            if (!m_blocks[m_current].ended()) {
                startPhase(SyncBlock::State::Verifying);
                return;
            }
        }
    }
    m_finished = true;
    emit finished();
}

// Verifying and VerifyingAgain build the same verify from the directory; only Downloading builds a
// download. A failure to build either comes back as a failed Status, which startPhase turns into a
// failed block.
Status SiteSync::setUpPhase(TransferEngine &engine, SyncBlock::State phase)
{
    const SyncBlock &block = m_blocks[m_current];
    const QString stationCode = block.station->stationCode();
    if (phase != SyncBlock::State::Downloading) {
        const auto verify = verifyOf(m_store, block.block.Id, stationCode);
        return verify ? engine.setVerify(*verify) : Status(verify.failure());
    }
    // The whole block, as the directory has it: what the door station held goes first.
    const auto download = downloadOf(m_store, block.block.Id, stationCode, true, true);
    return download ? engine.setDownload(*download) : Status(download.failure());
}

// blockChanged goes out before anything is set up; a slot that calls stop() then, with no engine
// busy, runs nextBlock, which finishes the sync, and the check after the signal returns before a
// phase begins.
void SiteSync::startPhase(SyncBlock::State phase)
{
    if (m_stopped) {
        nextBlock();
        return;
    }
    SyncBlock &block = m_blocks[m_current];
    block.state = phase;
    emit blockChanged(m_current);
    if (m_finished) // stopped by one who watched the phase begin
        return;

    // A later phase of the same block talks to the same door station: the session lets it go
    // on from what the phase before learnt of it (a fresh start would wait the table's interval
    // on its first miss).
    TransferEngine *engine = &m_session.next(m_options.pace);
    // Kept per phase: the last status text becomes the failure reason, and m_redone allows one
    // resend of the failed jobs in each phase.
    m_lastStatus.clear();
    m_redone = false;
    // Each phase gets an engine from the session, so its signals are connected anew for that
    // engine.
    connect(engine, &TransferEngine::logged, this, &SiteSync::logged);
    connect(engine, &TransferEngine::lineError, this, &SiteSync::lineError);
    connect(engine, &TransferEngine::statusTextChanged, this,
            [this](const QString &text) { m_lastStatus = text; });
    // The engine is replaced by the next phase: not while it is still telling of its end.
    connect(engine, &TransferEngine::runEnded, this, &SiteSync::phaseEnded, Qt::QueuedConnection);
    if (Status set = setUpPhase(*engine, phase); !set) {
        endBlock(SyncBlock::State::Failed, set.error());
        return;
    }
    m_session.start();
}

// A queued end can arrive after the sync has finished, or after the session has no engine; both
// are dropped. While held, the end is stored and judged on release() or stop().
void SiteSync::phaseEnded(RunEnd end)
{
    if (m_finished || !m_session.engine())
        return;
    if (m_held) {
        m_heldPhaseEnd = [this, end] {
            phaseEnded(end);
        };
        return;
    }
    TransferEngine &engine = *m_session.engine();
    // Records or phones that got no answer are sent once more before the phase is judged.
    if (end == RunEnd::PassFinished && engine.redownOffered() && !m_redone && !m_stopped) {
        m_redone = true;
        engine.redownFailed();
        return;
    }
    // A stop or a lost line ends the whole sync: m_stopped makes endBlock keep nothing and makes
    // nextBlock finish.
    if (end == RunEnd::Interrupted || end == RunEnd::LineFailed) {
        m_stopped = true;
        endBlock(SyncBlock::State::Failed,
                 end == RunEnd::Interrupted ? QStringLiteral("stopped") : TransferText::ComError);
        return;
    }
    // Any other end, for instance a read-total that got no answer, fails only this block with the
    // last status shown, and the sync goes on.
    if (end != RunEnd::PassFinished) {
        endBlock(SyncBlock::State::Failed, m_lastStatus);
        return;
    }

    SyncBlock &block = m_blocks[m_current];
    switch (block.state) {
    // m_differences holds this first verify's lines until endBlock clears them, so a block that
    // ends as Differs keeps them in the directory. A block whose download then verifies in step
    // records no differences, because the outcome recorded is Updated, not InStep, and the lines
    // are still held.
    case SyncBlock::State::Verifying: {
        const QList<RoomVerdict> verdicts = TransferPresenter(engine).verdicts();
        m_differences = StationChecks::differenceLines(verdicts);
        block.differed = StationChecks::differingRooms(verdicts);
        if (block.differed == 0)
            endBlock(SyncBlock::State::InStep);
        else if (m_options.dryRun)
            endBlock(SyncBlock::State::Differs);
        else
            startPhase(SyncBlock::State::Downloading);
        return;
    }
    case SyncBlock::State::Downloading: {
        const auto &jobs = engine.jobs();
        // Counted after the one resend of failed jobs: 2 still failed of 250 gives "2 of 250
        // indoor phones were not taken".
        const auto failed = std::count_if(jobs.cbegin(), jobs.cend(), [](const TransferJob &job) {
            return job.state == JobState::Failed;
        });
        if (failed > 0)
            endBlock(SyncBlock::State::Failed,
                     QStringLiteral("%1 of %2 indoor phones were not taken")
                         .arg(failed)
                         .arg(jobs.size()));
        else
            startPhase(SyncBlock::State::VerifyingAgain);
        return;
    }
    // block.differed still holds the first verify's count, so a block with 3 rooms differing that
    // now matches ends as "updated (3 differed)"; otherwise the new differences replace the first
    // ones.
    case SyncBlock::State::VerifyingAgain: {
        const QList<RoomVerdict> verdicts = TransferPresenter(engine).verdicts();
        const int still = StationChecks::differingRooms(verdicts);
        if (still == 0) {
            endBlock(SyncBlock::State::Updated);
        } else {
            m_differences = StationChecks::differenceLines(verdicts);
            endBlock(SyncBlock::State::Failed,
                     QStringLiteral("%1 rooms still differ after the download").arg(still));
        }
        return;
    }
    default:
        return;
    }
}

// A failure caused by the user's stop or a lost line is not recorded; any other ending is
// recorded, with no differences for InStep. A failure to record is only reported, and the block
// keeps its state. The next block is queued rather than called so the ending engine finishes its
// own signals first.
void SiteSync::endBlock(SyncBlock::State state, const QString &reason)
{
    SyncBlock &block = m_blocks[m_current];
    block.state = state;
    block.reason = reason;
    // A sync stopped by the user learnt nothing of the door station.
    if (!(state == SyncBlock::State::Failed && m_stopped)) {
        const Status kept =
            StationChecks::record(m_store, block.block.Id, block.outcome(),
                                  state == SyncBlock::State::InStep ? QString() : m_differences);
        if (!kept)
            emit lineError(QStringLiteral("The outcome of %1 was not kept:").arg(block.block.Id),
                           kept.error());
    }
    m_differences.clear();
    emit blockChanged(m_current);
    // The next block starts once this phase's engine has told all it had to.
    QMetaObject::invokeMethod(this, &SiteSync::nextBlock, Qt::QueuedConnection);
}
