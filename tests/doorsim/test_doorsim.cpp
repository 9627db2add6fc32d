// The tool's serial link against the door-station simulator over a real pseudo-terminal:
// acknowledgement and routing of what arrives, the directory and card exchanges, and the
// simulator's faults as the tool's receive path meets them.

#include "DoorStationSimulator.h"
#include "SimulatorOptions.h"

#include "core/link/CardCommands.h"
#include "core/link/DoorCommands.h"
#include "core/link/SerialLink.h"
#include "core/link/Unit_funcs.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <memory>

// Registers both types with Qt's meta-type system so they can serve as QTest data columns and be
// read back with QFETCH in exchange_data and faults_data.
Q_DECLARE_METATYPE(RequestInFlight)
Q_DECLARE_METATYPE(SimulatorFaults)

namespace {

// Only a ceiling: the QTRY_* waits poll and return as soon as their condition holds, so a failing
// check is what costs the full three seconds.
constexpr int Timeout = 3000; // generous for a loaded machine; passing runs take milliseconds

// Station's first four characters are StationNumber; "000102" below shares that number with a
// different last pair, and the clearing tests treat it as another gate port of the same door
// station.
const QString Station = QStringLiteral("000101");
const QString StationNumber = QStringLiteral("0001");

// Records what a named receiver got; the shared log keeps the order across receivers.
class Recorder : public PayloadReceiver
{
public:
    // The log is held by pointer and not owned; in TestDoorSim it is the member list delivered,
    // which outlives the recorders that init replaces.
    Recorder(QString name, QStringList *log) : m_name(std::move(name)), m_log(log) {}

    // The code is ignored; each entry reads as name, colon and payload hex, e.g.
    // "Tfrm_down:D6000100", so one list shows which receivers got a frame and in what order.
    void receivePayload(quint32 code, const QByteArray &payload) override
    {
        Q_UNUSED(code);
        payloads.append(payload);
        m_log->append(m_name + QLatin1Char(':') + toHexText(payload));
    }

    // Left public so tests can read it and clear it between requests.
    QVector<QByteArray> payloads;

private:
    QString m_name;
    QStringList *m_log;
};

// Turns payload hex into a whole frame for writeRaw, which puts bytes on the line as if the door
// station had sent them; only fixed hex strings from the tests reach it.
QByteArray frame(const QString &hex)
{
    return *BuildFrame(hex);
}

// The payload of the acknowledgement the tool sends for the n-th frame it takes.
QByteArray ackPayload(quint8 code, quint16 counter)
{
    // Slicing six bytes after the header leaves the payload alone, the same form sim->received()
    // records, so these compare directly; e.g. ackPayload(0x06, 1) is the acknowledgement of the
    // first frame taken, a read-total reply.
    return acknowledgementFrame(code, counter).mid(FrameLayout::HeaderSize, 6);
}

// Arguments follow the field order name, room, distributor, port, password, ring, floor; floor may
// be negative, as with -3 and -8 below.
IndoorPhoneRecord phone(const QString &name, const QString &room, int distributor, int port,
                        const QString &password, const QString &ring, int floor)
{
    IndoorPhoneRecord r;
    r.hostName = name;
    r.room = room;
    r.distributor = distributor;
    r.port = port;
    r.password = password;
    r.ring = ring;
    r.floor = floor;
    return r;
}

// What a run waits for, as the transfer state holds it.
RequestInFlight awaiting(RequestInFlight::Kind kind, const QString &stationCode,
                         int recordIndex = 0, const QString &sentHex = {},
                         const QString &replyKey = {})
{
    // Index, sent hex and reply key default to 0 and empty; only the download rows fill them, the
    // long form with its own request hex and the short form with a reply key.
    RequestInFlight request;
    request.kind = kind;
    request.stationCode = stationCode;
    request.recordIndex = recordIndex;
    request.sentHex = sentHex;
    request.replyKey = replyKey;
    return request;
}

} // namespace

// Qt Test runs init before and cleanup after every test function and every data row, so each gets
// a new simulator on its own pseudo-terminal and a SerialLink opened on its slave path, with three
// recorders under four receiver roles.
class TestDoorSim : public QObject
{
    Q_OBJECT

    QStringList delivered;
    // Reassigned in init so no registration from an earlier test survives; the link is given its
    // address.
    ReceiverRegistry registry;
    std::unique_ptr<Recorder> down;
    std::unique_ptr<Recorder> main;
    // Registered under both CardReplies and CardReports, so card replies and unsolicited card
    // reports land in one recorder.
    std::unique_ptr<Recorder> cards;
    std::unique_ptr<DoorStationSimulator> sim;
    std::unique_ptr<SerialLink> link;

    // Builds a frame from payload hex and writes it from the tool's side. A QVERIFY failing in
    // this helper returns from the helper only, so the calling test runs on and fails at its next
    // check.
    void send(const QString &hex)
    {
        auto bytes = BuildFrame(hex);
        QVERIFY2(bytes.ok(), qPrintable(bytes.error()));
        const Status written = link->write(*bytes);
        QVERIFY2(written.ok(), qPrintable(written.error()));
    }

    // The tool's acknowledgements the simulator has seen.
    QVector<QByteArray> acksReceived() const
    {
        // The simulator records every payload the tool sent; those starting 0xFE are the tool's
        // acknowledgements, the rest requests. Empty payloads are skipped before payload[0] is
        // read.
        QVector<QByteArray> acks;
        for (const QByteArray &payload : sim->received()) {
            if (!payload.isEmpty() && static_cast<quint8>(payload[0]) == 0xFE)
                acks.append(payload);
        }
        return acks;
    }

    // Waits until the simulator has taken n requests and put all its answers on the line.
    bool simulatorDone(int requests) const
    {
        // Both conditions matter: the count must match exactly, and nothing may still be queued
        // for the line, as with delayed or split replies.
        return sim->requests().size() == requests && !sim->outputPending();
    }

private slots:
    // The order matters: the recorders and registry exist before the link that routes into them,
    // and the simulator is opened before the link, which opens sim->slavePath(). Three sample
    // records make the expected read total 3.
    void init()
    {
        // The shared log is emptied, so delivered.size() counts only this test's routings.
        delivered.clear();
        registry = ReceiverRegistry();
        down = std::make_unique<Recorder>(QStringLiteral("Tfrm_down"), &delivered);
        main = std::make_unique<Recorder>(QStringLiteral("Tfrm_main"), &delivered);
        cards = std::make_unique<Recorder>(QStringLiteral("Tfrm_CardManage"), &delivered);
        registry.registerReceiver(ReceiverRole::TransferRun, down.get());
        registry.registerReceiver(ReceiverRole::DirectoryReplies, main.get());
        registry.registerReceiver(ReceiverRole::CardReplies, cards.get());
        registry.registerReceiver(ReceiverRole::CardReports, cards.get());

        sim = std::make_unique<DoorStationSimulator>();
        const Status opened = sim->open();
        QVERIFY2(opened.ok(), qPrintable(opened.error()));
        sim->setPhones(Station, samplePhones(3));

        link = std::make_unique<SerialLink>(&registry);
        const Status linked = link->open(PortSettings{.port = sim->slavePath()});
        QVERIFY2(linked.ok(), qPrintable(linked.error()));
    }

    void cleanup()
    {
        // The link is destroyed first, closing its side of the pseudo-terminal while the simulator
        // that made it still exists.
        link.reset();
        sim.reset();
    }

    // One read-total request: its reply is routed to TransferRun and then DirectoryReplies, in
    // that order, and acknowledged with counter 1 as the first frame the tool took.
    void readTotalOverThePseudoTerminal()
    {
        send(readTotalRequest(Station));
        QTRY_COMPARE_WITH_TIMEOUT(delivered.size(), 2, Timeout);

        const QString reply = toHexText(down->payloads.at(0));
        QCOMPARE(delivered, (QStringList{"Tfrm_down:" + reply, "Tfrm_main:" + reply}));
        QVERIFY(isAwaitedReply(reply, awaiting(RequestInFlight::ReadTotal, Station)));
        // Three, from samplePhones(3) in init.
        QCOMPARE(*decodeRecordTotal(reply), 3);
        QCOMPARE(sim->requests(), QVector<QByteArray>{*fromHexText(readTotalRequest(Station))});
        // The tool acknowledged the reply, and the simulator did not answer that.
        QTRY_COMPARE_WITH_TIMEOUT(acksReceived(), QVector<QByteArray>{ackPayload(0x06, 1)},
                                  Timeout);
        // Still one after the acknowledgement arrived: the simulator did not count it as a
        // request.
        QCOMPARE(sim->requests().size(), 1);
    }

    // The door station acknowledges each request before its reply, and never the tool's
    // acknowledgements.
    void acknowledgesRequestsOnly()
    {
        // Every byte the simulator writes is gathered into line so its whole output can be split
        // into frames afterwards.
        sim->setAcknowledge(true);
        QByteArray line;
        connect(sim.get(), &DoorStationSimulator::bytesWritten, this,
                [&line](const QByteArray &bytes) { line += bytes; });
        send(readTotalRequest(Station));
        send("07000000"); // a request no door station answers
        // The waits cover the reply routed, the tool's one acknowledgement seen, and both requests
        // taken with all output written.
        QTRY_COMPARE_WITH_TIMEOUT(down->payloads.size(), 1, Timeout);
        QTRY_COMPARE_WITH_TIMEOUT(acksReceived().size(), 1, Timeout);
        QTRY_VERIFY_WITH_TIMEOUT(simulatorDone(2), Timeout);

        // A fresh FrameReceiver re-splits the captured stream: acknowledgement of 0x06 with
        // counter 1, the reply, acknowledgement of 0x07 with counter 2. The tool's own
        // acknowledgement took no counter, and an empty RxBuffer shows no bytes beyond the three
        // frames.
        FrameReceiver frames;
        QCOMPARE(
            frames.ExtractAllFrames(line),
            (QVector<QByteArray>{ackPayload(0x06, 1), down->payloads.at(0), ackPayload(0x07, 2)}));
        QVERIFY(frames.RxBuffer().isEmpty());
    }

    void portClosedAndReopened()
    {
        // Closing and reopening on the same slave path must leave the link able to send and route
        // as before.
        link->close();
        QVERIFY(link->open(PortSettings{.port = sim->slavePath()}).ok());
        send(readTotalRequest(Station));
        QTRY_COMPARE_WITH_TIMEOUT(down->payloads.size(), 1, Timeout);
        QCOMPARE(*decodeRecordTotal(toHexText(down->payloads.at(0))), 3);
    }

    // Both frames of one write are acknowledged and routed without waiting for more bytes.
    void everyFrameOfAChunkIsRouted()
    {
        // Both frames go out in one write. D6 is routed to the transfer run and directory
        // receivers, 2A to the transfer run and card receivers, and the acknowledgements take
        // counters 1 and 2 in arrival order.
        QVERIFY(sim->writeRaw(frame("D6000100") + frame("2A0001000700")).ok());
        QTRY_COMPARE_WITH_TIMEOUT(delivered.size(), 4, Timeout);
        QCOMPARE(delivered,
                 (QStringList{"Tfrm_down:D6000100", "Tfrm_main:D6000100", "Tfrm_down:2A0001000700",
                              "Tfrm_CardManage:2A0001000700"}));
        QTRY_COMPARE_WITH_TIMEOUT(acksReceived(),
                                  (QVector<QByteArray>{ackPayload(0xD6, 1), ackPayload(0x2A, 2)}),
                                  Timeout);
    }

    // The first byte of each payload is its code; acknowledged says whether the tool acknowledges
    // it. 0x07 and 0xEF are acknowledged, 0xFE and 0xF0 are not, and none is routed.
    void frameRoutedNowhere_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<bool>("acknowledged");
        QTest::newRow("foreign code 0x07: acknowledged only") << "07000000" << true;
        QTest::newRow("0xEF: acknowledged only") << "EF000000" << true;
        QTest::newRow("door station's own acknowledgement 0xFE") << "FE00060001" << false;
        QTest::newRow("0xF0") << "F0000000" << false;
    }

    void frameRoutedNowhere()
    {
        QFETCH(QString, payload);
        QFETCH(bool, acknowledged);
        // The first two hex digits give the code, e.g. "EF000000" gives 0xEF.
        const quint8 code = static_cast<quint8>(payload.left(2).toUInt(nullptr, 16));

        QVERIFY(sim->writeRaw(frame(payload)).ok());
        // A routed frame behind it shows when the first has been dealt with.
        QVERIFY(sim->writeRaw(frame("D6000100")).ok());
        QTRY_COMPARE_WITH_TIMEOUT(delivered.size(), 2, Timeout);
        QCOMPARE(delivered, (QStringList{"Tfrm_down:D6000100", "Tfrm_main:D6000100"}));

        // A frame left unacknowledged takes no counter: when the first is acknowledged it gets 1
        // and D6 gets 2, otherwise D6 is acknowledged with 1.
        QVector<QByteArray> acks;
        if (acknowledged)
            acks << ackPayload(code, 1) << ackPayload(0xD6, 2);
        else
            acks << ackPayload(0xD6, 1);
        QTRY_COMPARE_WITH_TIMEOUT(acksReceived(), acks, Timeout);
    }

    // Each request built by the tool is answered with a reply the tool accepts for it.
    void exchange_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<RequestInFlight>("inFlight");

        // The record used by both download rows; the long form carries record index 4.
        const IndoorPhoneRecord record = phone("Lobby", "0305", 3, 5, "4321", "2", -3);
        const QString longForm = *longRecordRequest(Station, record, 4);
        QTest::newRow("read total")
            << readTotalRequest(Station) << awaiting(RequestInFlight::ReadTotal, Station);
        QTest::newRow("read record 2")
            << *readRecordRequest(Station, 2) << awaiting(RequestInFlight::ReadRecord, Station, 2);
        QTest::newRow("download long form")
            << longForm << awaiting(RequestInFlight::DownloadLong, Station, 0, longForm);
        QTest::newRow("clear host names")
            << clearHostNamesRequest(Station) << awaiting(RequestInFlight::ClearHostNames, Station);
        QTest::newRow("clear indoor phones")
            << clearIndoorPhonesRequest(StationNumber)
            << awaiting(RequestInFlight::ClearIndoorPhones, Station);
        // Only the door-station number is compared: the run of another gate port accepts it.
        QTest::newRow("clear indoor phones, run of gate port 2")
            << clearIndoorPhonesRequest(StationNumber)
            << awaiting(RequestInFlight::ClearIndoorPhones, "000102");
        // The short form is built from StationNumber, not the six-character code, and its reply is
        // matched by the key shortRecordReplyKey derives from the record.
        QTest::newRow("download short form") << *shortRecordRequest(StationNumber, record)
                                             << awaiting(RequestInFlight::DownloadShort, Station, 0,
                                                         {}, shortRecordReplyKey(record));
    }

    void exchange()
    {
        QFETCH(QString, request);
        QFETCH(RequestInFlight, inFlight);
        // Each row sends one request and checks that the first routed payload is a reply
        // isAwaitedReply accepts for the row's RequestInFlight, and that the directory receiver
        // got the same payloads.
        send(request);
        QTRY_COMPARE_WITH_TIMEOUT(down->payloads.size(), 1, Timeout);
        const QString reply = toHexText(down->payloads.at(0));
        QVERIFY2(isAwaitedReply(reply, inFlight), qPrintable(reply));
        QCOMPARE(main->payloads, down->payloads);
    }

    // What the tool downloads is what it reads back, in the order the door station keeps.
    void downloadThenReadBack()
    {
        // The station starts empty, so the store holds only what this test downloads. The records
        // reach edge values: port 200, ring "12", floor 64, password "0042" with leading zeros.
        sim->setPhones(Station, {});
        const QVector<IndoorPhoneRecord> sent{
            phone("Adams", "0101", 1, 1, "1111", "1", 1),
            phone("Baker", "0102", 1, 2, "0042", "3", -3),
            phone("Clarkeston", "0103", 2, 200, "9999", "12", 64),
        };
        // A later download for a room already held replaces it where it stands.
        const IndoorPhoneRecord replaced = phone("Abbot", "0101", 7, 8, "2222", "1", 2);
        // An empty host name, downloaded by the short form.
        const IndoorPhoneRecord shortForm = phone("", "0201", 4, 9, "5555", "2", -8);

        QStringList requests;
        for (int i = 0; i < sent.size(); ++i)
            requests << *longRecordRequest(Station, sent[i], i + 1);
        requests << *longRecordRequest(Station, replaced, 4)
                 << *shortRecordRequest(StationNumber, shortForm);
        // Each request waits for its reply before the next is sent, so the store sees the
        // downloads in send order.
        for (int i = 0; i < requests.size(); ++i) {
            send(requests[i]);
            QTRY_COMPARE_WITH_TIMEOUT(down->payloads.size(), i + 1, Timeout);
        }

        // replaced has room "0101", the same as sent[0], so it takes that slot and the station
        // holds four records, not five.
        const QVector<IndoorPhoneRecord> expected{replaced, sent[1], sent[2], shortForm};
        const QVector<StoredPhone> held = sim->station(Station).phones;
        QCOMPARE(held.size(), expected.size());
        // The slot keeps its place but takes the later download's record index, 4.
        QCOMPARE(held[0].recordIndex, quint16(4));
        QCOMPARE(held[3].hostName, QString());

        down->payloads.clear();
        send(readTotalRequest(Station));
        QTRY_COMPARE_WITH_TIMEOUT(down->payloads.size(), 1, Timeout);
        QCOMPARE(*decodeRecordTotal(toHexText(down->payloads.at(0))), int(expected.size()));

        // Read-back indices start at 1, so record k is expected[k-1]. Reply fields come back as
        // text: distributor and port as decimal strings, ring padded to two characters by PadLeft,
        // so "12" is unchanged.
        for (int k = 1; k <= expected.size(); ++k) {
            down->payloads.clear();
            send(*readRecordRequest(Station, k));
            QTRY_COMPARE_WITH_TIMEOUT(down->payloads.size(), 1, Timeout);
            const QString reply = toHexText(down->payloads.at(0));
            QVERIFY2(isAwaitedReply(reply, awaiting(RequestInFlight::ReadRecord, Station, k)),
                     qPrintable(reply));
            const ReadBackRecord got = *decodeRecordReply(reply);
            const IndoorPhoneRecord &want = expected[k - 1];
            QCOMPARE(got.hostName, want.hostName);
            QCOMPARE(got.room, want.room);
            QCOMPARE(got.distributor, QString::number(want.distributor));
            QCOMPARE(got.port, QString::number(want.port));
            QCOMPARE(got.password, want.password);
            QCOMPARE(got.ring, PadLeft(want.ring, 2));
            QCOMPARE(got.floor, want.floor);
        }
    }

    void readRecordBeyondTheListIsNotAnswered()
    {
        // Index 4 lies past the three held records and index 0 before the first; both requests are
        // taken but not answered, so the only routed payload is the read-total reply, and three
        // requests are counted.
        send(*readRecordRequest(Station, 4)); // three are held
        send(*readRecordRequest(Station, 0));
        send(readTotalRequest(Station));
        QTRY_COMPARE_WITH_TIMEOUT(down->payloads.size(), 1, Timeout);
        QVERIFY(isAwaitedReply(toHexText(down->payloads.at(0)),
                               awaiting(RequestInFlight::ReadTotal, Station)));
        QCOMPARE(sim->requests().size(), 3);
    }

    void clearing()
    {
        // Three stations: Station with three records, 000102 sharing its number at another gate,
        // and 000201 with another number.
        sim->addStation("000102");
        sim->setPhones("000102", samplePhones(2));
        sim->setPhones("000201", samplePhones(1));

        // Clearing host names keeps all three records and sets each name to empty and nameIndex to
        // 0, only for Station; 000102 keeps "Room0101".
        send(clearHostNamesRequest(Station));
        QTRY_COMPARE_WITH_TIMEOUT(down->payloads.size(), 1, Timeout);
        const QVector<StoredPhone> named = sim->station(Station).phones;
        QCOMPARE(named.size(), 3);
        for (const StoredPhone &p : named)
            QVERIFY(p.hostName.isEmpty() && p.nameIndex == 0);
        QCOMPARE(sim->station("000102").phones.first().hostName, QString("Room0101"));

        // A record read back after the clear carries an empty host name.
        send(*readRecordRequest(Station, 1));
        QTRY_COMPARE_WITH_TIMEOUT(down->payloads.size(), 2, Timeout);
        QCOMPARE(decodeRecordReply(toHexText(down->payloads.at(1)))->hostName, QString());

        // Clearing by door-station number clears every gate port of that number, no other.
        send(clearIndoorPhonesRequest(StationNumber));
        // Reply three: 000101 and 000102 are emptied, while 000201 keeps its one record.
        QTRY_COMPARE_WITH_TIMEOUT(down->payloads.size(), 3, Timeout);
        QVERIFY(sim->station(Station).phones.isEmpty());
        QVERIFY(sim->station("000102").phones.isEmpty());
        QCOMPARE(sim->station("000201").phones.size(), 1);
    }

    void cardRegistration_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("registered") << 0;
        QTest::newRow("refused with status 5") << 5;
    }

    void cardRegistration()
    {
        QFETCH(int, status);
        // The simulator answers with whatever status this fault sets: 0 registers the card, 5
        // refuses it.
        sim->faults().cardStatus = static_cast<quint8>(status);
        const QString lift = QStringLiteral("010000000000000080"); // floors -1 and 64
        // The fields are station number, card text, sequence 7, a twelve-character location and
        // lift floors. The stored room is the location's last four characters: "0101" here, "0202"
        // below.
        const QString request =
            *cardRegistrationRequest({StationNumber, "0087654321", 7, "000100010101", lift});

        send(request);
        QTRY_COMPARE_WITH_TIMEOUT(delivered.size(), 2, Timeout);
        // The reply goes to both the transfer run and the card receiver.
        QCOMPARE(cards->payloads, down->payloads);
        const CardRegistrationReply reply = *decodeCardRegistrationReply(down->payloads.at(0));
        QCOMPARE(reply.stationNumber, StationNumber);
        QCOMPARE(reply.sequence, 7);
        QCOMPARE(reply.status, status);

        const QVector<StoredCard> held = sim->station(Station).cards;
        // A refused registration leaves the station holding no card.
        if (status != 0) {
            QVERIFY(held.isEmpty());
            return;
        }
        // The stored card holds number, room, lift and sequence, with the card text read as the
        // number 87654321.
        QCOMPARE(held, (QVector<StoredCard>{{87654321u, "0101", lift, 7}}));

        // The same card again replaces its registration.
        send(*cardRegistrationRequest(
            {StationNumber, "0087654321", 8, "000100010202", QString(18, '0')}));
        // Same card number with sequence 8: still one entry, its room, lift and sequence replaced.
        QTRY_COMPARE_WITH_TIMEOUT(down->payloads.size(), 2, Timeout);
        QCOMPARE(sim->station(Station).cards,
                 (QVector<StoredCard>{{87654321u, "0202", QString(18, '0'), 8}}));
    }

    // shown is the ten-digit decimal form; the largest quint32 fills all ten digits, smaller
    // numbers are zero-padded.
    void cardReport_data()
    {
        QTest::addColumn<quint8>("code");
        QTest::addColumn<quint32>("number");
        QTest::addColumn<QString>("shown");
        QTest::newRow("0x20, card 1") << quint8(0x20) << 1u << "0000000001";
        QTest::newRow("0x21") << quint8(0x21) << 87654321u << "0087654321";
        QTest::newRow("0x22, largest card") << quint8(0x22) << 4294967295u << "4294967295";
    }

    void cardReport()
    {
        QFETCH(quint8, code);
        QFETCH(quint32, number);
        QFETCH(QString, shown);
        // An unsolicited report is routed only to the card receiver, so delivered holds one entry,
        // and it is acknowledged with its own code and counter 1.
        QVERIFY(sim->sendCardReport(number, code).ok());
        QTRY_COMPARE_WITH_TIMEOUT(delivered.size(), 1, Timeout);
        QCOMPARE(cards->payloads.size(), 1);
        QCOMPARE(*decodeCardReport(cards->payloads.at(0)), shown);
        QTRY_COMPARE_WITH_TIMEOUT(acksReceived(), QVector<QByteArray>{ackPayload(code, 1)},
                                  Timeout);
    }

    // The tool sends read total, and once the simulator has dealt with it, sends it again
    // as its timer would. Counted: replies routed, and replies the tool accepts.
    void faults_data()
    {
        // routed counts replies that reached the transfer run; accepted counts those
        // isAwaitedReply accepts for read total and that decode to 3.
        QTest::addColumn<SimulatorFaults>("faults");
        QTest::addColumn<bool>("acknowledge");
        QTest::addColumn<int>("routed");
        QTest::addColumn<int>("accepted");

        SimulatorFaults none;
        QTest::newRow("no fault") << none << false << 2 << 2;
        QTest::newRow("acknowledged by the door station") << none << true << 2 << 2;

        SimulatorFaults garbage;
        // Bytes between frames must not stop either reply from being found.
        garbage.garbage = QByteArray::fromHex("0013AA5537FF55");
        QTest::newRow("garbage between frames") << garbage << true << 2 << 2;

        SimulatorFaults split;
        // Each frame is written in four pieces 5 ms apart.
        split.splitPieces = 4;
        split.splitGapMs = 5;
        QTest::newRow("frames split across chunks") << split << true << 2 << 2;

        SimulatorFaults merged;
        // Both replies go out in one write, without the simulator's acknowledgements.
        merged.mergeReplies = 2;
        QTest::newRow("replies merged in one write") << merged << false << 2 << 2;

        SimulatorFaults late;
        late.replyDelayMs = 30;
        QTest::newRow("late replies") << late << true << 2 << 2;

        SimulatorFaults badCrc;
        // Only the first reply is corrupted; the tool routes the second.
        badCrc.corruptCrc.numbers = {1};
        QTest::newRow("first reply with a bad check byte") << badCrc << false << 1 << 1;
        QTest::newRow("bad check byte, acknowledged") << badCrc << true << 1 << 1;

        SimulatorFaults dropped;
        dropped.dropReply.numbers = {1};
        // With dropping by number or by interval, one of the two replies never reaches the line.
        QTest::newRow("first reply dropped") << dropped << true << 1 << 1;

        SimulatorFaults everySecond;
        everySecond.dropReply.every = 2;
        QTest::newRow("every second reply dropped") << everySecond << false << 1 << 1;

        SimulatorFaults stranger;
        // Both replies are routed but carry another station's code, so none is accepted for
        // Station.
        stranger.answerAs = "000201";
        QTest::newRow("another door station answers") << stranger << false << 2 << 0;
    }

    void faults()
    {
        QFETCH(SimulatorFaults, faults);
        QFETCH(bool, acknowledge);
        QFETCH(int, routed);
        QFETCH(int, accepted);
        sim->setFaults(faults);
        sim->setAcknowledge(acknowledge);

        send(readTotalRequest(Station));
        // With a reply delay the first reply may still be queued, so the wait passes at once and
        // the second request goes out; the next wait covers both.
        QTRY_VERIFY_WITH_TIMEOUT(simulatorDone(1) || faults.replyDelayMs > 0, Timeout);
        send(readTotalRequest(Station));
        QTRY_VERIFY_WITH_TIMEOUT(simulatorDone(2), Timeout);
        QTRY_COMPARE_WITH_TIMEOUT(down->payloads.size(), routed, Timeout);

        int acceptedCount = 0;
        for (const QByteArray &payload : down->payloads) {
            const QString reply = toHexText(payload);
            if (isAwaitedReply(reply, awaiting(RequestInFlight::ReadTotal, Station)) &&
                *decodeRecordTotal(reply) == 3)
                ++acceptedCount;
        }
        QCOMPARE(acceptedCount, accepted);
        // Whatever the door station sent, the tool routed only replies: never its acknowledgements.
        QCOMPARE(main->payloads, down->payloads);
        // The tool acknowledges exactly the frames it routed: a reply with a bad check byte, a
        // dropped one or a simulator acknowledgement adds none.
        QTRY_COMPARE_WITH_TIMEOUT(acksReceived().size(), routed, Timeout);
        // Both requests are taken in every row, whatever happens to the replies.
        QCOMPARE(sim->requests().size(), 2);
    }

    void lateReplyFollowsItsAcknowledgement()
    {
        // With a 200 ms delay the first write must be the whole acknowledgement frame, counter 1,
        // while nothing has been routed yet; the reply follows later.
        sim->faults().replyDelayMs = 200;
        sim->setAcknowledge(true);
        QSignalSpy written(sim.get(), &DoorStationSimulator::bytesWritten);
        send(readTotalRequest(Station));
        QTRY_COMPARE_WITH_TIMEOUT(written.size(), 1, Timeout);
        QCOMPARE(written.at(0).at(0).toByteArray(), acknowledgementFrame(0x06, 1));
        QVERIFY(down->payloads.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(down->payloads.size(), 1, Timeout);
    }

    // At a line speed every frame takes its time: the acknowledgement and the reply leave only
    // after the request has come in whole, one after the other.
    void framesTakeTheirTimeOnTheLine()
    {
        sim->faults().baud = 9600;
        sim->setAcknowledge(true);
        QElapsedTimer clock;
        clock.start();
        send(readTotalRequest(Station)); // 13 bytes; its acknowledgement 11, its reply 15
        QTRY_COMPARE_WITH_TIMEOUT(down->payloads.size(), 1, Timeout);
        // 13 + 11 + 15 = 39 bytes of 10 bits at 9600 baud take about 40.6 ms, so the reply cannot
        // arrive sooner.
        QVERIFY2(clock.elapsed() >= qint64(sim->wireMs(13 + 11 + 15)),
                 qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(qRound(sim->wireMs(96)), 100); // 96 bytes of 10 bits at 9600 baud
    }

    // Busy after storing a record: requests in that time are ignored, not acknowledged or
    // answered; a request after it is answered.
    void busyDoorStationIgnoresFrames()
    {
        // For 300 ms after storing a record the simulator ignores frames; the record sets only
        // name, room, password and ring.
        sim->faults().busyMs = 300;
        IndoorPhoneRecord record;
        record.hostName = QStringLiteral("Adams");
        record.room = QStringLiteral("0101");
        record.password = QStringLiteral("1234");
        record.ring = QStringLiteral("1");
        send(*longRecordRequest(Station, record, 1));
        QTRY_COMPARE_WITH_TIMEOUT(down->payloads.size(), 1, Timeout);
        send(readTotalRequest(Station));
        // The read total is recorded as ignored and not as a request, so the count stays at the
        // one download.
        QTRY_COMPARE_WITH_TIMEOUT(sim->ignoredWhileBusy().size(), 1, Timeout);
        QCOMPARE(sim->requests().size(), 1);
        // 350 ms outlasts the 300 ms busy window, so the next read total is answered.
        QTest::qWait(350);
        send(readTotalRequest(Station));
        QTRY_COMPARE_WITH_TIMEOUT(down->payloads.size(), 2, Timeout);
    }

    // A line of several door stations, set up as --station CODE:N does: each answers its own
    // number and gate with its own records; a code no station has gets neither an
    // acknowledgement nor a reply, and a clear reaches only the door station of its number.
    void lineOfSeveralDoorStations()
    {
        // The simulator is rebuilt so the records set in init do not carry over, and the link is
        // reopened on the new slave path.
        sim.reset();
        sim = std::make_unique<DoorStationSimulator>();
        QVERIFY(sim->open().ok());
        const auto options = parseSimulatorOptions(
            {"--ack", "--station", "000101:3", "--station", "000102:0", "--station", "000201:12"});
        QVERIFY2(options.ok(), qPrintable(options.error()));
        applySimulatorOptions(*sim, *options);
        link = std::make_unique<SerialLink>(&registry);
        QVERIFY(link->open(PortSettings{.port = sim->slavePath()}).ok());

        // Three codes are configured; 000301 and 000103 match no station, so they get no
        // acknowledgement and no reply.
        for (const char *code : {"000101", "000102", "000201", "000301", "000103"})
            send(readTotalRequest(QString::fromLatin1(code)));
        send("E70003"); // clear the phones of door station 0003: none on the line
        // Number 0002 matches 000201, so this clear is answered, and 000201's twelve records are
        // removed.
        send("E70002");
        // Four replies: three totals and the clear for 0002; four requests and four
        // acknowledgements, none for the unknown codes.
        QTRY_COMPARE_WITH_TIMEOUT(down->payloads.size(), 4, Timeout);
        QTRY_VERIFY_WITH_TIMEOUT(simulatorDone(4), Timeout);
        QStringList totals;
        // The first three payloads are the totals, in send order: 3, 0 and 12.
        for (int i = 0; i < 3; ++i)
            totals << QString::number(*decodeRecordTotal(toHexText(down->payloads.at(i))));
        QCOMPARE(totals, (QStringList{"3", "0", "12"}));
        QCOMPARE(sim->requests().size(), 4);
        QCOMPARE(acksReceived().size(), 4);
        QVERIFY(sim->station("000201").phones.isEmpty());
        QCOMPARE(sim->station("000101").phones.size(), 3);
        // The read totals for unknown codes added no station.
        QCOMPARE(sim->stationCodes(), (QStringList{"000101", "000102", "000201"}));
    }

    // The options of doorsim and of --simulate-args, read into a simulator's set-up.
    void simulatorOptions_data()
    {
        // problem is text the parse error must contain, mostly the option at fault.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("problem"); // empty: taken
        QTest::newRow("a building's line")
            << QStringList{"--ack", "--baud", "9600", "--busy-ms=40", "--drop",
                           "0.02",  "--seed", "5",    "--records",    "20"}
            << "";
        QTest::newRow("a fraction above one") << QStringList{"--drop", "1.5"} << "--drop";
        QTest::newRow("no baud rate") << QStringList{"--baud", "0"} << "--baud";
        QTest::newRow("a value missing") << QStringList{"--busy-ms"} << "--busy-ms";
        QTest::newRow("a word") << QStringList{"fast"} << "unexpected argument fast";
        QTest::newRow("an unknown option") << QStringList{"--speed", "1"} << "--speed";
        QTest::newRow("a door station's records beyond 640")
            << QStringList{"--station", "000101:641"} << "--station";
    }
    void simulatorOptions()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, problem);
        // On success the options are applied to a fresh simulator and checked field by field; the
        // one accepted row is "a building's line", and --records 20 gives Station 20 records.
        const Result<SimulatorOptions> options = parseSimulatorOptions(args);
        QCOMPARE(options.ok(), problem.isEmpty());
        if (!options) {
            QVERIFY2(options.error().contains(problem), qPrintable(options.error()));
            return;
        }
        DoorStationSimulator configured;
        applySimulatorOptions(configured, *options);
        QVERIFY(configured.acknowledges());
        QCOMPARE(configured.faults().baud, 9600);
        QCOMPARE(configured.faults().busyMs, 40);
        QCOMPARE(configured.faults().dropFraction, 0.02);
        QCOMPARE(configured.faults().dropSeed, 5u);
        QCOMPARE(configured.station(Station).phones.size(), 20);
    }
};

// Runs the tests without a GUI application; the QTRY_* waits process events, which lets the link
// and the simulator move bytes over the pseudo-terminal.
QTEST_GUILESS_MAIN(TestDoorSim)
#include "test_doorsim.moc"
