#pragma once

// One run against one door station, request by request: a download of indoor phones, a
// read-back into a block, a card registration run, or the main window's Clear. Each request
// goes out after its pause, is matched to its reply, resent by RepeatTimer while the budget
// lasts and then given up. Pauses are timers, never blocking waits: the event loop keeps
// running, replies that arrive during a pause are not taken for the request still to come,
// and stop() cancels whatever is pending.
//
// Everything the run shows (list rows, counters, status texts, percentage) is reported
// through signals, so that a window and the command line show the same run.

#include "common/Result.h"
#include "link/DoorCommands.h"
#include "link/Routing.h"
#include "transfer/TransferPacing.h"
#include "transfer/TransferState.h"

#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>

class DirectoryStore;

// The picture of a list row.
namespace RowImage {
inline constexpr int InProgress = 0;
inline constexpr int Failed = 1;
inline constexpr int Succeeded = 2;
} // namespace RowImage

// One row of the run's list: its picture, caption and the texts of the further columns
// (serial number first).
struct TransferRow
{
    int image = RowImage::InProgress;
    QString caption;
    QStringList subItems;
    QString problem; // why the job failed without being sent; empty otherwise

    bool operator==(const TransferRow &) const = default;
};

// A job that has just ended.
struct JobOutcome
{
    QString key;      // the job across passes: indoor phone Id, record index or card number
    int serial = 0;   // its serial number in this pass
    QString hostName; // "None" without host information
    QString room;
    bool succeeded = false;
    QString problem; // why it failed without being sent, or could not be stored
};

enum class RunKind
{
    None,
    Download,
    ReadBack,
    Cards,
    Clear
};

enum class RunEnd
{
    PassFinished, // every job was tried; failed ones may be sent again
    Stopped,      // a clear or the read-total request got no answer, or the store failed
    Cleared,      // the main window's Clear was answered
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
    };
    // Refuses more jobs than the job table holds, and a malformed station code.
    Status setDownload(const Download &run);

    struct ReadBack
    {
        QString stationCode;
        QString blockId;
        // Remove the block's indoor phones from the directory once the door station has said
        // how many records it holds.
        bool clearBlock = false;
        DirectoryStore *store = nullptr;
    };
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

    // Begins the run that was set up.
    void start();
    // Sends the failed jobs of the finished pass again, as a new pass.
    void redownFailed();
    // Ends the run where it stands: nothing more is sent, late replies are ignored.
    void stop();

    // --- What the run shows ---

    RunKind kind() const { return m_kind; }
    const TransferState &state() const { return m_state; }
    const QList<TransferRow> &rows() const { return m_rows; }
    // The captions of the list's four columns for this run.
    QStringList columnCaptions() const;
    // A pause or a request in flight: the run is going on.
    bool isBusy() const;
    bool redownOffered() const { return m_redownOffered; }
    const QTimer &RepeatTimer() const { return m_repeatTimer; }
    const TransferPacing &pacing() const { return m_pacing; }

    // A payload routed to the transfer window (or to the main window, for its Clear).
    void receivePayload(quint32 code, const QByteArray &payload) override;

signals:
    void runStarted(RunKind kind);
    void rowAdded(int row);
    void rowChanged(int row);
    void rowsCleared();
    void successTextChanged(const QString &text);  // Label_suc
    void failedTextChanged(const QString &text);   // Label_lost
    void progressTextChanged(const QString &text); // Label_pro
    void statusTextChanged(const QString &text);
    void percentChanged(int percent, const QString &text);
    void redownOfferChanged(bool offered);
    // Every request written and every payload received, as hex text.
    void frameLogged(const QString &hex);
    // A resend could not be built or written ("com error !").
    void resendFailed(const QString &text, const QString &detail);
    void jobEnded(const JobOutcome &outcome);
    void runEnded(RunEnd end);

private:
    enum class Awaiting
    {
        Nothing,
        Total,
        ClearPhones,
        ClearHostNames,
        DownloadJob,
        RecordRead,
        CardJob
    };

    void prepare(RunKind kind, const QString &stationCode);
    void TransferDriver();
    void driveDownload();
    void driveReadBack();
    void driveCards();
    void reportPercentage();
    void finishPass(const QString &text, bool offerRedown);

    // Pauses, then calls then; a later pause or stop() replaces or cancels it.
    void after(int ms, std::function<void()> then);
    void pauseElapsed();
    // Writes LastCommand; fails when it cannot be framed or written.
    Status send();
    // Sends LastCommand and arms the resend budget and RepeatTimer.
    void sendAndAwait(Awaiting what, const RequestInFlight &request, Pace resendInterval);
    void RepeatTimerTimer();
    void giveUp();

    bool matchesCardReply(const QByteArray &payload) const;
    void acceptReply(const QString &hex);
    void clearPhonesAnswered();
    void hostNamesAnswered();
    void totalAnswered(const QString &hex);
    void recordAnswered(const QString &hex);
    void jobAnswered();
    void jobFailed(const QString &problem, const QStringList &addedItems);
    void jobCannotBeSent(TransferRow row, const QString &problem);

    void addRow(const TransferRow &row);
    void changeLastRow(int image, const QString &caption, const QStringList &addedItems = {});
    void setStatus(const QString &text);
    void showSuccessCount();
    void showProgress();
    void endRun(RunEnd end);
    JobOutcome lastRowOutcome(bool succeeded, const QString &problem) const;

    Writer m_write;
    TransferPacing m_pacing;
    TransferState m_state;
    RunKind m_kind = RunKind::None;
    DirectoryStore *m_store = nullptr;
    bool m_clearBlock = false;

    QList<TransferRow> m_rows;
    bool m_redownOffered = false;
    bool m_started = false;

    QTimer m_pauseTimer;
    std::function<void()> m_afterPause;
    QTimer m_repeatTimer;
    Awaiting m_awaiting = Awaiting::Nothing;
    RequestInFlight m_request;
    int m_cardSequence = 0;
    QString m_jobKey; // key of the job in flight
};
