#pragma once

// The transfer window: one run against one door station, shown as it goes. The run itself is
// the TransferEngine's; the window forwards the replies routed to it and shows what the engine
// reports.

#include "link/Routing.h"
#include "transfer/TransferEngine.h"

#include <QDialog>

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTreeWidget;
class SerialLink;

// A file of this name in the working directory shows the log of frames sent and received.
inline const QString LogMarkerFile = QStringLiteral("331184");

class Tfrm_down : public QDialog, public PayloadReceiver
{
    Q_OBJECT

public:
    // The starter sets the run up on engine(), then shows the window modally; showing it
    // starts the run.
    explicit Tfrm_down(SerialLink &link, TransferPacing pacing = TransferPacing(),
                       QWidget *parent = nullptr);
    ~Tfrm_down() override;

    TransferEngine &engine() { return m_engine; }

    void receivePayload(quint32 code, const QByteArray &payload) override;

    QGroupBox *GroupBox1 = nullptr; // "Current "
    QLabel *Label_suc = nullptr;
    QLabel *Label_lost = nullptr;
    QLabel *Label_pro = nullptr;
    QPushButton *btn_redown = nullptr;
    QTreeWidget *ListView1 = nullptr;
    QPushButton *Button1 = nullptr; // Close
    QStatusBar *StatusBar1 = nullptr;
    QLabel *statusPanel0 = nullptr; // messages
    QLabel *statusPanel1 = nullptr; // percentage
    QProgressBar *ProgressBar1 = nullptr;
    QPlainTextEdit *RichEdit1 = nullptr; // the log, shown with the marker file only

public slots:
    void btn_redownClick();
    // Saves the log when it is shown, then closes the window.
    void Button1Click();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void FormCreate();
    void FormShow();
    void showColumns(RunKind kind);
    void showRow(int row);
    void appendLog(const QString &line);
    void showComError(const QString &text);

    TransferEngine m_engine;
    bool m_shown = false;
    bool m_comErrorShown = false; // once per pass: a dead line must not bury the user in boxes
};
