/*
 * Checks InboundPath, which cuts serial chunks into frames, acknowledges most payloads through a
 * write function, and hands each payload to the receivers a ReceiverRegistry holds for its roles.
 * The write function records every acknowledgement in written. Three Recorder receivers append to
 * one shared delivered log, so a single list shows who got what and in which order. init rebuilds
 * the registry before every check and registers the receivers in their usual roles.
 */
#include "core/link/SerialLink.h"
#include "core/link/Unit_funcs.h"

#include <QTest>

namespace {

// Records what each named receiver got, in delivery order across all of them.
class Recorder : public PayloadReceiver
{
public:
    // The log is not owned and must outlive the recorder. Each entry is the name, the code as two
    // lower-case hex digits, and the payload hex.
    Recorder(QString name, QStringList *log) : m_name(std::move(name)), m_log(log) {}
    void receivePayload(quint32 code, const QByteArray &payload) override
    {
        m_log->append(QStringLiteral("%1:%2:%3")
                          .arg(m_name)
                          .arg(code, 2, 16, QLatin1Char('0'))
                          .arg(toHexText(payload)));
    }

private:
    QString m_name;
    QStringList *m_log;
};

// The result is dereferenced unchecked, so only valid payload hex may be passed.
QByteArray frame(const char *payload)
{
    return *BuildFrame(QString::fromLatin1(payload));
}

} // namespace

class TestInbound : public QObject
{
    Q_OBJECT

    QStringList delivered;
    QList<QByteArray> written;
    ReceiverRegistry registry;
    Recorder down{"down", &delivered};
    Recorder main{"main", &delivered};
    Recorder cards{"cards", &delivered};

    // Each path appends its acknowledgements to written and always reports success.
    InboundPath makePath()
    {
        return InboundPath(
            [this](const QByteArray &b) {
                written.append(b);
                return Status::success();
            },
            &registry);
    }

private slots:
    // Qt Test runs init before every slot, so registrations changed by one check never reach the
    // next.
    void init()
    {
        delivered.clear();
        written.clear();
        registry = ReceiverRegistry();
        // As the windows register: the transfer window for its run, the main window's Clear for
        // directory replies, the card manager for both kinds of card payload.
        registry.registerReceiver(ReceiverRole::TransferRun, &down);
        registry.registerReceiver(ReceiverRole::DirectoryReplies, &main);
        registry.registerReceiver(ReceiverRole::CardReplies, &cards);
        registry.registerReceiver(ReceiverRole::CardReports, &cards);
    }

    // An acknowledgement is itself a frame, here with payload FE 00 06 00 00 01 for code 06 and
    // counter 1.
    void acknowledgementExample()
    {
        QCOMPARE(toSpacedHex(acknowledgementFrame(0x06, 1)),
                 QString("55 FF 00 06 FE 00 06 00 00 01 95"));
    }

    // The first payload byte picks the receivers. 06, D6 and D9 go to the transfer run, then
    // directory replies. 20, 21 and 22 go to cards, and 2A to the transfer run, then cards. 07 and
    // EF reach nobody but are acknowledged. F0 and FE are neither routed nor acknowledged.
    void routingTable_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QStringList>("receivers");
        QTest::addColumn<bool>("acknowledged");
        QTest::newRow("0x06") << "06000101000101080001" << QStringList{"down", "main"} << true;
        QTest::newRow("0xD6") << "D6000100" << QStringList{"down", "main"} << true;
        QTest::newRow("0xD9") << "D9000101010002" << QStringList{"down", "main"} << true;
        QTest::newRow("0x20") << "20AAB000000001" << QStringList{"cards"} << true;
        QTest::newRow("0x21") << "21AAB000000001" << QStringList{"cards"} << true;
        QTest::newRow("0x22") << "22AAB000000001" << QStringList{"cards"} << true;
        QTest::newRow("0x2A") << "2A0001000100" << QStringList{"down", "cards"} << true;
        QTest::newRow("0x07 goes nowhere") << "07000000" << QStringList{} << true;
        QTest::newRow("0xEF goes nowhere") << "EF000000" << QStringList{} << true;
        QTest::newRow("0xF0 is not acknowledged") << "F0000000" << QStringList{} << false;
        QTest::newRow("0xFE is not acknowledged") << "FE00060000" << QStringList{} << false;
    }
    void routingTable()
    {
        QFETCH(QString, payload);
        QFETCH(QStringList, receivers);
        QFETCH(bool, acknowledged);
        InboundPath path = makePath();
        path.ComDataPacketPacket(*BuildFrame(payload));

        QStringList expected;
        // Recorder prints the code in lower case, while the payload keeps the upper case toHexText
        // gives.
        const QString code = payload.left(2).toLower();
        for (const QString &r : receivers)
            expected << QStringLiteral("%1:%2:%3").arg(r, code, payload);
        QCOMPARE(delivered, expected);
        QCOMPARE(written.size(), acknowledged ? 1 : 0);
        // The first acknowledgement of a new path carries counter 1.
        if (acknowledged)
            QCOMPARE(written[0], acknowledgementFrame(
                                     static_cast<quint8>(payload.left(2).toInt(nullptr, 16)), 1));
    }

    // The unregistered role is skipped and the other receiver still gets the payload.
    void missingReceiverIsSkipped()
    {
        registry.unregisterReceiver(&down);
        InboundPath path = makePath();
        path.ComDataPacketPacket(frame("06000101000101080001"));
        QCOMPARE(delivered, QStringList{"main:06:06000101000101080001"});
    }

    // A receiver takes its roles for as long as its registration lives; a role filled twice goes
    // to the latest (a transfer window opened over another), and back when that one goes.
    void registrationsComeAndGo()
    {
        registry = ReceiverRegistry();
        Recorder later{"later", &delivered};
        // A registration lasts for its scope. A newer one for the same role takes over, and the
        // older one returns when the newer ends.
        ReceiverRegistration first(&registry, &down, {ReceiverRole::TransferRun});
        {
            ReceiverRegistration second(&registry, &later,
                                        {ReceiverRole::TransferRun, ReceiverRole::CardReplies});
            QCOMPARE(registry.findReceiver(ReceiverRole::TransferRun), &later);
            // Inside the scope, both of 2A's roles, transfer run and card replies, resolve to
            // later, so it gets the payload twice.
            makePath().ComDataPacketPacket(frame("2A0001000100"));
        }
        QCOMPARE(registry.findReceiver(ReceiverRole::TransferRun), &down);
        QCOMPARE(registry.findReceiver(ReceiverRole::CardReplies), nullptr);
        // After the scope, card replies has no receiver and only down takes 2A.
        makePath().ComDataPacketPacket(frame("2A0001000100"));
        QCOMPARE(delivered, (QStringList{"later:2a:2A0001000100", "later:2a:2A0001000100",
                                         "down:2a:2A0001000100"}));
        ReceiverRegistration none(nullptr, &down, {ReceiverRole::CardReports}); // registers nothing
    }

    // All frames of one chunk are routed in order. The FE frame is not acknowledged and uses no
    // counter value, so the acknowledgements carry 1 and 2.
    void everyFrameOfAChunkInOrder()
    {
        InboundPath path = makePath();
        path.ComDataPacketPacket(frame("D6000100") + frame("2A0001000100") + frame("FE00060000"));
        QCOMPARE(delivered, (QStringList{"down:d6:D6000100", "main:d6:D6000100",
                                         "down:2a:2A0001000100", "cards:2a:2A0001000100"}));
        QCOMPARE(written,
                 (QList<QByteArray>{acknowledgementFrame(0xD6, 1), acknowledgementFrame(0x2A, 2)}));
    }

    void framesSplitAcrossChunks()
    {
        InboundPath path = makePath();
        const QByteArray stream = frame("D6000100") + frame("D9000101010002");
        // Fed one byte per call, frames are still assembled across calls and each is routed once.
        for (char byte : stream)
            path.ComDataPacketPacket(QByteArray(1, byte));
        QCOMPARE(delivered, (QStringList{"down:d6:D6000100", "main:d6:D6000100",
                                         "down:d9:D9000101010002", "main:d9:D9000101010002"}));
        QCOMPARE(written.size(), 2);
    }

    // The counter advances before use and wraps at 16 bits: from 0xFFFE the next three are FFFF,
    // 0000 and 0001. MsgDataProcess takes a bare payload with no framing.
    void ackCounterWraps()
    {
        InboundPath path = makePath();
        path.setAckCounter(0xFFFE);
        for (int i = 0; i < 3; ++i)
            path.MsgDataProcess(QByteArray::fromHex("07"));
        QCOMPARE(written, (QList<QByteArray>{acknowledgementFrame(0x07, 0xFFFF),
                                             acknowledgementFrame(0x07, 0x0000),
                                             acknowledgementFrame(0x07, 0x0001)}));
    }

    // A failed acknowledgement write does not stop routing: both receivers of 06 still get it.
    void failedAcknowledgementStillRoutes()
    {
        InboundPath path([](const QByteArray &) { return Status(Error{"port closed"}); },
                         &registry);
        path.ComDataPacketPacket(frame("06000101000101080001"));
        QCOMPARE(delivered.size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestInbound)
#include "test_inbound.moc"
