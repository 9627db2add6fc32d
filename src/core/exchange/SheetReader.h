#pragma once

// Reading the first worksheet of a spreadsheet file as text, row by row, from column A.
//
// Every cell comes back as the text a user typed: an integral number as its digits (101, not
// 101.0), other numbers in their shortest form (1.5), texts as they are (a password kept as
// text keeps its leading zeros), empty cells as empty texts. Rows between filled rows that
// hold nothing come back empty; a row ends after its last filled cell.

#include "common/Result.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The cells of one worksheet, row by row; the first row is the sheet's first row (titles, in
// the program's own layout).
struct Worksheet
{
    QList<QStringList> rows;

    // The number of columns of the widest row: the sheet's used width.
    qsizetype width() const;
};

// Reads the first worksheet of the file, whatever its format: the bare BIFF stream that the
// program's export writes, a legacy .xls workbook (OLE2 container) as spreadsheet
// applications save it, an .xlsx workbook, or, for a name ending in .csv, comma- or
// semicolon-separated text. An error when the file cannot be read as any of these; no
// worksheet when it is a workbook without one.
Result<std::optional<Worksheet>> readFirstWorksheet(const QString &fileName);

// The readers, one per format.
Result<Worksheet> readBiffStream(const QByteArray &bytes);
Result<std::optional<Worksheet>> readXlsWorkbook(const QString &fileName);
Result<std::optional<Worksheet>> readXlsxWorkbook(const QString &fileName);
// UTF-8 with or without a byte-order mark (text that is not UTF-8 is read as Latin-1);
// separated by commas, or by semicolons when the first line holds more of them; fields in
// double quotes may hold separators, doubled quotes and line breaks.
Worksheet readCsv(const QByteArray &bytes);

// A number as the text the user typed: an integral value as its digits, any other value in
// its shortest form.
QString cellNumberText(double value);
