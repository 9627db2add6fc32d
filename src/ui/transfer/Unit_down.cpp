/*
 * A window that runs transfers against a door station and shows their rows, counts, elapsed time,
 * log and, at the end of some runs, a verdict per indoor phone. The engine comes from the line's
 * session, or from a session of the window's own when the line has none, and the registration
 * hands the line's replies to it through receivePayload. TransferPresenter turns the engine's
 * state into row and label texts, which the window copies into its widgets. The first showEvent
 * starts the session, and every way of closing first asks to stop a busy run and then ends it in
 * done.
 */
#include "ui/transfer/Unit_down.h"

#include "core/link/SerialLink.h"
#include "core/transfer/TransferTexts.h"
#include "ui/common/Icons.h"
#include "ui/common/Prompt.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// The designed width includes the log pane: FormCreate opens at 746 - 380 = 366 wide, and showing
// the log adds 380 back.
constexpr int DesignedWidth = 746;
constexpr int DesignedHeight = 410;
constexpr int LogWidth = 380;
} // namespace

Tfrm_down::Tfrm_down(const TransferLine &line, QWidget *parent)
    : QDialog(parent), m_prompt(line.prompt),
      m_ownSession(line.session ? nullptr
                                : std::make_unique<TransferSession>(
                                      [&link = line.link](const QByteArray &frame) {
                                          // The lambda holds a reference to the line's SerialLink,
                                          // so that link has to outlive a session the window
                                          // makes.
                                          return link.write(frame);
                                      },
                                      line.pacing)),
      m_session(line.session ? *line.session : *m_ownSession),
      m_engine(m_session.next(PaceMode::Standard)),
      m_registration(&line.receivers, this, {ReceiverRole::TransferRun}), m_presenter(m_engine),
      m_logFolder(line.logFolder)
{
    setObjectName(QStringLiteral("frm_down"));
    setWindowTitle(QStringLiteral("Download"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);

    GroupBox1 = new QGroupBox(QStringLiteral("Current "), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    Label_suc = new QLabel(QStringLiteral("Success count : 0"), GroupBox1);
    Label_suc->setObjectName(QStringLiteral("Label_suc"));
    Label_lost = new QLabel(QStringLiteral("Failed count : 0"), GroupBox1);
    Label_lost->setObjectName(QStringLiteral("Label_lost"));
    Label_pro = new QLabel(QStringLiteral("Current progress :"), GroupBox1);
    Label_pro->setObjectName(QStringLiteral("Label_pro"));
    Label_time = new QLabel(GroupBox1);
    Label_time->setObjectName(QStringLiteral("Label_time"));
    Label_pace = new QLabel(GroupBox1);
    Label_pace->setObjectName(QStringLiteral("Label_pace"));
    Label_pace->setWordWrap(true);
    Label_pace->setStyleSheet(QStringLiteral("color: #a04000;"));
    Label_pace->hide();
    btn_redown = new QPushButton(QStringLiteral("Re-down the failed  data"), GroupBox1);
    btn_redown->setObjectName(QStringLiteral("btn_redown"));
    btn_redown->hide();
    btn_resume = new QPushButton(TransferText::ResumeCaption, GroupBox1);
    btn_resume->setObjectName(QStringLiteral("btn_resume"));
    btn_resume->hide();
    auto *offers = new QHBoxLayout;
    offers->addStretch();
    offers->addWidget(btn_resume);
    offers->addWidget(btn_redown);
    auto *counts = new QGridLayout(GroupBox1);
    counts->addWidget(Label_suc, 0, 0);
    counts->addWidget(Label_lost, 0, 1);
    counts->addWidget(Label_pro, 1, 0);
    counts->addLayout(offers, 1, 1);
    counts->addWidget(Label_time, 2, 0);
    counts->addWidget(Label_pace, 3, 0, 1, 2);
    counts->setColumnStretch(0, 1);
    counts->setColumnStretch(1, 1);

    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setRootIsDecorated(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setIconSize(QSize(16, 16));
    ListView1->header()->setStretchLastSection(true);

    ListVerdicts = new QTreeWidget(this);
    ListVerdicts->setObjectName(QStringLiteral("ListVerdicts"));
    ListVerdicts->setRootIsDecorated(false);
    ListVerdicts->setUniformRowHeights(true);
    ListVerdicts->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListVerdicts->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListVerdicts->setIconSize(QSize(16, 16));
    ListVerdicts->header()->setStretchLastSection(true);
    ListVerdicts->setHeaderLabels({QStringLiteral("Verdict"), QStringLiteral("Indoor phone"),
                                   QStringLiteral("Host Name"),
                                   QStringLiteral("Directory and door station")});
    ListVerdicts->hide();

    btn_download = new QPushButton(TransferText::DownloadBlockCaption, this);
    btn_download->setObjectName(QStringLiteral("btn_download"));
    btn_download->setToolTip(
        QStringLiteral("Download the block's indoor phones into this door station"));
    btn_download->hide();
    btn_report = new QPushButton(QStringLiteral("Save report\u2026"), this);
    btn_report->setObjectName(QStringLiteral("btn_report"));
    btn_report->setToolTip(QStringLiteral("Write the block's handover report as a PDF"));
    btn_report->hide();
    btn_stop = new QPushButton(QStringLiteral("Stop"), this);
    btn_stop->setObjectName(QStringLiteral("btn_stop"));
    btn_stop->setEnabled(false);
    btn_log = new QPushButton(QStringLiteral("Log"), this);
    btn_log->setObjectName(QStringLiteral("btn_log"));
    btn_log->setCheckable(true);
    chk_failedOnly = new QCheckBox(QStringLiteral("Failed only"), this);
    chk_failedOnly->setObjectName(QStringLiteral("chk_failedOnly"));
    chk_differencesOnly = new QCheckBox(QStringLiteral("Differences only"), this);
    chk_differencesOnly->setObjectName(QStringLiteral("chk_differencesOnly"));
    chk_differencesOnly->hide();
    Button1 = new QPushButton(QStringLiteral("Close"), this);
    Button1->setObjectName(QStringLiteral("Button1"));

    RichEdit1 = new QPlainTextEdit(this);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setReadOnly(true);
    // Long frames wrap, so that every line's time stays in sight at the left.
    RichEdit1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    RichEdit1->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    RichEdit1->setMinimumWidth(200);
    RichEdit1->hide();

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    statusPanel0 = new QLabel(StatusBar1);
    statusPanel0->setMinimumWidth(350);
    statusPanel1 = new QLabel(StatusBar1);
    statusPanel1->setMinimumWidth(50);
    ProgressBar1 = new QProgressBar(StatusBar1);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setMaximumHeight(14);
    StatusBar1->addWidget(statusPanel0, 1);
    StatusBar1->addWidget(statusPanel1);
    StatusBar1->addPermanentWidget(ProgressBar1);

    auto *buttonRow = new QHBoxLayout;
    buttonRow->addWidget(btn_log);
    buttonRow->addWidget(chk_failedOnly);
    buttonRow->addWidget(chk_differencesOnly);
    buttonRow->addStretch();
    buttonRow->addWidget(btn_report);
    buttonRow->addWidget(btn_download);
    buttonRow->addWidget(btn_stop);
    buttonRow->addWidget(Button1);
    auto *left = new QVBoxLayout;
    left->addWidget(GroupBox1);
    left->addWidget(ListView1, 1);
    left->addWidget(ListVerdicts, 1);
    left->addLayout(buttonRow);
    auto *lists = new QWidget(this);
    lists->setLayout(left);
    // The log pane can be made as wide as its lines need.
    LogSplitter = new QSplitter(this);
    LogSplitter->setObjectName(QStringLiteral("LogSplitter"));
    LogSplitter->setChildrenCollapsible(false);
    LogSplitter->addWidget(lists);
    LogSplitter->addWidget(RichEdit1);
    LogSplitter->setStretchFactor(0, 1);
    LogSplitter->setStretchFactor(1, 0);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(LogSplitter, 1);
    layout->addWidget(StatusBar1);

    connect(btn_redown, &QPushButton::clicked, this, &Tfrm_down::btn_redownClick);
    connect(btn_resume, &QPushButton::clicked, this, &Tfrm_down::btn_resumeClick);
    connect(btn_stop, &QPushButton::clicked, this, &Tfrm_down::btn_stopClick);
    connect(btn_log, &QPushButton::clicked, this, &Tfrm_down::btn_logClick);
    connect(btn_download, &QPushButton::clicked, this, &Tfrm_down::btn_downloadClick);
    connect(btn_report, &QPushButton::clicked, this, &Tfrm_down::btn_reportClick);
    connect(Button1, &QPushButton::clicked, this, &Tfrm_down::Button1Click);
    connect(chk_failedOnly, &QCheckBox::toggled, this, &Tfrm_down::filterRows);
    connect(chk_differencesOnly, &QCheckBox::toggled, this, &Tfrm_down::filterVerdicts);
    // The elapsed-time label is refreshed once a second while a run goes on.
    m_clock.setInterval(1000);
    connect(&m_clock, &QTimer::timeout, this, &Tfrm_down::showElapsed);
    // Fast pacing's fall-back is said once and then the next row's text would hide it.
    connect(&m_engine, &TransferEngine::statusTextChanged, this, [this](const QString &text) {
        // Only the fall-back text goes to Label_pace, which keeps it after the status panel has
        // moved on.
        if (text != TransferText::FastFellBack)
            return;
        Label_pace->setText(text);
        Label_pace->show();
    });

    connect(&m_presenter, &TransferPresenter::rowAdded, this, [this](int row) {
        // The empty item is appended first, so that showRow finds an item at the new row's index.
        ListView1->addTopLevelItem(new QTreeWidgetItem);
        showRow(row);
        ListView1->scrollToItem(ListView1->topLevelItem(row));
    });
    connect(&m_presenter, &TransferPresenter::rowChanged, this, &Tfrm_down::showRow);
    connect(&m_presenter, &TransferPresenter::successTextChanged, Label_suc, &QLabel::setText);
    connect(&m_presenter, &TransferPresenter::failedTextChanged, Label_lost, &QLabel::setText);
    connect(&m_presenter, &TransferPresenter::progressTextChanged, Label_pro, &QLabel::setText);
    connect(&m_presenter, &TransferPresenter::statusTextChanged, statusPanel0, &QLabel::setText);
    connect(&m_presenter, &TransferPresenter::percentChanged, this,
            [this](int percent, const QString &text) {
                statusPanel1->setText(text);
                ProgressBar1->setValue(percent);
            });
    connect(&m_engine, &TransferEngine::runStarted, this, &Tfrm_down::runStarted);
    connect(&m_engine, &TransferEngine::runEnded, this, &Tfrm_down::runEnded);
    connect(&m_engine, &TransferEngine::redownOfferChanged, btn_redown, &QWidget::setVisible);
    connect(&m_engine, &TransferEngine::resumeOfferChanged, btn_resume, &QWidget::setVisible);
    connect(&m_engine, &TransferEngine::logged, this, &Tfrm_down::logLine);
    connect(&m_engine, &TransferEngine::lineError, this, &Tfrm_down::showLineError);
    // An unplugged adapter or a dead port ends the run rather than ticking through every job.
    connect(&line.link, &SerialLink::portErrorOccurred, &m_engine, &TransferEngine::lineFailed);

    FormCreate();
}

Tfrm_down::~Tfrm_down() = default;

void Tfrm_down::FormCreate()
{
    RichEdit1->clear();
    resize(DesignedWidth - LogWidth, DesignedHeight);
    // The log pane opens at the start only when LogMarkerFile exists in the current directory.
    showLog(QFile::exists(QDir::current().filePath(LogMarkerFile)));
    ListView1->setHeaderLabels(m_presenter.columnCaptions());
}

void Tfrm_down::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A window shown again after being hidden keeps its column widths, and its session is not
    // started a second time.
    if (m_shown)
        return;
    m_shown = true;
    FormShow();
}

void Tfrm_down::FormShow()
{
    // Column widths share the list's width out: the texts are wider than the state.
    const int w = ListView1->viewport()->width();
    // For example, a viewport 400 wide gives columns of 85, 90 and 110, and the last column
    // stretches over the rest.
    ListView1->setColumnWidth(0, w / 4 - 15);
    ListView1->setColumnWidth(1, w / 4 - 10);
    ListView1->setColumnWidth(2, w / 4 + 10);
    // Starting only from FormShow means the first run begins once the window is on screen with its
    // columns set.
    m_session.start();
}

void Tfrm_down::runStarted()
{
    if (!m_engine.look().title.isEmpty())
        setWindowTitle(m_engine.look().title);
    ListView1->setHeaderLabels(m_presenter.columnCaptions());
    btn_stop->setEnabled(true);
    m_lineErrorShown = false;
    // The elapsed timer starts once, so the time shown counts on across later runs such as a
    // re-down or a resume, while the clock is restarted for each.
    if (!m_elapsed.isValid())
        m_elapsed.start();
    m_clock.start();
    showElapsed();
    if (m_logFolder.isEmpty())
        return;
    // Each run gets its own log file, named from the folder, the current time and the engine's
    // station code.
    const QString file =
        TransferLog::newFileName(m_logFolder, QDateTime::currentDateTime(), m_engine.stationCode());
    if (Status opened = m_logFile.open(file); !opened)
        statusPanel0->setText(opened.error());
}

void Tfrm_down::showElapsed()
{
    // For example, 125 seconds show as "2:05".
    const qint64 seconds = m_elapsed.isValid() ? m_elapsed.elapsed() / 1000 : 0;
    Label_time->setText(QStringLiteral("Elapsed time : %1:%2")
                            .arg(seconds / 60)
                            .arg(seconds % 60, 2, 10, QChar(u'0')));
}

void Tfrm_down::filterRows()
{
    const bool failedOnly = chk_failedOnly->isChecked();
    const QList<TransferRow> &rows = m_presenter.rows();
    // The loop stops at the shorter of the list and the presenter's rows, so a row not yet shown
    // is skipped.
    for (int row = 0; row < ListView1->topLevelItemCount() && row < rows.size(); ++row)
        ListView1->topLevelItem(row)->setHidden(failedOnly &&
                                                rows.at(row).image != RowImage::Failed);
}

void Tfrm_down::filterVerdicts()
{
    const bool differencesOnly = chk_differencesOnly->isChecked();
    for (int row = 0; row < ListVerdicts->topLevelItemCount(); ++row) {
        QTreeWidgetItem *item = ListVerdicts->topLevelItem(row);
        // The UserRole flag set in showVerdicts is true for a Same verdict, so "Differences only"
        // hides exactly those rows.
        item->setHidden(differencesOnly && item->data(0, Qt::UserRole).toBool());
    }
}

void Tfrm_down::runEnded(RunEnd end)
{
    m_clock.stop();
    showElapsed();
    btn_stop->setEnabled(false);
    // Verdicts replace the row list only when the run's look asks for them and the pass finished;
    // a stopped or failed run keeps its rows.
    if (m_engine.look().endsWithVerdicts && end == RunEnd::PassFinished)
        showVerdicts(true);
}

void Tfrm_down::showVerdicts(bool shown)
{
    btn_download->setVisible(shown);
    // The report button needs a report callback as well as verdicts; without m_saveReport it stays
    // hidden.
    btn_report->setVisible(shown && m_saveReport);
    ListVerdicts->setVisible(shown);
    ListView1->setVisible(!shown);
    chk_differencesOnly->setVisible(shown);
    chk_failedOnly->setVisible(!shown);
    if (!shown)
        return;
    // The list is rebuilt from the presenter's verdicts on each showing, so a verdict list from an
    // earlier run is not kept.
    ListVerdicts->clear();
    for (const RoomVerdict &verdict : m_presenter.verdicts()) {
        auto *item = new QTreeWidgetItem(ListVerdicts);
        const bool same = verdict.verdict == Verdict::Same;
        item->setIcon(0, Icons::transferState(same ? RowImage::Succeeded : RowImage::Failed));
        item->setText(0, verdictWord(verdict.verdict));
        item->setData(0, Qt::UserRole, same);
        // A verdict without a room is named by its record number, for example "record 7".
        item->setText(1, verdict.room.isEmpty() ? QStringLiteral("record %1").arg(verdict.record)
                                                : verdict.room);
        item->setText(2, verdict.hostName);
        item->setText(3, verdict.differencesText());
        item->setToolTip(3, verdict.differencesText());
    }
    // Only the first three columns are fitted; the differences column stretches over the rest.
    for (int column = 0; column < 3; ++column)
        ListVerdicts->resizeColumnToContents(column);
    filterVerdicts();
}

void Tfrm_down::btn_downloadClick()
{
    // The flag tells a close through this button apart from Close, which also accepts.
    m_downloadAsked = true;
    accept();
}

void Tfrm_down::btn_reportClick()
{
    if (m_saveReport)
        m_saveReport();
}

void Tfrm_down::showRow(int row)
{
    QTreeWidgetItem *item = ListView1->topLevelItem(row);
    // Rows reported before their item exists, or past the presenter's rows, are left alone.
    if (!item || row >= m_presenter.rows().size())
        return;
    const TransferRow &shown = m_presenter.rows().at(row);
    item->setIcon(0, Icons::transferState(shown.image));
    item->setText(0, shown.caption);
    for (int column = 1; column < 4; ++column)
        item->setText(column, shown.subItems.value(column - 1));
    for (int column = 0; column < 4; ++column)
        item->setToolTip(column, shown.problem);
    // New and changed rows follow the "Failed only" box as filterRows would set them.
    item->setHidden(chk_failedOnly->isChecked() && shown.image != RowImage::Failed);
}

void Tfrm_down::showLog(bool shown)
{
    // Showing a shown pane or hiding a hidden one returns here, so the window is never grown or
    // shrunk twice by LogWidth.
    if (shown == !RichEdit1->isHidden())
        return;
    // The lists' width is read before the pane appears, so the splitter gives them that width back
    // and the log 380.
    const int lists = LogSplitter->widget(0)->width();
    RichEdit1->setVisible(shown);
    btn_log->setChecked(shown);
    resize(width() + (shown ? LogWidth : -LogWidth), height());
    if (shown)
        LogSplitter->setSizes({lists, LogWidth});
}

void Tfrm_down::logLine(const TransferLogLine &line)
{
    // Every line goes to the file and into the pane even while the pane is hidden, so showing it
    // later shows the whole run.
    m_logFile.write(line);
    RichEdit1->appendPlainText(TransferLog::lineText(line));
}

void Tfrm_down::receivePayload(quint32 code, const QByteArray &payload)
{
    // The registration made in the constructor delivers the line's replies for this window here.
    m_engine.receivePayload(code, payload);
}

// The first line error of a run is shown in a box, with its reason beneath; the reason also
// stays in the status bar.
void Tfrm_down::showLineError(const QString &text, const QString &reason)
{
    if (m_lineErrorShown)
        return;
    // The flag is cleared by runStarted, btn_redownClick and btn_resumeClick, so each new run can
    // show its first line error again.
    m_lineErrorShown = true;
    m_prompt.message(this, text + u'\n' + reason);
}

void Tfrm_down::btn_redownClick()
{
    m_lineErrorShown = false;
    // The row list comes back in place of the verdicts before the failed records are sent again.
    showVerdicts(false);
    btn_stop->setEnabled(true);
    m_engine.redownFailed();
}

void Tfrm_down::btn_resumeClick()
{
    m_lineErrorShown = false;
    // As for a re-down, the rows come back and Stop is enabled before the engine goes on.
    showVerdicts(false);
    btn_stop->setEnabled(true);
    m_engine.resume();
}

bool Tfrm_down::btn_stopClick()
{
    // The result tells whether the run is over: true when nothing was running or it was stopped,
    // false when the user declined.
    if (!m_engine.isBusy())
        return true;
    // Nothing is sent while the user makes up their mind; Cancel goes on where it was.
    m_engine.hold();
    if (!m_prompt.question(this, TransferText::StopQuestion)) {
        m_engine.release();
        return false;
    }
    m_engine.stop();
    return true;
}

void Tfrm_down::btn_logClick()
{
    showLog(RichEdit1->isHidden());
}

void Tfrm_down::Button1Click()
{
    // A run that goes on is stopped first, on the user's word; the window then shows what was
    // done, and a second Close closes it.
    if (m_engine.isBusy()) {
        // The result is not needed here: whether the run stopped or not, the window stays open for
        // this click.
        btn_stopClick();
        return;
    }
    accept();
}

void Tfrm_down::reject()
{
    // This is also the path of the Escape key, which would otherwise close the dialog in the
    // middle of a run.
    if (m_engine.isBusy()) {
        btn_stopClick();
        return;
    }
    QDialog::reject();
}

void Tfrm_down::closeEvent(QCloseEvent *event)
{
    if (m_engine.isBusy()) {
        // The event is ignored so the window stays open while the stop question is asked.
        event->ignore();
        btn_stopClick();
        return;
    }
    QDialog::closeEvent(event);
}

void Tfrm_down::done(int result)
{
    // However the window closes, the run ends with it.
    m_engine.abandon();
    QDialog::done(result);
}
