// The BIFF record reader: the bare worksheet stream that the program's export writes, and the
// Workbook stream of .xls workbooks saved by spreadsheet applications (BIFF5 and BIFF8: the
// workbook globals with the shared strings and the list of sheets, then the sheets). Every
// length and position in a record is checked against the bytes there are; counts that a file
// states are never used to reserve memory.

#include "core/exchange/SheetGrid.h"
#include "core/exchange/SheetReader.h"

#include <QByteArrayView>
#include <QtEndian>

#include <cstring>

namespace {

namespace Biff {
inline constexpr quint16 Formula = 0x0006;
inline constexpr quint16 Eof = 0x000A;
inline constexpr quint16 FilePass = 0x002F;
inline constexpr quint16 Continue = 0x003C;
inline constexpr quint16 BoundSheet = 0x0085;
inline constexpr quint16 MulRk = 0x00BD;
inline constexpr quint16 RString = 0x00D6;
inline constexpr quint16 Sst = 0x00FC;
inline constexpr quint16 LabelSst = 0x00FD;
inline constexpr quint16 Number = 0x0203;
inline constexpr quint16 Label = 0x0204;
inline constexpr quint16 BoolErr = 0x0205;
inline constexpr quint16 String = 0x0207;
inline constexpr quint16 Rk = 0x027E;

inline constexpr quint16 Biff8 = 0x0600;
inline constexpr quint16 WorkbookGlobals = 0x0005;
} // namespace Biff

Error damaged(const QString &why)
{
    return Error{QStringLiteral("the worksheet is damaged: %1.").arg(why)};
}

bool isBofRecord(quint16 record)
{
    // BIFF2 to BIFF8 begin-of-sheet numbers.
    return record == 0x0009 || record == 0x0209 || record == 0x0409 || record == 0x0809;
}

// One record: its number and its data.
struct Record
{
    quint16 type = 0;
    QByteArrayView data;
    qsizetype next = 0; // where the record after it begins

    qsizetype size() const { return data.size(); }
    quint8 u8(qsizetype at) const { return quint8(data[at]); }
    quint16 u16(qsizetype at) const { return qFromLittleEndian<quint16>(data.data() + at); }
    quint32 u32(qsizetype at) const { return qFromLittleEndian<quint32>(data.data() + at); }
    double f64(qsizetype at) const
    {
        const quint64 bits = qFromLittleEndian<quint64>(data.data() + at);
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
};

// The record at a position of the stream; nothing when the stream ends there, an Error when
// the record is cut short.
Result<std::optional<Record>> recordAt(const QByteArray &bytes, qsizetype at)
{
    if (at + 4 > bytes.size())
        return std::optional<Record>();
    Record record;
    record.type = qFromLittleEndian<quint16>(bytes.constData() + at);
    const quint16 length = qFromLittleEndian<quint16>(bytes.constData() + at + 2);
    if (at + 4 + length > bytes.size())
        return damaged(QStringLiteral("a record is cut short"));
    record.data = QByteArrayView(bytes.constData() + at + 4, length);
    record.next = at + 4 + length;
    return std::optional<Record>(record);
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

QString latin1(QByteArrayView bytes)
{
    return QString::fromLatin1(bytes.data(), bytes.size());
}

QString utf16(QByteArrayView bytes)
{
    QString text;
    text.reserve(bytes.size() / 2);
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        text += QChar(qFromLittleEndian<quint16>(bytes.data() + i));
    return text;
}

// A string of a record from a position: BIFF8's character count, option flags and characters
// (one byte each, or UTF-16 when the flags say so; rich-text runs and phonetic data after
// them are passed over), or BIFF5's count and bytes. Nothing when it does not fit the record.
std::optional<QString> recordString(const Record &record, qsizetype at, bool biff8)
{
    if (at + 2 > record.size())
        return std::nullopt;
    const quint16 count = record.u16(at);
    at += 2;
    if (!biff8) {
        if (at + count > record.size())
            return std::nullopt;
        return latin1(record.data.sliced(at, count));
    }
    if (at + 1 > record.size())
        return std::nullopt;
    const quint8 flags = record.u8(at++);
    if (flags & 0x08)
        at += 2; // count of rich-text runs
    if (flags & 0x04)
        at += 4; // size of the phonetic data
    const qsizetype size = (flags & 0x01) ? 2 * qsizetype(count) : count;
    if (at + size > record.size())
        return std::nullopt;
    return (flags & 0x01) ? utf16(record.data.sliced(at, size))
                          : latin1(record.data.sliced(at, size));
}

// The bytes of the shared-string table: the SST record's data and that of the CONTINUE
// records after it. A string's characters may go on in the next part, which then begins with
// a new flags byte; everything else simply goes on.
class ContinuedBytes
{
public:
    explicit ContinuedBytes(QList<QByteArrayView> parts) : m_parts(std::move(parts)) {}

    bool atEnd()
    {
        settle();
        return m_part >= m_parts.size();
    }

    std::optional<quint8> u8()
    {
        QByteArray bytes;
        if (!take(1, bytes))
            return std::nullopt;
        return quint8(bytes[0]);
    }
    std::optional<quint16> u16()
    {
        QByteArray bytes;
        if (!take(2, bytes))
            return std::nullopt;
        return qFromLittleEndian<quint16>(bytes.constData());
    }
    std::optional<quint32> u32()
    {
        QByteArray bytes;
        if (!take(4, bytes))
            return std::nullopt;
        return qFromLittleEndian<quint32>(bytes.constData());
    }
    bool skip(quint64 size)
    {
        while (size > 0) {
            settle();
            if (m_part >= m_parts.size())
                return false;
            const quint64 step = std::min<quint64>(size, quint64(left()));
            m_at += qsizetype(step);
            size -= step;
        }
        return true;
    }

    // count characters, one byte each or UTF-16 as wide says; at the start of a CONTINUE part
    // a new flags byte says which for the rest.
    std::optional<QString> characters(quint16 count, bool wide)
    {
        QString text;
        while (count > 0) {
            if (m_at >= m_parts.value(m_part).size()) {
                ++m_part;
                m_at = 0;
                settle();
                if (m_part >= m_parts.size() || left() < 1)
                    return std::nullopt;
                wide = quint8(m_parts[m_part][m_at++]) & 0x01;
            }
            const qsizetype width = wide ? 2 : 1;
            const qsizetype here = std::min<qsizetype>(count, left() / width);
            if (here == 0)
                return std::nullopt;
            const QByteArrayView bytes = m_parts[m_part].sliced(m_at, here * width);
            text += wide ? utf16(bytes) : latin1(bytes);
            m_at += here * width;
            count -= quint16(here);
        }
        return text;
    }

private:
    qsizetype left() const { return m_parts[m_part].size() - m_at; }
    // Past the end of a part, on to the next one.
    void settle()
    {
        while (m_part < m_parts.size() && m_at >= m_parts[m_part].size()) {
            ++m_part;
            m_at = 0;
        }
    }
    bool take(qsizetype size, QByteArray &bytes)
    {
        while (bytes.size() < size) {
            settle();
            if (m_part >= m_parts.size())
                return false;
            const qsizetype step = std::min(size - bytes.size(), left());
            bytes.append(m_parts[m_part].sliced(m_at, step));
            m_at += step;
        }
        return true;
    }

    QList<QByteArrayView> m_parts;
    qsizetype m_part = 0;
    qsizetype m_at = 0;
};

// The shared strings, in order; the count the table states is not trusted.
Result<QStringList> sharedStrings(const QList<QByteArrayView> &parts)
{
    ContinuedBytes bytes(parts);
    if (!bytes.skip(8)) // total and unique counts
        return damaged(QStringLiteral("the shared strings are cut short"));
    QStringList strings;
    while (!bytes.atEnd()) {
        const auto count = bytes.u16();
        const auto flags = bytes.u8();
        if (!count || !flags)
            return damaged(QStringLiteral("a shared string is cut short"));
        std::optional<quint16> runs = quint16(0);
        std::optional<quint32> phonetic = quint32(0);
        if (*flags & 0x08)
            runs = bytes.u16();
        if (*flags & 0x04)
            phonetic = bytes.u32();
        if (!runs || !phonetic)
            return damaged(QStringLiteral("a shared string is cut short"));
        const auto text = bytes.characters(*count, *flags & 0x01);
        if (!text || !bytes.skip(4 * quint64(*runs)) || !bytes.skip(*phonetic))
            return damaged(QStringLiteral("a shared string is cut short"));
        strings << *text;
    }
    return strings;
}

// What the workbook globals say: the shared strings and where the first worksheet begins.
struct Globals
{
    bool biff8 = false;
    QStringList shared;
    std::optional<qsizetype> firstSheet;
};

Result<Globals> readGlobals(const QByteArray &bytes, const Record &bof)
{
    Globals globals;
    globals.biff8 = bof.size() >= 2 && bof.u16(0) == Biff::Biff8;
    QList<QByteArrayView> sst;
    bool inSst = false;
    qsizetype at = bof.next;
    while (true) {
        auto next = recordAt(bytes, at);
        if (!next)
            return next.failure();
        if (!next->has_value())
            return damaged(QStringLiteral("the workbook ends before its sheets"));
        const Record record = **next;
        at = record.next;
        if (record.type == Biff::Eof)
            break;
        if (record.type == Biff::FilePass)
            return Error{QStringLiteral("the workbook is protected by a password.")};
        if (record.type == Biff::Sst) {
            sst = {record.data};
            inSst = true;
            continue;
        }
        if (record.type == Biff::Continue && inSst) {
            sst << record.data;
            continue;
        }
        inSst = false;
        // The first sheet that is a worksheet, not a chart or a macro sheet.
        if (record.type == Biff::BoundSheet && record.size() >= 6 && !globals.firstSheet &&
            record.u8(5) == 0)
            globals.firstSheet = qsizetype(record.u32(0));
    }
    if (!sst.isEmpty()) {
        auto strings = sharedStrings(sst);
        if (!strings)
            return strings.failure();
        globals.shared = std::move(*strings);
    }
    return globals;
}

// The cells of a worksheet, from its BOF record to its EOF record.
Result<Worksheet> readSheet(const QByteArray &bytes, const Record &bof, const Globals &globals)
{
    // A sheet on its own says its version; one of a workbook has that of the globals.
    const bool biff8 = globals.biff8 || (bof.size() >= 2 && bof.u16(0) == Biff::Biff8);
    SheetGrid grid;
    // A formula's text result comes in the STRING record after it: the cell it goes to.
    qint32 formulaRow = -1;
    qint32 formulaColumn = -1;
    qsizetype at = bof.next;
    while (true) {
        auto next = recordAt(bytes, at);
        if (!next)
            return next.failure();
        // Without its end the sheet may lack rows: a write that failed midway.
        if (!next->has_value())
            return damaged(QStringLiteral("it ends before the end of the sheet"));
        const Record r = **next;
        at = r.next;
        auto cellText = [&](const std::optional<QString> &text) -> Status {
            if (!text)
                return damaged(QStringLiteral("a text is cut short"));
            grid.set(r.u16(0), r.u16(2), *text);
            return Status::success();
        };
        Status cell;
        switch (r.type) {
        case Biff::Eof:
            return grid.take();
        case Biff::Label:
        case Biff::RString:
            if (r.size() >= 8)
                cell = cellText(recordString(r, 6, biff8 && r.type == Biff::Label));
            break;
        case Biff::LabelSst:
            if (r.size() >= 10)
                grid.set(r.u16(0), r.u16(2), globals.shared.value(r.u32(6)));
            break;
        case Biff::Rk:
            if (r.size() >= 10)
                grid.set(r.u16(0), r.u16(2), rkText(r.u32(6)));
            break;
        case Biff::Number:
            if (r.size() >= 14)
                grid.set(r.u16(0), r.u16(2), cellNumberText(r.f64(6)));
            break;
        case Biff::MulRk:
            // Row, first column, then six bytes a cell, then the last column.
            if (r.size() >= 6) {
                quint32 column = r.u16(2);
                for (qsizetype c = 4; c + 6 <= r.size() - 2; c += 6)
                    grid.set(r.u16(0), column++, rkText(r.u32(c + 2)));
            }
            break;
        case Biff::BoolErr:
            if (r.size() >= 8 && r.u8(7) == 0)
                grid.set(r.u16(0), r.u16(2),
                         r.u8(6) ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
            break;
        case Biff::Formula:
            if (r.size() >= 14) {
                if (r.u16(12) != 0xFFFF)
                    grid.set(r.u16(0), r.u16(2), cellNumberText(r.f64(6)));
                else if (r.u8(6) == 0)
                    formulaRow = r.u16(0), formulaColumn = r.u16(2);
                else if (r.u8(6) == 1)
                    grid.set(r.u16(0), r.u16(2),
                             r.u8(8) ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
            }
            break;
        case Biff::String:
            if (formulaRow >= 0) {
                const auto text = recordString(r, 0, biff8);
                if (!text)
                    return damaged(QStringLiteral("a text is cut short"));
                grid.set(formulaRow, formulaColumn, *text);
                formulaRow = formulaColumn = -1;
            }
            break;
        default:
            break; // BLANK and every other record add no text
        }
        if (!cell)
            return cell.failure();
    }
}

} // namespace

Result<Worksheet> readBiffStream(const QByteArray &bytes)
{
    auto first = recordAt(bytes, 0);
    if (!first || !first->has_value() || !isBofRecord((*first)->type))
        return damaged(QStringLiteral("it does not begin with a sheet"));
    return readSheet(bytes, **first, Globals{});
}

Result<std::optional<Worksheet>> readBiffWorkbook(const QByteArray &bytes)
{
    auto first = recordAt(bytes, 0);
    if (!first || !first->has_value() || !isBofRecord((*first)->type))
        return damaged(QStringLiteral("it does not begin with a sheet"));
    const Record bof = **first;
    auto asOptional = [](Result<Worksheet> sheet) -> Result<std::optional<Worksheet>> {
        if (!sheet)
            return sheet.failure();
        return std::optional<Worksheet>(std::move(sheet.value()));
    };
    if (bof.size() < 4 || bof.u16(2) != Biff::WorkbookGlobals)
        return asOptional(readSheet(bytes, bof, Globals{}));

    auto globals = readGlobals(bytes, bof);
    if (!globals)
        return globals.failure();
    if (!globals->firstSheet)
        return std::optional<Worksheet>();
    auto sheetBof = recordAt(bytes, *globals->firstSheet);
    if (!sheetBof || !sheetBof->has_value() || !isBofRecord((*sheetBof)->type))
        return damaged(QStringLiteral("its first worksheet is not where the workbook says"));
    return asOptional(readSheet(bytes, **sheetBof, *globals));
}
