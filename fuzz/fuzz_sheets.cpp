// Feeds arbitrary bytes to one sheet reader, chosen when the target is built (FUZZ_SHEET_READER):
// biff, ole2, xlsx-package, xlsx-sheet or csv. Whatever the bytes, a reader must end with a
// sheet within the limits of a block's sheet or with an error: never read out of bounds, crash,
// or take memory by a count or coordinate the bytes state.

#include "core/exchange/SheetReader.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void checkBounds(const Worksheet &sheet)
{
    if (sheet.rows.size() > SheetLimits::MaxRows + 1)
        std::abort();
    for (const QStringList &row : sheet.rows) {
        if (row.size() > SheetLimits::MaxColumns)
            std::abort();
    }
}

template <typename T> void check(const Result<T> &read)
{
    if (!read) {
        if (read.error().isEmpty())
            std::abort(); // a failure says why
        return;
    }
    if constexpr (std::is_same_v<T, Worksheet>) {
        checkBounds(read.value());
    } else {
        if (read.value())
            checkBounds(*read.value());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const char *reader = FUZZ_SHEET_READER;
    if (std::strcmp(reader, "biff") == 0) {
        check(readBiffWorkbook(bytes));
        check(readBiffStream(bytes));
    } else if (std::strcmp(reader, "ole2") == 0) {
        check(readOle2Workbook(bytes));
    } else if (std::strcmp(reader, "xlsx-package") == 0) {
        check(readXlsxWorkbook(bytes));
    } else if (std::strcmp(reader, "xlsx-sheet") == 0) {
        // The shared strings a sheet may point at.
        check(readXlsxSheet(bytes, {QStringLiteral("0101"), QStringLiteral("Adams")}));
    } else if (std::strcmp(reader, "csv") == 0) {
        check(readCsv(bytes));
    } else {
        std::abort();
    }
    return 0;
}
