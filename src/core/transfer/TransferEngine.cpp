/*
 * Drives one run against a door station as a list of steps sent one at a time. The set methods
 * check their input, reset through prepare, and build jobs plus steps; read-back and verify begin
 * with only the read-total step, whose answer adds one job and step per record. start calls next,
 * which waits the step's pause through the pause timer and then sendStep writes the request; the
 * repeat timer resends until the step's attempts run out, then giveUp fails the job or stops the
 * run. A reply accepted by the step goes through stepSucceeded to the next step, and the end of
 * the list reaches finishPass. hold parks the next send in m_heldSend, and fast pacing learns its
 * pauses from when answers arrive.
 */
#include "core/transfer/TransferEngine.h"

#include "core/link/Unit_funcs.h"
#include "core/transfer/ReadBackKeeping.h"
#include "core/transfer/TransferJobs.h"
#include "core/transfer/TransferRuns.h"
#include "core/transfer/TransferTexts.h"

#include <QRegularExpression>

#include <utility>

namespace {

// True only for exactly count characters, all decimal digits: with count 6, "000101" passes, while
// "00101" and "00010a" fail.
bool isDigits(const QString &text, int count)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]*$"));
    return text.size() == count && digits.match(text).hasMatch();
}

Error invalidStation(const QString &code)
{
    return Error{QStringLiteral("The door station \"%1\" is not valid").arg(code)};
}

} // namespace

// The pause timer fires once per wait; the repeat timer keeps firing at its interval until a
// reply, giveUp or quiet stops it.
TransferEngine::TransferEngine(Writer writer, TransferPacing pacing, QObject *parent)
    : QObject(parent), m_write(std::move(writer)), m_pacing(pacing)
{
    m_pauseTimer.setSingleShot(true);
    m_pauseTimer.setTimerType(Qt::PreciseTimer);
    m_repeatTimer.setObjectName(QStringLiteral("RepeatTimer"));
    m_repeatTimer.setTimerType(Qt::PreciseTimer);
    // Only a starting value: sendStep starts the timer with each step's own resend interval.
    m_repeatTimer.setInterval(TransferPacing::standardMs(Pace::ClearResend));
    connect(&m_pauseTimer, &QTimer::timeout, this, &TransferEngine::pauseElapsed);
    connect(&m_repeatTimer, &QTimer::timeout, this, &TransferEngine::RepeatTimerTimer);
}

TransferEngine::~TransferEngine() = default;

// --- Setting up ---

void TransferEngine::prepare(RunKind kind, const QString &stationCode)
{
    // quiet comes first so no pause, held send or resend of an earlier run fires into the new one.
    quiet();
    m_kind = kind;
    m_stationCode = stationCode;
    m_withHostInfo = false;
    m_recordTotal = -1;
    m_jobs.clear();
    m_directoryPhones.clear();
    m_stepOfJob = {};
    m_steps.clear();
    m_step = 0;
    m_adaptive = AdaptivePace(m_pacing);
    m_fellBackSaid = false;
    m_started = false;
    m_redownOffered = false;
    m_resumeOffered = false;
}

Status TransferEngine::setDownload(const Download &run)
{
    // Both checks come before prepare, so a refused run leaves the previous set-up untouched.
    if (run.jobs.size() > MaxDownloadJobs)
        return Error{
            QStringLiteral(
                "Too many indoor phones: %1 chosen, at most %2 can be downloaded at a time!")
                .arg(run.jobs.size())
                .arg(MaxDownloadJobs)};
    if (!isDigits(run.stationCode, 6))
        return invalidStation(run.stationCode);
    prepare(RunKind::Download, run.stationCode);
    m_withHostInfo = run.withHostInfo;
    m_look = RunLooks::download(run.withHostInfo);
    // The floors are captured by value so the same composer serves redownFailed later; a phone
    // that breaks the rules gets a step with a problem, which next fails without sending.
    m_stepOfJob = [this, floors = run.floors](int index, int position) {
        const TransferJob &job = m_jobs.at(index);
        TransferStep step =
            TransferRuns::downloadStep(m_stationCode, m_withHostInfo, index, job.phone, position);
        // What breaks the rules is not sent at all.
        if (const QString refused = downloadRefusal(job.phone, m_withHostInfo, floors);
            !refused.isEmpty())
            step.problem = refused;
        return step;
    };
    QList<int> all;
    for (const TIndoorPhoneItem &phone : run.jobs) {
        TransferJob job;
        // Serials count from 1 in the order the phones were given; job indexes count from 0.
        job.serial = int(m_jobs.size()) + 1;
        job.key = phone.Id;
        job.phone = phone;
        job.room = phone.EquipNum;
        job.hostName = phone.UserName;
        all << int(m_jobs.size());
        m_jobs << job;
    }
    // planPass appends, so the clear steps go before every phone.
    if (run.clearFirst)
        m_steps = TransferRuns::clearSteps(m_stationCode, m_withHostInfo, false);
    planPass(all);
    return Status::success();
}

Status TransferEngine::setReadBack(const ReadBack &run)
{
    if (!isDigits(run.stationCode, 6))
        return invalidStation(run.stationCode);
    prepare(RunKind::ReadBack, run.stationCode);
    m_look = RunLooks::readBack();
    // Each record step carries a check that refuses a record the directory cannot hold, or one
    // whose room another read record already has.
    m_stepOfJob = [this](int index, int) {
        return TransferRuns::recordStep(m_stationCode, index, m_jobs.at(index).recordIndex,
                                        int(m_jobs.size()),
                                        [this, index](const ReadBackRecord &record) {
                                            return readBackKeepable(index, record);
                                        });
    };
    // Only the read-total step at first: the record jobs are made when the total is answered.
    m_steps = {TransferRuns::readTotalStep(m_stationCode,
                                           [this](int total) { return totalAnswered(total); })};
    return Status::success();
}

Status TransferEngine::setCards(const Cards &run)
{
    if (run.cards.size() > MaxCardJobs)
        return Error{
            QStringLiteral("Too many cards: %1 chosen, at most %2 can be registered at a time!")
                .arg(run.cards.size())
                .arg(MaxCardJobs)};
    // A card run is addressed by a four-digit station number, where the other runs take six
    // digits.
    if (!isDigits(run.stationNumber, 4))
        return invalidStation(run.stationNumber);
    prepare(RunKind::Cards, run.stationNumber);
    m_look = RunLooks::cards();
    m_stepOfJob = [this](int index, int position) {
        return TransferRuns::cardStep(m_stationCode, index, m_jobs.at(index).card, position);
    };
    QList<int> all;
    for (const TCardItem &card : run.cards) {
        TransferJob job;
        job.serial = int(m_jobs.size()) + 1;
        job.key = card.cardnumber;
        job.card = card;
        job.room = card.room;
        all << int(m_jobs.size());
        m_jobs << job;
    }
    planPass(all);
    return Status::success();
}

Status TransferEngine::setClear(const Clear &run)
{
    if (!isDigits(run.stationCode, 6))
        return invalidStation(run.stationCode);
    prepare(RunKind::Clear, run.stationCode);
    m_look = RunLooks::clear();
    m_withHostInfo = run.withHostInfo;
    // A clear has no jobs; its steps alone make the run.
    m_steps = TransferRuns::clearSteps(m_stationCode, m_withHostInfo, true);
    return Status::success();
}

Status TransferEngine::setVerify(const Verify &run)
{
    if (!isDigits(run.stationCode, 6))
        return invalidStation(run.stationCode);
    prepare(RunKind::Verify, run.stationCode);
    m_look = RunLooks::verify();
    m_directoryPhones = run.phones;
    m_stepOfJob = [this](int index, int) {
        return TransferRuns::recordStep(m_stationCode, index, m_jobs.at(index).recordIndex,
                                        int(m_jobs.size()), {});
    };
    m_steps = {TransferRuns::readTotalStep(m_stationCode,
                                           [this](int total) { return totalAnswered(total); })};
    return Status::success();
}

// Positions count from 1 in the order given, not by job index: a re-down of jobs 2 and 5 gives
// them positions 1 and 2.
void TransferEngine::planPass(const QList<int> &jobs)
{
    int position = 0;
    for (int index : jobs)
        m_steps << m_stepOfJob(index, ++position);
}

// Called from the read-total step's answer; any jobs already there are replaced, and a total of 0
// adds no steps, so the pass ends right after the total.
Status TransferEngine::totalAnswered(int total)
{
    m_recordTotal = total;
    m_jobs.clear();
    QList<int> all;
    for (int record = 1; record <= total; ++record) {
        TransferJob job;
        job.serial = record;
        job.key = QString::number(record);
        job.recordIndex = record;
        all << int(m_jobs.size());
        m_jobs << job;
    }
    planPass(all);
    return Status::success();
}

Status TransferEngine::readBackKeepable(int job, const ReadBackRecord &record) const
{
    if (const QString refused = ReadBackKeeping::refusalOf(record); !refused.isEmpty())
        return Error{refused};
    // Only other jobs that already succeeded with a record count, and rooms are compared without
    // case: "0102" read a second time is refused, naming the first record's index.
    for (qsizetype other = 0; other < m_jobs.size(); ++other) {
        const TransferJob &read = m_jobs.at(other);
        if (other != job && read.state == JobState::Succeeded && read.record &&
            read.record->room.compare(record.room, Qt::CaseInsensitive) == 0)
            return Error{QStringLiteral("room \"%1\" is held twice: record %2 has it too")
                             .arg(record.room)
                             .arg(read.recordIndex)};
    }
    return Status::success();
}

// Busy means a pause is running, a reply is awaited or a send is held; stop, lineFailed and the
// re-down and resume offers act only on this.
bool TransferEngine::isBusy() const
{
    return m_pauseTimer.isActive() || m_awaiting || bool(m_heldSend);
}

void TransferEngine::hold()
{
    // Before the run starts or when nothing is in flight there is nothing to hold, and m_held
    // stays false.
    if (m_started && isBusy())
        m_held = true;
}

void TransferEngine::release()
{
    m_held = false;
    // The held send or timeout, if any, runs at once.
    if (auto send = std::exchange(m_heldSend, {}))
        send();
}

TransferJob *TransferEngine::jobOf(const TransferStep &step)
{
    // Null for steps without a job, such as a clear or the read-total request (job below 0), and
    // for an index outside the list.
    return step.job >= 0 && step.job < m_jobs.size() ? &m_jobs[step.job] : nullptr;
}

// --- The run ---

void TransferEngine::start()
{
    // Only once per set-up; a run that was never set up does nothing.
    if (m_kind == RunKind::None || m_started)
        return;
    m_started = true;
    emit runStarted(m_kind);
    next();
}

void TransferEngine::next()
{
    if (m_step >= m_steps.size()) {
        finishPass();
        return;
    }
    const TransferStep &step = m_steps.at(m_step);
    // The failure is run through a 0 ms pause rather than called here, so it happens from the
    // event loop and a stop or quiet in between cancels it.
    if (!step.problem.isEmpty()) {
        // A job whose request cannot be composed (a value that does not fit its field) is not
        // sent at all: it fails at once, and the run goes on with the next job.
        if (TransferJob *job = jobOf(step)) {
            job->state = JobState::Sending;
            job->resends = 0;
            emit jobChanged(step.job);
        }
        emit statusTextChanged(step.problem);
        const QString problem = step.problem;
        after(0, [this, problem] { stepFailed(problem); });
        return;
    }
    // A clear or the read-total request says what it does while it waits; a job when it goes.
    if (step.job < 0)
        emit statusTextChanged(step.sentText);
    // Fast pacing waits the larger of the learnt pause and any settle time, the learnt pause being
    // worked out from the table's wait for this step. Otherwise only the step's own pause is
    // waited, since stepSucceeded already waited the one after the previous reply.
    const int pause = fast() ? std::max(m_adaptive.pauseBefore(standardWaitBefore(m_step)),
                                        m_adaptive.takeSettleMs())
                             : (step.pause ? m_pacing.ms(*step.pause) : 0);
    after(pause, [this] { sendStep(); });
}

int TransferEngine::standardWaitBefore(int step) const
{
    // The table's wait before a step: the previous step's pause after plus this step's pause, e.g.
    // 100 ms after and 50 ms before make 150 ms.
    int wait = 0;
    if (step > 0 && m_steps.at(step - 1).pauseAfter)
        wait += m_pacing.ms(*m_steps.at(step - 1).pauseAfter);
    if (const auto &pause = m_steps.at(step).pause)
        wait += m_pacing.ms(*pause);
    return wait;
}

void TransferEngine::sendStep()
{
    // While held, the send is parked and goes out on release.
    if (m_held) {
        m_heldSend = [this] {
            sendStep();
        };
        return;
    }
    const TransferStep &step = m_steps.at(m_step);
    const int jobIndex = step.job;
    if (TransferJob *job = jobOf(step)) {
        job->state = JobState::Sending;
        job->resends = 0;
        job->problem.clear();
        emit jobChanged(jobIndex);
    }
    // m_awaiting is set before writing so that a failed write finds the engine busy; lineFailed
    // then marks this job failed instead of returning without ending the run.
    m_awaiting = true;
    m_attemptsLeft = step.attempts;
    const QString sentText = step.sentText;
    // A failed write has already ended the run through lineFailed.
    if (!write(step.request, step.meaning))
        return;
    m_sentAt.start();
    const int resend = m_pacing.ms(m_steps.at(m_step).resend);
    m_repeatTimer.start(fast() ? m_adaptive.resendInterval(resend, 0) : resend);
    if (jobIndex >= 0)
        emit statusTextChanged(sentText);
}

// With three attempts the first timeout sends resend 1, the second resend 2, and the third gives
// up: one send and two resends.
void TransferEngine::RepeatTimerTimer()
{
    if (!m_awaiting) {
        m_repeatTimer.stop();
        return;
    }
    // The timer stops, but m_awaiting stays set, so a reply that comes during the hold is still
    // taken.
    if (m_held) {
        // The resend (or giving up) waits for the user's answer; a reply may still come.
        m_repeatTimer.stop();
        m_heldSend = [this] {
            RepeatTimerTimer();
        };
        return;
    }
    if (m_attemptsLeft >= 2) {
        const TransferStep &step = m_steps.at(m_step);
        const int resend = step.attempts - m_attemptsLeft + 1;
        if (TransferJob *job = jobOf(step)) {
            job->resends = resend;
            emit jobChanged(step.job);
        }
        m_attemptsLeft -= 1;
        if (fast()) {
            m_resentAt.start();
            // Each further resend of the request waits longer, never longer than the table.
            m_repeatTimer.setInterval(m_adaptive.resendInterval(m_pacing.ms(step.resend), resend));
        }
        write(step.request, step.meaning + QStringLiteral(", resend %1").arg(resend));
        return;
    }
    giveUp();
}

// The fall-back is logged and shown at most once per run.
void TransferEngine::learnFromResend()
{
    if (!m_adaptive.resent(standardWaitBefore(m_step)) || m_fellBackSaid)
        return;
    m_fellBackSaid = true;
    log(TransferLogLine::Event, {}, TransferText::FastFellBack);
    emit statusTextChanged(TransferText::FastFellBack);
}

void TransferEngine::learnFromAnswer()
{
    const double sinceSent = m_sentAt.nsecsElapsed() / 1e6;
    // Attempts left equal to the step's attempts means no resend went out, so the whole time
    // counts as one answer.
    if (m_attemptsLeft == m_steps.at(m_step).attempts) {
        m_adaptive.answeredFirstTry(sinceSent);
        return;
    }
    // After a resend, only an answer too quick to be the resend's is known to be the first
    // send's: a late answer, which needs a longer resend interval, not a longer pause.
    if (m_adaptive.answersFirstSend(m_resentAt.nsecsElapsed() / 1e6)) {
        m_adaptive.answeredLate(sinceSent);
        log(TransferLogLine::Event, {},
            m_steps.at(m_step).meaning + QStringLiteral(": the first send was answered late"));
        return;
    }
    learnFromResend();
}

// A job's step fails and the run goes on; a step without a job (a clear or the read-total request)
// stops the run, with resume offered.
void TransferEngine::giveUp()
{
    m_repeatTimer.stop();
    m_awaiting = false;
    if (fast())
        learnFromResend(); // no answer at all: the door station needs more than it was given
    const TransferStep &step = m_steps.at(m_step);
    log(TransferLogLine::Event, {}, step.meaning + QStringLiteral(": no answer, gave up"));
    if (step.job >= 0) {
        stepFailed({});
        return;
    }
    // Without its clear or the number of records the run cannot go on; it may be resumed.
    const QString text = step.stopText;
    offerResume(true);
    stopRun(RunEnd::Stopped, text);
}

void TransferEngine::stepSucceeded(const QString &hex)
{
    // Copied: an answer may add steps (the read-total reply adds the records).
    const TransferStep step = m_steps.at(m_step);
    TransferJob *job = jobOf(step);
    if (!job && !step.doneText.isEmpty())
        emit statusTextChanged(step.doneText);
    if (step.answered) {
        // A refused answer fails a job's step like no answer would, with the refusal as its
        // problem; a refused clear or total stops the run.
        if (Status done = step.answered(hex, job); !done) {
            if (step.job >= 0) {
                stepFailed(done.error());
            } else {
                offerResume(true);
                stopRun(RunEnd::Stopped, done.error());
            }
            return;
        }
        job = jobOf(step); // the list may have changed
    }
    if (job) {
        job->state = JobState::Succeeded;
        job->problem.clear();
        emit jobChanged(step.job);
        emit jobEnded(step.job);
    }
    // A step that ends the run ends it as Cleared, skipping any steps after it.
    if (step.endsRun) {
        stopRun(RunEnd::Cleared, {});
        return;
    }
    ++m_step;
    // Fast pacing folds the pause after a reply into the learnt pause before the next request.
    if (step.pauseAfter && !fast())
        after(m_pacing.ms(*step.pauseAfter), [this] { next(); });
    else
        next();
}

// The failed job keeps its problem text and the run moves on; failed jobs can be sent again
// through redownFailed.
void TransferEngine::stepFailed(const QString &problem)
{
    const TransferStep &step = m_steps.at(m_step);
    if (TransferJob *job = jobOf(step)) {
        job->state = JobState::Failed;
        job->problem = problem;
        emit jobChanged(step.job);
        emit jobEnded(step.job);
    }
    ++m_step;
    next();
}

// Re-down is offered only when some job failed; the end is signalled either way.
void TransferEngine::finishPass()
{
    const bool anyFailed = std::any_of(m_jobs.cbegin(), m_jobs.cend(), [](const TransferJob &job) {
        return job.state == JobState::Failed;
    });
    offerRedown(anyFailed);
    emit runEnded(RunEnd::PassFinished);
}

// quiet stops every timer and pending action before the end is told.
void TransferEngine::stopRun(RunEnd end, const QString &text)
{
    quiet();
    if (!text.isEmpty())
        emit statusTextChanged(text);
    emit runEnded(end);
}

// The offer's signal is emitted only when the offer changes.
void TransferEngine::offerRedown(bool offered)
{
    if (m_redownOffered == offered)
        return;
    m_redownOffered = offered;
    emit redownOfferChanged(offered);
}

void TransferEngine::offerResume(bool offered)
{
    if (m_resumeOffered == offered)
        return;
    m_resumeOffered = offered;
    emit resumeOfferChanged(offered);
}

// Only when offered and idle; a new step list holds just the failed jobs, composed again, and the
// run goes on from its first step.
void TransferEngine::redownFailed()
{
    if (!m_redownOffered || isBusy())
        return;
    QList<int> failed;
    for (qsizetype i = 0; i < m_jobs.size(); ++i) {
        if (m_jobs[i].state == JobState::Failed)
            failed << int(i);
    }
    offerRedown(false);
    offerResume(false);
    m_steps.clear();
    m_step = 0;
    planPass(failed);
    next();
}

// The job in flight goes back to Waiting and m_step stays where it is, so resume sends the same
// step again.
void TransferEngine::stop()
{
    if (!m_started || !isBusy())
        return;
    quiet();
    if (TransferJob *job = jobOf(m_steps.at(m_step)); job && job->state == JobState::Sending) {
        job->state = JobState::Waiting;
        job->resends = 0;
        emit jobChanged(m_steps.at(m_step).job);
    }
    log(TransferLogLine::Event, {}, QStringLiteral("stopped by the user"));
    offerResume(true);
    emit runEnded(RunEnd::Interrupted);
}

// Goes on from m_step, whatever ended the run: the stopped step again, or the one after a job the
// line failed.
void TransferEngine::resume()
{
    if (!m_resumeOffered || isBusy())
        return;
    offerResume(false);
    offerRedown(false);
    log(TransferLogLine::Event, {}, QStringLiteral("resumed"));
    next();
}

void TransferEngine::lineFailed(const QString &reason)
{
    if (!m_started || !isBusy())
        return;
    // Read before quiet clears it: only a job whose request was out is failed and stepped past,
    // while one still in its pause goes back to Waiting and is sent again on resume.
    const bool inFlight = m_awaiting;
    quiet();
    log(TransferLogLine::Event, {}, QStringLiteral("the line failed: %1").arg(reason));
    if (m_step < m_steps.size()) {
        const TransferStep &step = m_steps.at(m_step);
        if (TransferJob *job = jobOf(step); job && inFlight) {
            job->state = JobState::Failed;
            job->problem = reason;
            emit jobChanged(step.job);
            emit jobEnded(step.job);
            ++m_step; // resuming goes on with the next job; the failed one is for re-down
        } else if (TransferJob *waiting = jobOf(step); waiting) {
            waiting->state = JobState::Waiting;
            emit jobChanged(step.job);
        }
    }
    offerResume(true);
    emit lineError(TransferText::ComError, reason);
    emit statusTextChanged(reason);
    emit runEnded(RunEnd::LineFailed);
}

// Stops everything without a signal, job change or offer.
void TransferEngine::abandon()
{
    quiet();
}

// Job states and m_step are left as they are, so resume or re-down can go on from them.
void TransferEngine::quiet()
{
    m_held = false;
    m_heldSend = {};
    m_pauseTimer.stop();
    m_afterPause = {};
    m_repeatTimer.stop();
    m_awaiting = false;
}

// --- Sending and receiving ---

bool TransferEngine::write(const QString &hex, const QString &meaning)
{
    // A request that cannot be framed and a missing writer both end the run through lineFailed,
    // like a line error.
    const auto frame = BuildFrame(hex);
    Status written = frame
                         ? (m_write ? m_write(*frame)
                                    : Status(Error{QStringLiteral("No line to the door station")}))
                         : Status(frame.failure());
    if (!written) {
        lineFailed(written.error());
        return false;
    }
    log(TransferLogLine::Sent, *frame, meaning);
    return true;
}

void TransferEngine::receivePayload(quint32 code, const QByteArray &payload)
{
    Q_UNUSED(code); // the payload carries it at offset 0
    // An empty payload is dropped without being logged.
    if (payload.isEmpty())
        return;
    const QString hex = toHexText(payload);
    // Nothing in flight: a late reply, or one that answers a request to come.
    const bool awaited = m_awaiting && m_steps.at(m_step).accepts(payload, hex);
    const auto frame = BuildFrame(hex);
    log(TransferLogLine::Received, frame ? *frame : payload,
        awaited ? m_steps.at(m_step).meaning + QStringLiteral(" answered")
                : QStringLiteral("not awaited, ignored"));
    if (!awaited)
        return;
    m_repeatTimer.stop();
    m_awaiting = false;
    // The timing is learnt before stepSucceeded moves m_step on, since learnFromAnswer reads the
    // current step.
    if (fast())
        learnFromAnswer();
    stepSucceeded(hex);
}

void TransferEngine::log(TransferLogLine::Direction direction, const QByteArray &frame,
                         const QString &meaning)
{
    // Each log line carries the moment it was logged.
    emit logged({QDateTime::currentDateTime(), direction, frame, meaning});
}

// --- Pauses ---

void TransferEngine::after(int ms, std::function<void()> then)
{
    // Only one action waits at a time; a second call replaces the first and restarts the timer.
    m_afterPause = std::move(then);
    m_pauseTimer.start(ms);
}

void TransferEngine::pauseElapsed()
{
    // The action is taken out before it runs, so it may start another pause of its own.
    if (auto then = std::exchange(m_afterPause, {}))
        then();
}
