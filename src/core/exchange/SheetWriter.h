#pragma once

// Writing a block's sheet to the file the user chose, in the format its name asks for.

#include "core/common/Result.h"
#include "core/store/NodeRow.h"

#include <QString>

enum class SheetFormat
{
    Biff, // the program's own one-sheet BIFF stream (.xls and any other name)
    Xlsx, // an Office Open XML workbook
    Csv,  // comma-separated text
};

// The format a file name asks for, by its extension, without regard to case.
SheetFormat sheetFormatFor(const QString &fileName);

// The name the export writes to: a path without any "." gets ".xls"; any other path is kept,
// even when its only dot is in a folder name.
QString exportFileName(const QString &chosen);

// The rows (counted as in the sheet, titles in row 1) whose texts the program's own .xls cannot
// hold: characters beyond Latin-1, or more than 65527 characters in a cell.
QList<int> rowsBeyondBiff(const ExportTable &table);

// Writes the table, title row first, replacing the file; the format follows the name. An .xls
// whose texts would not read back as they are is refused, and nothing is written.
Status writeSheetFile(const QString &fileName, const ExportTable &table);

// The table as an .xlsx workbook with one sheet: numbers as numbers, texts as texts (so a
// password keeps its leading zeros), nulls as empty cells.
Status writeXlsx(const QString &fileName, const ExportTable &table);
// The table as UTF-8 text with a byte-order mark, comma-separated, CRLF line ends; a field
// holding a comma, a semicolon, a quote or a line break is quoted.
Status writeCsv(const QString &fileName, const ExportTable &table);
