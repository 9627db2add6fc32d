/*
 * Builds the steps of each kind of run: each step carries its request frame, the pause before
 * sending and the resend interval, a test that recognises its reply, the texts shown as it goes,
 * and, for reads, what to do with the answer. A request that cannot be composed leaves the step
 * with a problem instead. Replies to directory requests are matched through isAwaitedReply against
 * a RequestInFlight describing what was sent; card replies are decoded and matched on station
 * number and sequence.
 */
#include "core/transfer/TransferRuns.h"

#include "core/link/CardCommands.h"
#include "core/link/DoorCommands.h"
#include "core/transfer/TransferJobs.h"

#include "core/transfer/TransferTexts.h"
#include <utility>

namespace TransferRuns {

namespace {

// The reply test of a directory request: the door station's reply to exactly this request.
std::function<bool(const QByteArray &, const QString &)> awaiting(RequestInFlight request)
{
    // The raw payload is ignored; directory replies are matched on their hex text alone.
    return [request](const QByteArray &, const QString &hex) {
        return isAwaitedReply(hex, request);
    };
}

// Other RequestInFlight fields keep their defaults; callers add the record index, sent frame or
// reply key where the reply must match them.
RequestInFlight request(RequestInFlight::Kind kind, const QString &stationCode)
{
    RequestInFlight awaited;
    awaited.kind = kind;
    awaited.stationCode = stationCode;
    return awaited;
}

// A request composed, or why it could not be.
void compose(TransferStep &step, const Result<QString> &composed)
{
    // A step gets either a composed request or the reason it could not be composed, not both.
    if (composed)
        step.request = *composed;
    else
        step.problem = composed.error();
}

} // namespace

QList<TransferStep> clearSteps(const QString &stationCode, bool withHostInfo, bool mainClear)
{
    TransferStep phones;
    // The indoor-phone clear is addressed by the first four digits of the station code, the
    // host-name clear by the whole code.
    phones.request = clearIndoorPhonesRequest(stationCode.left(4));
    phones.meaning = QStringLiteral("clear the indoor phones");
    phones.pause = Pace::BeforeFirstRequest;
    phones.resend = mainClear ? Pace::MainClearResend : Pace::ClearResend;
    phones.accepts = awaiting(request(RequestInFlight::ClearIndoorPhones, stationCode));
    phones.sentText = TransferText::ClearingPhones;
    phones.doneText = TransferText::PhonesCleared;
    phones.stopText = mainClear ? TransferText::MainClearFailed : TransferText::PhonesClearFailed;
    // The main Clear without host information is a single step that ends the run once answered, so
    // no pause after it is needed.
    if (mainClear && !withHostInfo) {
        phones.endsRun = true;
        return {phones};
    }
    // Another request follows (the host-name clear or the first record), so the door station gets
    // this pause after its phones were cleared.
    phones.pauseAfter = Pace::AfterClearReply;
    if (!withHostInfo)
        return {phones};

    TransferStep hostNames;
    hostNames.request = clearHostNamesRequest(stationCode);
    hostNames.meaning = QStringLiteral("clear the host names");
    hostNames.resend = mainClear ? Pace::MainClearResend : Pace::ClearResend;
    hostNames.accepts = awaiting(request(RequestInFlight::ClearHostNames, stationCode));
    hostNames.sentText =
        mainClear ? TransferText::MainClearingHostNames : TransferText::ClearingHostNames;
    hostNames.doneText =
        mainClear ? TransferText::MainHostNamesCleared : TransferText::HostNamesCleared;
    hostNames.stopText = TransferText::HostNamesClearFailed;
    // The main window's Clear ends after the host names are cleared; before a download, the phone
    // steps follow instead.
    hostNames.endsRun = mainClear;
    return {phones, hostNames};
}

TransferStep downloadStep(const QString &stationCode, bool withHostInfo, int job,
                          const TIndoorPhoneItem &phone, int position)
{
    TransferStep step;
    step.job = job;
    step.meaning = QStringLiteral("indoor phone %1").arg(phone.EquipNum);
    step.sentText = TransferText::Downloading.arg(phone.EquipNum);
    const IndoorPhoneRecord record = recordOf(phone);
    RequestInFlight awaited = request(
        withHostInfo ? RequestInFlight::DownloadLong : RequestInFlight::DownloadShort, stationCode);
    if (withHostInfo) {
        // A long record's reply is matched against the frame sent, so awaited.sentHex is taken
        // from the step only after compose has set the request.
        compose(step, longRecordRequest(stationCode, record, position));
        awaited.sentHex = step.request;
        step.pause = Pace::BeforeLongRecord;
        step.resend = Pace::LongResend;
    } else {
        // A short record's reply is matched by a key derived from the record itself, not by the
        // frame.
        compose(step, shortRecordRequest(stationCode.left(4), record));
        awaited.replyKey = shortRecordReplyKey(record);
        step.pause = Pace::BeforeShortRecord;
        step.resend = Pace::ShortRecordResend;
    }
    step.accepts = awaiting(awaited);
    return step;
}

TransferStep readTotalStep(const QString &stationCode,
                           std::function<Status(int total)> totalAnswered)
{
    TransferStep step;
    step.request = readTotalRequest(stationCode);
    step.meaning = QStringLiteral("read the total number of records");
    step.pause = Pace::BeforeFirstRequest;
    step.resend = Pace::ClearResend;
    step.accepts = awaiting(request(RequestInFlight::ReadTotal, stationCode));
    step.answered = [totalAnswered](const QString &hex, TransferJob *) -> Status {
        return totalAnswered(decodeRecordTotal(hex).value()); // the reply was checked to hold it
    };
    step.sentText = TransferText::ReadingTotal;
    step.doneText = TransferText::TotalRead;
    step.stopText = TransferText::TotalFailed;
    return step;
}

TransferStep recordStep(const QString &stationCode, int job, int recordIndex, int total,
                        std::function<Status(const ReadBackRecord &)> keep)
{
    TransferStep step;
    step.job = job;
    compose(step, readRecordRequest(stationCode, recordIndex));
    step.meaning = QStringLiteral("record %1 of %2").arg(recordIndex).arg(total);
    step.pause = Pace::BeforeRecordRead;
    step.resend = Pace::LongResend;
    RequestInFlight awaited = request(RequestInFlight::ReadRecord, stationCode);
    // The awaited request carries the record index for isAwaitedReply to match against.
    awaited.recordIndex = recordIndex;
    step.accepts = awaiting(awaited);
    // A read-back names no room while it reads (the room comes with the record): the record's
    // number says how far it is.
    step.sentText =
        TransferText::Reading.arg(QStringLiteral("(record %1 of %2)").arg(recordIndex).arg(total));
    step.answered = [keep = std::move(keep)](const QString &hex, TransferJob *read) -> Status {
        // A reply that passed accepts can still fail to decode; that failure becomes the step's
        // result.
        const Result<ReadBackRecord> record = decodeRecordReply(hex);
        if (!record)
            return record.failure();
        // Room, host name and record go onto the job before keep runs, so the job holds them even
        // when keep fails.
        read->room = record->room;
        read->hostName = record->hostName;
        read->record = *record;
        // A record that cannot be kept (stored in the directory) counts as failed.
        return keep ? keep(*record) : Status::success();
    };
    return step;
}

TransferStep cardStep(const QString &stationNumber, int job, const TCardItem &card, int position)
{
    TransferStep step;
    step.job = job;
    CardRegistration registration;
    registration.stationNumber = stationNumber;
    registration.cardNumber = card.cardnumber;
    registration.sequence = position;
    // Eight zeros precede the room: room "0101" gives the owner Id "000000000101".
    registration.ownerId = QString(8, u'0') + card.room; // only the room part of the owner is sent
    registration.lift = card.lift;
    compose(step, cardRegistrationRequest(registration));
    step.meaning = QStringLiteral("card %1").arg(card.cardnumber);
    step.pause = Pace::BeforeCard;
    step.resend = Pace::LongResend;
    // A reply counts only when its payload decodes, its station number matches case-insensitively,
    // its sequence equals this position and it reports the card registered.
    step.accepts = [stationNumber, position](const QByteArray &payload, const QString &) {
        const auto reply = decodeCardRegistrationReply(payload);
        return reply && reply->stationNumber.compare(stationNumber, Qt::CaseInsensitive) == 0 &&
               reply->sequence == position && reply->registered();
    };
    step.sentText = TransferText::Registering.arg(card.cardnumber);
    return step;
}

} // namespace TransferRuns
