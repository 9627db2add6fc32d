// Legacy .xls workbooks (BIFF5 and BIFF8 inside an OLE2 container), read with FreeXL.

#include "exchange/SheetGrid.h"
#include "exchange/SheetReader.h"

#include <QDir>
#include <QFile>

#include <freexl.h>

namespace {

QString freexlProblem(int code)
{
    switch (code) {
    case FREEXL_FILE_NOT_FOUND:
        return QStringLiteral("the file cannot be read");
    case FREEXL_INSUFFICIENT_MEMORY:
        return QStringLiteral("not enough memory");
    case FREEXL_UNSUPPORTED_CHARSET:
    case FREEXL_INVALID_CHARACTER:
        return QStringLiteral("its texts are in a character set that cannot be read");
    case FREEXL_CRAFTED_FILE:
        return QStringLiteral("the workbook is severely damaged");
    default:
        return QStringLiteral("the workbook is damaged or in an unknown format (FreeXL error %1)")
            .arg(code);
    }
}

// Closes the workbook however reading ends.
struct Workbook
{
    const void *handle = nullptr;
    ~Workbook()
    {
        if (handle)
            freexl_close(handle);
    }
};

} // namespace

Result<std::optional<Worksheet>> readXlsWorkbook(const QString &fileName)
{
    auto failure = [&fileName](int code) {
        return Error{QStringLiteral("Cannot read %1: %2.")
                         .arg(QDir::toNativeSeparators(fileName), freexlProblem(code))};
    };
    Workbook book;
    if (int opened = freexl_open(QFile::encodeName(fileName).constData(), &book.handle);
        opened != FREEXL_OK) {
        book.handle = nullptr; // FreeXL has freed what it had
        return failure(opened);
    }

    unsigned int sheets = 0;
    if (int info = freexl_get_info(book.handle, FREEXL_BIFF_SHEET_COUNT, &sheets);
        info != FREEXL_OK)
        return failure(info);
    if (sheets == 0)
        return std::optional<Worksheet>();
    if (int selected = freexl_select_active_worksheet(book.handle, 0); selected != FREEXL_OK)
        return failure(selected);

    unsigned int rows = 0;
    unsigned short columns = 0;
    if (int size = freexl_worksheet_dimensions(book.handle, &rows, &columns); size != FREEXL_OK)
        return failure(size);

    SheetGrid grid;
    for (unsigned int row = 0; row < rows; ++row) {
        for (unsigned short column = 0; column < columns; ++column) {
            FreeXL_CellValue cell;
            if (int read = freexl_get_cell_value(book.handle, row, column, &cell);
                read != FREEXL_OK)
                return failure(read);
            switch (cell.type) {
            case FREEXL_CELL_INT:
                grid.set(row, column, QString::number(cell.value.int_value));
                break;
            case FREEXL_CELL_DOUBLE:
                grid.set(row, column, cellNumberText(cell.value.double_value));
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                grid.set(row, column, QString::fromUtf8(cell.value.text_value));
                break;
            default:
                grid.set(row, column, QString()); // the row reaches this far
                break;
            }
        }
    }
    return std::optional<Worksheet>(grid.take());
}
