#include "exchange/SheetReader.h"

#include "exchange/SheetGrid.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QtEndian>

#include <cmath>
#include <cstring>

qsizetype Worksheet::width() const
{
    qsizetype widest = 0;
    for (const QStringList &row : rows)
        widest = std::max(widest, row.size());
    return widest;
}

QString cellNumberText(double value)
{
    // Fifteen significant digits, as spreadsheet applications show a number: 0.1 + 0.2 is 0.3.
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    return QString::number(value, 'g', 15);
}

void SheetGrid::set(qsizetype row, qsizetype column, const QString &text)
{
    if (row < 0 || column < 0)
        return;
    if (m_rows.size() <= row)
        m_rows.resize(row + 1);
    QStringList &cells = m_rows[row];
    if (text.isEmpty() && column >= cells.size())
        return; // an empty cell beyond the row's end changes nothing
    if (cells.size() <= column)
        cells.resize(column + 1);
    cells[column] = text;
}

Worksheet SheetGrid::take()
{
    // Rows that only ever got empty cells still count: they end the data like any empty row.
    Worksheet sheet{std::move(m_rows)};
    m_rows.clear();
    return sheet;
}

// --- The program's own BIFF stream ---

namespace {

quint16 u16At(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

quint32 u32At(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

double doubleAt(const QByteArray &bytes, qsizetype at)
{
    const quint64 bits = qFromLittleEndian<quint64>(bytes.constData() + at);
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// An RK value: bit 1 set, a 30-bit integer; clear, the top 30 bits of a double; bit 0 set,
// the value is a hundredth of that.
QString rkText(quint32 rk)
{
    double value = 0;
    if (rk & 2u) {
        value = double(qint32(rk) >> 2);
    } else {
        const quint64 bits = quint64(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&value, &bits, sizeof value);
    }
    if (rk & 1u)
        value /= 100.0;
    return cellNumberText(value);
}

bool isBofRecord(quint16 record)
{
    // BIFF2 to BIFF8 begin-of-sheet numbers.
    return record == 0x0009 || record == 0x0209 || record == 0x0409 || record == 0x0809;
}

Error damaged(const QString &why)
{
    return Error{QStringLiteral("The worksheet is damaged: %1.").arg(why)};
}

} // namespace

Result<Worksheet> readBiffStream(const QByteArray &bytes)
{
    if (bytes.size() < 4 || !isBofRecord(u16At(bytes, 0)))
        return damaged(QStringLiteral("it does not begin with a sheet"));
    SheetGrid grid;
    bool biff8 = false;
    bool ended = false;
    qsizetype at = 0;
    while (at + 4 <= bytes.size()) {
        const quint16 record = u16At(bytes, at);
        const quint16 length = u16At(bytes, at + 2);
        const qsizetype data = at + 4;
        if (data + length > bytes.size())
            return damaged(QStringLiteral("a record is cut short"));
        at = data + length;
        auto need = [&](qsizetype size) {
            return length >= size;
        };

        if (isBofRecord(record)) {
            biff8 = need(2) && u16At(bytes, data) == 0x0600;
        } else if (record == 0x000A) {
            ended = true;
            break;
        } else if (record == 0x0204 && need(8)) { // LABEL
            const quint16 row = u16At(bytes, data), column = u16At(bytes, data + 2);
            const quint16 count = u16At(bytes, data + 6);
            QString text;
            if (biff8 && need(9)) {
                const bool wide = bytes[data + 8] & 1;
                const qsizetype size = wide ? 2 * count : count;
                if (!need(9 + size))
                    return damaged(QStringLiteral("a text is cut short"));
                if (wide) {
                    text.reserve(count);
                    for (quint16 i = 0; i < count; ++i)
                        text += QChar(u16At(bytes, data + 9 + 2 * i));
                } else {
                    text = QString::fromLatin1(bytes.constData() + data + 9, count);
                }
            } else {
                if (!need(8 + count))
                    return damaged(QStringLiteral("a text is cut short"));
                text = QString::fromLatin1(bytes.constData() + data + 8, count);
            }
            grid.set(row, column, text);
        } else if (record == 0x027E && need(10)) { // RK
            grid.set(u16At(bytes, data), u16At(bytes, data + 2), rkText(u32At(bytes, data + 6)));
        } else if (record == 0x0203 && need(14)) { // NUMBER
            grid.set(u16At(bytes, data), u16At(bytes, data + 2),
                     cellNumberText(doubleAt(bytes, data + 6)));
        } else if (record == 0x00BD && need(6)) { // MULRK: several RK cells of one row
            const quint16 row = u16At(bytes, data);
            quint16 column = u16At(bytes, data + 2);
            for (qsizetype cell = data + 4; cell + 6 <= data + length - 2; cell += 6)
                grid.set(row, column++, rkText(u32At(bytes, cell + 2)));
        }
        // BLANK and every other record add no text.
    }
    // Without its end the sheet may lack rows: a write that failed midway.
    if (!ended)
        return damaged(QStringLiteral("it ends before the end of the sheet"));
    return grid.take();
}

// --- CSV ---

Worksheet readCsv(const QByteArray &bytes)
{
    QByteArray raw = bytes;
    if (raw.startsWith("\xEF\xBB\xBF"))
        raw.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(raw);
    if (utf8.hasError())
        text = QString::fromLatin1(raw);

    // The separator: whichever of comma and semicolon the first line uses more, outside
    // quotes.
    int commas = 0, semicolons = 0;
    bool quoted = false;
    for (QChar c : text) {
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && (c == u'\n' || c == u'\r'))
            break;
        else if (!quoted && c == u',')
            ++commas;
        else if (!quoted && c == u';')
            ++semicolons;
    }
    const QChar separator = semicolons > commas ? u';' : u',';

    Worksheet sheet;
    QStringList row;
    QString field;
    bool inQuotes = false;
    bool rowStarted = false;
    auto endField = [&] {
        row << field;
        field.clear();
    };
    auto endRow = [&] {
        endField();
        sheet.rows << row;
        row.clear();
        rowStarted = false;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (inQuotes) {
            if (c == u'"') {
                if (i + 1 < text.size() && text[i + 1] == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        if (c == u'"') {
            inQuotes = true;
            rowStarted = true;
        } else if (c == separator) {
            endField();
            rowStarted = true;
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            endRow();
        } else {
            field += c;
            rowStarted = true;
        }
    }
    if (rowStarted || !field.isEmpty() || !row.isEmpty())
        endRow();
    // An empty line is a row without cells, as in a workbook.
    for (QStringList &cells : sheet.rows) {
        if (cells.size() == 1 && cells.first().isEmpty())
            cells.clear();
    }
    return sheet;
}

// --- Choosing the reader ---

Result<std::optional<Worksheet>> readFirstWorksheet(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return Error{QStringLiteral("Cannot open %1: %2")
                         .arg(QDir::toNativeSeparators(fileName), file.errorString())};
    const QByteArray head = file.peek(8);

    if (head.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) {
        file.close();
        return readXlsWorkbook(fileName);
    }
    if (head.startsWith("PK\x03\x04")) {
        file.close();
        return readXlsxWorkbook(fileName);
    }
    if (head.size() >= 4 && isBofRecord(u16At(head, 0))) {
        auto sheet = readBiffStream(file.readAll());
        if (!sheet)
            return Error{QStringLiteral("Cannot read %1: %2")
                             .arg(QDir::toNativeSeparators(fileName), sheet.error())};
        return std::optional<Worksheet>(std::move(sheet.value()));
    }
    if (fileName.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive))
        return std::optional<Worksheet>(readCsv(file.readAll()));
    return Error{QStringLiteral("%1 is not a spreadsheet workbook (.xls or .xlsx).")
                     .arg(QDir::toNativeSeparators(fileName))};
}
