// The transfer engine against the door-station simulator over a pseudo-terminal, with the
// pacing table scaled down: the order of requests, the matching of replies, resends and
// give-ups, counts, re-sending of failures, read-back into the directory, and the Clear run.

#include "DirectoryFixture.h"
#include "DoorStationSimulator.h"

#include "core/link/SerialLink.h"
#include "core/store/DirectoryStore.h"
#include "core/transfer/ReadBackKeeping.h"
#include "core/transfer/TransferEngine.h"
#include "core/transfer/TransferJobs.h"
#include "core/transfer/TransferPresenter.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Runs TransferEngine download, read-back, clear and card runs end to end against a
// DoorStationSimulator reached through a SerialLink on a pseudo-terminal, with every pacing delay
// scaled to 5%. init() builds a fresh simulator, link, engine, presenter and RunLog for each test.
// The temporary DirectoryStore lives for the whole case and is reseeded with one block and two
// phones. A test sets faults or stored phones on the simulator, starts a run, and waits under QTRY
// until RunLog has counted the expected runEnded signals. It then compares the requests the
// simulator received, the presenter's texts and rows, and, after keepRead(), the directory.
Q_DECLARE_METATYPE(SimulatorFaults)
Q_DECLARE_METATYPE(RunEnd)

namespace {

// Every pause and resend wait the engine makes is multiplied by this, so a test that has to
// outwait the engine, as stopAndResume does, reads its delays from engine->pacing() rather than
// assuming them.
constexpr double Scale = 0.05; // 2000 ms pauses take 100 ms
// The limit for every QTRY wait: the macro processes events and polls its condition until it holds
// or this many milliseconds pass, so the simulator's and link's signals are delivered while it
// waits.
constexpr int Timeout = 10000; // generous for a loaded machine; passing runs take far less

// Address of the only door station the simulator holds in these tests; every expected request
// below is addressed to it, and the stray-reply tests use a different one.
const QString Station = QStringLiteral("000101");

// Builds a download job whose second field is the last four characters of the id, e.g.
// "000100010102" gives "0102", the room that appears in status texts such as "Download the indoor
// phone 0102..." and in row sub-items.
TIndoorPhoneItem job(const QString &id, const QString &host, int distributor, int port,
                     const QString &pwd, const QString &ring, int floor)
{
    return {id, id.right(4), host, distributor, port, pwd, ring, floor};
}

// Three indoor phones of block 00010001, in host-name order.
const QList<TIndoorPhoneItem> ThreeJobs{
    job("000100010101", "Adams", 1, 1, "6824", "1", 1),
    job("000100010102", "Baker", 1, 2, "0042", "2", -3),
    job("000100010201", "Clark", 2, 1, "6824", "3", 2),
};

// Their requests as the door station must receive them.
const QStringList ShortForms{"E000010101010101682401", "E000010102010202004283",
                             "E000010201020103682402"};
// Sent in place of ShortForms when withHost is set; the download tests pick the table by that
// flag, and the order matches ThreeJobs.
const QStringList LongForms{"06000101FFFFFF03014164616D73000000000001010101682401000101",
                            "06000101FFFFFF030242616B6572000000000001020102004202000283",
                            "06000101FFFFFF0303436C61726B000000000002010201682403000302"};
// Always the first request of a clearFirst download or of a Clear run.
const QString ClearPhones = QStringLiteral("E70001000000");
// Follows ClearPhones only when host names are sent too; without withHost it never goes out.
const QString ClearHostNames = QStringLiteral("06000101FFFFFF05");
// First request of every read-back; record requests follow only once the total is answered.
const QString ReadTotal = QStringLiteral("06000101FFFFFF07");

// Makes a phone as the simulator holds it. The name index comes from the first letter, e.g.
// "Adams" gives 0x41 - 0x40 = 1 and "Zed" gives 0x5A - 0x40 = 26.
StoredPhone stored(const QString &host, const QString &room, quint8 floor, quint16 index)
{
    StoredPhone phone;
    phone.nameIndex = static_cast<quint8>(host.at(0).toUpper().unicode() - 0x40);
    phone.hostName = host;
    phone.room = room;
    // Each record on a port of its own, as a block's phones must be.
    phone.distributor = static_cast<quint8>(3 + (index - 1) / 4);
    // Index 1 gives distributor 3, port 1; index 4 gives distributor 3, port 4; index 5 moves on
    // to distributor 4, port 1.
    phone.port = static_cast<quint8>((index - 1) % 4 + 1);
    phone.password = QStringLiteral("4321");
    phone.ring = 2;
    phone.recordIndex = index;
    // Kept as the raw byte, so readBack can hand in 0x82 and 0x49 to exercise how floors are read
    // back by sign and magnitude.
    phone.floor = floor;
    return phone;
}

// Wraps a payload given as hex into a full frame for writeRaw, so a stray reply reaches the engine
// framed like a genuine one; the result of BuildFrame is dereferenced without a check.
QByteArray frame(const QString &hex)
{
    return *BuildFrame(hex);
}

// Everything a run showed, in order.
struct RunLog
{
    // Every status text in emission order, so tests compare whole sequences or just the last
    // entry.
    QStringList statuses;
    // Only the text of each percentChanged is kept; the integer argument is dropped, e.g. "33%",
    // "66%", "100%", then a final "100%" at run end.
    QStringList percents;
    QStringList successTexts;
    QStringList failedTexts;
    QStringList progressTexts;
    QStringList captions;                     // "row: caption" each time a row is added or changed
    QList<std::pair<QString, bool>> outcomes; // a job's key and whether it succeeded, as it ended
    // One entry per runEnded; ended() counts these to tell when a run, or a later resume or
    // re-down run, is over.
    QList<RunEnd> ends;
    // Only the first argument of lineError is kept, e.g. "com error !"; the reason is checked
    // through statuses and row problems instead.
    QStringList comErrors;

    // The connections have no context object, so they live until the engine or presenter is
    // destroyed. cleanup() destroys both before init() replaces this log, so no lambda outlives
    // the RunLog it captures.
    void watch(TransferEngine &engine, TransferPresenter &presenter)
    {
        QObject::connect(&presenter, &TransferPresenter::statusTextChanged,
                         [this](const QString &t) { statuses << t; });
        QObject::connect(&presenter, &TransferPresenter::percentChanged,
                         [this](int, const QString &t) { percents << t; });
        QObject::connect(&presenter, &TransferPresenter::successTextChanged,
                         [this](const QString &t) { successTexts << t; });
        QObject::connect(&presenter, &TransferPresenter::failedTextChanged,
                         [this](const QString &t) { failedTexts << t; });
        QObject::connect(&presenter, &TransferPresenter::progressTextChanged,
                         [this](const QString &t) { progressTexts << t; });
        // Reads the row when the signal arrives, so each entry is the caption after the change. A
        // caption of " fail" on row 1 is logged as "1: fail".
        auto caption = [this, &presenter](int row) {
            captions << QStringLiteral("%1:%2").arg(row).arg(presenter.rows().at(row).caption);
        };
        QObject::connect(&presenter, &TransferPresenter::rowAdded, caption);
        QObject::connect(&presenter, &TransferPresenter::rowChanged, caption);
        // The state is read when jobEnded fires. A re-down run therefore adds further entries for
        // the same keys rather than replacing earlier ones.
        QObject::connect(&engine, &TransferEngine::jobEnded, [this, &engine](int job) {
            const TransferJob &ended = engine.jobs().at(job);
            outcomes << std::pair{ended.key, ended.state == JobState::Succeeded};
        });
        QObject::connect(&engine, &TransferEngine::runEnded, [this](RunEnd end) { ends << end; });
        QObject::connect(&engine, &TransferEngine::lineError,
                         [this](const QString &t, const QString &) { comErrors << t; });
    }
};

// One "image|caption|sub-items" string per row, e.g. "2|success|1|Adams|0101". The tests show
// image 2 with success and image 1 with fail.
QStringList rowTexts(const TransferPresenter &presenter)
{
    QStringList texts;
    for (const TransferRow &row : presenter.rows())
        texts
            << QStringLiteral("%1|%2|%3").arg(row.image).arg(row.caption, row.subItems.join(u'|'));
    return texts;
}

} // namespace

// Each private slot is a Qt Test function; the _data slots feed rows to the slot of the same name
// through QFETCH.
class TestEngine : public QObject
{
    Q_OBJECT

    ReceiverRegistry registry;
    // sim, link, engine, presenter and log are rebuilt by init() for every test function and data
    // row, so no fault settings or counts carry over.
    std::unique_ptr<DoorStationSimulator> sim;
    std::unique_ptr<SerialLink> link;
    std::unique_ptr<TransferEngine> engine;
    std::unique_ptr<TransferPresenter> presenter;
    std::unique_ptr<RunLog> log;
    // home and store, unlike the others, live for the whole case; init() reseeds the store
    // instead.
    QTemporaryDir home;
    DirectoryStore store;
    QStringList framesWritten; // requests as they went onto the line, acknowledgements left out

    // The payloads the simulator received, in order and as hex text, so they compare directly with
    // ShortForms, LongForms and the other request constants.
    QStringList requestsHex() const
    {
        QStringList texts;
        for (const QByteArray &payload : sim->requests())
            texts << toHexText(payload);
        return texts;
    }

    // A failed check here returns only from this helper, so start() is skipped and the caller's
    // QTRY wait times out instead of passing.
    void startDownload(const QList<TIndoorPhoneItem> &jobs, bool clearFirst, bool withHost)
    {
        const Status set = engine->setDownload({Station, jobs, clearFirst, withHost});
        QVERIFY2(set.ok(), qPrintable(set.error()));
        engine->start();
    }

    // Reads back from Station; the engine asks for the total first and then one request per
    // record.
    void startReadBack()
    {
        const Status set = engine->setReadBack({Station});
        QVERIFY2(set.ok(), qPrintable(set.error()));
        engine->start();
    }

    // What the front ends do once a read-back has ended: every record read is kept at once, a
    // partial read when the user says so.
    void keepRead(bool replaceBlock, bool keepPartial = true)
    {
        // Gathers what the ended run read, with the total the door station reported, so endingOf
        // can tell a whole read from a partial one.
        const auto read = ReadBackKeeping::recordsRead(engine->jobs(), engine->recordTotal());
        const auto ending =
            ReadBackKeeping::endingOf(store, QStringLiteral("00010001"), read, replaceBlock);
        QVERIFY2(ending.ok(), qPrintable(ending.error()));
        // A Whole ending is always kept. A Partial one is kept only when keepPartial is set; any
        // other kind writes nothing, which leaves the block as it was.
        if (ending->kind == ReadBackKeeping::Ending::Whole ||
            (ending->kind == ReadBackKeeping::Ending::Partial && keepPartial)) {
            const auto kept = ReadBackKeeping::keep(store, QStringLiteral("00010001"), read.records,
                                                    replaceBlock);
            QVERIFY2(kept.ok(), qPrintable(kept.error()));
        }
    }

    // Counts exactly, so ended(2) is true only after a second run such as a resume or re-down, and
    // a stray extra end makes it false.
    bool ended(int runs = 1) const { return log->ends.size() == runs; }

    // Phones of the block in the directory: "room host floor".
    QStringList blockPhones() const
    {
        QStringList texts;
        // The value is taken without checking the result first, so the query is expected to
        // succeed on the seeded store.
        const auto rows = store.children(QStringLiteral("00010001"), NodeKind::IndoorPhone);
        for (const NodeRow &row : rows.value())
            texts << row.EquipNum + u' ' + row.Username + u' ' + row.upfloor;
        return texts;
    }

private slots:
    // Opened once in the temporary directory; every test shares this store, which is why init()
    // clears and reseeds it.
    void initTestCase() { QVERIFY(store.open(home.filePath("indoorphone.mdb")).ok()); }

    // Builds the chain simulator, link, engine, presenter, log in dependency order: the link needs
    // the simulator's slave path, the engine writes through the link, and the presenter and log
    // watch the engine.
    void init()
    {
        // A fresh registry so the old engine, already destroyed in cleanup(), is no longer
        // registered.
        registry = ReceiverRegistry();
        sim = std::make_unique<DoorStationSimulator>();
        QVERIFY(sim->open().ok());
        // The simulator answers requests with an acknowledgement; framesWritten filters such
        // frames out of what the engine writes.
        sim->setAcknowledge(true);
        sim->addStation(Station);
        link = std::make_unique<SerialLink>(&registry);
        QVERIFY(link->open(PortSettings{.port = sim->slavePath()}).ok());
        framesWritten.clear();
        connect(link.get(), &SerialLink::bytesSent, this, [this](const QByteArray &bytes) {
            // The byte right after the frame header is the first payload byte; 0xFE there marks an
            // acknowledgement, which is left out of framesWritten.
            if (static_cast<quint8>(bytes.at(FrameLayout::HeaderSize)) != 0xFE)
                framesWritten << toSpacedHex(bytes);
        });
        // Whatever link->write returns goes straight back to the engine, so a refused write, as in
        // closedLineStopsTheRun, ends the run.
        engine = std::make_unique<TransferEngine>(
            [this](const QByteArray &bytes) { return link->write(bytes); }, TransferPacing(Scale));
        // Frames read by the link are routed to the engine under this role, which is how replies
        // reach the transfer run.
        registry.registerReceiver(ReceiverRole::TransferRun, engine.get());
        presenter = std::make_unique<TransferPresenter>(*engine);
        log = std::make_unique<RunLog>();
        log->watch(*engine, *presenter);

        // Block A with a phone in room 0101 and one in room 0301.
        QVERIFY(store.deleteChildren(QString(), NodeKind::IndoorPhone).ok());
        // Phones are removed before their block, and both before the reinsertion, so any phones a
        // read-back test kept are gone for the next test.
        QVERIFY(store.deleteChildren(QString(), NodeKind::Block).ok());
        // The block "00010001" that keepRead and blockPhones work on; the two phones give
        // blockPhones() "0101 Old 5" and "0301 Kept 3" before any keeping.
        QVERIFY(store.insertNode(fixtureNode("00010001", NodeKind::Block, "Block A")).ok());
        QVERIFY(
            store.insertNode(fixtureNode("000100010101", NodeKind::IndoorPhone, "0101", "Old", "5"))
                .ok());
        QVERIFY(
            store
                .insertNode(fixtureNode("000100010301", NodeKind::IndoorPhone, "0301", "Kept", "3"))
                .ok());
    }

    // Reverse of init(): the presenter holds a reference to the engine, the engine's writer calls
    // the link, and the link is open on the simulator's terminal.
    void cleanup()
    {
        presenter.reset();
        engine.reset();
        link.reset();
        sim.reset();
    }

    // Four runs covering both request forms with and without clearing first; the expected requests
    // gain ClearPhones, and ClearHostNames too with host names.
    void download_data()
    {
        QTest::addColumn<bool>("clearFirst");
        QTest::addColumn<bool>("withHost");
        QTest::addColumn<QStringList>("requests");
        QTest::addColumn<QStringList>("statuses");
        QTest::newRow("short form")
            << false << false << ShortForms
            << QStringList{"Download the indoor phone 0101...", "Download the indoor phone 0102...",
                           "Download the indoor phone 0201...", "Download all finish!"};
        QTest::newRow("long form")
            << false << true << LongForms
            << QStringList{"Download the indoor phone 0101...", "Download the indoor phone 0102...",
                           "Download the indoor phone 0201...", "Download all finish!"};
        // Each clear reports waiting and success before the first download status.
        QTest::newRow("clear, short form")
            << true << false << QStringList{ClearPhones} + ShortForms
            << QStringList{"clear the old indoor phone ,please waitting ...",
                           "clear the old indoor phone success !",
                           "Download the indoor phone 0101...",
                           "Download the indoor phone 0102...",
                           "Download the indoor phone 0201...",
                           "Download all finish!"};
        QTest::newRow("clear, long form")
            << true << true << QStringList{ClearPhones, ClearHostNames} + LongForms
            << QStringList{"clear the old indoor phone ,please waitting ...",
                           "clear the old indoor phone success !",
                           "clear the old Host name ,please waitting ...",
                           "clear the old Host name success !",
                           "Download the indoor phone 0101...",
                           "Download the indoor phone 0102...",
                           "Download the indoor phone 0201...",
                           "Download all finish!"};
    }

    void download()
    {
        QFETCH(bool, clearFirst);
        QFETCH(bool, withHost);
        QFETCH(QStringList, requests);
        QFETCH(QStringList, statuses);
        // Something held from before, that a clear removes.
        sim->setPhones(Station, {stored("Zed", "0909", 1, 1)});

        // No faults are set, so every request is answered on its first try.
        startDownload(ThreeJobs, clearFirst, withHost);
        QTRY_VERIFY_WITH_TIMEOUT(ended(), Timeout);

        // Requests come in job order and appear once each; with clearFirst the clear requests come
        // before them.
        QCOMPARE(requestsHex(), requests);
        QCOMPARE(log->statuses, statuses);
        QCOMPARE(log->ends, QList<RunEnd>{RunEnd::PassFinished});
        QCOMPARE(rowTexts(*presenter),
                 (QStringList{
                     QStringLiteral("2|success|1|%1|0101").arg(withHost ? "Adams" : "None"),
                     QStringLiteral("2|success|2|%1|0102").arg(withHost ? "Baker" : "None"),
                     QStringLiteral("2|success|3|%1|0201").arg(withHost ? "Clark" : "None"),
                 }));
        // The double space is part of the engine's text and must match exactly.
        QCOMPARE(log->successTexts.last(), QString("The success of  count : 3"));
        QCOMPARE(log->progressTexts,
                 (QStringList{"Current progress :  1/3", "Current progress :  2/3",
                              "Current progress :  3/3"}));
        QVERIFY(log->failedTexts.isEmpty());
        // With no failed job there is nothing to re-send, so no re-down is offered.
        QVERIFY(!engine->redownOffered());

        // The door station holds the phones in the order they were sent: host-name order.
        QStringList held;
        for (const StoredPhone &phone : sim->station(Station).phones)
            held << phone.room;
        // Without a clear the earlier "Zed" phone in room 0909 stays first and the three jobs
        // follow it in sending order.
        const QStringList expected = clearFirst ? QStringList{"0101", "0102", "0201"}
                                                : QStringList{"0909", "0101", "0102", "0201"};
        QCOMPARE(held, expected);
    }

    // The second of three jobs gets no reply: two resends (one dot each), then " fail"; the
    // pass ends with the re-send offer, and re-sending sends only that job, as row 1.
    void secondJobUnanswered_data()
    {
        QTest::addColumn<bool>("withHost");
        QTest::newRow("short form") << false;
        QTest::newRow("long form") << true;
    }

    // Requests are numbered by the simulator from 1: request 1 is the first job, 2 to 4 are the
    // second job's three tries, and 5 is the third job.
    void secondJobUnanswered()
    {
        QFETCH(bool, withHost);
        sim->faults().dropReply.numbers = {2, 3, 4}; // the second job and its two resends

        startDownload(ThreeJobs, false, withHost);
        QTRY_VERIFY_WITH_TIMEOUT(ended(), Timeout);

        const QStringList sent = withHost ? LongForms : ShortForms;
        // Five requests in all: one for each answered job and three for the unanswered one.
        QCOMPARE(requestsHex(), (QStringList{sent[0], sent[1], sent[1], sent[1], sent[2]}));
        // Each try adds a dot to the caption, from "download." to "download...", before the row
        // ends as " fail".
        QCOMPARE(log->captions,
                 (QStringList{"0:download.", "0:success", "1:download.", "1:download..",
                              "1:download...", "1: fail", "2:download.", "2:success"}));
        QCOMPARE(log->failedTexts, QStringList{"The fail of  count : 1"});
        QCOMPARE(log->successTexts,
                 (QStringList{"The success of  count : 1", "The success of  count : 2"}));
        QCOMPARE(log->statuses.last(), QString("Download all finish!"));
        QCOMPARE(log->percents.last(), QString("100%"));
        QVERIFY(engine->redownOffered());
        QCOMPARE(engine->jobs().at(1).state, JobState::Failed);
        // One outcome per job, in job order; the failed job is the second.
        QCOMPARE(log->outcomes.size(), 3);
        QCOMPARE(log->outcomes[1], (std::pair<QString, bool>{"000100010102", false}));

        // With dropReply cleared of further numbers, the sixth request is answered and the second
        // job succeeds.
        engine->redownFailed();
        QVERIFY(!engine->redownOffered());
        QTRY_VERIFY_WITH_TIMEOUT(ended(2), Timeout);
        QCOMPARE(sim->requests().size(), 6);
        // In the long form the re-sent job is composed as record 1, since it is the only job of
        // the re-down run; the short form is sent unchanged.
        const QString again =
            withHost ? *longRecordRequest(Station, recordOf(ThreeJobs[1]), 1) : sent[1];
        QCOMPARE(requestsHex().last(), again);
        // Every job keeps its row with its latest outcome; the counts are of jobs, not of
        // attempts.
        const QString host = withHost ? "%1" : "None";
        // The re-down keeps the earlier rows; only row 1 changes, to success, with its original
        // serial 2.
        QCOMPARE(rowTexts(*presenter),
                 (QStringList{QStringLiteral("2|success|1|%1|0101").arg(host.arg("Adams")),
                              QStringLiteral("2|success|2|%1|0102").arg(host.arg("Baker")),
                              QStringLiteral("2|success|3|%1|0201").arg(host.arg("Clark"))}));
        QCOMPARE(log->successTexts.last(), QString("The success of  count : 3"));
        QCOMPARE(log->failedTexts.last(), QString("The fail of  count : 0"));
        QCOMPARE(log->progressTexts.last(), QString("Current progress :  3/3"));
        QCOMPARE(presenter->summary(), QString("3 succeeded, 0 failed"));
        QVERIFY(!engine->redownOffered());
    }

    // Replies that answer another request, or another door station, do not end the wait: the
    // job is resent once and then answered.
    void strayReplyIgnored_data()
    {
        QTest::addColumn<int>("run"); // 0 short form, 1 long form, 2 read-back
        QTest::addColumn<QString>("stray");
        QTest::addColumn<QString>("answered"); // caption of the first row when answered
        // Each stray is a well-formed frame whose address or record differs from the request
        // awaited; the long-form strays reuse the tail of a LongForms request behind a different
        // head.
        QTest::newRow("short form: other distributor and port") << 0 << "D900010101000102"
                                                                << "success";
        QTest::newRow("short form: other door station") << 0 << "D900020101000101"
                                                        << "success";
        QTest::newRow("long form: echo of another record")
            << 1 << "0600010100010104" + LongForms[1].mid(16) << "success";
        QTest::newRow("long form: other door station")
            << 1 << "06000201000201" + LongForms[0].mid(14, 2) + "04" + LongForms[0].mid(16)
            << "success";
        // A read-back success caption starts with a space, unlike a download's.
        QTest::newRow("read-back: another record index")
            << 2 << "06000101000101020142616B6572000000000001020304432102000281"
            << " success";
        QTest::newRow("read-back: other door station")
            << 2 << "06000201000201020142616B6572000000000001020304432102000181"
            << " success";
    }

    void strayReplyIgnored()
    {
        QFETCH(int, run);
        QFETCH(QString, stray);
        QFETCH(QString, answered);
        const int firstJob = run == 2 ? 2 : 1; // a read-back reads the total first
        sim->faults().dropReply.numbers = {firstJob};
        // The lambda captures firstJob and stray by reference, which holds because every signal
        // arrives during this function's QTRY wait; the connection ends when cleanup() destroys
        // the simulator.
        connect(sim.get(), &DoorStationSimulator::requestReceived, this, [&](int number) {
            // When the awaited request arrives its reply is dropped and the stray is written
            // instead, so the engine must resend to finish.
            if (number == firstJob)
                QVERIFY(sim->writeRaw(frame(stray)).ok());
        });
        if (run == 2) {
            sim->setPhones(Station, {stored("Adams", "0101", 1, 1)});
            startReadBack();
        } else {
            startDownload(ThreeJobs.mid(0, 1), false, run == 1);
        }
        QTRY_VERIFY_WITH_TIMEOUT(ended(), Timeout);
        if (run == 2)
            keepRead(false);
        // Exactly one resend: a stray taken as the answer would leave firstJob requests, and a
        // second ignored try would add more.
        QCOMPARE(sim->requests().size(), firstJob + 1);
        QCOMPARE(requestsHex().at(firstJob), requestsHex().at(firstJob - 1)); // resent once
        QCOMPARE(presenter->rows().size(), 1);
        QCOMPARE(presenter->rows().at(0).caption, answered);
        if (run == 2)
            QCOMPARE(blockPhones(), (QStringList{"0101 Adams 1", "0301 Kept 3"}));
    }

    // Records read back go under the block, replacing the phone with the same room, once the
    // run has ended: nothing is written while it goes on. Floors come back by sign and
    // magnitude; a floor out of range reads as 0, which no door station holds: that record
    // fails with its reason, and the rest is kept only on the user's word.
    void readBack_data()
    {
        QTest::addColumn<bool>("clearBlock");
        QTest::addColumn<bool>("keepPartial");
        QTest::addColumn<QStringList>("phones");
        QTest::newRow("keeping the block's phones")
            << false << true << QStringList{"0101 Adams -2", "0103 Clark 2", "0301 Kept 3"};
        QTest::newRow("clearing the block's phones")
            << true << true << QStringList{"0101 Adams -2", "0103 Clark 2"};
        QTest::newRow("the partial read not kept")
            << true << false << QStringList{"0101 Old 5", "0301 Kept 3"};
    }

    // Three records with floors 0x82, 0x49 and 0x02: Adams reads as -2, Clark as 2, and Baker's
    // 0x49, which is 73 and above 64, reads as 0 and fails.
    void readBack()
    {
        QFETCH(bool, clearBlock);
        QFETCH(bool, keepPartial);
        QFETCH(QStringList, phones);
        sim->setPhones(Station, {stored("Adams", "0101", 0x82, 1), stored("Baker", "0102", 0x49, 2),
                                 stored("Clark", "0103", 0x02, 3)});
        startReadBack();
        QTRY_VERIFY_WITH_TIMEOUT(ended(), Timeout);
        // Nothing reaches the store while the run goes on: the seeded phones are still there until
        // keepRead().
        QCOMPARE(blockPhones(), (QStringList{"0101 Old 5", "0301 Kept 3"}));

        // The total, then one request per record with its index: 0001, 0002, 0003 after the common
        // prefix.
        QCOMPARE(requestsHex(), (QStringList{ReadTotal, "06000101FFFFFF010001",
                                             "06000101FFFFFF010002", "06000101FFFFFF010003"}));
        // The full frames as written, header and check byte included; the first two pin the
        // framing of the total and of the first record request.
        QCOMPARE(framesWritten.mid(0, 2),
                 (QStringList{"55 FF 00 08 06 00 01 01 FF FF FF 07 DF",
                              "55 FF 00 0A 06 00 01 01 FF FF FF 01 00 01 93"}));
        QCOMPARE(log->statuses,
                 (QStringList{"Read the total number of indoor phone ,please waitting ...",
                              "read the total number success !",
                              "reading the indoor phone (record 1 of 3)...",
                              "reading the indoor phone (record 2 of 3)...",
                              "reading the indoor phone (record 3 of 3)...", "read all finish!"}));
        // One percent per record and a final "100%" at run end; the total request adds none.
        QCOMPARE(log->percents, (QStringList{"33%", "66%", "100%", "100%"}));
        QCOMPARE(rowTexts(*presenter),
                 (QStringList{"2| success|1|0101|Adams", "1| fail|2|0102|Baker",
                              "2| success|3|0103|Clark"}));
        QCOMPARE(presenter->rows().at(1).problem,
                 QString("floor \"0\" must be from -8 to -1 or 1 to 64"));

        // With clearBlock the block's other phone 0301 is dropped. Adams replaces 0101 in either
        // case, while the failed Baker record is not kept. keepPartial false keeps nothing.
        keepRead(clearBlock, keepPartial);
        QCOMPARE(blockPhones(), phones);
        if (keepPartial) {
            // Index 1 in stored() gave distributor 3 and port 1; these, with password 4321, ring 2
            // and floor -2, come back into the directory row.
            const NodeRow adams = **store.nodeById("000100010101");
            QCOMPARE(adams, (NodeRow{"000100010101", "0101", NodeKind::IndoorPhone, "0101", "Adams",
                                     "3", "1", "4321", "2", "-2", "0"}));
        }
    }

    // Read-back with clearing: the block keeps its phones while the door station is silent,
    // and a record without reply is a failed record, not a failed clear.
    void readBackClearingMeetsSilence_data()
    {
        QTest::addColumn<QSet<int>>("dropped");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("lastStatus");
        QTest::addColumn<QStringList>("phones");
        QTest::newRow("total unanswered")
            << QSet<int>{1, 2, 3} << QStringList{} << "read the total number fail !"
            << QStringList{"0101 Old 5", "0301 Kept 3"};
        QTest::newRow("second record unanswered")
            << QSet<int>{3, 4, 5}
            << QStringList{"2| success|1|0101|Adams", "1| fail|2", "2| success|3|0103|Clark"}
            << "read all finish!" << QStringList{"0101 Adams 1", "0103 Clark 1"};
    }

    // keepRead(true) is called in both rows, so clearing would remove 0301 if anything were kept.
    void readBackClearingMeetsSilence()
    {
        QFETCH(QSet<int>, dropped);
        QFETCH(QStringList, rows);
        QFETCH(QString, lastStatus);
        QFETCH(QStringList, phones);
        sim->setPhones(Station, {stored("Adams", "0101", 1, 1), stored("Baker", "0102", 1, 2),
                                 stored("Clark", "0103", 1, 3)});
        // Row one drops the total and its two resends; row two drops record 2 and its resends,
        // which are requests 3 to 5 after the total and record 1.
        sim->faults().dropReply.numbers = dropped;
        startReadBack();
        QTRY_VERIFY_WITH_TIMEOUT(ended(), Timeout);
        keepRead(true);
        QCOMPARE(rowTexts(*presenter), rows);
        QCOMPARE(log->statuses.last(), lastStatus);
        QCOMPARE(blockPhones(), phones);
        // Three tries of the total with nothing after; or the total, record 1, three tries of
        // record 2 and record 3, six in all.
        QCOMPARE(sim->requests().size(), rows.isEmpty() ? 3 : 6);
        QVERIFY(!log->statuses.contains("clear the old indoor phone fail !"));
    }

    // A total of zero: only the total request goes out, no rows are added, and percent jumps
    // straight to "100%".
    void readBackOfNothing()
    {
        sim->setPhones(Station, {});
        startReadBack();
        QTRY_VERIFY_WITH_TIMEOUT(ended(), Timeout);
        QCOMPARE(requestsHex(), QStringList{ReadTotal});
        // mid(1) skips the first status, the waiting text for the total.
        QCOMPARE(log->statuses.mid(1),
                 (QStringList{"read the total number success !", "read all finish!"}));
        QCOMPARE(log->percents, QStringList{"100%"});
        QVERIFY(presenter->rows().isEmpty());
    }

    // A record the directory refuses is not in the directory: the row says so.
    void readBackRecordTheStoreRefuses()
    {
        // Index 1 gives this record a port of its own; only its ring byte is changed.
        StoredPhone odd = stored("Adams", "0101", 1, 1);
        odd.ring = 0x0A; // reads back as "0A", not a number
        sim->setPhones(Station, {odd, stored("Baker", "0102", 1, 2)});
        startReadBack();
        QTRY_VERIFY_WITH_TIMEOUT(ended(), Timeout);
        keepRead(false);
        QCOMPARE(presenter->rows().at(0).caption, QString(" fail"));
        QVERIFY(!presenter->rows().at(0).problem.isEmpty());
        QCOMPARE(presenter->rows().at(1).caption, QString(" success"));
        QCOMPARE(log->failedTexts, QStringList{"The fail of  count : 1"});
        // Adams is refused, so the old 0101 stays. Baker is added as 0102, and 0301 stays because
        // keepRead(false) does not replace the block.
        QCOMPARE(blockPhones(), (QStringList{"0101 Old 5", "0102 Baker 1", "0301 Kept 3"}));
    }

    // The main window's Clear, and every clear or total that gets no answer: three writes,
    // then the run stops with its text.
    void clear_data()
    {
        QTest::addColumn<bool>("withHost");
        QTest::addColumn<QSet<int>>("dropped");
        QTest::addColumn<QStringList>("requests");
        QTest::addColumn<QString>("lastStatus");
        QTest::addColumn<RunEnd>("end");
        QTest::newRow("indoor phones") << false << QSet<int>{} << QStringList{ClearPhones}
                                       << "clear the old indoor phone success !" << RunEnd::Cleared;
        QTest::newRow("with host names")
            << true << QSet<int>{} << QStringList{ClearPhones, ClearHostNames}
            << "clear the old host name success !" << RunEnd::Cleared;
        QTest::newRow("no answer")
            << true << QSet<int>{1, 2, 3} << QStringList{ClearPhones, ClearPhones, ClearPhones}
            << "clear the old data fail !" << RunEnd::Stopped;
        QTest::newRow("host names unanswered")
            << true << QSet<int>{2, 3, 4}
            << QStringList{ClearPhones, ClearHostNames, ClearHostNames, ClearHostNames}
            << "clear the old Host name  fail !" << RunEnd::Stopped;
    }

    // A Clear run sends no phones. It ends as Cleared after its last clear, or as Stopped after
    // three unanswered writes of one clear.
    void clear()
    {
        QFETCH(bool, withHost);
        QFETCH(QSet<int>, dropped);
        QFETCH(QStringList, requests);
        QFETCH(QString, lastStatus);
        QFETCH(RunEnd, end);
        sim->faults().dropReply.numbers = dropped;
        // The second field plays the part of withHost in a download: host names are cleared as
        // well.
        QVERIFY(engine->setClear({Station, withHost}).ok());
        engine->start();
        // The waiting status is emitted inside start(), before any event is processed, so it can
        // be checked at once.
        QCOMPARE(log->statuses, QStringList{"clear the old indoor phone ,please waitting ..."});
        QTRY_VERIFY_WITH_TIMEOUT(ended(), Timeout);
        QCOMPARE(requestsHex(), requests);
        // The first frame on the line is always the phone clear, even in the rows where it gets no
        // answer.
        QCOMPARE(framesWritten.first(), QString("55 FF 00 06 E7 00 01 00 00 00 6E"));
        if (withHost && dropped.isEmpty())
            QCOMPARE(framesWritten.last(), QString("55 FF 00 08 06 00 01 01 FF FF FF 05 20"));
        QCOMPARE(log->statuses.last(), lastStatus);
        QCOMPARE(log->ends, QList<RunEnd>{end});
        if (withHost && dropped.isEmpty())
            QVERIFY(log->statuses.contains("clear the old host name ,please waitting ..."));
        // Both endings leave the engine idle, whether the clears succeeded or were given up.
        QVERIFY(!engine->isBusy());
    }

    void clearOfADownloadUnanswered_data()
    {
        QTest::addColumn<bool>("withHost");
        QTest::addColumn<QSet<int>>("dropped");
        QTest::addColumn<QStringList>("requests");
        QTest::addColumn<QString>("lastStatus");
        QTest::newRow("indoor phones")
            << false << QSet<int>{1, 2, 3} << QStringList{ClearPhones, ClearPhones, ClearPhones}
            << "clear the old indoor phone fail !";
        QTest::newRow("host names")
            << true << QSet<int>{2, 3, 4}
            << QStringList{ClearPhones, ClearHostNames, ClearHostNames, ClearHostNames}
            << "clear the old Host name  fail !";
    }

    void clearOfADownloadUnanswered()
    {
        QFETCH(bool, withHost);
        QFETCH(QSet<int>, dropped);
        QFETCH(QStringList, requests);
        QFETCH(QString, lastStatus);
        // Same drop patterns as the Clear run, but here the clear precedes a download that never
        // starts, so no job rows appear.
        sim->faults().dropReply.numbers = dropped;
        startDownload(ThreeJobs, true, withHost);
        QTRY_VERIFY_WITH_TIMEOUT(ended(), Timeout);
        QCOMPARE(requestsHex(), requests);
        QCOMPARE(log->statuses.last(), lastStatus);
        QCOMPARE(log->ends, QList<RunEnd>{RunEnd::Stopped});
        QVERIFY(presenter->rows().isEmpty());
        QVERIFY(!engine->redownOffered());

        // A clear given up can be tried again: Resume sends it anew, and the run goes on.
        sim->faults().dropReply.numbers.clear();
        // A failed clear offers Resume but not re-down, since no job has failed.
        QVERIFY(engine->resumeOffered());
        // With drops cleared, the clear is sent anew and the three jobs follow, ending as a second
        // run.
        engine->resume();
        QTRY_VERIFY_WITH_TIMEOUT(ended(2), Timeout);
        QCOMPARE(log->statuses.last(), QString("Download all finish!"));
        QCOMPARE(presenter->summary(), QString("3 succeeded, 0 failed"));
    }

    void percentages_data()
    {
        QTest::addColumn<int>("jobs");
        QTest::addColumn<QStringList>("percents");
        QTest::newRow("four jobs") << 4 << QStringList{"25%", "50%", "75%", "100%", "100%"};
        QTest::newRow("three jobs") << 3 << QStringList{"33%", "66%", "100%", "100%"};
        QTest::newRow("no jobs") << 0 << QStringList{"100%"};
    }

    void percentages()
    {
        QFETCH(int, jobs);
        QFETCH(QStringList, percents);
        QList<TIndoorPhoneItem> list;
        // Ids "000100010101" onward with ports 1 to n; the single-digit suffix is enough for these
        // job counts.
        for (int i = 0; i < jobs; ++i)
            list << job(QStringLiteral("00010001010%1").arg(i + 1), "Room", 1, i + 1, "1234", "1",
                        1);
        startDownload(list, false, false);
        QTRY_VERIFY_WITH_TIMEOUT(ended(), Timeout);
        QCOMPARE(log->percents, percents);
        if (jobs == 0)
            QCOMPARE(log->statuses, QStringList{"Download all finish!"});
    }

    // Noise, frames cut into pieces, a damaged reply: no job is lost.
    void lineFaults_data()
    {
        QTest::addColumn<SimulatorFaults>("faults");
        SimulatorFaults garbage;
        // These bytes go out before every frame, as the row name says; the engine has to skip them
        // to find the real frame.
        garbage.garbage = QByteArray::fromHex("55FF0000AA12");
        SimulatorFaults split;
        split.splitPieces = 4;
        split.splitGapMs = 2;
        SimulatorFaults damaged;
        // Only reply number 2 has its check byte damaged; the engine must drop it and resend.
        damaged.corruptCrc.numbers = {2};
        SimulatorFaults late;
        // The delay stays well under the scaled resend wait, so replies arrive late but before a
        // resend.
        late.replyDelayMs = 20;
        QTest::newRow("garbage before every frame") << garbage;
        QTest::newRow("frames split into pieces") << split;
        QTest::newRow("bad check byte") << damaged;
        QTest::newRow("late replies") << late;
    }

    void lineFaults()
    {
        QFETCH(SimulatorFaults, faults);
        sim->setFaults(faults);
        // Clearing first with host names means two clears and three long-form jobs, the longest
        // download path, all through the same faults.
        startDownload(ThreeJobs, true, true);
        QTRY_VERIFY_WITH_TIMEOUT(ended(), Timeout);
        QCOMPARE(log->statuses.last(), QString("Download all finish!"));
        QVERIFY(log->failedTexts.isEmpty());
        QCOMPARE(log->successTexts.last(), QString("The success of  count : 3"));
        // Exactly three phones: the clear removed anything earlier, and no resend stored a phone
        // twice.
        QCOMPARE(sim->station(Station).phones.size(), 3);
    }

    void jobTableLimit()
    {
        // One job over the limit, all copies of the first job; the refusal is about the count.
        QList<TIndoorPhoneItem> jobs(MaxDownloadJobs + 1, ThreeJobs[0]);
        const Status refused = engine->setDownload({Station, jobs, false, false});
        QVERIFY(!refused.ok());
        QVERIFY2(refused.error().contains("999"), qPrintable(refused.error()));
        // Starting after a refused setDownload does nothing: not busy and no status emitted.
        engine->start();
        QVERIFY(!engine->isBusy());
        QVERIFY(log->statuses.isEmpty());

        // Back to exactly MaxDownloadJobs copies, which the following check shows to be 999.
        jobs.removeLast();
        QVERIFY(engine->setDownload({Station, jobs, false, false}).ok());
        QCOMPARE(engine->jobs().size(), 999);
    }

    // A phone whose record does not fit its fields is not sent; the others are.
    void jobThatCannotBeComposed()
    {
        QList<TIndoorPhoneItem> jobs = ThreeJobs;
        jobs[1].EquipNum = QStringLiteral("102"); // three digits would shift every later field
        startDownload(jobs, false, false);
        QTRY_VERIFY_WITH_TIMEOUT(ended(), Timeout);
        // The job that could not be composed never reaches the line; its neighbours go out as
        // usual.
        QCOMPARE(requestsHex(), (QStringList{ShortForms[0], ShortForms[2]}));
        QCOMPARE(presenter->rows().at(1).caption, QString(" fail"));
        QVERIFY(!presenter->rows().at(1).problem.isEmpty());
        QCOMPARE(log->failedTexts, QStringList{"The fail of  count : 1"});
        // The job that could not be composed counts as failed, so a re-down is offered for it.
        QVERIFY(engine->redownOffered());
        QCOMPARE(presenter->failed(), 1);
    }

    // Stopping in a pause cancels the request to come; stopping while a reply is awaited ends
    // the resends. Nothing more goes out; Resume sends the stopped job again and goes on.
    void stopAndResume_data()
    {
        QTest::addColumn<bool>("inPause");
        QTest::newRow("during a pause") << true;
        QTest::newRow("while a reply is awaited") << false;
    }

    void stopAndResume()
    {
        QFETCH(bool, inPause);
        // Replies are dropped so that, when stopped after the first request, the engine is still
        // waiting on it.
        sim->faults().dropReply.every = 1;
        startDownload(ThreeJobs, false, true);
        // Without this wait the stop lands in the pause before the first request, so nothing has
        // been sent.
        if (!inPause)
            QTRY_COMPARE_WITH_TIMEOUT(sim->requests().size(), 1, Timeout);
        QVERIFY(engine->isBusy());
        engine->stop();
        QVERIFY(!engine->isBusy());
        const int sent = static_cast<int>(sim->requests().size());
        // Long enough for two long-form resend waits and the pause before a long record, so any
        // request the stop failed to cancel would have gone out.
        QTest::qWait(engine->pacing().ms(Pace::LongResend) * 2 +
                     engine->pacing().ms(Pace::BeforeLongRecord));
        QCOMPARE(sim->requests().size(), sent);
        QCOMPARE(sent, inPause ? 0 : 1);
        QCOMPARE(log->ends, QList<RunEnd>{RunEnd::Interrupted});
        // The job whose request went out without an answer is counted among the three not sent.
        QCOMPARE(log->statuses.last(), QString("Stopped: 0 succeeded, 0 failed, 3 not sent."));
        QVERIFY(engine->resumeOffered());

        // Replies flow again, so the resumed run sends all three jobs from the first one.
        sim->faults().dropReply.every = 0;
        engine->resume();
        QTRY_VERIFY_WITH_TIMEOUT(ended(2), Timeout);
        QCOMPARE(requestsHex().mid(sent), LongForms);
        QCOMPARE(presenter->summary(), QString("3 succeeded, 0 failed"));
        QCOMPARE(rowTexts(*presenter).size(), 3);
    }

    // A write the line refuses ends the run at once with "com error !" and the reason: the
    // job in flight fails, the others are not ticked through a dead line.
    void closedLineStopsTheRun()
    {
        // The first request stays unanswered, so the engine is waiting when the line is closed and
        // its resend write is refused.
        sim->faults().dropReply.every = 1;
        startDownload(ThreeJobs, false, false);
        QTRY_COMPARE_WITH_TIMEOUT(sim->requests().size(), 1, Timeout);
        // Closing the link makes the engine's next write fail, which is what ends the run.
        link->close();
        QTRY_VERIFY_WITH_TIMEOUT(ended(), Timeout);
        QCOMPARE(log->comErrors, QStringList{"com error !"});
        QCOMPARE(log->ends, QList<RunEnd>{RunEnd::LineFailed});
        // The link's reason for refusing the write becomes the final status and the failed row's
        // problem.
        QCOMPARE(log->statuses.last(), QString("The serial port is not open"));
        QCOMPARE(rowTexts(*presenter), QStringList{"1| fail|1|None|0101"});
        QCOMPARE(presenter->rows().at(0).problem, QString("The serial port is not open"));
        QCOMPARE(presenter->summary(), QString("0 succeeded, 1 failed, 2 not sent"));
        QVERIFY(engine->resumeOffered());
        // After the refused write nothing more reached the simulator.
        QCOMPARE(sim->requests().size(), 1);
    }

    // Re-down of a read-back reads again exactly the records that got no answer, by their
    // index; the block then holds them all.
    void readBackRereadsFailedRecords()
    {
        sim->setPhones(Station, {stored("Adams", "0101", 1, 1), stored("Baker", "0102", 1, 2),
                                 stored("Clark", "0103", 1, 3)});
        sim->faults().dropReply.numbers = {3, 4, 5}; // record 2 and its resends
        startReadBack();
        QTRY_VERIFY_WITH_TIMEOUT(ended(), Timeout);
        QVERIFY(engine->redownOffered());
        QCOMPARE(presenter->summary(), QString("2 succeeded, 1 failed"));

        // Only the record that failed is requested again, by its index 0002, as the seventh
        // request.
        engine->redownFailed();
        QTRY_VERIFY_WITH_TIMEOUT(ended(2), Timeout);
        QCOMPARE(requestsHex().last(), QString("06000101FFFFFF010002"));
        QCOMPARE(sim->requests().size(), 7);
        QCOMPARE(rowTexts(*presenter),
                 (QStringList{"2| success|1|0101|Adams", "2| success|2|0102|Baker",
                              "2| success|3|0103|Clark"}));
        keepRead(true, false); // every record is read now: kept without asking
        QCOMPARE(blockPhones(), (QStringList{"0101 Adams 1", "0102 Baker 1", "0103 Clark 1"}));
        QCOMPARE(log->statuses.last(), QString("read all finish!"));
    }

    void cardRun_data()
    {
        QTest::addColumn<quint8>("status");
        QTest::addColumn<QString>("caption");
        QTest::newRow("registered") << quint8(0) << "success";
        QTest::newRow("refused by the door station") << quint8(1) << " fail";
    }

    // The simulator's card status decides the outcome: 0 registers both cards, any other value
    // refuses them.
    void cardRun()
    {
        QFETCH(quint8, status);
        QFETCH(QString, caption);
        // Set for the whole run, so either every card registers or none does.
        sim->faults().cardStatus = status;
        const QList<TCardItem> cards{{"0000001234", "000000000000000100", "0101"},
                                     {"4294967295", "FF0000000000000000", "0102"}};
        // Cards go to the door station given here, which the simulator holds as "000101", the same
        // as Station.
        QVERIFY(engine->setCards({"0001", cards}).ok());
        engine->start();
        QTRY_VERIFY_WITH_TIMEOUT(ended(), Timeout);
        // Only the first card's request is pinned exactly; it shows how card number, serial and
        // room are laid out.
        QCOMPARE(requestsHex().first(),
                 QString("EE000100015A0000000004D200010101000000000000000100"));
        QCOMPARE(presenter->columnCaptions(),
                 (QStringList{"State", "Serial number", "Indoor phone", "Card Number"}));
        QCOMPARE(presenter->rows().size(), 2);
        QCOMPARE(presenter->rows().at(1).subItems, (QStringList{"2", "0102", "4294967295"}));
        QCOMPARE(presenter->rows().at(1).caption, caption);
        // Refused cards are not stored: the count is 2 only when every card was accepted.
        QCOMPARE(sim->station("000101").cards.size(), status == 0 ? 2 : 0);
        QCOMPARE(log->statuses.first(), QString("Loginning the Card :  0000001234..."));
        // A refused card is a failed job, so the re-down offer follows the status.
        QCOMPARE(engine->redownOffered(), status != 0);
    }
};

// Runs the test object without a GUI application; the QTRY waits spin its event loop so the
// pseudo-terminal, link and engine can exchange frames.
QTEST_GUILESS_MAIN(TestEngine)
#include "test_engine.moc"
