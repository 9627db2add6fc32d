/*
 * Builds the RunLook of each kind of run that the engine's set-up methods take on: a download, a
 * read-back, a verify, a card registration and a clear. Read-back and verify share one look made
 * for runs whose jobs are the door station's records; verify adds a title and ends with verdicts.
 * Clear starts from the download look without host information and empties its two row columns.
 * Each look fixes its captions and three functions that word a job for the list, the command line
 * and a problem report.
 */
#include "core/transfer/RunLook.h"

#include "core/transfer/TransferTexts.h"

namespace {

// Captions shared by the looks; the order they are put in a look's columnCaptions decides the
// order of the list's columns.
const QString State = QStringLiteral("State");
const QString Serial = QStringLiteral("Serial number");
const QString HostName = QStringLiteral("Host Name");
const QString IndoorPhone = QStringLiteral("Indoor phone");

// A job named by its serial, "job 3", for the runs whose jobs are phones or records.
QString jobBySerial(const TransferJob &job)
{
    return QStringLiteral("job %1").arg(job.serial);
}

// An empty host name reads as the NoHostName text, so the column never shows a blank where a name
// could go.
QString hostNameOrNone(const TransferJob &job)
{
    return job.hostName.isEmpty() ? TransferText::NoHostName : job.hostName;
}

// A run whose jobs are the door station's records: the room and host name come with each.
RunLook readingRecords()
{
    RunLook look;
    look.columnCaptions = {State, Serial, IndoorPhone, HostName};
    look.sendingCaption = TransferText::RowReading;
    look.succeededCaption = TransferText::RowRecordSucceeded;
    look.finishedText = TransferText::ReadFinished;
    look.rowTexts = [](const TransferJob &job) {
        // A record job whose room is still empty shows nothing in its two columns rather than an
        // empty room beside an empty host name; once a room is set, both room and host name show.
        return job.room.isEmpty() ? QStringList{} : QStringList{job.room, job.hostName};
    };
    look.lineText = hostNameOrNone;
    look.jobName = jobBySerial;
    return look;
}

} // namespace

namespace RunLooks {

// Here the host name comes before the room, the reverse of the reading look.
RunLook download(bool withHostInfo)
{
    RunLook look;
    look.columnCaptions = {State, Serial, HostName, IndoorPhone};
    look.sendingCaption = TransferText::RowDownloading;
    look.succeededCaption = TransferText::RowSucceeded;
    look.finishedText = TransferText::DownloadFinished;
    look.rowTexts = [withHostInfo](const TransferJob &job) {
        // Without host information every row says no host name goes, even for a phone that has one
        // in the directory.
        return QStringList{withHostInfo ? job.hostName : TransferText::NoHostName, job.room};
    };
    look.lineText = [withHostInfo](const TransferJob &job) {
        return withHostInfo ? hostNameOrNone(job) : TransferText::NoHostName;
    };
    look.jobName = jobBySerial;
    return look;
}

RunLook readBack()
{
    return readingRecords();
}

RunLook verify()
{
    RunLook look = readingRecords();
    // Verify keeps the reading look's columns and words, and only renames the window and asks for
    // verdicts at the end.
    look.title = QStringLiteral("Verify");
    look.endsWithVerdicts = true;
    return look;
}

// A card job is named by its key, which the engine's setCards fills with the card number: "card
// 0000000012".
RunLook cards()
{
    RunLook look;
    look.columnCaptions = {State, Serial, IndoorPhone, QStringLiteral("Card Number")};
    look.sendingCaption = TransferText::RowRegistering;
    look.succeededCaption = TransferText::RowSucceeded;
    look.finishedText = TransferText::DownloadFinished;
    look.rowTexts = [](const TransferJob &job) {
        return QStringList{job.room, job.card.cardnumber};
    };
    look.lineText = [](const TransferJob &job) {
        return job.card.cardnumber;
    };
    look.jobName = [](const TransferJob &job) {
        return QStringLiteral("card ") + job.key;
    };
    return look;
}

RunLook clear()
{
    // A clear run sets up no jobs of its own, only steps, so its rows carry no texts; the captions
    // and end words stay those of a download without host information.
    RunLook look = download(false);
    look.rowTexts = [](const TransferJob &) {
        return QStringList{};
    };
    return look;
}

} // namespace RunLooks
