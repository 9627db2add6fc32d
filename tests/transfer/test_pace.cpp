// Verify's verdicts and fast pacing: the comparison of a block with a door station's records, the
// arithmetic of the adaptive pause and resend interval, and fast runs against a simulated door
// station that is busy after each record it stores.

#include "DoorStationSimulator.h"

#include "core/link/SerialLink.h"
#include "core/store/DirectoryStore.h"
#include "core/transfer/AdaptivePace.h"
#include "core/transfer/SiteSync.h"
#include "core/transfer/TransferEngine.h"
#include "core/transfer/TransferPresenter.h"
#include "core/transfer/TransferSession.h"
#include "core/transfer/TransferTexts.h"
#include "core/transfer/Verification.h"

#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QtMath>

#include <algorithm>

#include <memory>

namespace {

constexpr int Timeout = 60000; // a fast run takes seconds; a machine under load takes longer
const QString Station = QStringLiteral("000101");

TIndoorPhoneItem phone(const QString &room, const QString &host, int distributor, int port,
                       const QString &pwd = QStringLiteral("6824"),
                       const QString &ring = QStringLiteral("1"), int floor = 1)
{
    return {QStringLiteral("00010001") + room, room, host, distributor, port, pwd, ring, floor};
}

StationRecord record(int index, const QString &room, const QString &host, int distributor, int port,
                     const QString &pwd = QStringLiteral("6824"),
                     const QString &ring = QStringLiteral("01"), int floor = 1)
{
    ReadBackRecord held;
    held.room = room;
    held.hostName = host;
    held.distributor = QString::number(distributor);
    held.port = QString::number(port);
    held.password = pwd;
    held.ring = ring;
    held.floor = floor;
    return {index, held};
}

StationRecord unanswered(int index)
{
    return {index, std::nullopt};
}

QStringList lines(const QList<RoomVerdict> &verdicts)
{
    QStringList texts;
    for (const RoomVerdict &verdict : verdicts)
        texts << verdict.line();
    return texts;
}

// A block's phones, as many as asked, on distributor ports of their own.
QList<TIndoorPhoneItem> phones(int count)
{
    QList<TIndoorPhoneItem> list;
    for (int i = 0; i < count; ++i) {
        const QString room =
            QStringLiteral("%1").arg(101 + (i / 10) * 100 + i % 10, 4, 10, QLatin1Char('0'));
        list << phone(room, QStringLiteral("Room") + room, 1 + i / 4, 1 + i % 4);
    }
    return list;
}

} // namespace

Q_DECLARE_METATYPE(QList<TIndoorPhoneItem>)
Q_DECLARE_METATYPE(QList<StationRecord>)

class TestPace : public QObject
{
    Q_OBJECT

    ReceiverRegistry registry;
    std::unique_ptr<DoorStationSimulator> sim;
    std::unique_ptr<SerialLink> link;
    std::unique_ptr<TransferEngine> engine;

    void makeEngine(double scale)
    {
        engine = std::make_unique<TransferEngine>(
            [this](const QByteArray &bytes) { return link->write(bytes); }, TransferPacing(scale));
        engine->setPaceMode(PaceMode::Fast);
        registry.registerReceiver(ReceiverRole::TransferRun, engine.get());
    }

    // Runs what was set up to the end of its pass.
    void runToEnd()
    {
        bool ended = false;
        connect(engine.get(), &TransferEngine::runEnded, this, [&ended] { ended = true; });
        engine->start();
        QTRY_VERIFY_WITH_TIMEOUT(ended, Timeout);
    }

private slots:
    void init()
    {
        registry = ReceiverRegistry();
        sim = std::make_unique<DoorStationSimulator>();
        QVERIFY(sim->open().ok());
        sim->setAcknowledge(true);
        sim->addStation(Station);
        link = std::make_unique<SerialLink>(&registry);
        QVERIFY(link->open(PortSettings{.port = sim->slavePath()}).ok());
    }

    void cleanup()
    {
        engine.reset();
        link.reset();
        sim.reset();
    }

    void verdicts_data()
    {
        QTest::addColumn<QList<TIndoorPhoneItem>>("directory");
        QTest::addColumn<QList<StationRecord>>("station");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<bool>("hostInfo"); // the download that mends it sends host names

        const QList<TIndoorPhoneItem> two{phone("0101", "adams", 1, 1),
                                          phone("0102", "Baker", 1, 2, "0042", "2", -1)};
        QTest::newRow("the same, a door station's capital first letter and ring as two digits")
            << two
            << QList<StationRecord>{record(1, "0101", "Adams", 1, 1),
                                    record(2, "0102", "Baker", 1, 2, "0042", "02", -1)}
            << QStringList{"0101  same", "0102  same"} << "2 same, 0 differ, 0 missing, 0 extra"
            << false;
        // A door station that lost every host name (a download without host information) does
        // not hold what the directory says.
        QTest::newRow("no host name held after a download without host information")
            << two
            << QList<StationRecord>{record(1, "0101", "", 1, 1),
                                    record(2, "0102", "", 1, 2, "0042", "02", -1)}
            << QStringList{"0101  differs  hostname directory=adams station=(none)",
                           "0102  differs  hostname directory=Baker station=(none)"}
            << "0 same, 2 differ, 0 missing, 0 extra" << true;
        QTest::newRow("each field that differs, with both values")
            << two
            << QList<StationRecord>{record(1, "0101", "Adair", 2, 3, "1234", "03", 4),
                                    record(2, "0102", "Baker", 1, 2, "0042", "02", -2)}
            << QStringList{"0101  differs  hostname directory=adams station=Adair, distributor "
                           "directory=1 station=2, port directory=1 station=3, pwd directory=6824 "
                           "station=1234, ring directory=1 station=3, floor directory=1 station=4",
                           "0102  differs  floor directory=-1 station=-2"}
            << "0 same, 2 differ, 0 missing, 0 extra" << true;
        QTest::newRow("missing and extra, in room order")
            << two
            << QList<StationRecord>{record(1, "0201", "Clark", 2, 1),
                                    record(2, "0101", "Adams", 1, 1)}
            << QStringList{"0101  same", "0102  missing", "0201  extra"}
            << "1 same, 0 differ, 1 missing, 1 extra" << false;
        QTest::newRow("a room the door station holds twice")
            << two
            << QList<StationRecord>{record(1, "0101", "Adams", 1, 1),
                                    record(2, "0102", "Baker", 1, 2, "0042", "02", -1),
                                    record(3, "0101", "Adams", 1, 1)}
            << QStringList{"0101  same", "0101  extra", "0102  same"}
            << "2 same, 0 differ, 0 missing, 1 extra" << false;
        QTest::newRow("an unanswered record: the room not read is not called missing")
            << two << QList<StationRecord>{record(1, "0101", "Adams", 1, 1), unanswered(2)}
            << QStringList{"0101  same", "0102  not read", "record 2  not answered"}
            << "1 same, 0 differ, 0 missing, 0 extra, 1 not answered, 1 not read" << false;
        QTest::newRow("an empty door station")
            << two << QList<StationRecord>{} << QStringList{"0101  missing", "0102  missing"}
            << "0 same, 0 differ, 2 missing, 0 extra" << false;
        QTest::newRow("an empty block")
            << QList<TIndoorPhoneItem>{} << QList<StationRecord>{record(1, "0101", "Adams", 1, 1)}
            << QStringList{"0101  extra"} << "0 same, 0 differ, 0 missing, 1 extra" << false;
    }
    void verdicts()
    {
        QFETCH(QList<TIndoorPhoneItem>, directory);
        QFETCH(QList<StationRecord>, station);
        QFETCH(QStringList, expected);
        QFETCH(QString, summary);
        QFETCH(bool, hostInfo);
        const QList<RoomVerdict> found = verifyStation(directory, station);
        QCOMPARE(lines(found), expected);
        QCOMPARE(countVerdicts(found).summary(), summary);
        const bool allSame = std::all_of(found.cbegin(), found.cend(), [](const RoomVerdict &v) {
            return v.verdict == Verdict::Same;
        });
        QCOMPARE(countVerdicts(found).allSame(), allSame);
        // The download that mends the differences sends host names when one differs.
        QCOMPARE(downloadNeedsHostInfo(found), hostInfo);
    }

    // The pause: 0 at first. A resend on its own (a reply lost now and then) leaves it; a
    // cluster (three of the last six requests) doubles it from the step, never beyond the
    // table's pause of that request. CalmRun requests without a cluster halve it, and a resend
    // just after a halving undoes the halving at once.
    void adaptivePause()
    {
        AdaptivePace pace; // the table as it is: step 20 ms, floor 100 ms
        QCOMPARE(pace.pauseBefore(2000), 0);
        for (int i = 0; i < 60; ++i) {
            if (i % 5 == 0)
                QCOMPARE(pace.resent(2000), false);
            else
                pace.answeredFirstTry(10);
        }
        QCOMPARE(pace.pauseMs(), 0);

        // Request after request missed: the third of a cluster doubles the pause.
        QList<int> pauses;
        for (int i = 0; i < 6; ++i) {
            pace.resent(2000);
            pauses << pace.pauseMs();
        }
        QCOMPARE(pauses, (QList<int>{0, 0, 20, 20, 20, 40}));
        QCOMPARE(pace.pauseBefore(300), 40);
        QCOMPARE(pace.pauseBefore(30), 30); // never more than the request's own table pause

        // A lost reply among CalmRun requests does not keep the pause up.
        for (int i = 0; i < AdaptivePace::CalmRun - 1; ++i) {
            if (i == 7)
                pace.resent(2000);
            else
                pace.answeredFirstTry(10);
        }
        QCOMPARE(pace.pauseMs(), 40);
        pace.answeredFirstTry(10);
        QCOMPARE(pace.pauseMs(), 20);
        // Too short after all: the next request missed undoes the halving.
        pace.answeredFirstTry(10);
        pace.resent(2000);
        QCOMPARE(pace.pauseMs(), 40);
        for (int i = 0; i < 2 * AdaptivePace::CalmRun; ++i)
            pace.answeredFirstTry(10);
        QCOMPARE(pace.pauseMs(), 0); // below the step: no pause at all

        // Doubling up to the table's pause says once that the run is back on the table.
        AdaptivePace slow;
        QList<bool> fellBack;
        for (int i = 0; i < 15; ++i)
            fellBack << slow.resent(300); // every third: 20 40 80 160 300
        QCOMPARE(fellBack.indexOf(true), 14);
        QCOMPARE(fellBack.count(true), 1);
        QCOMPARE(slow.pauseMs(), 300);
        QCOMPARE(slow.resent(300), false);
        QCOMPARE(slow.pauseMs(), 300);
    }

    // The resend interval: the table's until an answer was timed, then the smoothed round trip
    // plus four deviations within the floor and the table, doubled for each further resend.
    void adaptiveResendInterval()
    {
        AdaptivePace pace;
        QCOMPARE(pace.resendInterval(3000, 0), 3000);
        pace.answeredFirstTry(10); // 10 + 4 * 5 = 30: the floor
        QCOMPARE(pace.resendInterval(3000, 0), 100);
        pace.answeredFirstTry(400);
        const int interval = pace.resendInterval(3000, 0);
        QVERIFY2(interval > 400 && interval < 3000, qPrintable(QString::number(interval)));
        QCOMPARE(pace.resendInterval(3000, 1), std::min(3000, 2 * interval));
        QCOMPARE(pace.resendInterval(3000, 5), 3000);
        QCOMPARE(pace.resendInterval(60, 0), 60); // never longer than the table
        // A scaled table scales the floor too.
        AdaptivePace scaled{TransferPacing(0.05)};
        scaled.answeredFirstTry(0);
        QCOMPARE(scaled.resendInterval(150, 0), 5);
    }

    // An answer that comes sooner after a resend than any answer to it could is the first
    // send's, late: the round trip is learnt, the pause stays.
    void lateAnswerIsNoMissedRequest()
    {
        AdaptivePace pace;
        QVERIFY(!pace.answersFirstSend(0)); // nothing timed yet: nothing known
        pace.answeredFirstTry(82);
        pace.answeredFirstTry(90);
        QVERIFY(pace.answersFirstSend(5));   // 5 ms after the resend: not the resend's answer
        QVERIFY(!pace.answersFirstSend(60)); // could be the resend's
        pace.answeredLate(140);
        QCOMPARE(pace.pauseMs(), 0);
        QVERIFY(*pace.roundTripMs() > 90); // learnt: the next resend waits longer
        // The resend's own exchange is still on the line: the next request waits it out, once.
        QCOMPARE(pace.takeSettleMs(), qCeil(*pace.roundTripMs()));
        QCOMPARE(pace.takeSettleMs(), 0);
    }

    // Against a door station busy 30 ms after each record it stores: the first requests sent
    // at once are ignored, the pause grows past the busy time, a calm run halves it, every job
    // succeeds, and a resend never comes while the door station is still busy.
    void fastPaceLearnsTheBusyDoorStation()
    {
        sim->faults().busyMs = 30;
        makeEngine(1.0);
        const QList<TIndoorPhoneItem> jobs = phones(80);
        QVERIFY(engine->setDownload({Station, jobs, false, true}).ok());
        QList<int> pauses; // the pause after each job
        int resends = 0;
        connect(engine.get(), &TransferEngine::jobEnded, this,
                [&] { pauses << engine->adaptivePace().pauseMs(); });
        connect(engine.get(), &TransferEngine::logged, this, [&](const TransferLogLine &line) {
            resends += line.meaning.contains(QStringLiteral(", resend")) ? 1 : 0;
        });
        runToEnd();

        for (const TransferJob &job : engine->jobs())
            QCOMPARE(job.state, JobState::Succeeded);
        QCOMPARE(sim->station(Station).phones.size(), jobs.size());
        QCOMPARE(pauses.first(), 0);
        const int learnt = int(pauses.indexOf(40));
        QVERIFY2(learnt > 0, qPrintable(QString::number(pauses.last())));
        // After 20 calm answers the pause is halved (and learnt again).
        bool halved = false;
        for (qsizetype i = learnt + 1; i < pauses.size(); ++i)
            halved = halved || pauses[i] == pauses[i - 1] / 2;
        QVERIFY(halved);
        // No request was ignored twice: the resend always came after the busy time. Each ignored
        // request cost a resend and taught the pause (on a quiet machine two to learn it and
        // about one after each halving); most requests went through at the first try.
        const QVector<QByteArray> &ignored = sim->ignoredWhileBusy();
        QCOMPARE(QSet<QByteArray>(ignored.cbegin(), ignored.cend()).size(), ignored.size());
        QVERIFY(ignored.size() <= resends);
        QVERIFY2(resends < jobs.size() / 2, qPrintable(QString::number(resends)));
    }

    // Runs one after another on a session: a run against the door station of the run before
    // starts from the pause and round trip that one learnt; a run against another starts anew.
    void sessionCarriesWhatWasLearnt()
    {
        sim->faults().busyMs = 30;
        sim->addStation("000201");
        TransferSession session([this](const QByteArray &bytes) { return link->write(bytes); },
                                TransferPacing(1.0));
        registry.registerReceiver(ReceiverRole::TransferRun, &session);
        QList<int> startPauses;
        for (const QString &station : {Station, Station, QStringLiteral("000201")}) {
            TransferEngine &engine = session.next(PaceMode::Fast);
            QVERIFY(engine.setDownload({station, phones(30), false, true}).ok());
            bool ended = false;
            connect(&engine, &TransferEngine::runEnded, this, [&ended] { ended = true; });
            session.start();
            startPauses << engine.adaptivePace().pauseMs();
            QTRY_VERIFY_WITH_TIMEOUT(ended, Timeout);
            if (startPauses.size() == 1)
                QVERIFY2(engine.adaptivePace().pauseMs() > 0, "the busy door station taught one");
            if (startPauses.size() == 1)
                startPauses << engine.adaptivePace().pauseMs(); // what it learnt
        }
        // Learnt on the first run, taken up by the second, not by the other door station's.
        QCOMPARE(startPauses.size(), 4);
        QCOMPARE(startPauses[0], 0);
        QCOMPARE(startPauses[2], startPauses[1]);
        QCOMPARE(startPauses[3], 0);
    }

    // A sync stopped by one who watches a phase begin ends there: nothing more is sent, and
    // it says it has finished once.
    void syncStoppedAsAPhaseBegins()
    {
        QTemporaryDir home;
        DirectoryStore store;
        QVERIFY(store.open(home.filePath("indoorphone.mdb")).ok());
        QVERIFY(store.insertNode({"0001", "0001", 0, "Park", "Park", {}, {}, {}, {}, {}, {}}).ok());
        QVERIFY(store
                    .insertNode({"00010001", "0001", 1, "Block A", "Block A", "1", "1", "6824", "1",
                                 "9", "0"})
                    .ok());
        QVERIFY(store.setDoorStation("00010001", "0001", "1").ok());
        SiteSync sync(store, [this](const QByteArray &bytes) { return link->write(bytes); },
                      TransferPacing(0.05), {PaceMode::Fast, false});
        QVERIFY(sync.plan({}).ok());
        registry.registerReceiver(ReceiverRole::TransferRun, &sync);
        int finished = 0;
        connect(&sync, &SiteSync::finished, this, [&finished] { ++finished; });
        connect(&sync, &SiteSync::blockChanged, this, [&sync](int index) {
            if (sync.blocks().at(index).state == SyncBlock::State::Verifying)
                sync.stop();
        });
        sync.start();
        QTest::qWait(100);
        QCOMPARE(finished, 1);
        QVERIFY(sim->requests().isEmpty());
        QVERIFY(sync.stopped());
    }

    // A door station that misses the first try of every request drives the pause up to the
    // table's: the run says so once, in the status and the log, and still ends with every job.
    void fastPaceFallsBackAndSaysSo()
    {
        sim->faults().dropFirstSends = true;
        makeEngine(0.05); // the table's 2000 ms pause is 100 ms, the step 1 ms
        // Every third miss doubles it: 1 2 4 ... 64 100, by the 24th request.
        QVERIFY(engine->setDownload({Station, phones(30), false, true}).ok());
        QStringList statuses;
        QStringList events;
        connect(engine.get(), &TransferEngine::statusTextChanged, this,
                [&](const QString &text) { statuses << text; });
        connect(engine.get(), &TransferEngine::logged, this, [&](const TransferLogLine &line) {
            if (line.direction == TransferLogLine::Event)
                events << line.meaning;
        });
        runToEnd();
        for (const TransferJob &job : engine->jobs())
            QCOMPARE(job.state, JobState::Succeeded);
        QCOMPARE(statuses.count(TransferText::FastFellBack), 1);
        QCOMPARE(events.count(TransferText::FastFellBack), 1);
        QCOMPARE(engine->adaptivePace().pauseMs(), 100);
    }

    // Verify through the engine: nothing is stored or cleared, and the presenter's verdicts are
    // those of the records read.
    void verifyRunChangesNothing()
    {
        QVector<StoredPhone> held = samplePhones(3);
        sim->setPhones(Station, held);
        makeEngine(0.05);
        QList<TIndoorPhoneItem> block;
        for (const StoredPhone &phone : held)
            block << TIndoorPhoneItem{"00010001" + phone.room,
                                      phone.room,
                                      phone.hostName,
                                      phone.distributor,
                                      phone.port,
                                      phone.password,
                                      "1",
                                      1};
        block[2].pwd = QStringLiteral("9999");
        QVERIFY(engine->setVerify({Station, block}).ok());
        const TransferPresenter presenter(*engine);
        QString finalStatus;
        connect(&presenter, &TransferPresenter::statusTextChanged, this,
                [&](const QString &text) { finalStatus = text; });
        runToEnd();
        QCOMPARE(lines(presenter.verdicts()),
                 (QStringList{"0101  same", "0102  same",
                              "0103  differs  pwd directory=9999 station=1234"}));
        QCOMPARE(finalStatus, QStringLiteral("2 same, 1 differ, 0 missing, 0 extra"));
        QCOMPARE(sim->station(Station).phones, held);
        for (const QByteArray &request : sim->requests())
            QCOMPARE(toHexText(request).mid(14, 2),
                     QStringLiteral("0") + (request.size() == 8 ? "7" : "1"));
    }

    // The simulator's lost replies: about the fraction asked for, each costing a resend.
    void simulatorDropsAFraction()
    {
        sim->faults().dropFraction = 0.25;
        sim->faults().dropSeed = 7;
        makeEngine(0.01);
        engine->setPaceMode(PaceMode::Standard);
        QVERIFY(engine->setDownload({Station, phones(40), false, true}).ok());
        runToEnd();
        const int resent = int(sim->requests().size()) - 40;
        QVERIFY2(resent > 4 && resent < 25, qPrintable(QString::number(resent)));
    }
};

QTEST_GUILESS_MAIN(TestPace)
#include "test_pace.moc"
