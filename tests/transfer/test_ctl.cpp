// intercomctl download, read and clear against the door-station simulator: the lines printed,
// what the door station and the directory hold afterwards, and the exit status.

#include "CtlProcess.h"
#include "DemoSite.h"
#include "DirectoryFixture.h"
#include "DoorStationSimulator.h"

#include "core/exchange/AutoBackups.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include <csignal>

namespace {

// Upper bound in milliseconds for every wait in this class: each intercomctl run, each QTRY poll
// of the simulator and each wait for a started process to finish.
constexpr int Timeout = 20000;
// Door station key of the station most tests use; scanTheLine shows the layout, where "000302"
// answers as station 3 gate 2, so this one is station 1 gate 1.
const QString Station = QStringLiteral("000101");

// A record the door station holds, each on a distributor port of its own.
StoredPhone held(const QString &host, const QString &room, quint8 floor, quint16 index)
{
    StoredPhone phone;
    // The first letter of the host name, upper-cased, counted from 'A' as 1: "Adams" gives 0x41 -
    // 0x40 = 1, "Zed" gives 26, "O'Brien" gives 15.
    phone.nameIndex = quint8(host.at(0).toUpper().unicode() - 0x40);
    phone.hostName = host;
    phone.room = room;
    // Four ports per distributor, starting at distributor 2, so callers pass indexes from 1: index
    // 1 to 4 land on distributor 2, ports 1 to 4, and index 5 lands on distributor 3, port 1.
    phone.distributor = quint8(2 + (index - 1) / 4);
    phone.port = quint8((index - 1) % 4 + 1);
    phone.password = QStringLiteral("1111");
    phone.ring = 2;
    // The record's place in the door station, the same 1-based index the distributor and port were
    // worked out from.
    phone.recordIndex = index;
    // Stored as the raw byte the door station holds; the read tests show a set high bit meaning
    // below ground: 0x82 reads back as floor -2, 0x83 as -3, while 0x05 stays 5.
    phone.floor = floor;
    return phone;
}

} // namespace

// Every test gets a fresh simulator from init, but all share one home folder and its directory,
// written once in initTestCase. A block's remembered door station, its auto backups and the logs
// therefore carry from test to test, which is why several tests reset a block's station first or
// delete the nodes they added.
class TestCtl : public QObject
{
    Q_OBJECT

    QTemporaryDir home;
    // Declared after home, so it is built from a temporary folder that already exists, since
    // members are constructed in declaration order.
    ProgramFolder folder{home.path()};
    // Held by pointer so init can make a new one per test, theDemoSite can swap in its own, and
    // deadLineEndsTheCommand can destroy it mid-run to close the line.
    std::unique_ptr<DoorStationSimulator> sim;

    // Runs intercomctl while the simulator answers in this process.
    CtlRun ctl(const QStringList &args, const QString &port = {})
    {
        // Every run gets the same global options before the command: the shared home, the
        // simulator's end of the line unless the caller names another port (refused uses one that
        // cannot be opened), and the pacing scale.
        return runIntercomctl(QStringList{"--home", home.path(), "--port",
                                          port.isEmpty() ? sim->slavePath() : port,
                                          "--pacing-scale", "0.05"} +
                                  args,
                              Timeout);
    }

private slots:
    // Runs once for the class; the tests rely on its blocks, such as 00010001 (Block A, rooms
    // 0101, 0102 and 0201) and 00010002 (Block B).
    void initTestCase() { writeFixtureDirectory(folder); }

    void init()
    {
        // A new simulator for each test, so dropped replies, the request log and stored phones
        // from the last test are gone.
        sim = std::make_unique<DoorStationSimulator>();
        QVERIFY(sim->open().ok());
        sim->setAcknowledge(true);
        // Declares the default door station; once setOnlyDeclaredStations is on, only declared
        // stations answer.
        sim->addStation(Station);
    }

    // Destroying the simulator closes the line between tests.
    void cleanup() { sim.reset(); }

    void download_data()
    {
        // Command line after the global options given to ctl.
        QTest::addColumn<QStringList>("args");
        // Request numbers, counted from the simulator's first request, whose replies are dropped.
        QTest::addColumn<QSet<int>>("dropped");
        // Standard output expected line by line, in order.
        QTest::addColumn<QStringList>("out");
        // 0 only when every phone succeeded, 1 when any failed.
        QTest::addColumn<int>("exitCode");
        // --clear makes the clearing lines come first, and --with-host puts the host names where
        // the other rows print None.
        QTest::newRow("block with host information, clearing first")
            << QStringList{"download", "00010001", "--station", "1", "--with-host", "--clear"}
            << QSet<int>{}
            << QStringList{"clear the old indoor phone ,please waitting ...",
                           "clear the old indoor phone success !",
                           "clear the old Host name ,please waitting ...",
                           "clear the old Host name success !",
                           "Download the indoor phone 0101...",
                           "1  Adams  0101  success",
                           "Download the indoor phone 0102...",
                           "2  Baker  0102  success",
                           "Download the indoor phone 0201...",
                           "3  Clark  0201  success",
                           "Download all finish!",
                           "3 succeeded, 0 failed"}
            << 0;
        // A twelve-digit Id names one indoor phone of Block A, so only that phone is sent, as job
        // 1.
        QTest::newRow("one phone, second gate port")
            << QStringList{"download", "000100010102", "--station", "1", "--gate", "2"}
            << QSet<int>{}
            << QStringList{"Download the indoor phone 0102...", "1  None  0102  success",
                           "Download all finish!", "1 succeeded, 0 failed"}
            << 0;
        // Requests 2 to 4 go unanswered, so the second phone fails however often it is sent while
        // the third is still answered; one failure makes the status 1.
        QTest::newRow("second phone unanswered")
            << QStringList{"download", "00010001", "--station", "1"} << QSet<int>{2, 3, 4}
            << QStringList{"Download the indoor phone 0101...",
                           "1  None  0101  success",
                           "Download the indoor phone 0102...",
                           "2  None  0102  fail",
                           "Download the indoor phone 0201...",
                           "3  None  0201  success",
                           "Download all finish!",
                           "2 succeeded, 1 failed"}
            << 1;
        // With --redown the failed phone is sent again after the first pass; that request falls
        // past 4, so it is answered, and the totals count the phone once as succeeded.
        QTest::newRow("second phone unanswered, sent again")
            << QStringList{"download", "00010001", "--station", "1", "--redown"}
            << QSet<int>{2, 3, 4}
            << QStringList{"Download the indoor phone 0101...",
                           "1  None  0101  success",
                           "Download the indoor phone 0102...",
                           "2  None  0102  fail",
                           "Download the indoor phone 0201...",
                           "3  None  0201  success",
                           "Download all finish!",
                           "Download the indoor phone 0102...",
                           "2  None  0102  success", // the job keeps its number
                           "Download all finish!",
                           "3 succeeded, 0 failed"}
            << 0;
    }

    void download()
    {
        QFETCH(QStringList, args);
        QFETCH(QSet<int>, dropped);
        QFETCH(QStringList, out);
        QFETCH(int, exitCode);
        // Set before the run, since the numbers count from this test's fresh simulator.
        sim->faults().dropReply.numbers = dropped;
        const CtlRun run = ctl(args);
        QCOMPARE(run.lines(), out);
        QCOMPARE(run.exitCode, exitCode);
    }

    // verify: one line per room with its verdict, then the counts; 0 only when all are the same.
    void verify_data()
    {
        // Empty leaves the door station as downloaded.
        QTest::addColumn<QString>("change"); // what happens to the door station after the download
        QTest::addColumn<QStringList>("out");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("just downloaded") << ""
                                         << QStringList{"0101  same", "0102  same", "0201  same",
                                                        "3 same, 0 differ, 0 missing, 0 extra"}
                                         << 0;
        // The directory holds password 6824 and ring 1 for 0102; both differences are reported on
        // one line, and the status is 1.
        QTest::newRow("another password and ring in the door station")
            << "password"
            << QStringList{"0101  same",
                           "0102  differs  pwd directory=6824 station=1111, ring directory=1 "
                           "station=3",
                           "0201  same", "2 same, 1 differ, 0 missing, 0 extra"}
            << 1;
        // The station keeps only one record, renamed: the block's three rooms are missing and 0909
        // is extra.
        QTest::newRow("a stranger's room instead of the block")
            << "stranger"
            << QStringList{"0101  missing", "0102  missing", "0201  missing", "0909  extra",
                           "0 same, 0 differ, 3 missing, 1 extra"}
            << 1;
        // Request 1 reads the total, 2 the first record; the second is never answered.
        QTest::newRow("a record unanswered is not called missing")
            << "unanswered"
            << QStringList{"0101  same", "0102  not read", "0201  same", "record 2  not answered",
                           "2 same, 0 differ, 0 missing, 0 extra, 1 not answered, 1 not read"}
            << 1;
    }
    // Each row first downloads Block A with host names after a clear, so the station starts
    // holding exactly what the directory says.
    void verify()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, out);
        QFETCH(int, exitCode);
        const CtlRun download =
            ctl({"download", "00010001", "--station", "1", "--with-host", "--clear"});
        QCOMPARE(download.exitCode, 0);
        // A copy of the three records; it is changed per row, written back to the station, and
        // compared with what the station holds after the verify.
        QVector<StoredPhone> held = sim->station(Station).phones;
        QCOMPARE(held.size(), 3);
        if (change == "password") {
            held[1].password = "1111";
            held[1].ring = 3;
        } else if (change == "stranger") {
            // Keeps the first record only, which the next line renames to a room the block does
            // not have.
            held = {held[0]};
            held[0].room = "0909";
        }
        // The door station now holds the changed list, not what was downloaded.
        sim->setPhones(Station, held);
        // Example with the row's comment: sent+1 reads the total, sent+2 the first record, and
        // sent+3 to sent+5 are dropped so the second record stays unanswered while the third,
        // asked for after them, is still read.
        const int sent = int(sim->requests().size()); // requests are numbered on from there
        sim->clearLog();
        if (change == "unanswered")
            sim->faults().dropReply.numbers = {sent + 3, sent + 4, sent + 5};

        // No --with-host or --clear here; verify only reads, which the check after the run holds
        // it to.
        const CtlRun run = ctl({"verify", "00010001", "--station", "1"});
        QCOMPARE(run.lines(), out);
        QCOMPARE(run.exitCode, exitCode);
        // Nothing is changed in the door station.
        QCOMPARE(sim->station(Station).phones, held);
    }

    // download --verify: the exit status covers both runs, and a fast pace gives the same.
    void downloadThenVerify_data()
    {
        // Extra options appended after the command's own.
        QTest::addColumn<QStringList>("pace");
        // Whether --clear is given, which decides whether the old room survives.
        QTest::addColumn<bool>("clear");
        QTest::addColumn<int>("exitCode");
        // No pace option: the standard pace.
        QTest::newRow("standard, cleared first") << QStringList{} << true << 0;
        QTest::newRow("fast, cleared first") << QStringList{"--pace", "fast"} << true << 0;
        // Without a clear, what the door station held before is still there: extra.
        QTest::newRow("fast, an old room left") << QStringList{"--pace", "fast"} << false << 1;
    }
    // The station starts holding an old room 0909 before the download, so with no clear it is
    // still there when --verify reads back, and the status is 1 even though every phone was sent.
    void downloadThenVerify()
    {
        QFETCH(QStringList, pace);
        QFETCH(bool, clear);
        QFETCH(int, exitCode);
        StoredPhone old;
        old.room = "0909";
        old.distributor = 9;
        old.port = 1;
        old.password = "0000";
        old.ring = 1;
        sim->setPhones(Station, {old});
        // --verify makes one run download and then verify, so its output holds both summaries.
        QStringList args{"download", "00010001", "--station", "1", "--with-host", "--verify"};
        if (clear)
            args << "--clear";
        // The pace options go after the command and its options.
        const CtlRun run = ctl(args + pace);
        QCOMPARE(run.exitCode, exitCode);
        // contains is used because the lines between the two summaries depend on the run; on
        // failure the whole output is printed.
        QVERIFY2(run.lines().contains("3 succeeded, 0 failed"), qPrintable(run.out));
        QVERIFY2(run.lines().contains(clear ? "3 same, 0 differ, 0 missing, 0 extra"
                                            : "3 same, 0 differ, 0 missing, 1 extra"),
                 qPrintable(run.out));
    }

    // A door station that never answers gives no verdicts, and no room is called missing.
    void verifyOfASilentDoorStation()
    {
        // Every reply dropped: the door station never answers.
        sim->faults().dropReply.every = 1;
        const CtlRun run = ctl({"verify", "00010001", "--station", "1"});
        // The status is 1 and standard output is empty: the reading of the total fails before any
        // room gets a verdict, and the reason goes to standard error.
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.lines(), QStringList{});
        QVERIFY2(run.err.contains("read the total number fail !"), qPrintable(run.err));
    }

    // Only the door stations on the line answer, each with its total; the rest stay silent.
    void scanTheLine()
    {
        // Only stations added or given phones answer, so a scan can tell them from empty
        // addresses.
        sim->setOnlyDeclaredStations(true);
        // Two records in station 1 gate 1, and station 3 gate 2 declared empty.
        sim->setPhones(Station, {held("Adams", "0101", 1, 1), held("Baker", "0102", 1, 2)});
        sim->addStation("000302");
        // Stations 1 to 3 over gates 1 and 2 gives six addresses; only the two declared ones
        // answer.
        CtlRun run = ctl({"scan", "--stations", "1-3", "--gates", "1-2"});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.lines(),
                 (QStringList{"station 1 gate 1: 2 indoor phones",
                              "station 3 gate 2: 0 indoor phones", "2 door stations answered"}));
        // Two requests are logged for the scan, as many as the stations that answered.
        QCOMPARE(sim->requests().size(), 2);

        // Nothing on the line for station 5, whatever the gate.
        run = ctl({"scan", "--stations", "5", "--gates", "0-9"});
        // A scan that finds nobody still exits 0.
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.lines(), QStringList{"0 door stations answered"});
    }

    void scanRefusesBadArguments_data()
    {
        QTest::addColumn<QStringList>("args");
        // Each row is a usage error: the range runs backwards.
        QTest::newRow("stations backwards") << QStringList{"scan", "--stations", "16-1"};
        QTest::newRow("station 0") << QStringList{"scan", "--stations", "0-4"};
        // A gate is one digit, so 10 is refused.
        QTest::newRow("gate of two digits") << QStringList{"scan", "--gates", "1-10"};
        // --gates with nothing after it.
        QTest::newRow("no range") << QStringList{"scan", "--gates"};
        // A word where only options are taken.
        QTest::newRow("a word") << QStringList{"scan", "all"};
    }
    void scanRefusesBadArguments()
    {
        QFETCH(QStringList, args);
        const CtlRun run = ctl(args);
        // Status 2 is the refusal, and the empty request log shows it comes before anything is
        // sent.
        QCOMPARE(run.exitCode, 2);
        QVERIFY(sim->requests().isEmpty());
    }

    void verifyRefusesBadArguments_data()
    {
        QTest::addColumn<QStringList>("args");
        // A twelve-digit Id names an indoor phone, not a block.
        QTest::newRow("an indoor phone") << QStringList{"verify", "000100010101", "--station", "1"};
        // No --station and, after the reset in the test, none remembered.
        QTest::newRow("no door station") << QStringList{"verify", "00010001"};
        QTest::newRow("an unknown pace")
            << QStringList{"verify", "00010001", "--station", "1", "--pace", "slow"};
        // The pace option is checked in the global position too, here before a download.
        QTest::newRow("an unknown pace before the command")
            << QStringList{"--pace", "slow", "download", "00010001", "--station", "1"};
    }
    void verifyRefusesBadArguments()
    {
        QFETCH(QStringList, args);
        // Forgets any door station an earlier test left on Block A, since the home folder is
        // shared and a download with --station remembers it.
        QCOMPARE(ctl({"station", "00010001", "--none"}).exitCode, 0);
        const CtlRun run = ctl(args);
        QCOMPARE(run.exitCode, 2);
        QVERIFY(sim->requests().isEmpty());
    }

    // A block keeps the door station it was last run against: verify, download and read take
    // it when --station is not given, and a verify keeps how the door station stood.
    void theBlocksOwnDoorStation()
    {
        // Starts from a block with no door station, whatever earlier tests left.
        CtlRun run = ctl({"station", "00010001", "--none"});
        QCOMPARE(run.lines(), QStringList{"00010001  Block A  no door station"});
        // The download with --station makes station 1 gate 1 the block's own, though it sets no
        // last check: the listing below still says never.
        run = ctl({"download", "00010001", "--station", "1", "--with-host", "--clear"});
        QCOMPARE(run.exitCode, 0);
        // A community Id lists each of its blocks.
        run = ctl({"stations", "0001"});
        QCOMPARE(run.lines(), (QStringList{"00010001  Block A  station 1 gate 1  last: never",
                                           "00010002  Block B  no door station"}));

        // No --station: the remembered one is used, and a verify that finds all the same records
        // the time and "in step".
        run = ctl({"verify", "00010001"});
        QCOMPARE(run.exitCode, 0);
        run = ctl({"stations", "00010001"});
        QCOMPARE(run.lines().size(), 1);
        QVERIFY2(QRegularExpression("^00010001  Block A  station 1 gate 1  last: "
                                    "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d in step$")
                     .match(run.lines().value(0))
                     .hasMatch(),
                 qPrintable(run.out));

        // The door station answers no more: the verify fails, and the block keeps why.
        sim->faults().dropReply.every = 1;
        // The same verify with every reply dropped: status 1, and the reason is kept as the
        // block's last check.
        run = ctl({"verify", "00010001"});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(ctl({"stations", "00010001"}).out.contains("failed: read the total number fail !"),
                 qPrintable(ctl({"stations", "00010001"}).out));
        // Replies are answered again for the rest of the test.
        sim->faults().dropReply.every = 0;

        // Another door station given is remembered from then on, its last check forgotten.
        sim->addStation("000203");
        // Station 2 gate 3 is declared but empty, so the block's three rooms are missing and the
        // status is 1; still, this station is now remembered.
        run = ctl({"verify", "00010001", "--station", "2", "--gate", "3"});
        QCOMPARE(run.exitCode, 1); // it holds nothing
        QVERIFY2(ctl({"stations", "00010001"}).out.contains("station 2 gate 3  last: "),
                 qPrintable(ctl({"stations", "00010001"}).out));
        // Choosing station 1 again resets the last check to never.
        QCOMPARE(ctl({"station", "00010001", "--station", "1"}).lines(),
                 QStringList{"00010001  Block A  station 1 gate 1  last: never"});
    }

    // A site of four blocks: North's door station holds what the directory says, South's
    // does not, East's does not answer, West has none. The dry run only verifies; the sync
    // downloads South and verifies it again, goes on past East, and keeps every outcome.
    void syncOfASite()
    {
        // A connection of the test's own to the shared directory file, to build a new site 0005
        // beside the fixture.
        DirectoryStore store;
        QVERIFY(store.open(folder.databaseFile()).ok());
        // The community first, then its four blocks 00050001 to 00050004 in the order North,
        // South, East, West.
        QVERIFY(store.insertNode(fixtureNode("0005", NodeKind::Community, "Site")).ok());
        const QStringList blocks{"North", "South", "East", "West"};
        for (int i = 0; i < blocks.size(); ++i)
            QVERIFY(store
                        .insertNode(fixtureNode(QString("0005000%1").arg(i + 1), NodeKind::Block,
                                                blocks[i]))
                        .ok());
        // Each entry is "block room host": North gets two phones, South and East one each, West
        // none.
        const QStringList phones{"00050001 0101 Ann", "00050001 0102 Bob", "00050002 0101 Cid",
                                 "00050003 0101 Dan"};
        for (const QString &phone : phones) {
            const QStringList parts = phone.split(u' ');
            // The last field is the next number within the block, from the phones already stored
            // there: North's get 1 and 2, the others 1.
            QVERIFY(store
                        .insertNode(fixtureNode(
                            parts[0] + parts[1], NodeKind::IndoorPhone, parts[1], parts[2], "1",
                            QString::number(store.countIndoorPhones(parts[0]).value() + 1)))
                        .ok());
        }
        // Blocks 1 to 3 get stations 0011, 0012 and 0013 on gate 1, so their door station keys are
        // 001101, 001201 and 001301; West keeps none.
        for (int i = 1; i <= 3; ++i)
            QVERIFY(store.setDoorStation(QString("0005000%1").arg(i), QString("001%1").arg(i), "1")
                        .ok());
        // North's station is declared empty and South's is given a stranger's room 0909; East's
        // 001301 is never set up and, with only declared stations answering, stays silent.
        sim->setOnlyDeclaredStations(true);
        sim->addStation("001101");
        sim->setPhones("001201", {held("Zed", "0909", 1, 1)});
        // North takes its station from the block, so after this download it holds what the
        // directory says.
        QCOMPARE(ctl({"download", "00050001", "--with-host", "--clear"}).exitCode, 0);

        // South differs in two: its room 0101 is missing and 0909 is extra. East failing makes the
        // status 1.
        CtlRun run = ctl({"sync", "0005", "--dry-run"});
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.lines(),
                 (QStringList{"00050004  West  no door station", "00050001  North  in step",
                              "00050002  South  differs (2)",
                              "00050003  East  failed: read the total number fail !",
                              "4 blocks: 1 in step, 1 differ, 1 failed, 1 without a "
                              "door station"}));
        // The dry run left South's station as it was.
        QCOMPARE(sim->station("001201").phones.size(), 1);
        QCOMPARE(sim->station("001201").phones.first().room, QString("0909"));

        // The real sync rewrites South, whose station then holds one record, Cid's, and still
        // reports East's silence with status 1.
        run = ctl({"sync", "0005"});
        QCOMPARE(run.exitCode, 1); // East is still silent
        // The first line is left out of the comparison.
        QCOMPARE(run.lines().mid(1),
                 (QStringList{"00050001  North  in step", "00050002  South  updated (2 differed)",
                              "00050003  East  failed: read the total number "
                              "fail !",
                              "4 blocks: 1 in step, 1 updated, 1 failed, 1 "
                              "without a door station"}));
        QCOMPARE(sim->station("001201").phones.size(), 1);
        QCOMPARE(sim->station("001201").phones.first().hostName, QString("Cid"));
        // The block's listing keeps the sync's outcome.
        const QString listed = ctl({"stations", "00050002"}).out;
        QVERIFY2(listed.contains("updated (2 differed)"), qPrintable(listed));

        // Every block with a door station in step: exit 0.
        QCOMPARE(ctl({"station", "00050003", "--none"}).exitCode, 0);
        // With East now without a station, every block left is in step: North, and South after its
        // update.
        run = ctl({"sync", "0005"});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.lines().last(),
                 QString("4 blocks: 2 in step, 0 updated, 0 failed, 2 without a door station"));
    }

    // The demo's sample site, as the desktop's --demo plays it: three door stations on the
    // line, Block A's in step, Block B's differing in two rooms, Block C's empty.
    void theDemoSite()
    {
        // A home and simulator of its own: the demo builds both, and the simulator made by init is
        // replaced.
        QTemporaryDir demo;
        sim = std::make_unique<DoorStationSimulator>();
        QVERIFY(sim->open().ok());
        sim->setAcknowledge(true);
        // Fills the demo's directory and the simulator's stations together.
        const Status built = DemoSite::build(demo.path(), *sim);
        QVERIFY2(built.ok(), qPrintable(built.error()));
        // The same global options as ctl, pointed at the demo's home.
        const auto demoCtl = [&](const QStringList &args) {
            return runIntercomctl(QStringList{"--home", demo.path(), "--port", sim->slavePath(),
                                              "--pacing-scale", "0.05"} +
                                      args,
                                  Timeout);
        };
        // Station 4 does not answer; station 3 answers with nothing.
        CtlRun run = demoCtl({"scan", "--stations", "1-4", "--gates", "1"});
        QCOMPARE(
            run.lines(),
            (QStringList{"station 1 gate 1: 12 indoor phones", "station 2 gate 1: 7 indoor phones",
                         "station 3 gate 1: 0 indoor phones", "3 door stations answered"}));
        // No node Id: the sync covers the whole site.
        run = demoCtl({"sync", "--dry-run"});
        QCOMPARE(
            run.lines(),
            (QStringList{"00010001  Block A  in step", "00010002  Block B  differs (2)",
                         "00010003  Block C  differs (6)",
                         "3 blocks: 1 in step, 2 differ, 0 failed, 0 without a door station"}));
        // The real sync ends with every block updated or in step, so the status is 0.
        QCOMPARE(demoCtl({"sync"}).exitCode, 0);
        // Made anew: the next demo starts from the same site.
        QVERIFY(DemoSite::build(demo.path(), *sim).ok());
        QCOMPARE(demoCtl({"sync", "--dry-run"}).lines().value(1),
                 QString("00010002  Block B  differs (2)"));
    }

    void syncRefusesBadArguments_data()
    {
        QTest::addColumn<QStringList>("args");
        // Each row is refused with status 2 before any request goes out.
        QTest::newRow("an indoor phone") << QStringList{"sync", "000100010101"};
        // An Id the directory does not hold.
        QTest::newRow("no such node") << QStringList{"sync", "0099"};
        QTest::newRow("an unknown option") << QStringList{"sync", "--fast"};
        QTest::newRow("an unknown pace") << QStringList{"sync", "--pace", "slow"};
        // Only one node Id is taken.
        QTest::newRow("two Ids") << QStringList{"sync", "0001", "0002"};
    }
    void syncRefusesBadArguments()
    {
        QFETCH(QStringList, args);
        QCOMPARE(ctl(args).exitCode, 2);
        QVERIFY(sim->requests().isEmpty());
    }

    void stationRefusesBadArguments_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("an indoor phone")
            << QStringList{"station", "000100010101", "--station", "1"};
        QTest::newRow("no such block") << QStringList{"station", "00019999", "--station", "1"};
        // Neither --station nor --none.
        QTest::newRow("neither") << QStringList{"station", "00010001"};
        // Both --station and --none.
        QTest::newRow("both") << QStringList{"station", "00010001", "--station", "1", "--none"};
        QTest::newRow("a gate of two digits")
            << QStringList{"station", "00010001", "--station", "1", "--gate", "12"};
        // The listing takes a community or a block, not an indoor phone.
        QTest::newRow("stations of an indoor phone") << QStringList{"stations", "000100010101"};
    }
    void stationRefusesBadArguments()
    {
        QFETCH(QStringList, args);
        QCOMPARE(ctl(args).exitCode, 2);
    }

    // Block B gets an extra phone, room 0401, before the read; with --clear the read replaces the
    // block's phones with what the station holds.
    void readIntoTheBlock()
    {
        DirectoryStore store;
        QVERIFY(store.open(folder.databaseFile()).ok());
        QVERIFY(store.insertNode(fixtureNode("000100020401", NodeKind::IndoorPhone, "0401", "Otto"))
                    .ok());
        // One record, Nash in 0301, at floor byte 0x82, read back as floor -2.
        sim->setPhones(Station, {held("Nash", "0301", 0x82, 1)});
        // --clear removes Otto's 0401, which the station does not hold: the summary's "1 indoor
        // phone removed".
        const CtlRun run = ctl({"read", "00010002", "--station", "1", "--clear"});
        QCOMPARE(run.lines(),
                 (QStringList{"Read the total number of indoor phone ,please waitting ...",
                              "read the total number success !",
                              "reading the indoor phone (record 1 of 1)...",
                              "1  Nash  0301  success", "read all finish!", "1 succeeded, 0 failed",
                              "Block B: 1 indoor phone read back; 1 indoor phone removed"}));
        QCOMPARE(run.exitCode, 0);
        // The read adds the phone under the block's Id followed by the room.
        const auto row = store.nodeById("000100020301");
        QVERIFY(row.ok() && row->has_value());
        QCOMPARE((**row).Username, QString("Nash"));
        QCOMPARE((**row).upfloor, QString("-2"));
        QVERIFY(!store.nodeById("000100020401")->has_value());
        // Clearing the block replaced its phones: the directory before it was kept.
        QCOMPARE(AutoBackups::list(folder.databaseFile()).first().command, QString("read"));
    }

    // The door station is the truth of what it holds: basement phones widen a block made with
    // the default floor counts, and a host name beyond the typing rules is kept and reported.
    // Down then refuses to send that name, without sending it.
    void readKeepsWhatTheStationHolds()
    {
        // A new block in community 0002, made with no floors below ground.
        DirectoryStore store;
        QVERIFY(store.open(folder.databaseFile()).ok());
        NodeRow block = fixtureNode("00020001", NodeKind::Block, "Block C");
        block.upfloor = "64";
        block.downfloor = "0";
        QVERIFY(store.insertNode(block).ok());
        // Three records: 0x81 and 0x83 are below ground and 0x05 above; O'Brien's apostrophe
        // breaks the host name rule.
        sim->setPhones(Station, {held("O'Brien", "0101", 0x81, 1),
                                 held("Basement", "0102", 0x83, 2), held("Top", "0103", 0x05, 3)});
        // The read keeps every record as held: the block's floors below ground widen from 0 to 3
        // to fit Basement at -3, and O'Brien's name is kept but reported.
        CtlRun run = ctl({"read", "00020001", "--station", "1", "--clear"});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.lines().mid(run.lines().size() - 3),
                 (QStringList{"Block C: 3 indoor phones read back; 1 value kept as the door "
                              "station holds it",
                              "Block C: floors below ground 0 → 3",
                              "000200010101  hostname  O'Brien  may hold only letters, digits and "
                              "blanks"}));
        QStringList phones;
        const auto rows = store.children("00020001", NodeKind::IndoorPhone);
        for (const NodeRow &phone : rows.value())
            phones << phone.EquipNum + u' ' + phone.Username + u' ' + phone.upfloor;
        QCOMPARE(phones, (QStringList{"0101 O'Brien -1", "0102 Basement -3", "0103 Top 5"}));
        QCOMPARE((*store.nodeById("00020001"))->downfloor, QString("3"));
        // The check reports the kept name as well.
        run = ctl({"check", "00020001"});
        QVERIFY2(run.out.contains("000200010101  hostname  O'Brien"), qPrintable(run.out));

        // An empty station, so the records sent can be seen.
        sim->setPhones(Station, {});
        // The download refuses O'Brien's name: that phone fails and the status is 1.
        run = ctl({"download", "00020001", "--station", "1", "--with-host"});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.lines().contains("2  O'Brien  0101  fail"), qPrintable(run.out));
        QVERIFY2(run.err.contains("Indoor phone 0101: hostname \"O'Brien\" may hold only letters, "
                                  "digits and blanks"),
                 qPrintable(run.err));
        // Only rooms 0102 and 0103 reached the station: the refused name was never sent.
        QStringList sent;
        for (const StoredPhone &phone : sim->station(Station).phones)
            sent << phone.room;
        QCOMPARE(sent, (QStringList{"0102", "0103"}));
        // The block is removed so later tests find the shared directory without it.
        QVERIFY(store.deleteNode("00020001").ok());
    }

    // Nothing is written while a read-back goes on: killed at any moment, the block is the old
    // one or the new one, never a mix; stopped, it keeps what was read only when asked to.
    void readInterrupted_data()
    {
        // Signal sent to the running read.
        QTest::addColumn<int>("signal");
        // Request 1 reads the total, and requests 2 to 6 read the five records.
        QTest::addColumn<int>("requests"); // requests the door station has seen at the signal
        // Whether --keep-partial is given.
        QTest::addColumn<bool>("keepPartial");
        QTest::newRow("killed while the total is asked") << int(SIGKILL) << 1 << false;
        QTest::newRow("killed after two records") << int(SIGKILL) << 3 << false;
        QTest::newRow("killed at the last record") << int(SIGKILL) << 6 << false;
        QTest::newRow("stopped") << int(SIGINT) << 3 << false;
        // Stopped by the interrupt but told to keep what was read: some of the new phones, never
        // all.
        QTest::newRow("stopped, keeping what was read") << int(SIGINT) << 3 << true;
    }

    // Block D starts with two old phones, the station holds five others, and the read is cut off
    // at the row's request; afterwards the block must hold the old phones or all five new ones, or
    // with --keep-partial only some of the new ones.
    void readInterrupted()
    {
        QFETCH(int, signal);
        QFETCH(int, requests);
        QFETCH(bool, keepPartial);
        DirectoryStore store;
        QVERIFY(store.open(folder.databaseFile()).ok());
        QVERIFY(store.insertNode(fixtureNode("00020002", NodeKind::Block, "Block D")).ok());
        // The old phones, rooms 0101 and 0102, with the room's last digit as the field after the
        // floor.
        for (const QString room : {"0101", "0102"})
            QVERIFY(store
                        .insertNode(fixtureNode("00020002" + room, NodeKind::IndoorPhone, room,
                                                "Old" + room, "1", room.right(1)))
                        .ok());
        const QStringList old{"0101 Old0101", "0102 Old0102"};
        // "room host" pairs; section splits off each half.
        const QStringList read{"0201 Ann", "0202 Bob", "0203 Cid", "0204 Dan", "0205 Eve"};
        QList<StoredPhone> phones;
        for (const QString &phone : read)
            phones << held(phone.section(u' ', 1), phone.section(u' ', 0, 0), 1,
                           quint16(phones.size() + 1));
        // The station holds only the five new records.
        sim->setPhones(Station, phones);
        // From the request the kill falls after on, nothing is answered: the run is still
        // waiting when it is killed.
        for (int request = requests; request < requests + 100; ++request)
            sim->faults().dropReply.numbers.insert(request);

        // Run directly, not through runIntercomctl, so the test can signal the process while it
        // waits.
        QProcess process;
        process.setProgram(QStringLiteral(INTERCOMCTL_PATH));
        QStringList args{"--home",         home.path(), "--port", sim->slavePath(),
                         "--pacing-scale", "0.05",      "read",   "00020002",
                         "--station",      "1",         "--clear"};
        if (keepPartial)
            args << "--keep-partial";
        process.setArguments(args);
        // The spy is made before the start, so the end of the run is not missed.
        QSignalSpy finished(&process, &QProcess::finished);
        process.start();
        QVERIFY(process.waitForStarted());
        // Waits until the station has seen the row's number of requests; the run is then waiting
        // on one the station will not answer.
        QTRY_VERIFY_WITH_TIMEOUT(sim->requests().size() >= requests, Timeout);
        // A process that has ended has no id: kill(0) would hit the whole process group.
        const auto pid = pid_t(process.processId());
        QVERIFY2(pid > 0, qPrintable(process.readAllStandardError()));
        ::kill(pid, signal);
        // Both signals end the process; the block is checked after that.
        QVERIFY(finished.wait(Timeout));

        // Each phone as "room host", in the order the directory lists them.
        QStringList now;
        const auto rows = store.children("00020002", NodeKind::IndoorPhone);
        for (const NodeRow &phone : rows.value())
            now << phone.EquipNum + u' ' + phone.Username;
        if (keepPartial) {
            // A stopped run with a partial read still exits 1.
            QCOMPARE(process.exitCode(), 1);
            QVERIFY2(!now.isEmpty() && now.size() < read.size(), qPrintable(now.join(", ")));
            for (const QString &phone : now)
                QVERIFY2(read.contains(phone), qPrintable(phone));
        } else {
            // Without --keep-partial, never a mix.
            QVERIFY2(now == old || now == read, qPrintable(now.join(", ")));
            // With read.size() + 1 = 6, only the kill at request 6 may leave either state; an
            // interrupt or an earlier kill must leave the old phones.
            if (signal == SIGINT || requests < read.size() + 1)
                QCOMPARE(now, old);
        }
        // Block D is removed so later tests find the shared directory as before.
        QVERIFY(store.deleteNode("00020002").ok());
    }

    void clear_data()
    {
        // Command line after the global options.
        QTest::addColumn<QStringList>("args");
        // False drops every reply.
        QTest::addColumn<bool>("answered");
        // The line before the summary.
        QTest::addColumn<QString>("last");
        QTest::addColumn<int>("exitCode");
        // With host names, clearing the phones and then the host names both succeed.
        QTest::newRow("with host names") << QStringList{"clear", "--station", "1", "--with-host"}
                                         << true << "clear the old host name success !" << 0;
        // Unanswered: the clear fails and the status is 1.
        QTest::newRow("no answer")
            << QStringList{"clear", "--station", "1"} << false << "clear the old data fail !" << 1;
    }

    void clear()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, answered);
        QFETCH(QString, last);
        QFETCH(int, exitCode);
        // Dropped replies only for the unanswered row.
        if (!answered)
            sim->faults().dropReply.every = 1;
        const CtlRun run = ctl(args);
        // value gives an empty string when there are fewer than two lines, so the comparison fails
        // instead of reading out of range.
        QCOMPARE(run.lines().value(run.lines().size() - 2), last);
        QCOMPARE(run.lines().last(), QString("0 succeeded, 0 failed"));
        QCOMPARE(run.exitCode, exitCode);
        // Two requests when answered, one per clear; three when nothing answers.
        QCOMPARE(sim->requests().size(), answered ? 2 : 3);
    }

    void refused_data()
    {
        QTest::addColumn<QStringList>("args");
        // The empty row value picks the simulator's line through ctl.
        QTest::addColumn<QString>("port"); // empty: the simulator's
        QTest::addColumn<QString>("message");
        // Block B's station is forgotten first by the test, so there is none to fall back on.
        QTest::newRow("no station, none remembered")
            << QStringList{"download", "00010002"} << ""
            << "--station is needed: block 00010002 has no door station";
        QTest::newRow("clear without a station") << QStringList{"clear"} << ""
                                                 << "--station is needed";
        // Five digits: a station takes 1 to 4.
        QTest::newRow("station too long") << QStringList{"clear", "--station", "12345"} << ""
                                          << "1 to 4 digits";
        QTest::newRow("gate port of two digits")
            << QStringList{"clear", "--station", "1", "--gate", "12"} << ""
            << "gate port";
        QTest::newRow("no node Id") << QStringList{"read", "--station", "1"} << ""
                                    << "one node Id";
        QTest::newRow("unknown node") << QStringList{"download", "0009", "--station", "1"} << ""
                                      << "no node";
        // A community is neither a block nor an indoor phone.
        QTest::newRow("download of a community")
            << QStringList{"download", "0001", "--station", "1"} << ""
            << "neither a block";
        QTest::newRow("read into an indoor phone")
            << QStringList{"read", "000100010101", "--station", "1"} << ""
            << "not a block";
        // --with-host belongs to download and clear, not to read.
        QTest::newRow("option of another command")
            << QStringList{"read", "00010001", "--station", "1", "--with-host"} << ""
            << "unknown option";
        // The port cannot be opened, so the refusal comes before anything reaches the simulator.
        QTest::newRow("port that cannot be opened")
            << QStringList{"clear", "--station", "1"} << "/nonexistent/tty"
            << "serial port";
    }

    void refused()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, port);
        QFETCH(QString, message);
        // Forgets any door station an earlier test left on Block B in the shared home.
        QCOMPARE(ctl({"station", "00010002", "--none"}).exitCode, 0);
        const CtlRun run = ctl(args, port);
        // Every refusal: status 2, the message on standard error, nothing on standard output and
        // no request sent.
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QVERIFY(run.lines().isEmpty());
        QVERIFY(sim->requests().isEmpty());
    }

    // The door station's last reply is acknowledged on the line before the program ends, and
    // the run's log goes to a file of its own under logs/ (or to --log FILE).
    void lastAcknowledgementAndTheLog()
    {
        // The logs folder is emptied so the count below sees only this test's files.
        const QString logs = folder.logFolder();
        QDir(logs).removeRecursively();
        // One phone sent to station 000101, whose key ends the log file's name.
        CtlRun run = ctl({"download", "000100010102", "--station", "1"});
        QCOMPARE(run.exitCode, 0);
        // Polled with the event loop running, since the simulator reads the line's bytes as they
        // come; the run has already ended.
        QTRY_VERIFY_WITH_TIMEOUT(!sim->received().isEmpty() &&
                                     quint8(sim->received().last().at(0)) == 0xFE &&
                                     quint8(sim->received().last().at(2)) == 0xD9,
                                 Timeout);
        // Exactly one log, named after the door station key.
        const QStringList files = QDir(logs).entryList({"*-000101.log"}, QDir::Files);
        QCOMPARE(files.size(), 1);
        QFile log(QDir(logs).filePath(files.first()));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(log.readAll());
        // The log shows each frame sent, in hex with the room it is for, and the station's answer.
        QVERIFY2(text.contains(
                     "  >  55 FF 00 0B E0 00 01 01 02 01 02 01 68 24 01 CA  indoor phone 0102") &&
                     text.contains("indoor phone 0102 answered"),
                 qPrintable(text));

        // A file of the test's own for --log.
        const QString chosen = home.filePath("chosen.log");
        // --log is a global option, before the command.
        run = runIntercomctl({"--home", home.path(), "--port", sim->slavePath(), "--log", chosen,
                              "--pacing-scale", "0.05", "clear", "--station", "1"},
                             Timeout);
        // With --log the run writes to the named file and adds nothing to logs/, which still holds
        // one file.
        QCOMPARE(run.exitCode, 0);
        QFile named(chosen);
        QVERIFY(named.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(named.readAll()).contains("clear the indoor phones answered"));
        QCOMPARE(QDir(logs).entryList({"*.log"}, QDir::Files).size(), 1);
    }

    // Ctrl+C stops the run as the Stop button does: what was done is said, and the status is 1.
    void interruptStopsTheRun()
    {
        // Every reply dropped, so the run is still waiting on the first phone when the interrupt
        // comes.
        sim->faults().dropReply.every = 1;
        QProcess process;
        process.setProgram(QStringLiteral(INTERCOMCTL_PATH));
        process.setArguments({"--home", home.path(), "--port", sim->slavePath(), "--pacing-scale",
                              "0.05", "download", "00010001", "--station", "1"});
        process.start();
        QVERIFY(process.waitForStarted());
        // Waits for the first request, so the interrupt falls during the run.
        QTRY_VERIFY_WITH_TIMEOUT(sim->requests().size() >= 1, Timeout);
        const auto pid = pid_t(process.processId());
        QVERIFY2(pid > 0, qPrintable(process.readAllStandardError()));
        ::kill(pid, SIGINT);
        QSignalSpy finished(&process, &QProcess::finished);
        QVERIFY(finished.wait(Timeout));
        // The interrupt is handled: the process exits normally with status 1, not killed by the
        // signal.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
        const QStringList lines =
            QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        // Block A's three phones: none finished, all three counted as not sent.
        QCOMPARE(lines.last(), QString("Stopped: 0 succeeded, 0 failed, 3 not sent."));
    }

    // The line goes away mid-run: the reason is said and the status is 1, at once.
    void deadLineEndsTheCommand()
    {
        // Every reply dropped, so the run is waiting when the line goes.
        sim->faults().dropReply.every = 1;
        QProcess process;
        process.setProgram(QStringLiteral(INTERCOMCTL_PATH));
        process.setArguments({"--home", home.path(), "--port", sim->slavePath(), "--pacing-scale",
                              "0.05", "download", "00010001", "--station", "1"});
        process.start();
        QVERIFY(process.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(sim->requests().size() >= 1, Timeout);
        // Destroying the simulator closes its end of the line while intercomctl still has it open.
        sim.reset(); // the other end of the line closes
        QSignalSpy finished(&process, &QProcess::finished);
        QVERIFY(finished.wait(Timeout));
        // The run ends with status 1 and says why on standard error.
        QCOMPARE(process.exitCode(), 1);
        const QString err = QString::fromUtf8(process.readAllStandardError());
        QVERIFY2(err.contains("intercomctl: com error ! "), qPrintable(err));
    }
};

// A test main with no GUI: the simulator and the QTRY waits need only the core event loop.
QTEST_GUILESS_MAIN(TestCtl)
#include "test_ctl.moc"
