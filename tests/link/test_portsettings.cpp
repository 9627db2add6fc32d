/*
 * Tests reading and writing the serial port settings file, and the messages given when a port
 * cannot be opened. savePortSettings and loadPortSettings work on one section of an INI file,
 * matched without case, and leave the rest of the file as it was. Loading starts from a given set
 * of settings and overwrites only the keys it finds. moveBlockStationsIntoDirectory reads a second
 * section into a DirectoryStore once and then removes that section from the file. Each test writes
 * into its own QTemporaryDir, so no file is shared between tests.
 */
#include "core/link/PortSettings.h"
#include "core/link/SerialLink.h"
#include "core/store/DirectoryStore.h"
#include "core/transfer/TransferSettings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Writes the bytes exactly as given, line endings included, and returns the path for
// loadPortSettings.
QString writeIni(const QTemporaryDir &dir, const QByteArray &text)
{
    const QString path = dir.filePath("portset.ini");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text);
    return path;
}

} // namespace

class TestPortSettings : public QObject
{
    Q_OBJECT

private slots:
    // A port refused for lack of permission says how to get it; a port another program holds
    // (its lock file) or that is missing gives the port's own reason.
    void portOpenFailures_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("said");
        // Only the permission error with reason "Permission denied" gets the dialout advice. The
        // same error code with the locking reason is passed through as the port's own message.
        QTest::newRow("no permission")
            << int(QSerialPort::PermissionError) << "Permission denied"
            << "/dev/ttyUSB0: permission denied; on Linux the user must be in the dialout group: "
               "sudo usermod -aG dialout $USER, then log out and in again.";
        QTest::newRow("held by another program")
            << int(QSerialPort::PermissionError) << "Permission error while locking the device"
            << "/dev/ttyUSB0: Permission error while locking the device";
        QTest::newRow("missing") << int(QSerialPort::DeviceNotFoundError)
                                 << "No such file or directory"
                                 << "/dev/ttyUSB0: No such file or directory";
    }
    void portOpenFailures()
    {
        QFETCH(int, error);
        QFETCH(QString, reason);
        QFETCH(QString, said);
        const auto code = QSerialPort::SerialPortError(error);
        QCOMPARE(portOpenFailure("/dev/ttyUSB0", code, reason), said);
        // isAccessDenied must agree with whether the message carries the dialout advice, so the
        // two stay in step.
        QCOMPARE(isAccessDenied(code, reason), said.contains("dialout"));
    }

    void writesKeysInOrder()
    {
        QTemporaryDir dir;
        PortSettings settings;
        settings.port = "COM3";
        QVERIFY(savePortSettings(dir.filePath("portset.ini"), settings).ok());
        QFile file(dir.filePath("portset.ini"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // A new file gets the cportGlj section with its keys in this fixed order. The defaults are
        // 9600 baud, 1 stop bit, 8 data bits, no parity and Custom flow control. CustomBaudRate is
        // not written while the baud rate is not Custom.
        QCOMPARE(
            QString::fromUtf8(file.readAll()),
            QString("[cportGlj]\nPort=COM3\nBaudRate=9600\nStopBits=1\nDataBits=8\nParity=None\n"
                    "FlowControl=Custom\n"));

        settings.baudRate = "Custom";
        settings.customBaudRate = 31250;
        QVERIFY(savePortSettings(dir.filePath("portset.ini"), settings).ok());
        // With BaudRate=Custom, the rate 31250 must be saved as well, or the loaded settings would
        // not compare equal.
        QCOMPARE(loadPortSettings(dir.filePath("portset.ini")), settings);
    }

    void readsValues_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("baud");
        QTest::addColumn<int>("rate");
        QTest::addColumn<QString>("parity");
        QTest::addColumn<QString>("port");
        QTest::newRow("19200") << QByteArray("[cportGlj]\nPort=COM2\nBaudRate=19200\n") << "19200"
                               << 19200 << "None"
                               << "COM2";
        // An unrecognised rate falls back to 9600, and Port falls back to COM1 when the file names
        // none.
        QTest::newRow("unrecognised rate reads as 9600")
            << QByteArray("[cportGlj]\nBaudRate=12345\n") << "9600" << 9600 << "None"
            << "COM1";
        // Section name, keys and values match without case, and CRLF lines are read. Values come
        // back in their usual spelling, so custom becomes Custom and even becomes Even.
        QTest::newRow("case ignored in names and values")
            << QByteArray("[CPORTGLJ]\r\nbaudrate=custom\r\nCustomBaudRate=500\r\nPARITY=even\r\n")
            << "Custom" << 500 << "Even"
            << "COM1";
        // effectiveBaudRate gives the custom rate only when BaudRate is Custom and a rate was
        // read. Without that key it gives 9600.
        QTest::newRow("custom without its rate")
            << QByteArray("[cportGlj]\nBaudRate=Custom\n") << "Custom" << 9600 << "None"
            << "COM1";
        QTest::newRow("unrecognised parity")
            << QByteArray("[cportGlj]\nParity=Weird\n") << "9600" << 9600 << "None"
            << "COM1";
        // Keys outside cportGlj are ignored, even when their section comes first.
        QTest::newRow("other sections ignored")
            << QByteArray("[other]\nBaudRate=300\n[cportGlj]\nPort=COM9\n") << "9600" << 9600
            << "None"
            << "COM9";
    }
    void readsValues()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, baud);
        QFETCH(int, rate);
        QFETCH(QString, parity);
        QFETCH(QString, port);
        QTemporaryDir dir;
        const PortSettings read = loadPortSettings(writeIni(dir, ini));
        QCOMPARE(read.baudRate, baud);
        QCOMPARE(read.effectiveBaudRate(), rate);
        QCOMPARE(read.parity, parity);
        QCOMPARE(read.port, port);
    }

    void missingKeysKeepCurrentValues()
    {
        QTemporaryDir dir;
        PortSettings current;
        current.port = "/dev/ttyUSB0";
        current.stopBits = "2";
        // Only DataBits is in the file, so port and stop bits keep the values in current.
        const PortSettings read =
            loadPortSettings(writeIni(dir, "[cportGlj]\nDataBits=7\n"), current);
        QCOMPARE(read.port, QString("/dev/ttyUSB0"));
        QCOMPARE(read.stopBits, QString("2"));
        QCOMPARE(read.dataBits, QString("7"));
        // A file that does not exist yields current unchanged.
        QCOMPARE(loadPortSettings(dir.filePath("absent.ini"), current), current);
    }

    // The section is updated key by key: what the program does not know stays, in its place.
    void savingKeepsTheRestOfTheFile()
    {
        QTemporaryDir dir;
        const QString ini = dir.filePath("portset.ini");
        QFile file(ini);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file mixes a case-changed section name, a lowercase parity key, a key the program
        // does not know and CRLF endings. Each of these must survive the save.
        file.write("; written by the site engineer\r\n[other]\r\nkey=1\r\n\r\n[CPORTGLJ]\r\n"
                   "parity=Even\r\nPort=COM7\r\nVendorSetting=x\r\n\r\n[last]\r\na=b\r\n");
        file.close();
        PortSettings settings;
        settings.port = "/dev/pts/9";
        settings.parity = "Odd";
        // Passing false leaves the port out, so Port=COM7 stays. The parity key is rewritten in
        // place under its own spelling. Missing keys are added at the end of the section, before
        // its blank line, with CRLF endings.
        QVERIFY(savePortSettings(ini, settings, false).ok());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()),
                 QString("; written by the site engineer\r\n[other]\r\nkey=1\r\n\r\n"
                         "[CPORTGLJ]\r\nparity=Odd\r\nPort=COM7\r\nVendorSetting=x\r\n"
                         "BaudRate=9600\r\nStopBits=1\r\nDataBits=8\r\nFlowControl=Custom\r\n"
                         "\r\n[last]\r\na=b\r\n"));
        file.close();
        // With the port: it takes its place too.
        QVERIFY(savePortSettings(ini, settings).ok());
        QCOMPARE(loadPortSettings(ini).port, QString("/dev/pts/9"));
    }

    // What an earlier version remembered per block moves into the directory once: an entry
    // for a block without a door station is taken, one for a block that has its own, for no
    // block or that is no door station is dropped, and the section leaves the file while the
    // rest of it stays.
    void rememberedDoorStationsMoveIntoTheDirectory()
    {
        QTemporaryDir dir;
        const QString ini = dir.filePath("portset.ini");
        QFile file(ini);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The entries are: two for blocks with no door station, one for a block that has one, one
        // for an indoor phone, one for an unknown block and one whose value is not a station code.
        file.write("[port]\r\nport=COM3\r\n\r\n[doorstations]\r\n00010001=000102\r\n"
                   "00010002=000301\r\n00010003=000401\r\n000100010101=000501\r\n"
                   "00019999=000601\r\n00010004=12\r\n\r\n[transfer]\r\nPace=fast\r\n");
        file.close();
        DirectoryStore store;
        QVERIFY(store.open(dir.filePath("indoorphone.mdb")).ok());
        QVERIFY(
            store.insertNode({"0001", "0001", 0, "Green", "Green", {}, {}, {}, {}, {}, {}}).ok());
        for (const char *block : {"00010001", "00010002", "00010003", "00010004"})
            QVERIFY(
                store
                    .insertNode(
                        {block, QString(block).right(4), 1, "B", "B", {}, {}, {}, {}, "10", "0"})
                    .ok());
        QVERIFY(store
                    .insertNode(
                        {"000100010101", "0101", 2, "0101", "Ann", "1", "1", "6824", "1", "1", {}})
                    .ok());
        // Gives block 00010003 its own door station, 000901, which the remembered 000401 must not
        // replace.
        QVERIFY(store.setDoorStation("00010003", "0009", "1").ok());

        QVERIFY(moveBlockStationsIntoDirectory(ini, store).ok());
        const auto stations = store.doorStationsBelow({});
        QVERIFY(stations.ok());
        QStringList kept;
        for (const DoorStationRow &row : stations.value())
            kept << row.blockId + "=" + row.stationCode();
        // Only the first two remembered entries are taken, and 00010003 keeps 000901.
        QCOMPARE(kept, (QStringList{"00010001=000102", "00010002=000301", "00010003=000901"}));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The doorstations section and the blank line after it are gone; the other sections remain
        // byte for byte as written.
        QCOMPARE(file.readAll(),
                 QByteArray("[port]\r\nport=COM3\r\n\r\n[transfer]\r\nPace=fast\r\n"));
        file.close();
        // Once: nothing is left to move again.
        QVERIFY(store.forgetDoorStation("00010001").ok());
        QVERIFY(moveBlockStationsIntoDirectory(ini, store).ok());
        // After 00010001 is forgotten, a second move finds no section and restores nothing.
        QVERIFY(!store.doorStationOf("00010001")->has_value());
    }

    void unwritableFileIsReported()
    {
        QTemporaryDir dir;
        // A file inside a folder that does not exist cannot be written. The error is this fixed
        // text, not the system's reason.
        const Status saved = savePortSettings(dir.filePath("no/such/folder/portset.ini"), {});
        QVERIFY(!saved.ok());
        QCOMPARE(saved.error(), QString("Failed to store settings"));
    }

    void portNamesSortWithoutCase()
    {
        // Names compare as text without case, not as numbers, so com10 sorts between COM1 and
        // COM2.
        QCOMPARE(sortedPortNames({"COM2", "com10", "COM1", "ttyS0"}),
                 (QStringList{"COM1", "com10", "COM2", "ttyS0"}));
    }
};

QTEST_GUILESS_MAIN(TestPortSettings)
#include "test_portsettings.moc"
