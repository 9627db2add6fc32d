#pragma once

// Reading the first worksheet of a spreadsheet file as text, row by row, from column A.
//
// Every cell comes back as the text a user typed: an integral number as its digits (101, not
// 101.0), other numbers in their shortest form (1.5), texts as they are (a password kept as
// text keeps its leading zeros), empty cells as empty texts. Rows between filled rows that
// hold nothing come back empty; a row ends after its last filled cell.
//
// The readers are bounded by what the sheet of a block can hold, never by the coordinates or
// counts a file writes: cells beyond the first MaxColumns columns are passed over, a filled
// cell below row MaxRows refuses the sheet as too large, and a file or part larger than
// MaxBytes is not read.

#include "core/common/Result.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace SheetLimits {
// A block holds 250 indoor phones in seven columns; a sheet may carry a few more columns of
// notes, and far more rows than a block holds are still read so that the import can say so.
inline constexpr qsizetype MaxRows = 65536;
inline constexpr qsizetype MaxColumns = 16;
inline constexpr qsizetype MaxBytes = 64 * 1024 * 1024;
} // namespace SheetLimits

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
// applications save it, an .xlsx workbook, or, for a name ending in .csv, text separated by
// commas, semicolons or tabs. An error naming the file when it cannot be read as any of these
// or is too large; no worksheet when it is a workbook without one.
Result<std::optional<Worksheet>> readFirstWorksheet(const QString &fileName);

// The readers, one per format, on the bytes of a file; their errors say what is wrong with the
// bytes, without a file name.

// A bare BIFF worksheet stream (begin of sheet, cells, end of sheet).
Result<Worksheet> readBiffStream(const QByteArray &bytes);
// The Workbook stream of an .xls workbook (BIFF5 or BIFF8: workbook globals with the shared
// strings and the sheets, then the sheets), or a bare worksheet stream; the first worksheet.
Result<std::optional<Worksheet>> readBiffWorkbook(const QByteArray &bytes);
// An OLE2 compound file holding a Workbook (or Book) stream.
Result<std::optional<Worksheet>> readOle2Workbook(const QByteArray &bytes);
// An .xlsx package.
Result<std::optional<Worksheet>> readXlsxWorkbook(const QByteArray &bytes);
// The XML of one .xlsx worksheet part, with the package's shared strings.
Result<Worksheet> readXlsxSheet(const QByteArray &xml, const QStringList &sharedStrings);
// Text: UTF-8 with or without a byte-order mark (text that is not UTF-8 is read as Latin-1), or
// UTF-16 with its byte-order mark; separated by commas, semicolons or tabs, whichever the first
// line holds most (commas when it holds none); fields in
// double quotes may hold separators, doubled quotes and line breaks. Bytes that are not text
// (a NUL, control characters other than tab and line ends) are refused.
Result<Worksheet> readCsv(const QByteArray &bytes);

// A number as the text the user typed: an integral value as its digits, any other value in
// its shortest form.
QString cellNumberText(double value);
