// The program's own spreadsheet file writer, byte by byte, and the choice of format by name.

#include "core/exchange/SheetWriter.h"
#include "core/exchange/uExportXls.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Turns hex written with spaces into raw bytes. QByteArray::fromHex skips the spaces, so expected
// records can be written as they appear in a dump.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// Every expected file is wrapped in these opening and closing records, and they are compared as
// they stand.
const QByteArray Bof = hex("09 08 08 00 00 00 10 00 00 00 00 00");
const QByteArray Eof = hex("0A 00 00 00");

// Builds the expected text-cell record: id 04 02, a two-byte length of 8 plus the text size, then
// row, column, two zero bytes, the text size and the text, each number low byte first. For row 0,
// column 0 and "a" the length is 9, giving 04 02 09 00 00 00 00 00 00 00 01 00 61.
QByteArray label(quint16 row, quint16 column, const QByteArray &text)
{
    QByteArray bytes = hex("04 02");
    // The 16-bit length field caps a text at 65535 − 8 = 65527 bytes, the limit the .xls refusal
    // below names.
    const quint16 length = quint16(8 + text.size());
    bytes += char(length & 0xFF);
    bytes += char(length >> 8);
    bytes += char(row & 0xFF);
    bytes += char(row >> 8);
    bytes += char(column & 0xFF);
    bytes += char(column >> 8);
    bytes += hex("00 00");
    bytes += char(text.size() & 0xFF);
    bytes += char(text.size() >> 8);
    return bytes + text;
}

// Writes the table through ExportXls into a fresh temporary folder and reads the file back. Any
// failure to write or read returns an empty array, which can never equal an expected file because
// each holds at least the opening and closing records.
QByteArray written(const ExportTable &table, bool withTitle)
{
    // The folder and its file are removed when this returns, after the contents have been read.
    QTemporaryDir dir;
    const QString file = dir.filePath("sheet.xls");
    ExportXls writer(table);
    if (!writer.WriteToFile(file, withTitle))
        return {};
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

} // namespace

class TestExchangeWriter : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives titles, data rows, whether titles are written, and the exact expected bytes.
    // With titles, row 0 holds them and data starts at row 1. An empty QVariant becomes a blank
    // record (01 02) and a double an eight-byte NUMBER (03 02). 600000000 is past 2^29 − 1 =
    // 536870911, the largest signed 30-bit value, so it goes as a NUMBER.
    void records_data()
    {
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QList<QVariantList>>("rows");
        QTest::addColumn<bool>("withTitle");
        QTest::addColumn<QByteArray>("expected");

        // The record examples of the format: row 1 holds BLANK, BLANK, abc, 5 and 1.5; the
        // next record starts row 2 at column 0.
        QTest::newRow("record examples")
            << QStringList{"a", "b", "c", "d", "e"}
            << QList<QVariantList>{{QVariant(), QVariant(), "abc", 5, 1.5},
                                   {QVariant(), QVariant(), QVariant(), QVariant(), QVariant()}}
            << true
            << Bof + label(0, 0, "a") + label(0, 1, "b") + label(0, 2, "c") + label(0, 3, "d") +
                   label(0, 4, "e") + hex("01 02 06 00 01 00 00 00 17 00") +
                   hex("01 02 06 00 01 00 01 00 17 00") +
                   hex("04 02 0B 00 01 00 02 00 00 00 03 00 61 62 63") +
                   hex("7E 02 0A 00 01 00 03 00 00 00 16 00 00 00") +
                   hex("03 02 0E 00 01 00 04 00 00 00 00 00 00 00 00 00 F8 3F") +
                   hex("01 02 06 00 02 00 00 00 17 00") + hex("01 02 06 00 02 00 01 00 17 00") +
                   hex("01 02 06 00 02 00 02 00 17 00") + hex("01 02 06 00 02 00 03 00 17 00") +
                   hex("01 02 06 00 02 00 04 00 17 00") + Eof;
        // With no rows, only the title labels sit between the opening and closing records.
        QTest::newRow("empty table with titles")
            << QStringList{"indoorphone", "ring"} << QList<QVariantList>{} << true
            << Bof + label(0, 0, "indoorphone") + label(0, 1, "ring") + Eof;
        // Without titles the titles list is ignored and the data moves up one row: "p" at row 0,
        // "q" at row 1.
        QTest::newRow("without titles the first row is row 0")
            << QStringList{"x"} << QList<QVariantList>{{"p"}, {"q"}} << false
            << Bof + label(0, 0, "p") + label(1, 0, "q") + Eof;
        // An integer that fits an RK record (id 7E 02) is stored shifted left two bits with 2 in
        // the low bits. −3 becomes −10, F6 FF FF FF; 253 becomes 1014, F6 03 00 00; 5 becomes 16
        // 00 00 00.
        QTest::newRow("negative integer")
            << QStringList{"x"} << QList<QVariantList>{{-3}} << false
            << Bof + hex("7E 02 0A 00 00 00 00 00 00 00 F6 FF FF FF") + Eof;
        // The store hands integer columns over as 64-bit values.
        QTest::newRow("64-bit integer within 32 bits")
            << QStringList{"x"} << QList<QVariantList>{{qlonglong(253)}} << false
            << Bof + hex("7E 02 0A 00 00 00 00 00 00 00 F6 03 00 00") + Eof;
        // 4294967296 is 2^32, outside 32 bits, so it is written as a label of its decimal digits.
        QTest::newRow("64-bit integer beyond 32 bits keeps its digits")
            << QStringList{"x"} << QList<QVariantList>{{qlonglong(4294967296LL)}} << false
            << Bof + label(0, 0, "4294967296") + Eof;
        // A text that looks like a number stays text, leading zeros and all.
        QTest::newRow("numeric text") << QStringList{"x"} << QList<QVariantList>{{QString("0123")}}
                                      << false << Bof + label(0, 0, "0123") + Eof;
        // A QVariant holding a null QString gives the same blank record as an empty QVariant.
        QTest::newRow("null text is a blank, not an empty label")
            << QStringList{"x"} << QList<QVariantList>{{QVariant(QMetaType::fromType<QString>())}}
            << false << Bof + hex("01 02 06 00 00 00 00 00 17 00") + Eof;
        // The length is 8 + 255 = 263, written 07 01, and the text size is FF 00, exactly what
        // label would build.
        QTest::newRow("255-byte text")
            << QStringList{"x"} << QList<QVariantList>{{QString(255, u'w')}} << false
            << Bof + hex("04 02 07 01 00 00 00 00 00 00 FF 00") + QByteArray(255, 'w') + Eof;
        // An RK cell holds 30 bits: a larger integer goes whole, as a NUMBER.
        QTest::newRow("integer beyond the 30 bits of an RK")
            << QStringList{"x"} << QList<QVariantList>{{qlonglong(600000000)}} << false
            << Bof + hex("03 02 0E 00 00 00 00 00 00 00 00 00 00 00 A3 E1 C1 41") + Eof;
        // Latin-1 characters take one byte each, so "é" is E9 and the label's size is 4, not the 5
        // bytes of its UTF-8 form.
        QTest::newRow("latin-1 text")
            << QStringList{"x"} << QList<QVariantList>{{QString::fromUtf8("Café")}} << false
            << Bof + label(0, 0, "Caf\xE9") + Eof;
    }
    // Comparing spaced hex text makes a mismatch print readable bytes.
    void records()
    {
        QFETCH(QStringList, titles);
        QFETCH(QList<QVariantList>, rows);
        QFETCH(bool, withTitle);
        QFETCH(QByteArray, expected);
        ExportTable table{titles, rows};
        QCOMPARE(written(table, withTitle).toHex(' '), expected.toHex(' '));
    }

    // The old file is 4096 bytes, far longer than the export. The result must equal the short
    // export exactly, so the writer has to truncate rather than overwrite in place.
    void writingOverAFileReplacesItCompletely()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("phones.xls");
        {
            // The inner block closes this file before the export opens it.
            QFile old(file);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write(QByteArray(4096, 'z'));
        }
        QVERIFY(ExportDatasetToXls(file, ExportTable{{"x"}, {}}).ok());
        QFile result(file);
        QVERIFY(result.open(QIODevice::ReadOnly));
        QCOMPARE(result.readAll().toHex(' '), (Bof + label(0, 0, "x") + Eof).toHex(' '));
    }

    // The subfolder "missing" is never created, so the file cannot be opened, and the error text
    // must name the file.
    void unwritableFileIsAnError()
    {
        QTemporaryDir dir;
        const Status written =
            ExportDatasetToXls(dir.filePath("missing/phones.xls"), ExportTable{{"x"}, {}});
        QVERIFY(!written.ok());
        QVERIFY2(written.error().contains("phones.xls"), qPrintable(written.error()));
    }

    // Each row gives a chosen path, the name exportFileName must return, and the format
    // sheetFormatFor picks for that name. ".xls" is added to /home/u/phones, but /home/u.v/phones
    // comes back unchanged and still maps to Biff. .xlsx matches in any case, .csv gives Csv, and
    // any other extension gives Biff.
    void fileNameAndFormat_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<int>("format");
        const int biff = int(SheetFormat::Biff), xlsx = int(SheetFormat::Xlsx);
        QTest::newRow("no extension") << "/home/u/phones"
                                      << "/home/u/phones.xls" << biff;
        QTest::newRow("dot only in a folder name") << "/home/u.v/phones"
                                                   << "/home/u.v/phones" << biff;
        QTest::newRow("xls") << "/home/u/phones.xls"
                             << "/home/u/phones.xls" << biff;
        QTest::newRow("xlsx") << "/home/u/phones.xlsx"
                              << "/home/u/phones.xlsx" << xlsx;
        QTest::newRow("xlsx upper case") << "/home/u/P.XLSX"
                                         << "/home/u/P.XLSX" << xlsx;
        QTest::newRow("csv") << "/home/u/phones.csv"
                             << "/home/u/phones.csv" << int(SheetFormat::Csv);
        QTest::newRow("other extension") << "/home/u/phones.txt"
                                         << "/home/u/phones.txt" << biff;
    }
    void fileNameAndFormat()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, fileName);
        QFETCH(int, format);
        QCOMPARE(exportFileName(chosen), fileName);
        QCOMPARE(int(sheetFormatFor(fileName)), format);
    }

    // Texts the .xls cannot hold are never written changed under a success: the export is
    // refused, naming the rows, and no file is made.
    void xlsRefusesTextsItCannotHold()
    {
        QTemporaryDir dir;
        // Rows are counted as sheet rows with the titles on row 1. Index 1 (beyond Latin-1) is row
        // 3, index 3 (70000 characters, past 65527) is row 5, and index 4 (beyond Latin-1) is row
        // 6.
        const ExportTable table{{"indoorphone", "Username"},
                                {{QString("0101"), QString("Adams")},
                                 {QString("0102"), QString::fromUtf8("\u738B\u5C0F\u660E")},
                                 {QString("0103"), QString("Baker")},
                                 {QString("0104"), QString(70000, u'n')},
                                 {QString("0105"), QString::fromUtf8("\xF0\x9F\x94\x94")}}};
        const Status written = writeSheetFile(dir.filePath("block.xls"), table);
        QVERIFY(!written.ok());
        QCOMPARE(written.error(),
                 QString("The .xls format cannot hold the texts of rows 3, 5, 6 (characters beyond "
                         "Latin-1, or more than 65527 in a cell); nothing was written. Export to "
                         ".xlsx instead."));
        // A refused export leaves no file behind, not even an empty one.
        QVERIFY(!QFile::exists(dir.filePath("block.xls")));
        // An .xlsx takes any character, and refuses a cell beyond its own limit out loud.
        ExportTable unicode = table;
        // Dropping the 70000-character row leaves only texts beyond Latin-1, which .xlsx accepts.
        unicode.rows.removeAt(3);
        QVERIFY(writeSheetFile(dir.filePath("block.xlsx"), unicode).ok());
        // The full table still fails as .xlsx, because 70000 exceeds its 32,767-character cell
        // limit.
        const Status tooLong = writeSheetFile(dir.filePath("long.xlsx"), table);
        QVERIFY(!tooLong.ok());
        QVERIFY2(tooLong.error().contains("32,767"), qPrintable(tooLong.error()));
        QVERIFY(!QFile::exists(dir.filePath("long.xlsx")));
    }

    // The name alone picks the format. The .xlsx starts with the zip signature PK 03 04. The .csv
    // is UTF-8 with a byte-order mark, commas and CRLF line ends, and "0123" keeps its leading
    // zero unquoted.
    void xlsxNameGetsAZipPackageAndCsvNameGetsText()
    {
        QTemporaryDir dir;
        const ExportTable table{{"indoorphone", "Password"}, {{QString("0101"), QString("0123")}}};
        QVERIFY(writeSheetFile(dir.filePath("p.xlsx"), table).ok());
        QVERIFY(writeSheetFile(dir.filePath("p.csv"), table).ok());
        QFile xlsx(dir.filePath("p.xlsx")), csv(dir.filePath("p.csv"));
        QVERIFY(xlsx.open(QIODevice::ReadOnly) && csv.open(QIODevice::ReadOnly));
        QVERIFY(xlsx.read(4) == "PK\x03\x04");
        QCOMPARE(csv.readAll(), QByteArray("\xEF\xBB\xBFindoorphone,Password\r\n0101,0123\r\n"));
    }
};

QTEST_GUILESS_MAIN(TestExchangeWriter)
#include "test_exchange_writer.moc"
