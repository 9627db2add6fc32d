#include "core/exchange/SheetReader.h"

#include "core/exchange/SheetGrid.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <iterator>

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

namespace {

Error tooManyRows(qint64 row)
{
    // Said of phone and card sheets alike: neither needs more rows than a sheet of the old
    // format holds.
    return Error{QStringLiteral("the sheet is too large: it has a filled cell in row %1, and a "
                                "sheet of indoor phones or cards has at most %2 rows.")
                     .arg(row + 1)
                     .arg(SheetLimits::MaxRows)};
}

} // namespace

// --- The grid of a reader ---

void SheetGrid::set(qint64 row, qint64 column, const QString &text)
{
    if (text.isEmpty() || row < 0 || column < 0 || column >= SheetLimits::MaxColumns)
        return;
    if (row >= SheetLimits::MaxRows) {
        if (m_beyond < 0)
            m_beyond = row;
        return;
    }
    QStringList &cells = m_rows[row];
    if (cells.size() <= column)
        cells.resize(column + 1);
    cells[column] = text;
}

Result<Worksheet> SheetGrid::take()
{
    if (m_beyond >= 0)
        return tooManyRows(m_beyond);
    Worksheet sheet;
    if (!m_rows.isEmpty())
        sheet.rows.resize(m_rows.lastKey() + 1);
    for (auto row = m_rows.cbegin(); row != m_rows.cend(); ++row)
        sheet.rows[row.key()] = row.value();
    m_rows.clear();
    return sheet;
}

// --- CSV ---

namespace {

// Control characters other than tab, line ends and form feed do not occur in text: bytes that
// hold them (a NUL above all) are some other kind of file.
bool looksLikeText(const QString &text)
{
    return std::none_of(text.cbegin(), text.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r' && u != u'\f') || u == 0x7F;
    });
}

// The text of the bytes: UTF-16 when a byte-order mark says so (what spreadsheet programs save
// as "Unicode text"), else UTF-8 with or without its mark, else Latin-1.
std::optional<QString> csvText(const QByteArray &bytes)
{
    struct Mark
    {
        const char *bytes;
        QStringDecoder::Encoding encoding;
    };
    static const Mark marks[] = {
        {"\xEF\xBB\xBF", QStringDecoder::Utf8},
        {"\xFF\xFE", QStringDecoder::Utf16LE},
        {"\xFE\xFF", QStringDecoder::Utf16BE},
    };
    for (const Mark &mark : marks) {
        if (!bytes.startsWith(mark.bytes))
            continue;
        QStringDecoder decoder(mark.encoding);
        QString text = decoder.decode(bytes.mid(qstrlen(mark.bytes)));
        if (decoder.hasError())
            return std::nullopt;
        return text;
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return QString::fromLatin1(bytes);
    return text;
}

// The separator: whichever of comma, semicolon and tab the first line uses most, outside
// quotes; a comma when none is used.
QChar csvSeparator(const QString &text)
{
    const QChar candidates[] = {u',', u';', u'\t'};
    int counts[3] = {0, 0, 0};
    bool quoted = false;
    for (QChar c : text) {
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && (c == u'\n' || c == u'\r'))
            break;
        for (int i = 0; i < 3; ++i) {
            if (!quoted && c == candidates[i])
                ++counts[i];
        }
    }
    const int most = int(std::max_element(std::begin(counts), std::end(counts)) - counts);
    return candidates[most];
}

} // namespace

Result<Worksheet> readCsv(const QByteArray &bytes)
{
    const std::optional<QString> decoded = csvText(bytes);
    if (!decoded || !looksLikeText(*decoded))
        return Error{QStringLiteral("it is not text: it holds bytes that no text holds.")};
    const QString &text = *decoded;
    const QChar separator = csvSeparator(text);

    Worksheet sheet;
    QStringList row;
    QString field;
    bool inQuotes = false;
    bool rowStarted = false;
    auto endField = [&] {
        // Columns beyond those a sheet keeps are passed over.
        if (row.size() < SheetLimits::MaxColumns)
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
        if (sheet.rows.size() > SheetLimits::MaxRows)
            return tooManyRows(sheet.rows.size() - 1);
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
    if (sheet.rows.size() > SheetLimits::MaxRows)
        return tooManyRows(sheet.rows.size() - 1);
    // An empty line is a row without cells, as in a workbook.
    for (QStringList &cells : sheet.rows) {
        if (cells.size() == 1 && cells.first().isEmpty())
            cells.clear();
    }
    return sheet;
}

// --- Choosing the reader ---

namespace {

bool startsWithBof(const QByteArray &bytes)
{
    if (bytes.size() < 4)
        return false;
    const quint16 record = qFromLittleEndian<quint16>(bytes.constData());
    return record == 0x0009 || record == 0x0209 || record == 0x0409 || record == 0x0809;
}

Result<std::optional<Worksheet>> readBytes(const QString &fileName, const QByteArray &bytes)
{
    if (bytes.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        return readOle2Workbook(bytes);
    if (bytes.startsWith("PK\x03\x04"))
        return readXlsxWorkbook(bytes);
    if (startsWithBof(bytes))
        return readBiffWorkbook(bytes);
    if (fileName.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive)) {
        auto sheet = readCsv(bytes);
        if (!sheet)
            return sheet.failure();
        return std::optional<Worksheet>(std::move(sheet.value()));
    }
    return Error{};
}

} // namespace

Result<std::optional<Worksheet>> readFirstWorksheet(const QString &fileName)
{
    const QString shown = QDir::toNativeSeparators(fileName);
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return Error{QStringLiteral("Cannot open %1: %2").arg(shown, file.errorString())};
    auto cannotRead = [&shown](const QString &why) {
        return Error{QStringLiteral("Cannot read %1: %2").arg(shown, why)};
    };
    // Read no more than a sheet can be, whatever the file says of its own size.
    const QByteArray bytes = file.read(SheetLimits::MaxBytes + 1);
    if (bytes.size() > SheetLimits::MaxBytes)
        return cannotRead(QStringLiteral("the file is too large: it has more than %1 MB, far more "
                                         "than the sheet of a block's indoor phones.")
                              .arg(SheetLimits::MaxBytes / (1024 * 1024)));
    auto sheet = readBytes(fileName, bytes);
    if (sheet)
        return sheet;
    if (sheet.error().isEmpty())
        return Error{
            QStringLiteral("%1 is not a spreadsheet workbook (.xls or .xlsx).").arg(shown)};
    return cannotRead(sheet.error());
}
