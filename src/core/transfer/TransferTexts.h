#pragma once

// The words a transfer run shows, as the installers know them from the door-station tools.

#include <QString>

namespace TransferText {
// Status texts of a run.
inline const QString ReadingTotal =
    QStringLiteral("Read the total number of indoor phone ,please waitting ...");
inline const QString TotalRead = QStringLiteral("read the total number success !");
inline const QString TotalFailed = QStringLiteral("read the total number fail !");
inline const QString ClearingPhones =
    QStringLiteral("clear the old indoor phone ,please waitting ...");
inline const QString PhonesCleared = QStringLiteral("clear the old indoor phone success !");
inline const QString PhonesClearFailed = QStringLiteral("clear the old indoor phone fail !");
inline const QString ClearingHostNames =
    QStringLiteral("clear the old Host name ,please waitting ...");
inline const QString HostNamesCleared = QStringLiteral("clear the old Host name success !");
inline const QString HostNamesClearFailed = QStringLiteral("clear the old Host name  fail !");
inline const QString DownloadFinished = QStringLiteral("Download all finish!");
inline const QString ReadFinished = QStringLiteral("read all finish!");
inline const QString AllDone = QStringLiteral("100%");
inline const QString Downloading = QStringLiteral("Download the indoor phone %1...");
inline const QString Reading = QStringLiteral("reading the indoor phone %1...");
inline const QString Registering = QStringLiteral("Loginning the Card :  %1...");

// Status texts of the main window's Clear.
inline const QString MainClearingHostNames =
    QStringLiteral("clear the old host name ,please waitting ...");
inline const QString MainHostNamesCleared = QStringLiteral("clear the old host name success !");
inline const QString MainClearFailed = QStringLiteral("clear the old data fail !");

// Counters and progress.
inline const QString SuccessCount = QStringLiteral("The success of  count : %1");
inline const QString FailedCount = QStringLiteral("The fail of  count : %1");
inline const QString Progress = QStringLiteral("Current progress :  %1/%2");

// A resend that could not be written.
inline const QString ComError = QStringLiteral("com error !");

// List rows.
inline const QString RowDownloading = QStringLiteral("download.");
inline const QString RowReading = QStringLiteral("reading.");
inline const QString RowRegistering = QStringLiteral("Loginning.");
inline const QString RowSucceeded = QStringLiteral("success");
inline const QString RowRecordSucceeded = QStringLiteral(" success");
inline const QString RowFailed = QStringLiteral(" fail");
inline const QString NoHostName = QStringLiteral("None");
// A job left unsent when the run was stopped.
inline const QString RowStopped = QStringLiteral("stopped");

// "Clear the old data" asks once, naming the door station (number, gate port).
inline const QString ClearStationQuestion =
    QStringLiteral("Clear door station %1 (gate port %2) first? Every indoor phone it holds is "
                   "removed before the download.");
// The main window's Clear asks first: the door station (number, gate port), and whether its host
// names go too (%3: "" or " and their host names").
inline const QString ClearQuestion =
    QStringLiteral("Clear every indoor phone%3 that door station %1 (gate port %2) holds? They can "
                   "be put back only by a download.");
inline const QString AndHostNames = QStringLiteral(" and its host names");
// The main window's Clear refused by the line.
inline const QString ClearNotSent = QStringLiteral("The clear was not sent: ");
// Read with "Clear the old data": %3 names the block, %4 says what it holds now.
inline const QString ReplaceBlockQuestion =
    QStringLiteral("Replace the indoor phones of %3 (%4) by those door station %1 (gate port %2) "
                   "holds? Phones it does not hold are removed with their cards; %3 is kept in an "
                   "automatic backup first.");

// The main window's status after a run: "Download to door station 0001 (gate port 1): 3
// succeeded, 1 failed", "Verify of door station 0001 (gate port 1): in step".
inline QString runOutcome(const QString &run, const QString &stationCode, const QString &result)
{
    return QStringLiteral("%1 door station %2 (gate port %3): %4")
        .arg(run, stationCode.left(4), QString::number(stationCode.mid(4).toInt()), result);
}
inline const QString DownloadTo = QStringLiteral("Download to");
inline const QString VerifyOf = QStringLiteral("Verify of");

// Verify.
inline const QString VerifyFinished = QStringLiteral("verify all finish!");
inline const QString DownloadBlockCaption = QStringLiteral("Download the block");

// Fast pacing that had to come back to the table's waits.
inline const QString FastFellBack = QStringLiteral(
    "The door station needs the standard pace: fast transfer went back to the standard waits");

// Stopping a run: the question, and what was done until then.
inline const QString StopQuestion =
    QStringLiteral("Stop the run? What was sent stays in the door station; Resume goes on later.");
inline const QString StoppedSummary = QStringLiteral("Stopped: %1.");
inline const QString ResumeCaption = QStringLiteral("Resume");
} // namespace TransferText
