#pragma once

// What a run shows, in the words the installers know: one row per job with its latest outcome,
// the success and fail counts of jobs (not of attempts), the progress of jobs in the run, the
// status texts and the summary. The transfer window and the command line show the same.

#include "core/transfer/TransferEngine.h"
#include "core/transfer/Verification.h"

#include <QHash>
#include <QObject>
#include <QStringList>

// The picture of a list row.
namespace RowImage {
inline constexpr int InProgress = 0;
inline constexpr int Failed = 1;
inline constexpr int Succeeded = 2;
} // namespace RowImage

// One row of the run's list: its picture, caption and the texts of the further columns
// (serial number first), and why its job failed.
struct TransferRow
{
    int image = RowImage::InProgress;
    QString caption;
    QStringList subItems;
    QString problem;

    bool operator==(const TransferRow &) const = default;
};

class TransferPresenter : public QObject
{
    Q_OBJECT

public:
    explicit TransferPresenter(const TransferEngine &engine, QObject *parent = nullptr);

    // The captions of the list's four columns for the engine's kind of run.
    QStringList columnCaptions() const;
    // One row per job that has been sent, in the order they were first sent.
    const QList<TransferRow> &rows() const { return m_rows; }
    // The row of a job; -1 before it is first sent.
    int rowOf(int job) const { return m_rowOfJob.value(job, -1); }

    int succeeded() const;
    int failed() const;
    // Jobs sent or done in the run, of all its jobs.
    int sent() const;
    int total() const { return int(m_engine.jobs().size()); }

    // "3 succeeded, 1 failed", with ", 6 not sent" while jobs are left.
    QString summary() const;
    // A job as the command line prints it: "serial  host name or card  room  success|fail".
    QString jobLine(int job) const;
    // How the command line names a job in a problem report: "job 3", "card 0000000012".
    QString jobName(int job) const;
    // A verify run: the door station's records read so far against the directory, room by room.
    // A record not (yet) answered is reported as such.
    QList<RoomVerdict> verdicts() const;

signals:
    void rowAdded(int row);
    void rowChanged(int row);
    void successTextChanged(const QString &text);  // Label_suc
    void failedTextChanged(const QString &text);   // Label_lost
    void progressTextChanged(const QString &text); // Label_pro
    void statusTextChanged(const QString &text);
    void percentChanged(int percent, const QString &text);

private:
    void jobChanged(int job);
    void runEnded(RunEnd end);
    TransferRow rowFor(const TransferJob &job) const;
    void showProgress();

    const TransferEngine &m_engine;
    QList<TransferRow> m_rows;
    QHash<int, int> m_rowOfJob;
    QHash<int, JobState> m_shownState; // the state each row last showed
};
