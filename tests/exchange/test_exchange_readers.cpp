// Reading the first worksheet of each kind of file as text.

#include "exchange/SheetReader.h"
#include "exchange/SheetWriter.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <minizip/zip.h>

namespace {

QString dataFile(const QString &name)
{
    return QStringLiteral(INTERCOM_TEST_DATA "/") + name;
}

// A zip package of the given parts, for workbooks no application writes this way.
bool writePackage(const QString &file, const QList<std::pair<QString, QByteArray>> &parts)
{
    zipFile zip = zipOpen64(QFile::encodeName(file).constData(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    bool ok = true;
    for (const auto &[name, bytes] : parts) {
        ok = ok &&
             zipOpenNewFileInZip64(zip, name.toUtf8().constData(), nullptr, nullptr, 0, nullptr, 0,
                                   nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0) == ZIP_OK;
        ok = ok && zipWriteInFileInZip(zip, bytes.constData(), unsigned(bytes.size())) == ZIP_OK;
        ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
    }
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

// The parts under tests/data/xlsx-parts, by their names in the package.
QList<std::pair<QString, QByteArray>> craftedParts()
{
    const QString root = dataFile("xlsx-parts/");
    QList<std::pair<QString, QByteArray>> parts;
    for (const char *name : {"xl/workbook.xml", "xl/_rels/workbook.xml.rels", "xl/strings.xml",
                             "xl/worksheets/other.xml", "xl/worksheets/phones.xml"}) {
        QFile file(root + name);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        parts.append({QString::fromLatin1(name), file.readAll()});
    }
    return parts;
}

QStringList row(std::initializer_list<const char *> cells)
{
    QStringList list;
    for (const char *cell : cells)
        list << QString::fromUtf8(cell);
    return list;
}

} // namespace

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
        QVERIFY(sheet->has_value());
        const QList<QStringList> expected = {
            row({"indoorphone", "Username", "Floor", "MacNO", "MacPort", "Password", "ring",
                 "note"}),
            row({"101", "Adams", "1", "1", "1", "0123", "1", "1.5"}),
            row({"102", "Baker", "12", "1", "2", "6824", "2"}),
            row({"0201", "Clark", "-2", "253", "4", "0007", "3", "Café"}),
        };
        QCOMPARE((*sheet)->rows, expected);
        QCOMPARE((*sheet)->width(), 8);
    }

    void ownStreamReadsBackAsWritten()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("phones.xls");
        const ExportTable table{
            {"indoorphone", "Username", "Floor", "Password", "ring"},
            {{QString("0101"), QString("Adams"), qlonglong(-2), QString("0123"), qlonglong(3)},
             {QString("0102"), QVariant(QMetaType::fromType<QString>()), 1.5, QString("6824"),
              qlonglong(253)}}};
        QVERIFY(writeSheetFile(file, table).ok());
        auto sheet = readFirstWorksheet(file);
        QVERIFY2(sheet.ok(), qPrintable(sheet.error()));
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
        QCOMPARE(parts.size(), 5);
        QVERIFY(writePackage(file, parts));
        auto sheet = readFirstWorksheet(file);
        QVERIFY2(sheet.ok(), qPrintable(sheet.error()));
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
        QTest::newRow("MULRK: several integers of one row")
            << QByteArray::fromHex("BD0012000100010000001600000000001A0000000200")
            << QList<QStringList>{{}, row({"", "5", "6"})};
        QTest::newRow("NUMBER and BLANK")
            << QByteArray::fromHex("03020E000000000000000000000000C05840" // 99.0 at A1
                                   "01020600000001001700")                // B1 blank
            << QList<QStringList>{row({"99"})};
    }
    void biffStreamRecords()
    {
        QFETCH(QByteArray, records);
        QFETCH(QList<QStringList>, rows);
        const QByteArray bof = QByteArray::fromHex("090808000000100000000000");
        auto sheet = readBiffStream(bof + records + QByteArray::fromHex("0A000000"));
        QVERIFY2(sheet.ok(), qPrintable(sheet.error()));
        QCOMPARE(sheet->rows, rows);
    }

    void biff8StreamLabelsInUtf16()
    {
        const QByteArray stream = QByteArray::fromHex("090808000006100000000000"
                                                      "04020D000000000000000200"
                                                      "0143006100" // flag: UTF-16, "Ca"
                                                      "0A000000");
        auto sheet = readBiffStream(stream);
        QVERIFY2(sheet.ok(), qPrintable(sheet.error()));
        QCOMPARE(sheet->rows, QList<QStringList>{row({"Ca"})});
    }

    void workbookWithoutSheetHasNoWorksheet()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("empty.xlsx");
        QVERIFY(writePackage(file, {{"xl/workbook.xml", "<workbook><sheets/></workbook>"}}));
        auto sheet = readFirstWorksheet(file);
        QVERIFY2(sheet.ok(), qPrintable(sheet.error()));
        QVERIFY(!sheet->has_value());
    }

    void unreadableFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content"); // null: no file at all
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
        QVERIFY2(sheet.error().contains(name), qPrintable(sheet.error()));
    }

    void csv_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::newRow("commas, CRLF, BOM")
            << QByteArray("\xEF\xBB\xBFroom,name\r\n0101,Adams\r\n")
            << QList<QStringList>{row({"room", "name"}), row({"0101", "Adams"})};
        QTest::newRow("semicolons, no final line break")
            << QByteArray("room;name;note\n0101;Adams;1,5")
            << QList<QStringList>{row({"room", "name", "note"}), row({"0101", "Adams", "1,5"})};
        QTest::newRow("quoted separators, quotes and line breaks")
            << QByteArray("a,b\n\"x,y\",\"say \"\"hi\"\"\nthere\"\n")
            << QList<QStringList>{row({"a", "b"}), row({"x,y", "say \"hi\"\nthere"})};
        QTest::newRow("empty line is an empty row")
            << QByteArray("a\n\nb\n") << QList<QStringList>{row({"a"}), {}, row({"b"})};
        QTest::newRow("empty fields kept")
            << QByteArray("a,,c,\n") << QList<QStringList>{row({"a", "", "c", ""})};
        QTest::newRow("UTF-8") << QByteArray("Caf\xC3\xA9\n") << QList<QStringList>{row({"Café"})};
        QTest::newRow("Latin-1 when not UTF-8")
            << QByteArray("Caf\xE9\n") << QList<QStringList>{row({"Café"})};
    }
    void csv()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<QStringList>, rows);
        const auto sheet = readCsv(bytes);
        QVERIFY2(sheet.ok(), qPrintable(sheet.error()));
        QCOMPARE(sheet->rows, rows);
    }

    void csvOnlyByName()
    {
        QTemporaryDir dir;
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
        QTest::newRow("sum with rounding noise") << 0.1 + 0.2 << "0.3";
        QTest::newRow("large") << 1e20 << "1e+20";
    }
    void numbersAsTyped()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(cellNumberText(value), text);
    }
};

QTEST_GUILESS_MAIN(TestExchangeReaders)
#include "test_exchange_readers.moc"
