/*
 * Writes an ExportTable as a one-sheet BIFF record stream. WriteToFile replaces the file and hands
 * it to WriteToStream, which resets the cell counters and the error, then runs PutRows: a BOF
 * record, an optional title row, one cell per field of each row, and EOF. PutCell picks the record
 * kind from the value. Each Put method frames its record through writeRecord and then calls
 * AdvanceCell, so Row and Col name the next cell. The first write failure is kept in m_writeError,
 * and no record after it is written.
 */
#include "core/exchange/uExportXls.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <cstring>
#include <limits>

namespace {

// Every BIFF field here is stored low byte first, so 0x0809 is written as 09 08.
void appendU16(QByteArray &bytes, quint16 value)
{
    char raw[2];
    qToLittleEndian(value, raw);
    bytes.append(raw, 2);
}

void appendU32(QByteArray &bytes, quint32 value)
{
    char raw[4];
    qToLittleEndian(value, raw);
    bytes.append(raw, 4);
}

// Integer columns come from the store as 64-bit values; those within 32 bits are written as
// integers, wider ones keep their digits as text.
bool isInteger(const QVariant &value, qint32 &out)
{
    // Types that toInt holds exactly take this path; the unsigned 32-bit and wider types are
    // range-checked below.
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::SChar:
    case QMetaType::UChar:
        out = value.toInt();
        return true;
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
        bool fits = false;
        const qlonglong wide = value.toLongLong(&fits);
        // A UInt above 2147483647, or a 64-bit value outside qint32, returns false, and PutCell
        // then writes its text as a label.
        if (!fits || wide < std::numeric_limits<qint32>::min() ||
            wide > std::numeric_limits<qint32>::max())
            return false;
        out = qint32(wide);
        return true;
    }
    default:
        return false;
    }
}

bool isFloating(const QVariant &value)
{
    const int type = value.metaType().id();
    return type == QMetaType::Double || type == QMetaType::Float;
}

} // namespace

Status ExportXls::WriteToFile(const QString &fileName, bool withTitle)
{
    WithTitle = withTitle;
    QFile file(fileName);
    // The old file is removed first, so a file that cannot be removed is refused before anything
    // is written.
    if (file.exists() && !file.remove())
        return Error{QStringLiteral("Cannot replace the file %1: %2")
                         .arg(QDir::toNativeSeparators(fileName), file.errorString())};
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return Error{QStringLiteral("Cannot create the file %1: %2")
                         .arg(QDir::toNativeSeparators(fileName), file.errorString())};
    Status written = WriteToStream(&file);
    file.close();
    // An error raised while flushing on close also fails a stream that had reported success.
    if (written && file.error() != QFileDevice::NoError)
        written = Error{file.errorString()};
    if (!written)
        return Error{QStringLiteral("Cannot write the file %1: %2")
                         .arg(QDir::toNativeSeparators(fileName), written.error())};
    return written;
}

Status ExportXls::WriteToStream(QIODevice *stream)
{
    // The counters restart so that a second call on the same writer lays the sheet out afresh.
    // Stream is cleared afterwards because writeRecord is reached only through PutRows.
    Col = 0;
    Row = 0;
    Stream = stream;
    m_writeError.clear();
    PutRows();
    Stream = nullptr;
    if (!m_writeError.isEmpty())
        return Error{m_writeError};
    return Status::success();
}

void ExportXls::PutRows()
{
    BeginSheet();
    if (WithTitle)
        PutTitleRow();
    for (const QVariantList &record : DataSet.rows) {
        // A row always fills every field, so the counters stay in step with the titles.
        for (qsizetype field = 0; field < DataSet.titles.size(); ++field)
            PutCell(field < record.size() ? record[field] : QVariant());
    }
    EndSheet();
}

void ExportXls::PutTitleRow()
{
    for (const QString &title : DataSet.titles)
        PutLabel(title);
}

void ExportXls::PutCell(const QVariant &value)
{
    // An RK cell holds 30 bits of an integer; a larger one goes as a NUMBER, whole.
    constexpr qint32 RkLargest = (1 << 29) - 1;
    qint32 integer = 0;
    const bool isWhole = isInteger(value, integer);
    if (value.isNull())
        PutBlank();
    else if (isWhole && integer >= -RkLargest - 1 && integer <= RkLargest)
        PutInteger(integer);
    else if (isWhole || isFloating(value))
        PutNumber(value.toDouble());
    else
        PutLabel(value.toString());
}

void ExportXls::BeginSheet()
{
    QByteArray data;
    appendU16(data, 0x0000); // version
    appendU16(data, 0x0010); // worksheet
    appendU16(data, 0x0000); // build
    appendU16(data, 0x0000); // year
    writeRecord(BofRecord, data);
}

void ExportXls::EndSheet()
{
    writeRecord(EofRecord, {});
}

QByteArray ExportXls::cellHeader(quint16 format) const
{
    QByteArray data;
    appendU16(data, Row);
    appendU16(data, Col);
    appendU16(data, format);
    return data;
}

void ExportXls::PutLabel(const QString &text)
{
    QByteArray bytes = text.toLatin1();
    // The record length is 16 bits; a longer text could not be framed at all.
    bytes.truncate(std::numeric_limits<quint16>::max() - 8);
    QByteArray data = cellHeader(0x0000);
    appendU16(data, quint16(bytes.size()));
    data += bytes;
    writeRecord(LabelRecord, data);
    AdvanceCell();
}

void ExportXls::PutInteger(qint32 value)
{
    // Bit 1: an integer; bit 0 clear: not scaled by 100. The value fits in 30 bits.
    const quint32 rk = (quint32(value) << 2) | 2u;
    QByteArray data = cellHeader(0x0000);
    appendU32(data, rk);
    writeRecord(RkRecord, data);
    AdvanceCell();
}

void ExportXls::PutNumber(double value)
{
    quint64 bits = 0;
    static_assert(sizeof bits == sizeof value);
    // The double's bits are copied unchanged and stored low byte first, making 14 data bytes in
    // all.
    std::memcpy(&bits, &value, sizeof bits);
    QByteArray data = cellHeader(0x0000);
    char raw[8];
    qToLittleEndian(bits, raw);
    data.append(raw, 8);
    writeRecord(NumberRecord, data);
    AdvanceCell();
}

void ExportXls::PutBlank()
{
    writeRecord(BlankRecord, cellHeader(0x0017));
    AdvanceCell();
}

void ExportXls::AdvanceCell()
{
    // After the last title's column the next cell starts a new row, so every row holds exactly
    // titles.size() cells.
    if (Col == DataSet.titles.size() - 1) {
        ++Row;
        Col = 0;
    } else {
        ++Col;
    }
}

void ExportXls::writeRecord(quint16 record, const QByteArray &data)
{
    // Once a write has failed nothing more is written, so m_writeError keeps the first cause.
    if (!m_writeError.isEmpty())
        return;
    QByteArray bytes;
    bytes.reserve(4 + data.size());
    appendU16(bytes, record);
    // A frame is the record number, the data length, then the data; a two-character label has 10
    // data bytes and a 14-byte frame.
    appendU16(bytes, quint16(data.size()));
    bytes += data;
    if (Stream->write(bytes) != bytes.size()) {
        m_writeError = Stream->errorString();
        if (m_writeError.isEmpty())
            m_writeError = QStringLiteral("the data could not be written");
    }
}

Status ExportDatasetToXls(const QString &fileName, const ExportTable &dataSet)
{
    ExportXls writer(dataSet);
    return writer.WriteToFile(fileName, true);
}
