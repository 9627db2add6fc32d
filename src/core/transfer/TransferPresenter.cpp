#include "core/transfer/TransferPresenter.h"

#include "core/transfer/TransferTexts.h"

#include <algorithm>

namespace {

// Runs whose jobs are the door station's records: the room comes with each record.
bool readsRecords(RunKind kind)
{
    return kind == RunKind::ReadBack || kind == RunKind::Verify;
}

} // namespace

TransferPresenter::TransferPresenter(const TransferEngine &engine, QObject *parent)
    : QObject(parent), m_engine(engine)
{
    connect(&engine, &TransferEngine::jobChanged, this, &TransferPresenter::jobChanged);
    connect(&engine, &TransferEngine::statusTextChanged, this,
            &TransferPresenter::statusTextChanged);
    connect(&engine, &TransferEngine::runEnded, this, &TransferPresenter::runEnded);
    connect(&engine, &TransferEngine::runStarted, this, [this] {
        m_rows.clear();
        m_rowOfJob.clear();
        m_shownState.clear();
    });
}

QStringList TransferPresenter::columnCaptions() const
{
    QStringList captions{QStringLiteral("State"), QStringLiteral("Serial number"),
                         QStringLiteral("Host Name"), QStringLiteral("Indoor phone")};
    if (readsRecords(m_engine.kind())) {
        captions[2] = QStringLiteral("Indoor phone");
        captions[3] = QStringLiteral("Host Name");
    } else if (m_engine.kind() == RunKind::Cards) {
        captions[2] = QStringLiteral("Indoor phone");
        captions[3] = QStringLiteral("Card Number");
    }
    return captions;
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
        return job.state != JobState::Waiting;
    }));
}

QString TransferPresenter::summary() const
{
    QString text = QStringLiteral("%1 succeeded, %2 failed").arg(succeeded()).arg(failed());
    if (const int left = total() - succeeded() - failed(); left > 0)
        text += QStringLiteral(", %1 not sent").arg(left);
    return text;
}

QString TransferPresenter::jobName(int job) const
{
    const TransferJob &shown = m_engine.jobs().at(job);
    return m_engine.kind() == RunKind::Cards ? QStringLiteral("card ") + shown.key
                                             : QStringLiteral("job %1").arg(shown.serial);
}

QString TransferPresenter::jobLine(int job) const
{
    const TransferJob &shown = m_engine.jobs().at(job);
    QString column;
    if (m_engine.kind() == RunKind::Cards)
        column = shown.card.cardnumber;
    else if (m_engine.kind() == RunKind::Download && !m_engine.withHostInfo())
        column = TransferText::NoHostName;
    else
        column = shown.hostName.isEmpty() ? TransferText::NoHostName : shown.hostName;
    return QStringLiteral("%1  %2  %3  %4")
        .arg(shown.serial)
        .arg(column, shown.room.isEmpty() ? QStringLiteral("-") : shown.room,
             shown.state == JobState::Succeeded ? QStringLiteral("success")
                                                : QStringLiteral("fail"));
}

TransferRow TransferPresenter::rowFor(const TransferJob &job) const
{
    const RunKind kind = m_engine.kind();
    TransferRow row;
    row.problem = job.problem;
    switch (job.state) {
    case JobState::Waiting:
        row.caption = TransferText::RowStopped;
        break;
    case JobState::Sending: {
        const QString &sending = readsRecords(kind)       ? TransferText::RowReading
                                 : kind == RunKind::Cards ? TransferText::RowRegistering
                                                          : TransferText::RowDownloading;
        // One more dot at every resend.
        row.caption = sending + QString(job.resends, u'.');
        break;
    }
    case JobState::Succeeded:
        row.image = RowImage::Succeeded;
        row.caption =
            readsRecords(kind) ? TransferText::RowRecordSucceeded : TransferText::RowSucceeded;
        break;
    case JobState::Failed:
        row.image = RowImage::Failed;
        row.caption = TransferText::RowFailed;
        break;
    }
    row.subItems << QString::number(job.serial);
    switch (kind) {
    case RunKind::Download:
        row.subItems << (m_engine.withHostInfo() ? job.hostName : TransferText::NoHostName)
                     << job.room;
        break;
    case RunKind::ReadBack:
    case RunKind::Verify:
        // The room and host name come with the record.
        if (!job.room.isEmpty())
            row.subItems << job.room << job.hostName;
        break;
    case RunKind::Cards:
        row.subItems << job.room << job.card.cardnumber;
        break;
    case RunKind::Clear:
    case RunKind::None:
        break;
    }
    return row;
}

void TransferPresenter::jobChanged(int job)
{
    const TransferJob &changed = m_engine.jobs().at(job);
    const JobState before = m_shownState.value(job, JobState::Waiting);
    m_shownState.insert(job, changed.state);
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
        const int percent = sent() * 100 / total();
        emit percentChanged(percent, QString::number(percent) + QLatin1Char('%'));
    }
}

void TransferPresenter::runEnded(RunEnd end)
{
    switch (end) {
    case RunEnd::PassFinished:
        if (m_engine.kind() == RunKind::Verify) {
            // What the user came for: how the door station stands against the directory.
            emit statusTextChanged(countVerdicts(verdicts()).summary());
        } else {
            emit statusTextChanged(m_engine.kind() == RunKind::ReadBack
                                       ? TransferText::ReadFinished
                                       : TransferText::DownloadFinished);
        }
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
        StationRecord held{job.recordIndex, std::nullopt};
        if (job.state == JobState::Succeeded)
            held.record = job.record;
        records << held;
    }
    return verifyStation(m_engine.directoryPhones(), records);
}
