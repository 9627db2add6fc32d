#pragma once

// The door stations of the whole directory (System › Door stations): a row per block with its
// door station, gate, and how the door station stood when last verified or synced. The number
// and gate are edited in place. From here the line is scanned for the door stations that answer
// (one found is given to a block with a click), and every block is verified, or synced: a door
// station that differs from its block is cleared and the block downloaded into it. Runs are the
// core's LineScan and SiteSync, exactly as intercomctl scan and sync run them; the window shows
// each block's phase and outcome as it goes, and writes one log for the whole sync.

#include "core/link/Routing.h"
#include "core/transfer/StationChecks.h"
#include "core/transfer/TransferLog.h"
#include "ui/transfer/TransferLine.h"

#include <QDialog>

#include <memory>

class DirectoryStore;
class LineScan;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;
class SiteSync;

// The table's columns.
namespace StationColumn {
inline constexpr int Id = 0;
inline constexpr int Block = 1;
inline constexpr int Number = 2; // editable
inline constexpr int Gate = 3;   // editable
inline constexpr int CheckedAt = 4;
inline constexpr int Outcome = 5; // the last outcome; the phase while a sync runs
} // namespace StationColumn

namespace StationText {
inline const QString StopSyncQuestion = QStringLiteral("Stop the sync?");
inline const QString StopVerifyQuestion = QStringLiteral("Stop the verify?");
// "Sync 3 blocks with their door stations?" and what it does, beneath.
QString syncQuestion(int blocks);
inline const QString NoDoorStations =
    QStringLiteral("No block has a door station.\nType its number in the table, or scan the line "
                   "and give a door station that answers to the block.");
} // namespace StationText

class Tfrm_stations : public QDialog, public PayloadReceiver
{
    Q_OBJECT

public:
    // Shows every block of the directory; the row of selectedBlockId (if given) is selected.
    Tfrm_stations(DirectoryStore &store, const TransferLine &line,
                  const QString &selectedBlockId = {}, QWidget *parent = nullptr);
    ~Tfrm_stations() override;

    // A scan or a sync is running.
    bool isBusy() const;
    // The last sync (or verify of every block), while the window exists; null before one.
    const SiteSync *sync() const { return m_sync.get(); }
    // The log file of the last sync; empty without one.
    QString logFile() const { return m_log ? m_log->fileName() : QString(); }
    // The table's row of a block; -1 when it has none.
    int rowOf(const QString &blockId) const;

    // Replies go to the scan or the sync in flight.
    void receivePayload(quint32 code, const QByteArray &payload) override;

    QTableWidget *StationTable = nullptr;
    QLineEdit *EditStations = nullptr; // the numbers scanned, "1-16"
    QLineEdit *EditGates = nullptr;    // and the gates, "1-4"
    QPushButton *btn_scan = nullptr;
    QListWidget *ScanList = nullptr; // the door stations that answered
    QPushButton *btn_give = nullptr; // gives the chosen answer to the selected block
    QPushButton *btn_verifyAll = nullptr;
    QPushButton *btn_sync = nullptr;
    QPushButton *btn_stop = nullptr;
    QPushButton *btn_report = nullptr; // after Verify all or Sync: the report of its blocks
    QPushButton *btn_close = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QLabel *Label_status = nullptr; // the block being run, then the summary
    QLabel *Label_log = nullptr;    // where the sync's log went

public slots:
    void btn_scanClick();
    void btn_giveClick();
    void btn_verifyAllClick() { startSync(true); }
    void btn_syncClick() { startSync(false); }
    void btn_reportClick();
    // Stops a scan at once; a sync on the user's word. True when nothing runs any more.
    bool btn_stopClick();
    // Closes the window; while something runs, offers to stop it first.
    void btn_closeClick();
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // Refills the table from the directory, keeping the selected block.
    void refreshTable();
    void fillRow(int row, const StationChecks::BlockStation &block);
    void cellEdited(QTableWidgetItem *item);
    void startSync(bool dryRun);
    void showSyncBlock(int index);
    void syncFinished();
    void scanFinished(bool stopped, const QString &problem);
    void showLineError(const QString &text, const QString &reason);
    // Buttons and editing as they fit a running scan or sync, or none.
    void setRunning(bool running);
    void updateGiveButton();

    enum class Running
    {
        Nothing,
        Scan,
        Sync,
    };
    // A scan or sync takes the line's replies while it runs, and gives them back at its end.
    void takeLine(Running run);
    void releaseLine();

    DirectoryStore &m_store;
    TransferLine m_line;
    QList<StationChecks::BlockStation> m_blocks; // the table's rows, in order
    std::unique_ptr<SiteSync> m_sync;
    std::unique_ptr<LineScan> m_scan;
    std::unique_ptr<ReceiverRegistration> m_registration; // while a run takes the line
    std::unique_ptr<TransferLogFile> m_log;
    Running m_running = Running::Nothing;
    int m_withStation = 0; // blocks of the sync that have a door station
    bool m_filling = false;
    bool m_lineErrorShown = false;
};
