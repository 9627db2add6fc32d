#include "transfer/Unit_down.h"

#include "common/Icons.h"
#include "common/Prompt.h"
#include "link/SerialLink.h"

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
#include <QSaveFile>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
constexpr int DesignedWidth = 746;
constexpr int DesignedHeight = 410;
constexpr int LogWidth = 260;
} // namespace

Tfrm_down::Tfrm_down(SerialLink &link, TransferPacing pacing, QWidget *parent)
    : QDialog(parent),
      m_engine([&link](const QByteArray &frame) { return link.write(frame); }, pacing)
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
    btn_redown = new QPushButton(QStringLiteral("Re-down the failed  data"), GroupBox1);
    btn_redown->setObjectName(QStringLiteral("btn_redown"));
    btn_redown->hide();
    auto *counts = new QGridLayout(GroupBox1);
    counts->addWidget(Label_suc, 0, 0);
    counts->addWidget(Label_lost, 0, 1);
    counts->addWidget(Label_pro, 1, 0);
    counts->addWidget(btn_redown, 1, 1, Qt::AlignRight);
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

    Button1 = new QPushButton(QStringLiteral("Close"), this);
    Button1->setObjectName(QStringLiteral("Button1"));

    RichEdit1 = new QPlainTextEdit(this);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setReadOnly(true);
    RichEdit1->setFixedWidth(LogWidth);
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

    auto *closeRow = new QHBoxLayout;
    closeRow->addStretch();
    closeRow->addWidget(Button1);
    auto *left = new QVBoxLayout;
    left->addWidget(GroupBox1);
    left->addWidget(ListView1, 1);
    left->addLayout(closeRow);
    auto *areas = new QHBoxLayout;
    areas->addLayout(left, 1);
    areas->addWidget(RichEdit1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *content = new QWidget(this);
    content->setLayout(areas);
    layout->addWidget(content, 1);
    layout->addWidget(StatusBar1);

    connect(btn_redown, &QPushButton::clicked, this, &Tfrm_down::btn_redownClick);
    connect(Button1, &QPushButton::clicked, this, &Tfrm_down::Button1Click);

    TransferEngine *engine = &m_engine;
    connect(engine, &TransferEngine::runStarted, this, &Tfrm_down::showColumns);
    connect(engine, &TransferEngine::rowAdded, this, [this](int row) {
        ListView1->addTopLevelItem(new QTreeWidgetItem);
        showRow(row);
        ListView1->scrollToItem(ListView1->topLevelItem(row));
    });
    connect(engine, &TransferEngine::rowChanged, this, &Tfrm_down::showRow);
    connect(engine, &TransferEngine::rowsCleared, ListView1, &QTreeWidget::clear);
    connect(engine, &TransferEngine::successTextChanged, Label_suc, &QLabel::setText);
    connect(engine, &TransferEngine::failedTextChanged, Label_lost, &QLabel::setText);
    connect(engine, &TransferEngine::progressTextChanged, Label_pro, &QLabel::setText);
    connect(engine, &TransferEngine::statusTextChanged, statusPanel0, &QLabel::setText);
    connect(engine, &TransferEngine::percentChanged, this,
            [this](int percent, const QString &text) {
                statusPanel1->setText(text);
                ProgressBar1->setValue(percent);
            });
    connect(engine, &TransferEngine::redownOfferChanged, btn_redown, &QWidget::setVisible);
    connect(engine, &TransferEngine::frameLogged, this, &Tfrm_down::appendLog);
    connect(engine, &TransferEngine::resendFailed, this, &Tfrm_down::showComError);

    FormCreate();
}

Tfrm_down::~Tfrm_down() = default;

void Tfrm_down::FormCreate()
{
    RichEdit1->clear();
    if (QFile::exists(QDir::current().filePath(LogMarkerFile))) {
        RichEdit1->show();
        resize(DesignedWidth, DesignedHeight);
    } else {
        resize(DesignedWidth - LogWidth, DesignedHeight);
    }
    showColumns(m_engine.kind());
}

void Tfrm_down::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    FormShow();
}

void Tfrm_down::FormShow()
{
    // Column widths share the list's width out: the texts are wider than the state.
    const int w = ListView1->viewport()->width();
    ListView1->setColumnWidth(0, w / 4 - 15);
    ListView1->setColumnWidth(1, w / 4 - 10);
    ListView1->setColumnWidth(2, w / 4 + 10);
    m_engine.start();
}

void Tfrm_down::showColumns(RunKind)
{
    ListView1->setHeaderLabels(m_engine.columnCaptions());
}

void Tfrm_down::showRow(int row)
{
    QTreeWidgetItem *item = ListView1->topLevelItem(row);
    if (!item || row >= m_engine.rows().size())
        return;
    const TransferRow &shown = m_engine.rows().at(row);
    item->setIcon(0, Icons::transferState(shown.image));
    item->setText(0, shown.caption);
    for (int column = 1; column < 4; ++column)
        item->setText(column, shown.subItems.value(column - 1));
    for (int column = 0; column < 4; ++column)
        item->setToolTip(column, shown.problem);
}

void Tfrm_down::appendLog(const QString &line)
{
    if (!RichEdit1->isHidden())
        RichEdit1->appendPlainText(line);
}

void Tfrm_down::receivePayload(quint32 code, const QByteArray &payload)
{
    m_engine.receivePayload(code, payload);
}

// The first failed resend of a pass is shown in a box; the rest go to the status bar, so
// that a line that is down does not stack one box per job and per tick.
void Tfrm_down::showComError(const QString &text)
{
    if (m_comErrorShown) {
        statusPanel0->setText(text);
        return;
    }
    m_comErrorShown = true;
    prompt().message(this, text);
}

void Tfrm_down::btn_redownClick()
{
    m_comErrorShown = false;
    m_engine.redownFailed();
}

void Tfrm_down::Button1Click()
{
    if (!RichEdit1->isHidden()) {
        // The log goes beside the marker, named after the door station.
        QSaveFile file(QDir::current().filePath(m_engine.state().StationCode));
        if (file.open(QIODevice::WriteOnly | QIODevice::Text)) {
            file.write(RichEdit1->toPlainText().toUtf8());
            file.write("\n");
        }
        if (!file.commit())
            prompt().errorReport(this, file.errorString());
    }
    accept();
}

void Tfrm_down::done(int result)
{
    // However the window closes, the run ends with it.
    m_engine.stop();
    QDialog::done(result);
}
