#pragma once

// The words of the spreadsheet import and export and of backup and recover, as the
// installers know them from the earlier tools.

#include <QString>

namespace ExchangeText {
// Import: status texts and messages.
inline const QString Importing = QStringLiteral("Import of data...");
inline const QString ImportError = QStringLiteral("Import of data error !");
inline const QString ImportFinished = QStringLiteral("Import of data finish!");
// The import is all or nothing: whatever stops it leaves the block as it was.
inline const QString ImportStopped =
    QStringLiteral("Import of data stopped: nothing was imported, the block is unchanged.");
// A row the directory refused; ends with a full-width question mark.
inline const QString RowRefused = QStringLiteral("data error ,is ignored\uFF1F");
// Which row, and why: "Row 3: password "12a'" must have 4 digits".
inline QString refusedRow(int rowNumber, const QString &reason)
{
    return QStringLiteral("Row %1: %2").arg(rowNumber).arg(reason);
}
// Followed by the host name and "1", a name the user might take instead.
inline const QString HostNameUsed =
    QStringLiteral("Host Name already exists, please re-enter oter name ,For example ");
inline const QString TooManyInitials =
    QStringLiteral("Have exceeded the number of  User name's first letter is %1 !");
inline const QString RoomUsed =
    QStringLiteral("Indoor Phone already exists, please re-enter oter Number !");
inline const QString PortUsed = QStringLiteral("The %1 Port No. %2  already Used, please change !");
inline const QString NotAnInteger = QStringLiteral("'%1' is not a valid integer value");
// Asked before a sheet without a single data row empties a block; removed says what goes,
// "48 indoor phones and 12 cards".
inline QString emptySheetQuestion(const QString &removed)
{
    return QStringLiteral("The sheet holds no indoor phone: remove all %1 of the block?")
        .arg(removed);
}

// Export: the question first, then status texts and messages.
inline const QString CloseExcel =
    QStringLiteral("Please  close the excel before you export the Block' data.");
inline const QString Exporting = QStringLiteral("Data Export...");
inline const QString ExportError = QStringLiteral("Data Export error !");
inline const QString ExportFinished = QStringLiteral("Data Export finish ! ");

// Backup and recover.
inline const QString UnableToCreateDirectory = QStringLiteral("Unable to create directory");
inline const QString BackupSuccess = QStringLiteral("backup success,the file name is %1");
inline const QString BackupFail = QStringLiteral("backup fail!");
inline const QString RecoverSuccess = QStringLiteral("recover data success!");
inline const QString RecoverFail = QStringLiteral("recover data fail!");
// Asked at start-up instead of making an empty directory in place of a missing one.
inline QString missingDatabaseQuestion(const QString &database, const QString &copy)
{
    return QStringLiteral("The directory database %1 is missing.\n%2 is beside it: restore the "
                          "directory from it? (Cancel starts with an empty directory.)")
        .arg(database, copy);
}
} // namespace ExchangeText
