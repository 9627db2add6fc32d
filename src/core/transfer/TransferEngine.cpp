#include "transfer/TransferEngine.h"

#include "link/CardCommands.h"
#include "link/Unit_funcs.h"
#include "store/DirectoryStore.h"
#include "transfer/TransferJobs.h"
#include "transfer/TransferTexts.h"

#include <QRegularExpression>

#include <utility>

namespace {

constexpr int FullBudget = 3; // the first send and two resends

bool isDigits(const QString &text, int count)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]*$"));
    return text.size() == count && digits.match(text).hasMatch();
}

RequestInFlight awaiting(RequestInFlight::Kind kind, const QString &stationCode)
{
    RequestInFlight request;
    request.kind = kind;
    request.stationCode = stationCode;
    return request;
}

} // namespace

TransferEngine::TransferEngine(Writer writer, TransferPacing pacing, QObject *parent)
    : QObject(parent), m_write(std::move(writer)), m_pacing(pacing)
{
    m_pauseTimer.setSingleShot(true);
    m_pauseTimer.setTimerType(Qt::PreciseTimer);
    m_repeatTimer.setObjectName(QStringLiteral("RepeatTimer"));
    m_repeatTimer.setTimerType(Qt::PreciseTimer);
    m_repeatTimer.setInterval(TransferPacing::standardMs(Pace::ClearResend));
    connect(&m_pauseTimer, &QTimer::timeout, this, &TransferEngine::pauseElapsed);
    connect(&m_repeatTimer, &QTimer::timeout, this, &TransferEngine::RepeatTimerTimer);
}

TransferEngine::~TransferEngine() = default;

// --- Setting up ---

void TransferEngine::prepare(RunKind kind, const QString &stationCode)
{
    stop();
    m_state = TransferState{};
    m_state.StationCode = stationCode;
    m_kind = kind;
    m_store = nullptr;
    m_clearBlock = false;
    m_rows.clear();
    m_redownOffered = false;
    m_started = false;
}

Status TransferEngine::setDownload(const Download &run)
{
    if (run.jobs.size() > MaxDownloadJobs)
        return Error{
            QStringLiteral(
                "Too many indoor phones: %1 chosen, at most %2 can be downloaded at a time!")
                .arg(run.jobs.size())
                .arg(MaxDownloadJobs)};
    if (!isDigits(run.stationCode, 6))
        return Error{QStringLiteral("The door station \"%1\" is not valid").arg(run.stationCode)};
    prepare(RunKind::Download, run.stationCode);
    m_state.DownloadMode = true;
    m_state.ClearPending = run.clearFirst;
    m_state.WithHostInfo = run.withHostInfo;
    m_state.JobList = run.jobs;
    m_state.JobTotal = static_cast<int>(run.jobs.size());
    return Status::success();
}

Status TransferEngine::setReadBack(const ReadBack &run)
{
    if (!isDigits(run.stationCode, 6))
        return Error{QStringLiteral("The door station \"%1\" is not valid").arg(run.stationCode)};
    if (!run.store || !run.store->isOpen())
        return Error{QStringLiteral("The directory is not open")};
    prepare(RunKind::ReadBack, run.stationCode);
    m_state.ReadMode = true;
    m_state.ReadBlockId = run.blockId;
    m_store = run.store;
    m_clearBlock = run.clearBlock;
    return Status::success();
}

Status TransferEngine::setCards(const Cards &run)
{
    if (run.cards.size() > MaxCardJobs)
        return Error{
            QStringLiteral("Too many cards: %1 chosen, at most %2 can be registered at a time!")
                .arg(run.cards.size())
                .arg(MaxCardJobs)};
    if (!isDigits(run.stationNumber, 4))
        return Error{QStringLiteral("The door station \"%1\" is not valid").arg(run.stationNumber)};
    prepare(RunKind::Cards, run.stationNumber);
    m_state.CardMode = true;
    m_state.CardJobList = run.cards;
    m_state.JobTotal = static_cast<int>(run.cards.size());
    return Status::success();
}

Status TransferEngine::setClear(const Clear &run)
{
    if (!isDigits(run.stationCode, 6))
        return Error{QStringLiteral("The door station \"%1\" is not valid").arg(run.stationCode)};
    prepare(RunKind::Clear, run.stationCode);
    m_state.WithHostInfo = run.withHostInfo;
    return Status::success();
}

QStringList TransferEngine::columnCaptions() const
{
    QStringList captions{QStringLiteral("State"), QStringLiteral("Serial number"),
                         QStringLiteral("Host Name"), QStringLiteral("Indoor phone")};
    if (m_kind == RunKind::ReadBack) {
        captions[2] = QStringLiteral("Indoor phone");
        captions[3] = QStringLiteral("Host Name");
    } else if (m_kind == RunKind::Cards) {
        captions[2] = QStringLiteral("Indoor phone");
        captions[3] = QStringLiteral("Card Number");
    }
    return captions;
}

bool TransferEngine::isBusy() const
{
    return m_pauseTimer.isActive() || m_awaiting != Awaiting::Nothing;
}

// --- The run ---

void TransferEngine::start()
{
    if (m_kind == RunKind::None || m_started)
        return;
    m_started = true;
    emit runStarted(m_kind);
    TransferState &s = m_state;
    s.JobIndex = 1;

    switch (m_kind) {
    case RunKind::ReadBack:
        s.TotalPending = true;
        setStatus(TransferText::ReadingTotal);
        s.LastCommand = readTotalRequest(s.StationCode);
        after(m_pacing.ms(Pace::BeforeFirstRequest), [this] {
            sendAndAwait(Awaiting::Total, awaiting(RequestInFlight::ReadTotal, m_state.StationCode),
                         Pace::ClearResend);
        });
        break;
    case RunKind::Download:
        if (!s.ClearPending) {
            TransferDriver();
            break;
        }
        [[fallthrough]];
    case RunKind::Clear:
        s.ClearPending = true;
        setStatus(TransferText::ClearingPhones);
        s.LastCommand = clearIndoorPhonesRequest(s.StationCode.left(4));
        after(m_pacing.ms(Pace::BeforeFirstRequest), [this] {
            sendAndAwait(Awaiting::ClearPhones,
                         awaiting(RequestInFlight::ClearIndoorPhones, m_state.StationCode),
                         m_kind == RunKind::Clear ? Pace::MainClearResend : Pace::ClearResend);
        });
        break;
    case RunKind::Cards:
        TransferDriver();
        break;
    case RunKind::None:
        break;
    }
}

void TransferEngine::TransferDriver()
{
    switch (m_kind) {
    case RunKind::Download:
        driveDownload();
        break;
    case RunKind::ReadBack:
        driveReadBack();
        break;
    case RunKind::Cards:
        driveCards();
        break;
    case RunKind::Clear:
    case RunKind::None:
        break;
    }
}

void TransferEngine::driveDownload()
{
    TransferState &s = m_state;
    if (s.JobIndex - 1 >= s.JobList.size()) {
        const bool anyFailed = s.FailedCount > 0;
        if (anyFailed) {
            s.JobList = s.FailedJobs;
            s.FailedJobs.clear();
        }
        finishPass(TransferText::DownloadFinished, anyFailed);
        return;
    }

    const TIndoorPhoneItem job = s.JobList.at(s.JobIndex - 1);
    s.CurrentRoom = job.EquipNum;
    const IndoorPhoneRecord record = recordOf(job);
    RequestInFlight request;
    request.stationCode = s.StationCode;
    Result<QString> composed = s.WithHostInfo ? longRecordRequest(s.StationCode, record, s.JobIndex)
                                              : shortRecordRequest(s.StationCode.left(4), record);
    if (s.WithHostInfo) {
        request.kind = RequestInFlight::DownloadLong;
        request.sentHex = composed.ok() ? *composed : QString();
    } else {
        request.kind = RequestInFlight::DownloadShort;
        s.ExpectedReplyKey = shortRecordReplyKey(record);
        request.replyKey = s.ExpectedReplyKey;
    }
    s.JobIndex += 1;
    m_jobKey = job.Id;
    const TransferRow row{RowImage::InProgress,
                          TransferText::RowDownloading,
                          {QString::number(s.JobIndex - 1),
                           s.WithHostInfo ? job.UserName : TransferText::NoHostName, job.EquipNum},
                          {}};
    if (!composed) {
        jobCannotBeSent(row, composed.error());
        return;
    }
    s.LastCommand = *composed;
    const bool longForm = s.WithHostInfo;
    after(m_pacing.ms(longForm ? Pace::BeforeLongRecord : Pace::BeforeShortRecord),
          [this, row, request, longForm] {
              sendAndAwait(Awaiting::DownloadJob, request,
                           longForm ? Pace::LongResend : Pace::ShortRecordResend);
              addRow(row);
              showProgress();
              setStatus(TransferText::Downloading.arg(m_state.CurrentRoom));
              reportPercentage();
          });
}

void TransferEngine::driveReadBack()
{
    TransferState &s = m_state;
    if (s.JobIndex > s.JobTotal) {
        // A record that failed is counted, not read again.
        finishPass(TransferText::ReadFinished, false);
        return;
    }
    RequestInFlight request = awaiting(RequestInFlight::ReadRecord, s.StationCode);
    request.recordIndex = s.JobIndex;
    s.LastCommand = *readRecordRequest(s.StationCode, s.JobIndex); // JobTotal fits the index field
    s.JobIndex += 1;
    const int serial = s.JobIndex - 1;
    m_jobKey = QString::number(serial);
    after(m_pacing.ms(Pace::BeforeRecordRead), [this, request, serial] {
        sendAndAwait(Awaiting::RecordRead, request, Pace::LongResend);
        addRow({RowImage::InProgress, TransferText::RowReading, {QString::number(serial)}, {}});
        showProgress();
        setStatus(TransferText::Reading.arg(m_state.CurrentRoom));
        reportPercentage();
    });
}

void TransferEngine::driveCards()
{
    TransferState &s = m_state;
    if (s.JobIndex - 1 >= s.CardJobList.size()) {
        const bool anyFailed = s.FailedCount > 0;
        if (anyFailed) {
            s.CardJobList = s.FailedCardJobs;
            s.FailedCardJobs.clear();
        }
        finishPass(TransferText::DownloadFinished, anyFailed);
        return;
    }

    const TCardItem card = s.CardJobList.at(s.JobIndex - 1);
    CardRegistration registration;
    registration.stationNumber = s.StationCode;
    registration.cardNumber = card.cardnumber;
    registration.sequence = s.JobIndex;
    registration.ownerId = QString(8, u'0') + card.room; // only the room part of the owner is sent
    registration.lift = card.lift;
    const Result<QString> composed = cardRegistrationRequest(registration);
    m_cardSequence = s.JobIndex;
    s.JobIndex += 1;
    m_jobKey = card.cardnumber;
    const TransferRow row{RowImage::InProgress,
                          TransferText::RowRegistering,
                          {QString::number(s.JobIndex - 1), card.room, card.cardnumber},
                          {}};
    if (!composed) {
        jobCannotBeSent(row, composed.error());
        return;
    }
    s.LastCommand = *composed;
    after(m_pacing.ms(Pace::BeforeCard), [this, row, card] {
        sendAndAwait(Awaiting::CardJob, RequestInFlight{}, Pace::LongResend);
        addRow(row);
        showProgress();
        setStatus(TransferText::Registering.arg(card.cardnumber));
        reportPercentage();
    });
}

void TransferEngine::finishPass(const QString &text, bool offerRedown)
{
    setStatus(text);
    emit percentChanged(100, TransferText::AllDone);
    if (offerRedown) {
        m_redownOffered = true;
        emit redownOfferChanged(true);
    }
    endRun(RunEnd::PassFinished);
}

void TransferEngine::reportPercentage()
{
    if (m_state.JobTotal <= 0)
        return;
    const int percent = (m_state.JobIndex - 1) * 100 / m_state.JobTotal;
    emit percentChanged(percent, QString::number(percent) + QLatin1Char('%'));
}

void TransferEngine::redownFailed()
{
    if (!m_redownOffered || isBusy())
        return;
    m_state.JobIndex = 1;
    m_state.FailedCount = 0;
    m_redownOffered = false;
    emit redownOfferChanged(false);
    m_rows.clear();
    emit rowsCleared();
    TransferDriver();
}

void TransferEngine::stop()
{
    m_pauseTimer.stop();
    m_afterPause = {};
    m_repeatTimer.stop();
    m_awaiting = Awaiting::Nothing;
    m_state.TotalPending = false;
    m_state.ClearPending = false;
    m_state.HostClearPending = false;
}

void TransferEngine::endRun(RunEnd end)
{
    m_pauseTimer.stop();
    m_afterPause = {};
    m_repeatTimer.stop();
    m_awaiting = Awaiting::Nothing;
    emit runEnded(end);
}

// --- Pauses, sending, resending ---

void TransferEngine::after(int ms, std::function<void()> then)
{
    m_afterPause = std::move(then);
    m_pauseTimer.start(ms);
}

void TransferEngine::pauseElapsed()
{
    if (auto then = std::exchange(m_afterPause, {}))
        then();
}

Status TransferEngine::send()
{
    auto frame = BuildFrame(m_state.LastCommand);
    if (!frame)
        return Error{frame.error()};
    if (!m_write)
        return Error{QStringLiteral("No line to the door station")};
    Status written = m_write(*frame);
    if (written)
        emit frameLogged(m_state.LastCommand);
    return written;
}

void TransferEngine::sendAndAwait(Awaiting what, const RequestInFlight &request,
                                  Pace resendInterval)
{
    m_awaiting = what;
    m_request = request;
    send(); // a first send that fails is reported by the resends
    m_state.RetryBudget = FullBudget;
    m_repeatTimer.start(m_pacing.ms(resendInterval));
}

void TransferEngine::RepeatTimerTimer()
{
    if (m_awaiting == Awaiting::Nothing) {
        m_repeatTimer.stop();
        return;
    }
    if (m_state.RetryBudget >= 2) {
        const bool job = m_awaiting == Awaiting::DownloadJob ||
                         m_awaiting == Awaiting::RecordRead || m_awaiting == Awaiting::CardJob;
        if (job && !m_rows.isEmpty())
            changeLastRow(RowImage::InProgress, m_rows.last().caption + QLatin1Char('.'));
        m_state.RetryBudget -= 1;
        if (Status sent = send(); !sent)
            emit resendFailed(TransferText::ComError, sent.error());
        return;
    }
    giveUp();
}

void TransferEngine::giveUp()
{
    m_repeatTimer.stop();
    const Awaiting was = std::exchange(m_awaiting, Awaiting::Nothing);
    TransferState &s = m_state;
    switch (was) {
    case Awaiting::Total:
        s.TotalPending = false;
        setStatus(TransferText::TotalFailed);
        endRun(RunEnd::Stopped);
        break;
    case Awaiting::ClearPhones:
        s.ClearPending = false;
        setStatus(m_kind == RunKind::Clear ? TransferText::MainClearFailed
                                           : TransferText::PhonesClearFailed);
        endRun(RunEnd::Stopped);
        break;
    case Awaiting::ClearHostNames:
        s.HostClearPending = false;
        setStatus(TransferText::HostNamesClearFailed);
        endRun(RunEnd::Stopped);
        break;
    case Awaiting::DownloadJob:
    case Awaiting::RecordRead:
    case Awaiting::CardJob:
        jobFailed({}, {});
        break;
    case Awaiting::Nothing:
        break;
    }
}

// --- Replies ---

void TransferEngine::receivePayload(quint32 code, const QByteArray &payload)
{
    Q_UNUSED(code); // the payload carries it at offset 0
    if (payload.isEmpty())
        return;
    const QString hex = toHexText(payload);
    emit frameLogged(hex);

    switch (m_awaiting) {
    case Awaiting::Nothing:
        return; // nothing in flight: a late reply, or one that answers a request to come
    case Awaiting::CardJob:
        if (!matchesCardReply(payload))
            return;
        break;
    default:
        if (!isAwaitedReply(hex, m_request))
            return;
        break;
    }

    m_repeatTimer.stop();
    switch (std::exchange(m_awaiting, Awaiting::Nothing)) {
    case Awaiting::Total:
        totalAnswered(hex);
        break;
    case Awaiting::ClearPhones:
        clearPhonesAnswered();
        break;
    case Awaiting::ClearHostNames:
        hostNamesAnswered();
        break;
    case Awaiting::RecordRead:
        recordAnswered(hex);
        break;
    case Awaiting::DownloadJob:
    case Awaiting::CardJob:
        jobAnswered();
        break;
    case Awaiting::Nothing:
        break;
    }
}

bool TransferEngine::matchesCardReply(const QByteArray &payload) const
{
    const auto reply = decodeCardRegistrationReply(payload);
    return reply && reply->stationNumber.compare(m_state.StationCode, Qt::CaseInsensitive) == 0 &&
           reply->sequence == m_cardSequence && reply->registered();
}

void TransferEngine::totalAnswered(const QString &hex)
{
    TransferState &s = m_state;
    s.TotalPending = false;
    s.DownloadMode = false;
    s.CardMode = false;
    s.ReadMode = true;
    setStatus(TransferText::TotalRead);
    s.JobTotal = decodeRecordTotal(hex).value(); // the reply was checked to hold it
    s.JobIndex = 1;
    // The old indoor phones go only now that the door station has answered: a station that
    // is silent leaves the block as it was.
    if (m_clearBlock) {
        const Result<int> removed = m_store->deleteIndoorPhones(s.ReadBlockId);
        if (!removed) {
            setStatus(removed.error());
            endRun(RunEnd::Stopped);
            return;
        }
    }
    TransferDriver();
}

void TransferEngine::clearPhonesAnswered()
{
    m_state.ClearPending = false;
    setStatus(TransferText::PhonesCleared);
    if (m_kind == RunKind::Clear && !m_state.WithHostInfo) {
        endRun(RunEnd::Cleared);
        return;
    }
    after(m_pacing.ms(Pace::AfterClearReply), [this] {
        TransferState &s = m_state;
        if (!s.WithHostInfo) {
            TransferDriver();
            return;
        }
        const bool mainClear = m_kind == RunKind::Clear;
        setStatus(mainClear ? TransferText::MainClearingHostNames
                            : TransferText::ClearingHostNames);
        s.LastCommand = clearHostNamesRequest(s.StationCode);
        s.HostClearPending = true;
        sendAndAwait(Awaiting::ClearHostNames,
                     awaiting(RequestInFlight::ClearHostNames, s.StationCode),
                     mainClear ? Pace::MainClearResend : Pace::ClearResend);
    });
}

void TransferEngine::hostNamesAnswered()
{
    m_state.HostClearPending = false;
    if (m_kind == RunKind::Clear) {
        setStatus(TransferText::MainHostNamesCleared);
        endRun(RunEnd::Cleared);
        return;
    }
    setStatus(TransferText::HostNamesCleared);
    TransferDriver();
}

void TransferEngine::recordAnswered(const QString &hex)
{
    const Result<ReadBackRecord> record = decodeRecordReply(hex);
    if (!record) {
        jobFailed(record.error(), {});
        return;
    }
    const QStringList added{record->room, record->hostName};
    // A record that cannot be stored is not in the directory: it counts as failed.
    if (Status stored = storeReadBackRecord(*m_store, m_state.ReadBlockId, *record); !stored) {
        jobFailed(stored.error(), added);
        return;
    }
    showSuccessCount();
    changeLastRow(RowImage::Succeeded, TransferText::RowRecordSucceeded, added);
    emit jobEnded(lastRowOutcome(true, {}));
    TransferDriver();
}

void TransferEngine::jobAnswered()
{
    showSuccessCount();
    changeLastRow(RowImage::Succeeded, TransferText::RowSucceeded);
    emit jobEnded(lastRowOutcome(true, {}));
    TransferDriver();
}

void TransferEngine::jobFailed(const QString &problem, const QStringList &addedItems)
{
    TransferState &s = m_state;
    if (!m_rows.isEmpty())
        m_rows.last().problem = problem;
    changeLastRow(RowImage::Failed, TransferText::RowFailed, addedItems);
    s.FailedCount += 1;
    if (m_kind == RunKind::Download)
        s.FailedJobs.append(s.JobList.at(s.JobIndex - 2));
    else if (m_kind == RunKind::Cards)
        s.FailedCardJobs.append(s.CardJobList.at(s.JobIndex - 2));
    emit failedTextChanged(TransferText::FailedCount.arg(s.FailedCount));
    emit jobEnded(lastRowOutcome(false, problem));
    TransferDriver();
}

// A job whose request cannot be composed (a value that does not fit its field) is not sent
// at all: it fails at once, and the run goes on with the next job.
void TransferEngine::jobCannotBeSent(TransferRow row, const QString &problem)
{
    addRow(row);
    showProgress();
    setStatus(problem);
    reportPercentage();
    after(0, [this, problem] { jobFailed(problem, {}); });
}

// --- What the run shows ---

void TransferEngine::addRow(const TransferRow &row)
{
    m_rows.append(row);
    emit rowAdded(static_cast<int>(m_rows.size()) - 1);
}

void TransferEngine::changeLastRow(int image, const QString &caption, const QStringList &addedItems)
{
    if (m_rows.isEmpty())
        return;
    TransferRow &row = m_rows.last();
    row.image = image;
    row.caption = caption;
    row.subItems += addedItems;
    emit rowChanged(static_cast<int>(m_rows.size()) - 1);
}

void TransferEngine::setStatus(const QString &text)
{
    emit statusTextChanged(text);
}

void TransferEngine::showSuccessCount()
{
    emit successTextChanged(
        TransferText::SuccessCount.arg(m_state.JobIndex - m_state.FailedCount - 1));
}

void TransferEngine::showProgress()
{
    emit progressTextChanged(
        TransferText::Progress.arg(m_state.JobIndex - 1).arg(m_state.JobTotal));
}

JobOutcome TransferEngine::lastRowOutcome(bool succeeded, const QString &problem) const
{
    JobOutcome outcome;
    outcome.key = m_jobKey;
    outcome.succeeded = succeeded;
    outcome.problem = problem;
    if (m_rows.isEmpty())
        return outcome;
    const QStringList &items = m_rows.last().subItems;
    outcome.serial = items.value(0).toInt();
    if (m_kind == RunKind::Download) {
        outcome.hostName = items.value(1);
        outcome.room = items.value(2);
    } else {
        // Read-back: room, then host name, once the record is in; cards: room, card number.
        outcome.room = items.value(1);
        if (m_kind == RunKind::ReadBack)
            outcome.hostName = items.value(2);
    }
    return outcome;
}
