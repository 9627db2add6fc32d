// The doorsim program as a user starts it: device path on the first line, a read-total
// answer on that device, a clean end on SIGTERM.

#include "core/link/DoorCommands.h"
#include "core/link/SerialLink.h"
#include "core/link/Unit_funcs.h"

#include <QProcess>
#include <QTest>

namespace {

// Milliseconds allowed for each wait below: start, first output line, reply, exit and refusal.
constexpr int Timeout = 5000;

// Registered for the TransferRun role, so each payload the link delivers is appended here and the
// test polls the count.
class Collector : public PayloadReceiver
{
public:
    void receivePayload(quint32, const QByteArray &payload) override { payloads.append(payload); }
    QVector<QByteArray> payloads;
};

// Sets only the kind and station, which is what isAwaitedReply is given to match the reply
// against.
RequestInFlight readTotalInFlight(const QString &stationCode)
{
    RequestInFlight request;
    request.kind = RequestInFlight::ReadTotal;
    request.stationCode = stationCode;
    return request;
}

} // namespace

class TestDoorSimProgram : public QObject
{
    Q_OBJECT

private slots:
    void answersReadTotal()
    {
        QProcess program;
        // The station here must equal the one in the request and the in-flight record, and
        // "--records 5" is the total decodeRecordTotal must return; "--verbose" makes the program
        // log each request on standard error.
        program.start(QStringLiteral(DOORSIM_PROGRAM),
                      {"--ack", "--records", "5", "--station", "000203", "--verbose"});
        QVERIFY2(program.waitForStarted(Timeout), qPrintable(program.errorString()));
        // Waits for a whole line, because the program prints its device path as its first output
        // line.
        QTRY_VERIFY_WITH_TIMEOUT(program.canReadLine(), Timeout);
        const QString path = QString::fromLocal8Bit(program.readLine()).trimmed();
        QVERIFY2(path.startsWith("/dev/"), qPrintable(path));

        ReceiverRegistry registry;
        Collector down;
        registry.registerReceiver(ReceiverRole::TransferRun, &down);
        SerialLink link(&registry);
        QVERIFY(link.open(PortSettings{.port = path}).ok());
        QVERIFY(link.write(*BuildFrame(readTotalRequest("000203"))).ok());
        // Exactly one payload: a second would mean an extra reply to the single request.
        QTRY_COMPARE_WITH_TIMEOUT(down.payloads.size(), 1, Timeout);
        const QString reply = toHexText(down.payloads.at(0));
        QVERIFY(isAwaitedReply(reply, readTotalInFlight("000203")));
        QCOMPARE(*decodeRecordTotal(reply), 5);

        // On Unix QProcess::terminate sends SIGTERM, which the program must answer with a normal
        // exit and code 0.
        program.terminate();
        QTRY_COMPARE_WITH_TIMEOUT(program.state(), QProcess::NotRunning, Timeout);
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        // Standard error holds nothing but the verbose log line of the one request.
        QCOMPARE(QString::fromLocal8Bit(program.readAllStandardError()),
                 QString("request 1: 06 00 02 03 FF FF FF 07\n"));
    }

    void refusesBadArguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("delay not a number") << QStringList{"--delay", "soon"};
        QTest::newRow("too many records") << QStringList{"--records", "641"};
        QTest::newRow("station of five digits") << QStringList{"--station", "00010"};
        QTest::newRow("unknown option") << QStringList{"--fast"};
        QTest::newRow("a fraction of replies above one") << QStringList{"--drop", "2"};
        QTest::newRow("busy time not a number") << QStringList{"--busy-ms", "long"};
    }

    void refusesBadArguments()
    {
        QFETCH(QStringList, arguments);
        QProcess program;
        program.start(QStringLiteral(DOORSIM_PROGRAM), arguments);
        // Each refused set ends the program without terminate: code 2, no device path on standard
        // output, a reason on standard error.
        QVERIFY(program.waitForFinished(Timeout));
        QCOMPARE(program.exitCode(), 2);
        QVERIFY(program.readAllStandardOutput().isEmpty());
        QVERIFY(!program.readAllStandardError().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestDoorSimProgram)
#include "test_doorsim_program.moc"
