/*
 * Writes an export table to a file in the format its name asks for. writeSheetFile picks the
 * writer by extension. For the program's own .xls it first runs rowsBeyondBiff and refuses the
 * whole write if any row fails, naming at most ten rows; otherwise it hands the table to
 * ExportDatasetToXls. writeXlsx builds the workbook through libxlsxwriter, keeps the first error
 * and deletes the file on failure. writeCsv builds the whole text in memory and then writes it
 * once as UTF-8.
 */
#include "core/exchange/SheetWriter.h"

#include <algorithm>
#include <limits>

#include "core/exchange/uExportXls.h"

#include <QDir>
#include <QFile>

#include <xlsxwriter.h>

namespace {

QString native(const QString &fileName)
{
    return QDir::toNativeSeparators(fileName);
}

// Only these integral and floating types become numeric cells in .xlsx. Any other type, including
// a QString of digits such as "0123", is written as text and so keeps its leading zero.
bool isNumber(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// A field is quoted when it holds any of these characters, and each inner quote is doubled: a"b
// becomes "a""b". Semicolons are quoted too, so a field holding one stays one field for a reader
// that splits on semicolons.
QString csvField(const QString &text)
{
    static const QString needsQuotes = QStringLiteral(",;\"\r\n");
    bool quote = false;
    for (QChar c : text)
        quote = quote || needsQuotes.contains(c);
    if (!quote)
        return text;
    QString quoted = text;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

} // namespace

SheetFormat sheetFormatFor(const QString &fileName)
{
    if (fileName.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        return SheetFormat::Xlsx;
    if (fileName.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive))
        return SheetFormat::Csv;
    return SheetFormat::Biff;
}

QString exportFileName(const QString &chosen)
{
    return chosen.contains(u'.') ? chosen : chosen + QStringLiteral(".xls");
}

QList<int> rowsBeyondBiff(const ExportTable &table)
{
    // A label holds one byte a character and its record at most 65535 bytes.
    constexpr qsizetype LongestLabel = std::numeric_limits<quint16>::max() - 8;
    auto fits = [](const QVariant &cell) {
        // Nulls and non-string values always fit; only string cells are checked, for length and
        // for characters above 0xFF.
        if (cell.isNull() || cell.metaType().id() != QMetaType::QString)
            return true;
        const QString text = cell.toString();
        return text.size() <= LongestLabel &&
               std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() <= 0xFF; });
    };
    QList<int> rows;
    for (qsizetype r = 0; r < table.rows.size(); ++r) {
        if (!std::all_of(table.rows[r].cbegin(), table.rows[r].cend(), fits))
            rows << int(r) + 2; // the titles are row 1
    }
    return rows;
}

Status writeSheetFile(const QString &fileName, const ExportTable &table)
{
    switch (sheetFormatFor(fileName)) {
    case SheetFormat::Xlsx:
        return writeXlsx(fileName, table);
    case SheetFormat::Csv:
        return writeCsv(fileName, table);
    case SheetFormat::Biff:
        break;
    }
    // Never a file that reads back other than the directory holds it.
    if (const QList<int> rows = rowsBeyondBiff(table); !rows.isEmpty()) {
        QStringList numbers;
        // With twelve failing rows, the message lists the first ten numbers followed by "...".
        for (int row : rows.mid(0, 10))
            numbers << QString::number(row);
        if (rows.size() > 10)
            numbers << QStringLiteral("...");
        return Error{QStringLiteral("The .xls format cannot hold the texts of rows %1 (characters "
                                    "beyond Latin-1, or more than 65527 in a cell); nothing was "
                                    "written. Export to .xlsx instead.")
                         .arg(numbers.join(QStringLiteral(", ")))};
    }
    return ExportDatasetToXls(fileName, table);
}

Status writeXlsx(const QString &fileName, const ExportTable &table)
{
    // The library writes the whole package when the workbook is closed; a file it cannot
    // create shows only then.
    if (QFile::exists(fileName) && !QFile::remove(fileName))
        return Error{QStringLiteral("Cannot replace the file %1.").arg(native(fileName))};
    const QByteArray path = QFile::encodeName(fileName);
    lxw_workbook *workbook = workbook_new(path.constData());
    if (!workbook)
        return Error{QStringLiteral("Cannot create the file %1.").arg(native(fileName))};
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, nullptr);
    // Without a sheet, failed starts as an error, so put writes nothing and the error is reported
    // only after the workbook is closed.
    lxw_error failed = sheet ? LXW_NO_ERROR : LXW_ERROR_MEMORY_MALLOC_FAILED;

    auto put = [&](lxw_row_t row, lxw_col_t column, const QVariant &value) {
        // After the first failed write every later cell is skipped, so the first error is the one
        // reported. Null cells stay empty.
        if (failed != LXW_NO_ERROR || value.isNull())
            return;
        if (isNumber(value))
            failed = worksheet_write_number(sheet, row, column, value.toDouble(), nullptr);
        else
            failed = worksheet_write_string(sheet, row, column,
                                            value.toString().toUtf8().constData(), nullptr);
    };
    for (qsizetype column = 0; column < table.titles.size(); ++column)
        put(0, lxw_col_t(column), table.titles[column]);
    for (qsizetype row = 0; row < table.rows.size(); ++row) {
        const QVariantList &cells = table.rows[row];
        // Cells beyond the number of titles are dropped; data rows move down one to leave row 0
        // for the titles.
        for (qsizetype column = 0; column < cells.size() && column < table.titles.size(); ++column)
            put(lxw_row_t(row + 1), lxw_col_t(column), cells[column]);
    }

    const lxw_error closed = workbook_close(workbook); // frees the workbook in every case
    // A failed write outranks the result of closing, but close still runs first so the workbook is
    // freed.
    if (failed == LXW_NO_ERROR)
        failed = closed;
    if (failed != LXW_NO_ERROR) {
        // The partly written package is deleted so no broken workbook is left behind.
        QFile::remove(fileName);
        return Error{QStringLiteral("Cannot write the file %1: %2")
                         .arg(native(fileName), QString::fromUtf8(lxw_strerror(failed)))};
    }
    return Status::success();
}

Status writeCsv(const QString &fileName, const ExportTable &table)
{
    // The byte-order mark comes first so readers, readCsv among them, take the text as UTF-8
    // rather than Latin-1.
    QString text = QStringLiteral("\uFEFF");
    auto line = [&text](const QStringList &fields) {
        QStringList quoted;
        for (const QString &field : fields)
            quoted << csvField(field);
        text += quoted.join(u',') + QStringLiteral("\r\n");
    };
    line(table.titles);
    for (const QVariantList &row : table.rows) {
        QStringList fields;
        // Every row is padded or cut to the title count; a missing or null cell becomes an empty
        // field.
        for (qsizetype column = 0; column < table.titles.size(); ++column)
            fields << (column < row.size() ? row[column].toString() : QString());
        line(fields);
    }

    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return Error{QStringLiteral("Cannot create the file %1: %2")
                         .arg(native(fileName), file.errorString())};
    const QByteArray bytes = text.toUtf8();
    // A short write or a failed flush counts as failure. Unlike writeXlsx, the partial file is
    // left in place.
    if (file.write(bytes) != bytes.size() || !file.flush())
        return Error{QStringLiteral("Cannot write the file %1: %2")
                         .arg(native(fileName), file.errorString())};
    return Status::success();
}
