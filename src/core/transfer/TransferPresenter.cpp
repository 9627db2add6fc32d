/*
 * Turns the engine's job changes and run ends into list rows, counter texts, progress and status
 * signals for a view. Each jobChanged rebuilds that job's row from the engine's current job and
 * compares its state with the one last shown, so the counters are re-emitted only when a state
 * actually moves. Counts are computed afresh from the engine's job list on every call, and
 * runStarted empties the rows so each run begins with an empty list.
 */
#include "core/transfer/TransferPresenter.h"

#include "core/transfer/TransferTexts.h"

#include <algorithm>

TransferPresenter::TransferPresenter(const TransferEngine &engine, QObject *parent)
    : QObject(parent), m_engine(engine)
{
    connect(&engine, &TransferEngine::jobChanged, this, &TransferPresenter::jobChanged);
    connect(&engine, &TransferEngine::statusTextChanged, this,
            &TransferPresenter::statusTextChanged);
    connect(&engine, &TransferEngine::runEnded, this, &TransferPresenter::runEnded);
    // Rows are indexed by job number, so the mappings of a finished run must go before the new
    // run's first job arrives.
    connect(&engine, &TransferEngine::runStarted, this, [this] {
        m_rows.clear();
        m_rowOfJob.clear();
        m_shownState.clear();
    });
}

QStringList TransferPresenter::columnCaptions() const
{
    return m_engine.look().columnCaptions;
}

int TransferPresenter::succeeded() const
{
    const auto &jobs = m_engine.jobs();
    return int(std::count_if(jobs.cbegin(), jobs.cend(), [](const TransferJob &job) {
        return job.state == JobState::Succeeded;
    }));
}

int TransferPresenter::failed() const
{
    const auto &jobs = m_engine.jobs();
    return int(std::count_if(jobs.cbegin(), jobs.cend(),
                             [](const TransferJob &job) { return job.state == JobState::Failed; }));
}

int TransferPresenter::sent() const
{
    const auto &jobs = m_engine.jobs();
    return int(std::count_if(jobs.cbegin(), jobs.cend(), [](const TransferJob &job) {
        // Every job past Waiting counts, so Sending, Succeeded and Failed are all sent: with 10
        // jobs of which 3 have left Waiting, sent() is 3.
        return job.state != JobState::Waiting;
    }));
}

QString TransferPresenter::summary() const
{
    QString text = QStringLiteral("%1 succeeded, %2 failed").arg(succeeded()).arg(failed());
    // With 10 jobs, 3 succeeded and 1 failed, left is 6 and the text is "3 succeeded, 1 failed, 6
    // not sent"; jobs still Sending count among those not sent.
    if (const int left = total() - succeeded() - failed(); left > 0)
        text += QStringLiteral(", %1 not sent").arg(left);
    return text;
}

QString TransferPresenter::jobName(int job) const
{
    return m_engine.look().jobName(m_engine.jobs().at(job));
}

QString TransferPresenter::jobLine(int job) const
{
    const TransferJob &shown = m_engine.jobs().at(job);
    const QString column = m_engine.look().lineText(shown);
    return QStringLiteral("%1  %2  %3  %4")
        .arg(shown.serial)
        .arg(column, shown.room.isEmpty() ? QStringLiteral("-") : shown.room,
             shown.state == JobState::Succeeded ? QStringLiteral("success")
                                                : QStringLiteral("fail"));
}

TransferRow TransferPresenter::rowFor(const TransferJob &job) const
{
    const RunLook &look = m_engine.look();
    TransferRow row;
    row.problem = job.problem;
    switch (job.state) {
    case JobState::Waiting:
        row.caption = TransferText::RowStopped;
        break;
    case JobState::Sending:
        // One more dot at every resend.
        row.caption = look.sendingCaption + QString(job.resends, u'.');
        break;
    case JobState::Succeeded:
        row.image = RowImage::Succeeded;
        row.caption = look.succeededCaption;
        break;
    case JobState::Failed:
        row.image = RowImage::Failed;
        row.caption = TransferText::RowFailed;
        break;
    }
    // Serial number first, then the look's own column texts, in the order of the column captions.
    row.subItems << QString::number(job.serial) << look.rowTexts(job);
    return row;
}

void TransferPresenter::jobChanged(int job)
{
    const TransferJob &changed = m_engine.jobs().at(job);
    // A job not shown before counts as Waiting, so its first change to Sending is a state change
    // and updates the progress.
    const JobState before = m_shownState.value(job, JobState::Waiting);
    m_shownState.insert(job, changed.state);
    // The first change of a job appends its row, later changes replace it in place, so rows keep
    // the order in which jobs were first reported.
    int row = rowOf(job);
    if (row < 0) {
        row = int(m_rows.size());
        m_rowOfJob.insert(job, row);
        m_rows << rowFor(changed);
        emit rowAdded(row);
    } else {
        m_rows[row] = rowFor(changed);
        emit rowChanged(row);
    }
    // Only a state change touches the counters; a repeated Sending from a resend just refreshes
    // the row with one more dot.
    if (changed.state == before)
        return;
    // A job sent again is no longer counted as failed.
    if (before == JobState::Failed)
        emit failedTextChanged(TransferText::FailedCount.arg(failed()));
    switch (changed.state) {
    case JobState::Sending:
        showProgress();
        break;
    case JobState::Succeeded:
        emit successTextChanged(TransferText::SuccessCount.arg(succeeded()));
        break;
    case JobState::Failed:
        emit failedTextChanged(TransferText::FailedCount.arg(failed()));
        break;
    case JobState::Waiting:
        break;
    }
}

void TransferPresenter::showProgress()
{
    emit progressTextChanged(TransferText::Progress.arg(sent()).arg(total()));
    if (total() > 0) {
        // Integer division rounds down: 2 of 3 jobs sent gives 66. With no jobs, no percent is
        // emitted and nothing divides by zero.
        const int percent = sent() * 100 / total();
        emit percentChanged(percent, QString::number(percent) + QLatin1Char('%'));
    }
}

void TransferPresenter::runEnded(RunEnd end)
{
    // Stopped, Cleared and LineFailed change no text here; the engine's own status texts are still
    // forwarded.
    switch (end) {
    case RunEnd::PassFinished:
        // A verify ends with what the user came for: how the door station stands against the
        // directory.
        emit statusTextChanged(m_engine.look().endsWithVerdicts
                                   ? countVerdicts(verdicts()).summary()
                                   : m_engine.look().finishedText);
        emit percentChanged(100, TransferText::AllDone);
        break;
    case RunEnd::Interrupted:
        emit statusTextChanged(TransferText::StoppedSummary.arg(summary()));
        break;
    case RunEnd::Stopped:
    case RunEnd::Cleared:
    case RunEnd::LineFailed:
        break;
    }
}

QList<RoomVerdict> TransferPresenter::verdicts() const
{
    QList<StationRecord> records;
    for (const TransferJob &job : m_engine.jobs()) {
        // Every job gives one entry; only a succeeded read carries its record, so a failed or
        // unanswered read reaches verifyStation without one.
        StationRecord held{job.recordIndex, std::nullopt};
        if (job.state == JobState::Succeeded)
            held.record = job.record;
        records << held;
    }
    return verifyStation(m_engine.directoryPhones(), records);
}
