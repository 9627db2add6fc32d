// Reading the first worksheet of each kind of file as text.

#include "core/exchange/SheetReader.h"
#include "core/exchange/SheetWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <minizip/zip.h>

namespace {

// Tests that readFirstWorksheet and the lower-level readers (readBiffStream, readBiffWorkbook,
// readCsv, cellNumberText) turn .xls, .xlsx and CSV input into rows of text, and that they refuse
// broken, hostile or oversized input with an error naming the file. Helpers in the anonymous
// namespace build the inputs: zip packages through minizip, BIFF records with little-endian
// fields, and UTF-16 text with a byte-order mark. Each data-driven test pairs a _data slot, which
// declares columns and rows, with a slot that fetches them. Files are written into a QTemporaryDir
// that each test owns. readFirstWorksheet and readBiffWorkbook return a result whose value is an
// optional sheet, while readBiffStream and readCsv return the sheet itself.
QString dataFile(const QString &name)
{
    return QStringLiteral(INTERCOM_TEST_DATA "/") + name;
}

// A zip package of the given parts, for workbooks no application writes this way.
bool writePackage(const QString &file, const QList<std::pair<QString, QByteArray>> &parts)
{
    // APPEND_STATUS_CREATE starts a new archive, and encodeName gives the path in the file
    // system's encoding.
    zipFile zip = zipOpen64(QFile::encodeName(file).constData(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    bool ok = true;
    for (const auto &[name, bytes] : parts) {
        // Chaining through ok skips every later minizip call once one fails, but the loop still
        // runs to its end so the archive can be closed.
        ok = ok &&
             zipOpenNewFileInZip64(zip, name.toUtf8().constData(), nullptr, nullptr, 0, nullptr, 0,
                                   nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0) == ZIP_OK;
        ok = ok && zipWriteInFileInZip(zip, bytes.constData(), unsigned(bytes.size())) == ZIP_OK;
        ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
    }
    // zipClose is evaluated before ok, so the handle is released even when an entry failed; either
    // failure makes the result false.
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

// The parts under tests/data/xlsx-parts, by their names in the package.
QList<std::pair<QString, QByteArray>> craftedParts()
{
    // root ends in a slash, so each name serves both as the path on disk and as the part's name in
    // the package.
    const QString root = dataFile("xlsx-parts/");
    QList<std::pair<QString, QByteArray>> parts;
    for (const char *name : {"xl/workbook.xml", "xl/_rels/workbook.xml.rels", "xl/strings.xml",
                             "xl/worksheets/other.xml", "xl/worksheets/phones.xml"}) {
        QFile file(root + name);
        // A missing file gives an empty list, which the caller's check for five parts then
        // catches.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        parts.append({QString::fromLatin1(name), file.readAll()});
    }
    return parts;
}

// Text as spreadsheet programs save "Unicode text": UTF-16 after its byte-order mark.
QByteArray utf16(const QString &text, QStringConverter::Encoding encoding)
{
    // WriteBom puts the byte-order mark before the first character, as readers of such files
    // expect at the start.
    QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
    return encoder.encode(text);
}

QStringList row(std::initializer_list<const char *> cells)
{
    QStringList list;
    // Literals are taken as UTF-8, so the two bytes of é in "Café" become one QChar and compare
    // equal to what the readers decode.
    for (const char *cell : cells)
        list << QString::fromUtf8(cell);
    return list;
}

// One BIFF record: number, length, data.
QByteArray record(quint16 type, const QByteArray &data)
{
    QByteArray bytes;
    // The low byte goes first: type 0x0207 becomes the bytes 07 02.
    bytes.append(char(type & 0xFF)).append(char(type >> 8));
    // The length field counts only the data, not these four header bytes, so record(0x000A, {}) is
    // exactly four bytes.
    bytes.append(char(data.size() & 0xFF)).append(char(data.size() >> 8));
    return bytes + data;
}

QByteArray le16(quint16 value)
{
    QByteArray bytes;
    // le16(0x0600) gives 00 06, low byte first.
    bytes.append(char(value & 0xFF)).append(char(value >> 8));
    return bytes;
}

QByteArray le32(quint32 value)
{
    // The low half goes first, so le32(0x12345678) gives 78 56 34 12.
    return le16(quint16(value & 0xFFFF)) + le16(quint16(value >> 16));
}

// An .xlsx package whose first worksheet is the given XML.
bool writeWorkbook(const QString &file, const QByteArray &sheetXml)
{
    // The single sheet's r:id matches the relationship whose target, relative to xl/, is the part
    // stored at xl/worksheets/sheet1.xml.
    return writePackage(
        file, {{"xl/workbook.xml",
                "<workbook xmlns:r=\"urn:r\"><sheets><sheet name=\"A\" r:id=\"rId1\"/></sheets>"
                "</workbook>"},
               {"xl/_rels/workbook.xml.rels",
                "<Relationships><Relationship Id=\"rId1\" Type=\"worksheet\" "
                "Target=\"worksheets/sheet1.xml\"/></Relationships>"},
               {"xl/worksheets/sheet1.xml", sheetXml}});
}

// rows must already be row elements; an empty argument gives a sheet with no rows.
QByteArray sheetXml(const QByteArray &rows)
{
    return "<worksheet><sheetData>" + rows + "</sheetData></worksheet>";
}

} // namespace

// Q_OBJECT lets QTest find the private slots as test functions; each slot named with _data
// supplies the rows for the slot of the same name.
class TestExchangeReaders : public QObject
{
    Q_OBJECT

private slots:
    // Saved by LibreOffice Calc: room numbers and the second password typed as numbers, the
    // other passwords as text with leading zeros, a fraction and a non-ASCII text in an extra
    // column, and a second sheet that must not be read.
    void workbooksOfASpreadsheetApplication_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("xls") << dataFile("phones-libreoffice.xls");
        QTest::newRow("xlsx") << dataFile("phones-libreoffice.xlsx");
    }
    void workbooksOfASpreadsheetApplication()
    {
        QFETCH(QString, file);
        auto sheet = readFirstWorksheet(file);
        QVERIFY2(sheet.ok(), qPrintable(sheet.error()));
        // The outer result being ok is not enough: an empty optional would mean the workbook has
        // no worksheet at all.
        QVERIFY(sheet->has_value());
        // Rows keep their own lengths: the third row has seven cells and is not padded to eight.
        const QList<QStringList> expected = {
            row({"indoorphone", "Username", "Floor", "MacNO", "MacPort", "Password", "ring",
                 "note"}),
            row({"101", "Adams", "1", "1", "1", "0123", "1", "1.5"}),
            row({"102", "Baker", "12", "1", "2", "6824", "2"}),
            row({"0201", "Clark", "-2", "253", "4", "0007", "3", "Café"}),
        };
        QCOMPARE((*sheet)->rows, expected);
        // The width is that of the longest row, eight here, not that of the third row.
        QCOMPARE((*sheet)->width(), 8);
    }

    void ownStreamReadsBackAsWritten()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("phones.xls");
        // Titles come first and then rows of QVariant of mixed types, so the round trip covers
        // text with leading zeros, integers and a fraction.
        const ExportTable table{
            {"indoorphone", "Username", "Floor", "Password", "ring"},
            {{QString("0101"), QString("Adams"), qlonglong(-2), QString("0123"), qlonglong(3)},
             {QString("0102"), QVariant(QMetaType::fromType<QString>()), 1.5, QString("6824"),
              qlonglong(253)}}};
        QVERIFY(writeSheetFile(file, table).ok());
        auto sheet = readFirstWorksheet(file);
        QVERIFY2(sheet.ok(), qPrintable(sheet.error()));
        // Numbers come back as typed: -2 without a decimal part, 1.5 as it is, and the texts keep
        // their leading zeros.
        QCOMPARE((*sheet)->rows,
                 (QList<QStringList>{table.titles, row({"0101", "Adams", "-2", "0123", "3"}),
                                     row({"0102", "", "1.5", "6824", "253"})}));
    }

    void xlsxPartsFoundThroughTheWorkbook()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("crafted.xlsx");
        // See tests/data/xlsx-parts/README.md.
        const auto parts = craftedParts();
        // Checking the count first turns a missing data file into a clear failure rather than a
        // misleading read.
        QCOMPARE(parts.size(), 5);
        QVERIFY(writePackage(file, parts));
        auto sheet = readFirstWorksheet(file);
        QVERIFY2(sheet.ok(), qPrintable(sheet.error()));
        // The third expected row is an empty list, so a gap in the sheet's rows comes back as an
        // empty row.
        QCOMPARE((*sheet)->rows, (QList<QStringList>{row({"indoorphone", "", "Floor"}),
                                                     row({"101", "Adams ", "-2", "TRUE", "0.3"}),
                                                     {},
                                                     row({"6824", "0123"})}));
    }

    // Records that other writers of bare sheet streams use besides ours.
    void biffStreamRecords_data()
    {
        QTest::addColumn<QByteArray>("records"); // between BOF and EOF
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::newRow("RK scaled by 100")
            << QByteArray::fromHex("7E020A00000000000000E7C00000") // (12345 << 2) | 3
            << QList<QStringList>{row({"123.45"})};
        QTest::newRow("RK holding the top of a double")
            << QByteArray::fromHex("7E020A000000010000000000F83F")
            << QList<QStringList>{row({"", "1.5"})};
        // The expected list starts with an empty row: rows above the first filled one are kept as
        // empty rows, not dropped.
        QTest::newRow("MULRK: several integers of one row")
            << QByteArray::fromHex("BD0012000100010000001600000000001A0000000200")
            << QList<QStringList>{{}, row({"", "5", "6"})};
        // Only "99" is expected: a blank cell at the end of a row adds no empty field.
        QTest::newRow("NUMBER and BLANK")
            << QByteArray::fromHex("03020E000000000000000000000000C05840" // 99.0 at A1
                                   "01020600000001001700")                // B1 blank
            << QList<QStringList>{row({"99"})};
    }
    void biffStreamRecords()
    {
        QFETCH(QByteArray, records);
        QFETCH(QList<QStringList>, rows);
        // The same header opens every case, and an end record is appended, so each row of data
        // holds only the records between them.
        const QByteArray bof = QByteArray::fromHex("090808000000100000000000");
        auto sheet = readBiffStream(bof + records + QByteArray::fromHex("0A000000"));
        QVERIFY2(sheet.ok(), qPrintable(sheet.error()));
        // readBiffStream returns the sheet itself, so rows is reached without unwrapping an
        // optional.
        QCOMPARE(sheet->rows, rows);
    }

    void biff8StreamLabelsInUtf16()
    {
        const QByteArray stream = QByteArray::fromHex("090808000006100000000000"
                                                      "04020D000000000000000200"
                                                      "0143006100" // flag: UTF-16, "Ca"
                                                      "0A000000");
        // The whole stream is passed as bytes, with no OLE2 container around it.
        auto sheet = readBiffStream(stream);
        QVERIFY2(sheet.ok(), qPrintable(sheet.error()));
        QCOMPARE(sheet->rows, QList<QStringList>{row({"Ca"})});
    }

    // A BIFF8 workbook as spreadsheet applications write it: globals with the shared strings
    // (the second string goes on in a CONTINUE record, in UTF-16 there) and the sheet list, a
    // chart sheet before the first worksheet, then the worksheets.
    void biff8WorkbookStream()
    {
        const QByteArray globalsBof =
            record(0x0809, le16(0x0600) + le16(0x0005) + QByteArray(12, 0));
        const QByteArray sheetBof = record(0x0809, le16(0x0600) + le16(0x0010) + QByteArray(12, 0));
        const QByteArray eof = record(0x000A, {});
        // The second string claims four characters but carries two, "Ca", so the reader has to
        // take the rest from the next record and join both into the "Café" of the first expected
        // row.
        const QByteArray sst = record(0x00FC, le32(2) + le32(2) + le16(4) + char(0) + "0123" +
                                                  le16(4) + char(0) + "Ca");
        const QByteArray more = record(0x003C, QByteArray(1, char(1)) + QByteArray("f\0\xE9\0", 4));
        // Each entry is a fixed 13 bytes: a 4-byte header, a 4-byte offset, two single bytes and
        // three bytes of name, whatever at and kind are.
        auto boundSheet = [](quint32 at, char kind) {
            return record(0x0085, le32(at) + QByteArray(1, 0) + QByteArray(1, kind) +
                                      QByteArray("\x01\x00S", 3));
        };
        // The sum gives the offset just past the globals: 20 + 24 + 9 + 2 × 13 + 4 = 83, where the
        // chart sheet starts.
        const qsizetype globalsSize =
            globalsBof.size() + sst.size() + more.size() + 2 * boundSheet(0, 0).size() + eof.size();
        // The chart holds only its header and end, 20 + 4 = 24 bytes, so the worksheet's entry
        // points to 83 + 24 = 107.
        const QByteArray chart = sheetBof + eof;
        const QByteArray worksheet =
            sheetBof + record(0x00FD, le16(0) + le16(0) + le16(0) + le32(1)) +
            record(0x00FD, le16(1) + le16(5) + le16(0) + le32(0)) +
            record(0x00FD, le16(2) + le16(0) + le16(0) + le32(99)) + // no such string
            record(0x0006, le16(2) + le16(1) + le16(0) + QByteArray("\0\0\0\0\0\0\xFF\xFF", 8) +
                               QByteArray(6, 0)) +
            record(0x0207, le16(2) + char(0) + "ok") + eof;
        // The globals come first, then the chart listed before the worksheet, so a reader that
        // took the first entry as the worksheet would read the empty chart.
        const QByteArray stream = globalsBof + sst + more + boundSheet(quint32(globalsSize), 2) +
                                  boundSheet(quint32(globalsSize + chart.size()), 0) + eof + chart +
                                  worksheet;
        auto sheet = readBiffWorkbook(stream);
        QVERIFY2(sheet.ok(), qPrintable(sheet.error()));
        QVERIFY(sheet->has_value());
        // All rows come from the worksheet behind the chart; the cell with string index 99 reads
        // as an empty first cell rather than failing the whole read.
        QCOMPARE((*sheet)->rows,
                 (QList<QStringList>{row({"Café"}), row({"", "", "", "", "", "0123"}),
                                     row({"", "ok"})}));
    }

    // Files made to hurt a reader: none of them may take memory by what they claim, crash, or
    // pass as a sheet that would empty a block.
    void hostileFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content"); // "xlsx:" + sheet XML for a workbook
        QTest::addColumn<QString>("error");      // part of the error; empty: read without one
        QTest::newRow("xlsx row two billion")
            << "far.xlsx"
            << "xlsx:" + sheetXml("<row r=\"2000000000\"><c t=\"inlineStr\"><is><t>x</t></is>"
                                  "</c></row>")
            << "it has a filled cell in row 2000000000";
        QTest::newRow("xlsx cell B77777777771")
            << "far.xlsx"
            << "xlsx:" + sheetXml("<row><c r=\"B77777777771\"><v>1</v></c></row>")
            << "the sheet is too large";
        QTest::newRow("xlsx row of twenty digits")
            << "far.xlsx"
            << "xlsx:" + sheetXml("<row r=\"99999999999999999999\"><c><v>1</v></c></row>")
            << "the sheet is too large";
        QTest::newRow("xlsx empty row far below")
            << "empty-far.xlsx"
            << "xlsx:" + sheetXml("<row r=\"1\"><c><v>1</v></c></row><row r=\"30000000\"/>") << "";
        QTest::newRow("BIFF cell at the last column")
            << "far.xls"
            << QByteArray::fromHex("090808000000100000000000"
                                   "040209000000FEFF00000100") +
                   "a" + QByteArray::fromHex("040209000000000000000100") + "b" +
                   QByteArray::fromHex("0A000000")
            << "";
        QTest::newRow("BIFF workbook whose sheet lies past its end")
            << "lost.xls"
            << record(0x0809, le16(0x0600) + le16(0x0005) + QByteArray(12, 0)) +
                   record(0x0085, le32(0x7FFFFFFF) + le16(0) + le16(1)) + record(0x000A, {})
            << "its first worksheet is not where the workbook says";
        QTest::newRow("BIFF shared strings claiming more than there are")
            << "sst.xls"
            << record(0x0809, le16(0x0600) + le16(0x0005) + QByteArray(12, 0)) +
                   record(0x00FC, le32(0xFFFFFFFF) + le32(0xFFFFFFFF) + le16(5) + le16(0x4100) +
                                      "B") + // 5 characters, 2 there
                   record(0x000A, {})
            << "a shared string is cut short";
        // Empty content here is a signal to fill the file with 64 KB of pseudo-random bytes in
        // hostileFiles.
        QTest::newRow("random bytes named .csv") << "random.csv" << QByteArray() << "is not text";
        QTest::newRow("NUL in a csv")
            << "nul.csv" << QByteArray("101,Adams,1,1,1,6824,1\n\0\n", 25) << "is not text";
        QTest::newRow("NUL in a UTF-16 csv")
            << "nul16.csv"
            << utf16(QStringLiteral("101\tAdams\n") + QChar(0), QStringConverter::Utf16LE)
            << "is not text";
        QTest::newRow("OLE2 header and garbage")
            << "garbage.xls" << QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(4096, '\x5A')
            << "Cannot read";
    }
    void hostileFiles()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString file = dir.filePath(name);
        if (content.startsWith("xlsx:")) {
            // mid(5) drops the five characters of "xlsx:" and leaves only the sheet XML.
            QVERIFY(writeWorkbook(file, content.mid(5)));
        } else {
            if (content.isEmpty()) {
                // 64 KB of random bytes, the same every run.
                quint32 seed = 12345;
                for (int i = 0; i < 65536; ++i) {
                    // A fixed seed makes the bytes the same every run, so a failure repeats;
                    // char(seed >> 24) keeps the top 8 bits of each step.
                    seed = seed * 1103515245u + 12345u;
                    content.append(char(seed >> 24));
                }
            }
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        auto sheet = readFirstWorksheet(file);
        // An empty expected error means the read must succeed with a sheet of exactly one row.
        if (error.isEmpty()) {
            QVERIFY2(sheet.ok(), qPrintable(sheet.error()));
            QVERIFY(sheet->has_value());
            QCOMPARE((*sheet)->rows.size(), 1);
        } else {
            QVERIFY(!sheet.ok());
            QVERIFY2(sheet.error().contains(error), qPrintable(sheet.error()));
            // Every refusal must also name the file, so a user can tell which file was rejected.
            QVERIFY2(sheet.error().contains(name), qPrintable(sheet.error()));
        }
    }

    // Bigger than any sheet of a block: refused as too large, and said so.
    void tooLargeSheets()
    {
        QTemporaryDir dir;
        // Far more rows than a sheet holds, in a few megabytes.
        QByteArray rows;
        // The row elements carry no r attribute, so their positions come only from their order.
        for (int r = 1; r <= 70000; ++r)
            rows += "<row><c><v>" + QByteArray::number(r) + "</v></c></row>";
        QVERIFY(writeWorkbook(dir.filePath("rows.xlsx"), sheetXml(rows)));
        auto sheet = readFirstWorksheet(dir.filePath("rows.xlsx"));
        QVERIFY(!sheet.ok());
        // The error names row 65537, the first row past 65536.
        QVERIFY2(sheet.error().contains("row 65537"), qPrintable(sheet.error()));

        // A part that unpacks to more than 64 MB from a small package.
        QVERIFY(
            writeWorkbook(dir.filePath("bomb.xlsx"), sheetXml(QByteArray(65 * 1024 * 1024, ' '))));
        // Requiring a package under 1 MB ensures the refusal is due to the unpacked size of the
        // part, not the size of the file.
        QVERIFY(QFileInfo(dir.filePath("bomb.xlsx")).size() < 1024 * 1024);
        sheet = readFirstWorksheet(dir.filePath("bomb.xlsx"));
        QVERIFY(!sheet.ok());
        QVERIFY2(sheet.error().contains("its first worksheet is too large"),
                 qPrintable(sheet.error()));

        QByteArray csv;
        // 70000 lines of "1\n" make only 140000 bytes, so this CSV is refused for its row count,
        // not its file size.
        for (int r = 0; r < 70000; ++r)
            csv += "1\n";
        QFile f(dir.filePath("rows.csv"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(csv);
        f.close();
        sheet = readFirstWorksheet(f.fileName());
        QVERIFY(!sheet.ok());
        QVERIFY2(sheet.error().contains("too large"), qPrintable(sheet.error()));
    }

    // A workbook cut anywhere is refused, never read past its end.
    void truncatedWorkbooks()
    {
        for (const QString name : {"phones-libreoffice.xls", "phones-libreoffice.xlsx"}) {
            QFile source(dataFile(name));
            QVERIFY(source.open(QIODevice::ReadOnly));
            const QByteArray whole = source.readAll();
            QTemporaryDir dir;
            // Cuts go in steps of 97 bytes from an empty file up to one byte short of the whole,
            // reaching many different record and entry boundaries.
            for (qsizetype size = 0; size < whole.size(); size += 97) {
                QFile cut(dir.filePath(name));
                // Truncate makes each cut replace the previous one under the same name, so the
                // extension still selects the format.
                QVERIFY(cut.open(QIODevice::WriteOnly | QIODevice::Truncate));
                cut.write(whole.left(size));
                cut.close();
                const auto sheet = readFirstWorksheet(cut.fileName());
                // A cut file may still read, but never as more than the four rows of the whole
                // workbook.
                QVERIFY2(!sheet.ok() || !sheet->has_value() || (*sheet)->rows.size() <= 4,
                         qPrintable(name));
            }
        }
    }

    void workbookWithoutSheetHasNoWorksheet()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("empty.xlsx");
        // The package holds only a workbook part that lists no sheets.
        QVERIFY(writePackage(file, {{"xl/workbook.xml", "<workbook><sheets/></workbook>"}}));
        auto sheet = readFirstWorksheet(file);
        QVERIFY2(sheet.ok(), qPrintable(sheet.error()));
        // No worksheet is not an error: the result is ok and holds an empty optional.
        QVERIFY(!sheet->has_value());
    }

    void unreadableFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content"); // null: no file at all
        // QByteArray() is null, unlike the empty-but-present content of the other rows, so no file
        // is written at all.
        QTest::newRow("missing file") << "phones.xls" << QByteArray();
        QTest::newRow("text named .xls") << "phones.xls" << QByteArray("room,name\n0101,Adams\n");
        QTest::newRow("text named .xlsx") << "phones.xlsx" << QByteArray("hello");
        QTest::newRow("BIFF stream cut short")
            << "phones.xls" << QByteArray::fromHex("0908080000001000000000000402");
        QTest::newRow("BIFF stream without its end")
            << "phones.xls"
            << QByteArray::fromHex("090808000000100000000000040209000000000000000100") + "a";
        QTest::newRow("OLE2 header only")
            << "phones.xls" << QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(504, '\0');
        // "zip" is a signal to unreadableFiles to write a valid package with no workbook part in
        // it.
        QTest::newRow("zip without workbook") << "phones.xlsx" << QByteArray("zip");
    }
    void unreadableFiles()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString file = dir.filePath(name);
        if (content == "zip") {
            QVERIFY(writePackage(file, {{"readme.txt", "not a workbook"}}));
        } else if (!content.isNull()) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        auto sheet = readFirstWorksheet(file);
        QVERIFY(!sheet.ok());
        // Each of these failures must name the file in its error.
        QVERIFY2(sheet.error().contains(name), qPrintable(sheet.error()));
    }

    void csv_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<QStringList>>("rows");
        // The byte-order mark is dropped, so the first field is "room" and not the mark followed
        // by "room".
        QTest::newRow("commas, CRLF, BOM")
            << QByteArray("\xEF\xBB\xBFroom,name\r\n0101,Adams\r\n")
            << QList<QStringList>{row({"room", "name"}), row({"0101", "Adams"})};
        // With semicolons as the separator "1,5" stays one field, and the last line is read
        // without a final line break.
        QTest::newRow("semicolons, no final line break")
            << QByteArray("room;name;note\n0101;Adams;1,5")
            << QList<QStringList>{row({"room", "name", "note"}), row({"0101", "Adams", "1,5"})};
        // A doubled quote inside quotes gives one quote character, and a line break inside quotes
        // stays in the field.
        QTest::newRow("quoted separators, quotes and line breaks")
            << QByteArray("a,b\n\"x,y\",\"say \"\"hi\"\"\nthere\"\n")
            << QList<QStringList>{row({"a", "b"}), row({"x,y", "say \"hi\"\nthere"})};
        // An empty line gives an empty row, not a row holding one empty field.
        QTest::newRow("empty line is an empty row")
            << QByteArray("a\n\nb\n") << QList<QStringList>{row({"a"}), {}, row({"b"})};
        // A trailing separator keeps a trailing empty field here, unlike the trailing blank BIFF
        // cell earlier.
        QTest::newRow("empty fields kept")
            << QByteArray("a,,c,\n") << QList<QStringList>{row({"a", "", "c", ""})};
        QTest::newRow("UTF-8") << QByteArray("Caf\xC3\xA9\n") << QList<QStringList>{row({"Café"})};
        // Bytes that are not valid UTF-8 are decoded as Latin-1 instead of failing the read.
        QTest::newRow("Latin-1 when not UTF-8")
            << QByteArray("Caf\xE9\n") << QList<QStringList>{row({"Café"})};
        // Tabs are chosen as the separator, so the comma in "Adams, J." stays inside the field.
        QTest::newRow("tabs") << QByteArray("room\tname\n0101\tAdams, J.\n")
                              << QList<QStringList>{row({"room", "name"}),
                                                    row({"0101", "Adams, J."})};
        QTest::newRow("UTF-16 LE with its mark, tabs, CRLF")
            << utf16(QStringLiteral("room\tname\r\n0101\tCafé\r\n"), QStringConverter::Utf16LE)
            << QList<QStringList>{row({"room", "name"}), row({"0101", "Café"})};
        // The big-endian mark selects the byte order, and semicolons are found as the separator in
        // the decoded text.
        QTest::newRow("UTF-16 BE with its mark, semicolons")
            << utf16(QStringLiteral("room;name\n0101;\u6C5F\n"), QStringConverter::Utf16BE)
            << QList<QStringList>{row({"room", "name"}),
                                  QStringList{QStringLiteral("0101"), QStringLiteral("\u6C5F")}};
    }
    void csv()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<QStringList>, rows);
        // readCsv works on bytes and returns the sheet itself rather than an optional.
        const auto sheet = readCsv(bytes);
        QVERIFY2(sheet.ok(), qPrintable(sheet.error()));
        QCOMPARE(sheet->rows, rows);
    }

    void csvOnlyByName()
    {
        QTemporaryDir dir;
        // The upper-case extension is still taken as CSV, so the extension is matched without
        // regard to case.
        QFile f(dir.filePath("phones.CSV"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("room,name\n");
        f.close();
        auto sheet = readFirstWorksheet(f.fileName());
        QVERIFY2(sheet.ok(), qPrintable(sheet.error()));
        QCOMPARE((*sheet)->rows, QList<QStringList>{row({"room", "name"})});
    }

    void numbersAsTyped_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("integral") << 101.0 << "101";
        QTest::newRow("password as number") << 6824.0 << "6824";
        QTest::newRow("negative") << -2.0 << "-2";
        QTest::newRow("fraction") << 1.5 << "1.5";
        // 0.1 + 0.2 is not exactly 0.3 as a double, yet the text shows 0.3, so cellNumberText
        // gives fewer digits than an exact round trip would need.
        QTest::newRow("sum with rounding noise") << 0.1 + 0.2 << "0.3";
        // Very large values come out in exponent form, not as twenty-one digits.
        QTest::newRow("large") << 1e20 << "1e+20";
    }
    void numbersAsTyped()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(cellNumberText(value), text);
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication without a GUI, and the moc include is
// needed because the Q_OBJECT class is defined in this file.
QTEST_GUILESS_MAIN(TestExchangeReaders)
#include "test_exchange_readers.moc"
