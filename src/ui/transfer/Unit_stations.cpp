/*
 * A modal window over the directory's blocks and their door stations, in a table whose number and
 * gate cells the user can edit straight into the store. A scan panel asks a range of door-station
 * codes over the serial line through a LineScan, and the chosen answer can be given to the
 * selected block. Verify all and Sync run a SiteSync over every block, with the rows following its
 * progress. m_running says which run is going on. takeLine registers the window for the line's
 * replies and releaseLine drops that, so payloads reach m_scan or m_sync only while it runs.
 * m_filling keeps the table's own fills from being taken for edits.
 */
#include "ui/transfer/Unit_stations.h"

#include "core/link/DoorCommands.h"
#include "core/link/SerialLink.h"
#include "core/store/DirectoryStore.h"
#include "core/transfer/LineScan.h"
#include "core/transfer/SiteSync.h"
#include "core/transfer/TransferPresenter.h"
#include "core/transfer/TransferTexts.h"
#include "ui/common/Icons.h"
#include "ui/common/Prompt.h"
#include "ui/report/ReportSaving.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// What the status line says when a block is given a door station (six digits).
QString givenText(const QString &blockName, const QString &stationCode)
{
    // The code's first four characters are the number and the rest is the gate as an integer, so
    // "123402" gives "Block: door station 1234 gate 2."
    return QStringLiteral("%1: door station %2 gate %3.")
        .arg(blockName, stationCode.left(4), QString::number(stationCode.mid(4).toInt()));
}

// The fixed width of the scan group box, so the table alone takes any added width.
constexpr int ScanPanelWidth = 250;

// The answer's door station, as the list keeps it with its line.
constexpr int StationRole = Qt::UserRole;
// Both roles are set on each scan answer's list item in btn_scanClick and read back in
// btn_giveClick to make the code.
constexpr int GateRole = Qt::UserRole + 1;

// Uses the station and gate strings as the directory keeps them, without parsing them as givenText
// does.
QString stationWords(const DoorStationRow &station)
{
    return QStringLiteral("door station %1 gate %2").arg(station.station, station.gate);
}

// The picture of an outcome: in step (or made so), not in step, or a phase going on.
QIcon outcomeIcon(const QString &outcome)
{
    // Checked in order and case-sensitively: an outcome equal to InStep or starting "updated" is
    // success, one starting "failed" or "differs" is failure.
    if (outcome == StationChecks::InStep || outcome.startsWith(QStringLiteral("updated")))
        return Icons::transferState(RowImage::Succeeded);
    if (outcome.startsWith(QStringLiteral("failed")) ||
        outcome.startsWith(QStringLiteral("differs")))
        return Icons::transferState(RowImage::Failed);
    // Anything else, such as a phase still going on, gets an empty icon, which also clears an icon
    // set earlier on the item.
    return {};
}

// The cell's item with this text, made on first use. An item is kept once made: an edit's
// own item is refilled from the directory while the table still tells of the edit.
QTableWidgetItem *cell(QTableWidget *table, int row, int column, const QString &text,
                       bool editable = false)
{
    // The item is looked up first, so a refill changes the text of the item in place instead of
    // replacing it.
    QTableWidgetItem *item = table->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        // Only the number and gate columns are made editable by their callers.
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (editable)
            flags |= Qt::ItemIsEditable;
        item->setFlags(flags);
        table->setItem(row, column, item);
    }
    // Setting text on an item already in the table emits itemChanged, so callers hold m_filling
    // true to keep cellEdited out.
    item->setText(text);
    return item;
}

} // namespace

// %2 serves both plurals, and %3 picks the pronoun: one block gives "Sync 1 block with its door
// station?", three give "Sync 3 blocks with their door stations?".
QString StationText::syncQuestion(int blocks)
{
    return QStringLiteral("Sync %1 block%2 with %3 door station%2?\nEach door station that "
                          "differs from its block is cleared and the whole block downloaded "
                          "into it (with host information), then verified again.")
        .arg(blocks)
        .arg(blocks == 1 ? "" : "s")
        .arg(blocks == 1 ? QStringLiteral("its") : QStringLiteral("their"));
}

// Builds the widgets, wires them and fills the table from the store, then selects
// selectedBlockId's row. An empty or unknown id leaves nothing selected.
Tfrm_stations::Tfrm_stations(DirectoryStore &store, const TransferLine &line,
                             const QString &selectedBlockId, QWidget *parent)
    : QDialog(parent), m_store(store), m_line(line)
{
    setObjectName(QStringLiteral("frm_stations"));
    setWindowTitle(QStringLiteral("Door stations"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);

    // Starts with no rows and six columns, labelled in the order below; refreshTable sets the row
    // count.
    StationTable = new QTableWidget(0, 6, this);
    StationTable->setObjectName(QStringLiteral("StationTable"));
    StationTable->setHorizontalHeaderLabels(
        {QStringLiteral("Id"), QStringLiteral("Block"), QStringLiteral("Door station"),
         QStringLiteral("Gate"), QStringLiteral("Last check"), QStringLiteral("Outcome")});
    StationTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    StationTable->setSelectionMode(QAbstractItemView::SingleSelection);
    StationTable->verticalHeader()->hide();
    // The outcome takes the rest of the width; a long one is cut short, whole in its tooltip.
    StationTable->horizontalHeader()->setSectionResizeMode(StationColumn::Outcome,
                                                           QHeaderView::Stretch);
    StationTable->horizontalHeader()->setHighlightSections(false);
    StationTable->setWordWrap(false);
    StationTable->setToolTip(
        QStringLiteral("Double-click a door-station number or gate to change it; an empty number "
                       "forgets the block's door station"));

    auto *scanBox = new QGroupBox(QStringLiteral("Scan the line"), this);
    scanBox->setFixedWidth(ScanPanelWidth);
    // The defaults are texts for parseScanBounds, read only when Scan is clicked.
    EditStations = new QLineEdit(QStringLiteral("1-16"), scanBox);
    EditStations->setObjectName(QStringLiteral("EditStations"));
    EditGates = new QLineEdit(QStringLiteral("1-4"), scanBox);
    EditGates->setObjectName(QStringLiteral("EditGates"));
    btn_scan = new QPushButton(QStringLiteral("Scan"), scanBox);
    btn_scan->setObjectName(QStringLiteral("btn_scan"));
    btn_scan->setToolTip(QStringLiteral(
        "Ask each door-station number and gate for its total; nothing on a door station changes"));
    ScanList = new QListWidget(scanBox);
    ScanList->setObjectName(QStringLiteral("ScanList"));
    btn_give = new QPushButton(QStringLiteral("Give to the block"), scanBox);
    btn_give->setObjectName(QStringLiteral("btn_give"));
    btn_give->setToolTip(
        QStringLiteral("The selected block takes the door station chosen in the list"));
    // Starts disabled; updateGiveButton enables it once a block and an answer are both chosen.
    btn_give->setEnabled(false);
    auto *scanLayout = new QGridLayout(scanBox);
    scanLayout->addWidget(new QLabel(QStringLiteral("Numbers"), scanBox), 0, 0);
    scanLayout->addWidget(EditStations, 0, 1);
    scanLayout->addWidget(new QLabel(QStringLiteral("Gates"), scanBox), 1, 0);
    scanLayout->addWidget(EditGates, 1, 1);
    scanLayout->addWidget(btn_scan, 2, 1);
    scanLayout->addWidget(ScanList, 3, 0, 1, 2);
    scanLayout->addWidget(btn_give, 4, 0, 1, 2);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    // A range of 0 to 1 at 0 shows "0/1" until a scan or sync sets its own total; %v/%m shows the
    // done count over the total.
    ProgressBar1->setRange(0, 1);
    ProgressBar1->setValue(0);
    ProgressBar1->setFormat(QStringLiteral("%v/%m"));
    ProgressBar1->setFixedWidth(160);
    Label_status = new QLabel(this);
    Label_status->setObjectName(QStringLiteral("Label_status"));
    Label_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Label_log = new QLabel(this);
    Label_log->setObjectName(QStringLiteral("Label_log"));
    Label_log->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Shows the sync's log file, or why it could not be opened, in the placeholder colour.
    Label_log->setForegroundRole(QPalette::PlaceholderText);

    btn_verifyAll = new QPushButton(QStringLiteral("Verify all"), this);
    btn_verifyAll->setObjectName(QStringLiteral("btn_verifyAll"));
    btn_verifyAll->setToolTip(QStringLiteral(
        "Compare every block with its door station; nothing on either side changes"));
    btn_sync = new QPushButton(QStringLiteral("Sync"), this);
    btn_sync->setObjectName(QStringLiteral("btn_sync"));
    btn_sync->setToolTip(QStringLiteral("Verify every block, and download those whose door "
                                        "station differs, then verify them again"));
    btn_stop = new QPushButton(QStringLiteral("Stop"), this);
    btn_stop->setObjectName(QStringLiteral("btn_stop"));
    btn_stop->setEnabled(false);
    btn_close = new QPushButton(QStringLiteral("Close"), this);
    btn_close->setObjectName(QStringLiteral("btn_close"));
    btn_report = new QPushButton(QStringLiteral("Save report\u2026"), this);
    btn_report->setObjectName(QStringLiteral("btn_report"));
    btn_report->setToolTip(QStringLiteral("Write the handover report of these blocks as a PDF"));
    // Stays hidden until syncFinished shows it for a run that had blocks.
    btn_report->hide();

    auto *areas = new QHBoxLayout;
    areas->addWidget(StationTable, 1);
    areas->addWidget(scanBox);
    auto *progress = new QHBoxLayout;
    progress->addWidget(Label_status, 1);
    progress->addWidget(ProgressBar1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btn_verifyAll);
    buttons->addWidget(btn_sync);
    buttons->addStretch();
    buttons->addWidget(btn_report);
    buttons->addWidget(btn_stop);
    buttons->addWidget(btn_close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(areas, 1);
    layout->addLayout(progress);
    layout->addWidget(Label_log);
    layout->addLayout(buttons);

    connect(btn_scan, &QPushButton::clicked, this, &Tfrm_stations::btn_scanClick);
    connect(btn_give, &QPushButton::clicked, this, &Tfrm_stations::btn_giveClick);
    connect(btn_verifyAll, &QPushButton::clicked, this, &Tfrm_stations::btn_verifyAllClick);
    connect(btn_sync, &QPushButton::clicked, this, &Tfrm_stations::btn_syncClick);
    connect(btn_stop, &QPushButton::clicked, this, &Tfrm_stations::btn_stopClick);
    connect(btn_report, &QPushButton::clicked, this, &Tfrm_stations::btn_reportClick);
    connect(btn_close, &QPushButton::clicked, this, &Tfrm_stations::btn_closeClick);
    // itemChanged also fires for the window's own fills, which cellEdited ignores through
    // m_filling.
    connect(StationTable, &QTableWidget::itemChanged, this, &Tfrm_stations::cellEdited);
    connect(StationTable, &QTableWidget::itemSelectionChanged, this,
            &Tfrm_stations::updateGiveButton);
    connect(ScanList, &QListWidget::itemSelectionChanged, this, &Tfrm_stations::updateGiveButton);

    // Sets the controls to the idle state and the edit triggers before the first fill.
    setRunning(false);
    refreshTable();
    if (const int row = rowOf(selectedBlockId); row >= 0)
        StationTable->selectRow(row);
    resize(900, 440);
}

Tfrm_stations::~Tfrm_stations()
{
    // Hiding the window commits a cell still being edited: not into a window half gone.
    StationTable->disconnect(this);
    // The scan list too, so a selection change during teardown does not call updateGiveButton.
    ScanList->disconnect(this);
}

// A linear search of m_blocks, whose index is the table row because refreshTable fills rows in
// m_blocks order. An empty id gives -1 without a search.
int Tfrm_stations::rowOf(const QString &blockId) const
{
    if (blockId.isEmpty())
        return -1;
    for (int row = 0; row < m_blocks.size(); ++row) {
        if (m_blocks[row].block.Id == blockId)
            return row;
    }
    return -1;
}

bool Tfrm_stations::isBusy() const
{
    return m_running != Running::Nothing;
}

// Replies go to whichever run m_running names; with nothing running they are dropped. The window
// is registered for replies only between takeLine and releaseLine.
void Tfrm_stations::receivePayload(quint32 code, const QByteArray &payload)
{
    if (m_running == Running::Scan)
        m_scan->receivePayload(code, payload);
    else if (m_running == Running::Sync)
        m_sync->receivePayload(code, payload);
}

void Tfrm_stations::refreshTable()
{
    // The selection is kept by block id, not by row, since the reload may change the rows' order
    // or count.
    const int selected = StationTable->currentRow();
    const QString selectedId =
        selected >= 0 && selected < m_blocks.size() ? m_blocks[selected].block.Id : QString();
    // On a failed read the error is reported and the table and m_blocks stay as they were.
    const auto blocks = StationChecks::blocksBelow(m_store, {});
    if (!blocks) {
        m_line.prompt.errorReport(this, blocks.error());
        return;
    }
    m_blocks = *blocks;
    // Held over the whole fill; fillRow restores whatever it found, so it stays true here.
    m_filling = true;
    StationTable->setRowCount(int(m_blocks.size()));
    for (int row = 0; row < m_blocks.size(); ++row)
        fillRow(row, m_blocks[row]);
    m_filling = false;
    // Sizes the columns to the new texts; the outcome column still stretches over the rest.
    StationTable->resizeColumnsToContents();
    if (const int row = rowOf(selectedId); row >= 0)
        StationTable->selectRow(row);
}

void Tfrm_stations::fillRow(int row, const StationChecks::BlockStation &block)
{
    // Saves and restores the flag, so it works both from refreshTable (already true) and from
    // cellEdited (false).
    const bool was = m_filling;
    m_filling = true;
    const auto &station = block.station;
    cell(StationTable, row, StationColumn::Id, block.block.Id);
    cell(StationTable, row, StationColumn::Block, block.block.cn_name);
    cell(StationTable, row, StationColumn::Number, station ? station->station : QString(), true);
    cell(StationTable, row, StationColumn::Gate, station ? station->gate : QString(), true);
    // No door station gives an empty cell; a door station never checked gives "never".
    const QString checked = !station                       ? QString()
                            : station->checkedAt.isEmpty() ? QStringLiteral("never")
                                                           : station->checkedAt;
    cell(StationTable, row, StationColumn::CheckedAt, checked);
    QTableWidgetItem *outcome =
        cell(StationTable, row, StationColumn::Outcome,
             station ? station->outcome : QStringLiteral("no door station"));
    // A block without a door station shows "no door station" in the placeholder colour, with no
    // icon.
    outcome->setForeground(station ? palette().brush(QPalette::Text)
                                   : palette().brush(QPalette::PlaceholderText));
    outcome->setIcon(station ? outcomeIcon(station->outcome) : QIcon());
    // The tooltip holds the whole outcome, and the differences on a line of their own when there
    // are any.
    outcome->setToolTip(!station || station->differences.isEmpty()
                            ? outcome->text()
                            : station->outcome + u'\n' + station->differences);
    m_filling = was;
}

// Runs when the user commits a number or gate cell, the only editable ones. Both cells are read
// together, since one edit combines with the other cell's text into a code.
void Tfrm_stations::cellEdited(QTableWidgetItem *item)
{
    if (m_filling || !item || item->row() >= m_blocks.size())
        return;
    const int row = item->row();
    // A copy of the row as it was, used to put the cells back when the edit is refused.
    const StationChecks::BlockStation block = m_blocks[row];
    const QString number = StationTable->item(row, StationColumn::Number)->text().trimmed();
    QString gate = StationTable->item(row, StationColumn::Gate)->text().trimmed();
    // Told to the user with a refused code, so they know the block's door station did not change.
    const QString keeps =
        block.station
            ? QStringLiteral("%1 keeps %2.").arg(block.block.cn_name, stationWords(*block.station))
            : QStringLiteral("%1 keeps no door station.").arg(block.block.cn_name);

    Status saved = Status::success();
    QString said;
    // An empty number forgets the door station; for a block that had none nothing is written and
    // nothing said.
    if (number.isEmpty()) {
        if (block.station) {
            saved = m_store.forgetDoorStation(block.block.Id);
            said = QStringLiteral("%1 has no door station now.").arg(block.block.cn_name);
        }
    } else {
        // A new door station is on the first gate unless told, as on the command line.
        if (gate.isEmpty() && !block.station)
            gate = QStringLiteral("1");
        const auto code = makeStationCode(number, gate);
        if (!code) {
            m_line.prompt.message(this, code.error() + u'\n' + keeps);
            // The edited cell still shows the refused text, so the row is refilled from the old
            // copy.
            fillRow(row, block);
            return;
        }
        // A code equal to the kept one writes nothing and sets no status text.
        if (!block.station || block.station->stationCode() != *code) {
            saved = StationChecks::remember(m_store, block.block.Id, *code);
            said = givenText(block.block.cn_name, *code);
        }
    }
    // A failed write puts the old values back into the row.
    if (!saved) {
        m_line.prompt.errorReport(this, saved.error());
        fillRow(row, block);
        return;
    }
    // The row is re-read from the store, so it shows what the directory keeps, its check time and
    // outcome included, not the edit.
    const auto kept = m_store.doorStationOf(block.block.Id);
    if (!kept) {
        m_line.prompt.errorReport(this, kept.error());
        return;
    }
    m_blocks[row].station = *kept;
    fillRow(row, m_blocks[row]);
    // The status line changes only when something was written.
    if (!said.isEmpty())
        Label_status->setText(said);
}

void Tfrm_stations::updateGiveButton()
{
    // Needs no run, and both a current and a selected item on each side, since an item can stay
    // current after its selection is cleared.
    btn_give->setEnabled(
        !isBusy() && StationTable->currentRow() >= 0 && !StationTable->selectedItems().isEmpty() &&
        ScanList->currentItem() != nullptr && !ScanList->selectedItems().isEmpty());
}

void Tfrm_stations::setRunning(bool running)
{
    // While a run goes on, everything that starts a run or changes the store is off and only Stop
    // is on.
    btn_scan->setEnabled(!running);
    btn_verifyAll->setEnabled(!running);
    btn_sync->setEnabled(!running);
    btn_report->setEnabled(!running);
    EditStations->setEnabled(!running);
    EditGates->setEnabled(!running);
    btn_stop->setEnabled(running);
    // A door station changed under a running sync would not be the one it runs against.
    StationTable->setEditTriggers(running ? QAbstractItemView::NoEditTriggers
                                          : QAbstractItemView::DoubleClicked |
                                                QAbstractItemView::EditKeyPressed |
                                                QAbstractItemView::AnyKeyPressed);
    // Reads isBusy, so m_running must already be set, as takeLine and releaseLine do before
    // calling this.
    updateGiveButton();
}

void Tfrm_stations::btn_scanClick()
{
    if (isBusy())
        return;
    // Door-station numbers may run from 1 to 9999 and gates from 0 to 9.
    const auto stations = parseScanBounds(EditStations->text(), 1, 9999);
    const auto gates = parseScanBounds(EditGates->text(), 0, 9);
    if (!stations || !gates) {
        // Only the first bad field is reported, the numbers before the gates.
        m_line.prompt.message(this, !stations ? QStringLiteral("Numbers: ") + stations.error()
                                              : QStringLiteral("Gates: ") + gates.error());
        return;
    }
    const ScanRange range{stations->first, stations->second, gates->first, gates->second};
    SerialLink &link = m_line.link;
    // The wait per code follows the line's pacing scale, rounded, and never less than 1 ms, even
    // for a scale near zero.
    const int waitMs = qMax(1, qRound(ScanWaitMs * m_line.pacing.scale()));
    // An earlier scan, already ended since nothing is busy, is replaced here, and its connections
    // go with it.
    m_scan = std::make_unique<LineScan>(
        [&link](const QByteArray &frame) { return link.write(frame); }, range, waitMs);
    LineScan *scan = m_scan.get();
    ScanList->clear();
    ProgressBar1->setRange(0, range.codes());
    ProgressBar1->setValue(0);
    Label_status->setText(QStringLiteral("Scanning %1 door-station codes...").arg(range.codes()));
    // Each answer becomes a list line that carries its station and gate in the two roles.
    connect(scan, &LineScan::answered, this, [this](const ScanAnswer &answer) {
        auto *item = new QListWidgetItem(answer.line(), ScanList);
        item->setData(StationRole, answer.station);
        item->setData(GateRole, answer.gate);
    });
    connect(scan, &LineScan::progressed, ProgressBar1, &QProgressBar::setValue);
    connect(scan, &LineScan::finished, this, &Tfrm_stations::scanFinished);
    // The scan is the connection's context, so this link ends with it. A port error shows one box
    // and stops the scan.
    connect(&link, &SerialLink::portErrorOccurred, scan, [this, scan](const QString &why) {
        showLineError(TransferText::ComError, why);
        scan->stop();
    });
    // The once-per-run box guard is reset before each run.
    m_lineErrorShown = false;
    // The window takes the replies before the scan sends its first frame, so no early answer is
    // lost.
    takeLine(Running::Scan);
    scan->start();
}

void Tfrm_stations::takeLine(Running run)
{
    // m_running is set before setRunning, which reads it through isBusy in updateGiveButton.
    m_running = run;
    // Registers the window as the transfer-run receiver of the line for as long as the
    // registration is held.
    m_registration = std::make_unique<ReceiverRegistration>(
        &m_line.receivers, this, std::initializer_list<ReceiverRole>{ReceiverRole::TransferRun});
    setRunning(true);
}

void Tfrm_stations::releaseLine()
{
    m_running = Running::Nothing;
    m_registration.reset();
    setRunning(false);
}

// Releases the line first, so the controls are back before the outcome is shown.
void Tfrm_stations::scanFinished(bool stopped, const QString &problem)
{
    releaseLine();
    QString text = LineScan::summary(int(m_scan->answers().size()));
    // A stopped scan also tells how far it went, as in "(stopped after 40 of 64 codes)".
    if (stopped)
        text += QStringLiteral(" (stopped after %1 of %2 codes)")
                    .arg(m_scan->asked())
                    .arg(m_scan->range().codes());
    Label_status->setText(text);
    if (!problem.isEmpty())
        showLineError(TransferText::ComError, problem);
    // Selects the first answer when none is current, so Give has one to offer.
    if (ScanList->count() > 0 && !ScanList->currentItem())
        ScanList->setCurrentRow(0);
}

void Tfrm_stations::btn_giveClick()
{
    const int row = StationTable->currentRow();
    const QListWidgetItem *answer = ScanList->currentItem();
    // Ignored while a run goes on, or without a block row in range and a chosen answer.
    if (isBusy() || row < 0 || row >= m_blocks.size() || !answer)
        return;
    // The click is the user's word: the block takes the door station, whatever it had.
    const auto code =
        makeStationCode(answer->data(StationRole).toString(), answer->data(GateRole).toString());
    if (!code) {
        m_line.prompt.message(this, code.error());
        return;
    }
    const StationChecks::BlockStation &block = m_blocks[row];
    // StationChecks::remember writes the code for the block, replacing any door station it had.
    if (Status saved = StationChecks::remember(m_store, block.block.Id, *code); !saved) {
        m_line.prompt.errorReport(this, saved.error());
        return;
    }
    const QString said = givenText(block.block.cn_name, *code);
    // The table is rebuilt from the store with the selection kept; the status is set after,
    // because refreshTable leaves it alone.
    refreshTable();
    Label_status->setText(said);
}

// With dryRun true this is Verify all and changes nothing; false is Sync, which downloads into
// door stations that differ.
void Tfrm_stations::startSync(bool dryRun)
{
    if (isBusy())
        return;
    SerialLink &link = m_line.link;
    // Fast, as intercomctl sync: many runs against door stations known to answer.
    auto sync = std::make_unique<SiteSync>(
        m_store, [&link](const QByteArray &frame) { return link.write(frame); }, m_line.pacing,
        SiteSync::Options{PaceMode::Fast, dryRun});
    // Plans over all blocks; a planning error is reported and nothing starts.
    if (Status planned = sync->plan({}); !planned) {
        m_line.prompt.errorReport(this, planned.error());
        return;
    }
    const QList<SyncBlock> &blocks = sync->blocks();
    // Only blocks with a door station are run or counted; none at all gives a message and no run.
    const int withStation = int(std::count_if(blocks.cbegin(), blocks.cend(), [](const auto &b) {
        return b.state != SyncBlock::State::NoStation;
    }));
    if (withStation == 0) {
        m_line.prompt.message(this, StationText::NoDoorStations);
        return;
    }
    // Only a real sync asks first; a verify changes nothing on either side.
    if (!dryRun && !m_line.prompt.question(this, StationText::syncQuestion(withStation)))
        return;

    // m_sync is replaced only once the run will start, so a refused question leaves the last
    // sync's blocks for Save report.
    m_sync = std::move(sync);
    m_withStation = withStation;
    SiteSync *run = m_sync.get();
    // The table is reloaded, then each row is given its block's planned state.
    refreshTable(); // the rows as the sync planned them
    for (int index = 0; index < run->blocks().size(); ++index)
        showSyncBlock(index);

    // One log for the whole sync.
    m_log.reset();
    Label_log->clear();
    // Without a log folder the run has no log and Label_log stays empty.
    if (!m_line.logFolder.isEmpty()) {
        m_log = std::make_unique<TransferLogFile>();
        const QString file = TransferLog::newFileName(
            m_line.logFolder, QDateTime::currentDateTime(), QStringLiteral("sync"));
        // A log that fails to open is reported in Label_log, and the run goes on without one.
        if (Status opened = m_log->open(file); !opened) {
            Label_log->setText(opened.error());
            m_log.reset();
        } else {
            Label_log->setText(QStringLiteral("Log: ") + file);
            connect(run, &SiteSync::logged, this,
                    [this](const TransferLogLine &line) { m_log->write(line); });
        }
    }
    connect(run, &SiteSync::blockChanged, this, &Tfrm_stations::showSyncBlock);
    connect(run, &SiteSync::lineError, this, &Tfrm_stations::showLineError);
    connect(run, &SiteSync::finished, this, &Tfrm_stations::syncFinished);
    // A port error during the sync goes to the run, with the run as context, and comes back
    // through lineError and finished.
    connect(&link, &SerialLink::portErrorOccurred, run, &SiteSync::lineFailed);

    m_lineErrorShown = false;
    // The bar counts only blocks with a door station, the same count asked about.
    ProgressBar1->setRange(0, m_withStation);
    ProgressBar1->setValue(0);
    Label_status->setText(dryRun ? QStringLiteral("Verifying %1 door stations...").arg(withStation)
                                 : QStringLiteral("Syncing %1 door stations...").arg(withStation));
    // The window takes the replies before the run starts sending.
    takeLine(Running::Sync);
    run->start();
}

void Tfrm_stations::showSyncBlock(int index)
{
    // Ignores any index outside the sync's blocks, and blocks with no table row.
    if (!m_sync || index < 0 || index >= m_sync->blocks().size())
        return;
    const SyncBlock &block = m_sync->blocks().at(index);
    const int row = rowOf(block.block.Id);
    if (row < 0)
        return;
    // The outcome text is set under m_filling, so cellEdited does not take it for an edit.
    m_filling = true;
    QTableWidgetItem *outcome = StationTable->item(row, StationColumn::Outcome);
    outcome->setText(block.outcome());
    outcome->setToolTip(block.outcome());
    // Any of the three phases still going on shows the in-progress icon instead of the outcome's.
    const bool running = block.state == SyncBlock::State::Verifying ||
                         block.state == SyncBlock::State::Downloading ||
                         block.state == SyncBlock::State::VerifyingAgain;
    outcome->setIcon(running ? Icons::transferState(RowImage::InProgress)
                             : outcomeIcon(block.outcome()));
    m_filling = false;
    // Only a block still running scrolls into view and writes the status, so its end does not
    // cover the next block's line.
    if (!block.ended()) {
        StationTable->scrollToItem(outcome);
        Label_status->setText(block.line());
    }
    const auto &blocks = m_sync->blocks();
    // Recounted in full at each change: ended blocks that have a door station.
    ProgressBar1->setValue(int(std::count_if(blocks.cbegin(), blocks.cend(), [](const auto &b) {
        return b.ended() && b.state != SyncBlock::State::NoStation;
    })));
}

void Tfrm_stations::syncFinished()
{
    // Releases the line before reloading, so the controls are back whatever follows.
    releaseLine();
    // The outcomes as the directory keeps them now, with their time.
    refreshTable();
    // A block the stop cut short learnt nothing, and the directory keeps nothing of it; the
    // table still says so until the next run.
    for (int index = 0; index < m_sync->blocks().size(); ++index) {
        const SyncBlock &block = m_sync->blocks().at(index);
        // Only after a stop are failed blocks shown from the sync again, over what the store gave.
        if (m_sync->stopped() && block.state == SyncBlock::State::Failed)
            showSyncBlock(index);
    }
    QString text = m_sync->counts().summary(m_sync->dryRun());
    const auto &blocks = m_sync->blocks();
    // A block that failed with the port error text means the line failed, and that is told before
    // a stop.
    const bool lineFailed = std::any_of(blocks.cbegin(), blocks.cend(), [](const SyncBlock &b) {
        return b.state == SyncBlock::State::Failed && b.reason == TransferText::ComError;
    });
    if (lineFailed)
        text = QStringLiteral("The line failed: ") + text;
    else if (m_sync->stopped())
        text = (m_sync->dryRun() ? QStringLiteral("The verify was stopped: ")
                                 : QStringLiteral("The sync was stopped: ")) +
               text;
    Label_status->setText(text);
    // Save report is offered for any run that had blocks, verify or sync.
    btn_report->setVisible(!blocks.isEmpty());
}

void Tfrm_stations::btn_reportClick()
{
    QStringList blockIds;
    // Reports on the blocks of the last sync, which is set before the button can first be shown.
    for (const SyncBlock &block : m_sync->blocks())
        blockIds << block.block.Id;
    ReportSaving::saveBlocksReport(this, m_line.prompt, m_store, blockIds);
}

void Tfrm_stations::showLineError(const QString &text, const QString &reason)
{
    // Once per run: a dead line must not bury the user in boxes.
    if (m_lineErrorShown)
        return;
    // The guard is reset by each run's start, so the next run can show its box again.
    m_lineErrorShown = true;
    m_line.prompt.message(this, text + u'\n' + reason);
}

bool Tfrm_stations::btn_stopClick()
{
    // With nothing running there is nothing to ask; true tells the caller the way is clear.
    if (m_running == Running::Nothing)
        return true;
    if (m_running == Running::Scan) {
        // A scan's end still arrives through its finished signal, which calls scanFinished.
        m_scan->stop(); // nothing on a door station changes: no need to ask
        return true;
    }
    const bool dryRun = m_sync->dryRun();
    // Nothing is sent while the user makes up their mind; Cancel goes on where it was.
    m_sync->hold();
    if (!m_line.prompt.question(this, dryRun ? StationText::StopVerifyQuestion
                                             : StationText::StopSyncQuestion)) {
        m_sync->release();
        // False only when the user chooses to let the sync go on.
        return false;
    }
    m_sync->stop();
    return true;
}

void Tfrm_stations::btn_closeClick()
{
    // A run that goes on is stopped first, on the user's word; the window then shows what was
    // done, and a second Close closes it.
    if (isBusy()) {
        // Whatever the user answers, the window stays open here.
        btn_stopClick();
        return;
    }
    accept();
}

void Tfrm_stations::reject()
{
    // Escape and Close call reject; while busy they ask to stop instead of closing.
    if (isBusy()) {
        btn_stopClick();
        return;
    }
    QDialog::reject();
}

void Tfrm_stations::closeEvent(QCloseEvent *event)
{
    // The title bar's close is ignored while busy and asks to stop the run instead.
    if (isBusy()) {
        event->ignore();
        btn_stopClick();
        return;
    }
    QDialog::closeEvent(event);
}
