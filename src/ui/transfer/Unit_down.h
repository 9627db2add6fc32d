#pragma once

// The transfer window: one run against one door station, shown as it goes. The run itself is
// the TransferEngine's and what it shows the TransferPresenter's; the window forwards the
// replies routed to it, lets the user stop, resume and re-send, and keeps the run's log.

#include "core/link/Routing.h"
#include "core/transfer/TransferEngine.h"
#include "core/transfer/TransferLog.h"
#include "core/transfer/TransferPresenter.h"
#include "core/transfer/TransferSession.h"
#include "ui/transfer/TransferLine.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

#include <functional>
#include <memory>

class Prompt;
class QCheckBox;
class QGroupBox;
class QLabel;
class QSplitter;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTreeWidget;

// A file of this name in the working directory shows the log pane from the start.
inline const QString LogMarkerFile = QStringLiteral("331184");

class Tfrm_down : public QDialog, public PayloadReceiver
{
    Q_OBJECT

public:
    // The starter sets the run up on engine() (the next engine of the line's session), then
    // shows the window modally; showing it starts the run through the session. While the window
    // exists it takes the replies of a run; each run's log goes to a file of its own in the line's
    // log folder.
    explicit Tfrm_down(const TransferLine &line, QWidget *parent = nullptr);
    ~Tfrm_down() override;

    TransferEngine &engine() { return m_engine; }
    const TransferPresenter &presenter() const { return m_presenter; }
    // The file the run's log is written to; empty before the run starts or without a folder.
    QString logFile() const { return m_logFile.fileName(); }
    // After a verify: the user asked to download the block (the window closed for it).
    bool downloadAsked() const { return m_downloadAsked; }
    // After a verify, Save report… calls save; not offered without one.
    void setReportSaver(std::function<void()> save) { m_saveReport = std::move(save); }

    void receivePayload(quint32 code, const QByteArray &payload) override;

    QGroupBox *GroupBox1 = nullptr; // "Current "
    QLabel *Label_suc = nullptr;
    QLabel *Label_lost = nullptr;
    QLabel *Label_pro = nullptr;
    QLabel *Label_time = nullptr;        // the time the run has taken
    QLabel *Label_pace = nullptr;        // fast pacing's fall-back, kept for the rest of the run
    QCheckBox *chk_failedOnly = nullptr; // only the jobs that failed
    QCheckBox *chk_differencesOnly = nullptr; // after a verify: only the rooms that differ
    QPushButton *btn_redown = nullptr;
    QPushButton *btn_resume = nullptr;
    QPushButton *btn_stop = nullptr;
    QPushButton *btn_log = nullptr;
    QTreeWidget *ListView1 = nullptr;
    QTreeWidget *ListVerdicts = nullptr; // a verify's rooms and their verdicts, at its end
    QPushButton *btn_download = nullptr; // after a verify: download the block
    QPushButton *btn_report = nullptr;   // after a verify: save the block's report
    QPushButton *Button1 = nullptr;      // Close
    QStatusBar *StatusBar1 = nullptr;
    QLabel *statusPanel0 = nullptr; // messages
    QLabel *statusPanel1 = nullptr; // percentage
    QProgressBar *ProgressBar1 = nullptr;
    QPlainTextEdit *RichEdit1 = nullptr; // the log pane
    QSplitter *LogSplitter = nullptr;    // the lists and the log pane, side by side

public slots:
    void btn_redownClick();
    void btn_resumeClick();
    // Asks whether to stop the run; stops it on OK. True when nothing is running any more.
    bool btn_stopClick();
    void btn_logClick();
    void btn_downloadClick();
    void btn_reportClick();
    // Closes the window; while a run goes on, asks to stop it first.
    void Button1Click();
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void done(int result) override;

private:
    void FormCreate();
    void FormShow();
    void showRow(int row);
    void showLog(bool shown);
    void runStarted();
    void runEnded(RunEnd end);
    void logLine(const TransferLogLine &line);
    void showLineError(const QString &text, const QString &reason);
    // The verdicts in place of the records read (or the records again, for a further pass).
    void showVerdicts(bool shown);
    // The filters: rows of jobs that did not fail, rooms that do not differ, hidden on request.
    void filterRows();
    void filterVerdicts();
    void showElapsed();

    Prompt &m_prompt;
    std::unique_ptr<TransferSession> m_ownSession; // without the line's session
    TransferSession &m_session;
    TransferEngine &m_engine; // the session's engine of this window's run
    ReceiverRegistration m_registration;
    TransferPresenter m_presenter;
    QString m_logFolder;
    TransferLogFile m_logFile;
    bool m_shown = false;
    bool m_lineErrorShown = false; // once per run: a dead line must not bury the user in boxes
    bool m_downloadAsked = false;
    QElapsedTimer m_elapsed; // since the run first started
    QTimer m_clock;
    std::function<void()> m_saveReport;
};
