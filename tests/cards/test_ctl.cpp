// intercomctl cards against the door-station simulator: the lines printed, the sequence numbers
// the door station received, and the exit status.

#include "CtlProcess.h"
#include "DirectoryFixture.h"
#include "DoorStationSimulator.h"

#include "core/exchange/AutoBackups.h"

#include <QTest>

#include <memory>

namespace {

// Milliseconds allowed for each intercomctl run, passed to runIntercomctl by ctl and by the
// per-test run lambdas.
constexpr int Timeout = 20000;

} // namespace

// One shared home holds the fixture directory and three cards for the whole class, and each test
// gets a fresh door-station simulator. Tests that change the shared home undo the change before
// checking anything, while cardCommands and cardSheets work in homes of their own.
class TestCardsCtl : public QObject
{
    Q_OBJECT

    QTemporaryDir home;
    // Must stay declared after home: members are built in declaration order, so home.path()
    // already names the temporary folder when folder is constructed.
    ProgramFolder folder{home.path()};
    // Replaced in init and destroyed in cleanup, so requests() holds only what the current test
    // sent.
    std::unique_ptr<DoorStationSimulator> sim;

    // Every run names the shared home and the simulator's pseudo-terminal, with pacing scaled to
    // 0.05 so that the repeated tries of an unanswered card end well inside Timeout. The test's
    // own arguments follow these fixed options.
    CtlRun ctl(const QStringList &args)
    {
        return runIntercomctl(QStringList{"--home", home.path(), "--port", sim->slavePath(),
                                          "--pacing-scale", "0.05"} +
                                  args,
                              Timeout);
    }

    // Reads the big-endian sequence number from bytes 12 and 13 of each request, in arrival order:
    // bytes 0x00 0x02 give 2, and bytes 0xFF 0xFF give 65535. The quint8 casts keep a byte above
    // 0x7F from turning negative as a char before the shift.
    QList<int> sequencesSent() const
    {
        QList<int> sequences;
        for (const QByteArray &request : sim->requests())
            sequences << ((quint8(request.at(12)) << 8) | quint8(request.at(13)));
        return sequences;
    }

private slots:
    void initTestCase()
    {
        // Runs once for the class. The three cards go to phones 0101, 0102 and 0201 below block
        // 00010001, and the registration rows below expect exactly these three, in this order.
        writeFixtureDirectory(folder);
        DirectoryStore store;
        QVERIFY(store.open(folder.databaseFile()).ok());
        const QString lift = "0F" + QString(16, u'0');
        for (const CardRow &card : {CardRow{"0000000011", "000100010101", lift},
                                    CardRow{"0000000012", "000100010102", lift},
                                    CardRow{"0000000013", "000100010201", lift}})
            QVERIFY(store.insertCard(card).ok());
    }

    void init()
    {
        sim = std::make_unique<DoorStationSimulator>();
        QVERIFY(sim->open().ok());
        // With acknowledgement on, each request is answered unless a fault drops its reply, which
        // registerCards sets per row.
        sim->setAcknowledge(true);
    }

    void cleanup() { sim.reset(); }

    // Each row gives the command line, the requests whose replies the simulator drops, the
    // expected standard-output lines, the sequence numbers the station received and the exit
    // status.
    void registerCards_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QSet<int>>("dropped");
        QTest::addColumn<QStringList>("out");
        QTest::addColumn<QList<int>>("sequences");
        QTest::addColumn<int>("exitCode");
        const QStringList threeCards{"Loginning the Card :  0000000011...",
                                     "1  0000000011  0101  success",
                                     "Loginning the Card :  0000000012...",
                                     "2  0000000012  0102  success",
                                     "Loginning the Card :  0000000013...",
                                     "3  0000000013  0201  success",
                                     "Download all finish!",
                                     "3 succeeded, 0 failed"};
        // A block Id sends every card below it. The cards print as 1, 2 and 3 and carry sequence
        // numbers 1, 2 and 3.
        QTest::newRow("a block's three cards")
            << QStringList{"cards", "00010001", "--station", "1"} << QSet<int>{} << threeCards
            << QList<int>{1, 2, 3} << 0;
        // --pace fast changes only the timing, so the lines and sequences match the row above.
        QTest::newRow("a block's three cards, fast")
            << QStringList{"cards", "00010001", "--station", "1", "--pace", "fast"} << QSet<int>{}
            << threeCards << QList<int>{1, 2, 3} << 0;
        // A phone Id sends only that phone's card, and the station given as "0001" receives the
        // same bytes 00 01 as "1".
        QTest::newRow("one phone's card")
            << QStringList{"cards", "000100010102", "--station", "0001"} << QSet<int>{}
            << QStringList{"Loginning the Card :  0000000012...", "1  0000000012  0102  success",
                           "Download all finish!", "1 succeeded, 0 failed"}
            << QList<int>{1} << 0;
        // Dropped numbers count requests in arrival order, so 2, 3 and 4 are the three sends of
        // the second card, all carrying sequence 2. The third card is request 5 and is answered. A
        // single failure makes the exit status 1 even though the other cards succeeded.
        QTest::newRow("second card unanswered")
            << QStringList{"cards", "0001", "--station", "1"} << QSet<int>{2, 3, 4}
            << QStringList{"Loginning the Card :  0000000011...",
                           "1  0000000011  0101  success",
                           "Loginning the Card :  0000000012...",
                           "2  0000000012  0102  fail",
                           "Loginning the Card :  0000000013...",
                           "3  0000000013  0201  success",
                           "Download all finish!",
                           "2 succeeded, 1 failed"}
            << QList<int>{1, 2, 2, 2, 3} << 1;
        // With --redown the failed card goes out once more after the first pass. That resend
        // carries sequence 1 while its printed index stays 2, and the final summary counts the
        // card as succeeded, so the exit status is 0.
        QTest::newRow("second card unanswered, sent again")
            << QStringList{"cards", "00010001", "--station", "1", "--redown"} << QSet<int>{2, 3, 4}
            << QStringList{"Loginning the Card :  0000000011...",
                           "1  0000000011  0101  success",
                           "Loginning the Card :  0000000012...",
                           "2  0000000012  0102  fail",
                           "Loginning the Card :  0000000013...",
                           "3  0000000013  0201  success",
                           "Download all finish!",
                           "Loginning the Card :  0000000012...",
                           "2  0000000012  0102  success", // the card keeps its number
                           "Download all finish!",
                           "3 succeeded, 0 failed"}
            << QList<int>{1, 2, 2, 2, 3, 1} << 0;
    }

    // Besides the row's expectations, every request must carry the bytes 00 01 at offsets 1 and 2,
    // the door station that each row names.
    void registerCards()
    {
        QFETCH(QStringList, args);
        QFETCH(QSet<int>, dropped);
        QFETCH(QStringList, out);
        QFETCH(QList<int>, sequences);
        QFETCH(int, exitCode);
        // Set before ctl runs, so the faults apply from the first request.
        sim->faults().dropReply.numbers = dropped;
        const CtlRun run = ctl(args);
        QCOMPARE(run.lines(), out);
        QCOMPARE(run.exitCode, exitCode);
        QCOMPARE(sequencesSent(), sequences);
        for (const QByteArray &request : sim->requests())
            QCOMPARE(request.mid(1, 2), QByteArray::fromHex("0001"));
    }

    // A card that no door station can hold fails without being sent; the others go.
    void cardAboveTheLimitNotSent()
    {
        DirectoryStore store;
        QVERIFY(store.open(folder.databaseFile()).ok());
        // A second card on the phone that holds 0000000013, with a number above the limit the
        // error names, so one run mixes a valid card and an invalid one.
        QVERIFY(store.insertCard({"9999999999", "000100010201", QString(18, u'0')}).ok());
        const CtlRun run = ctl({"cards", "000100010201", "--station", "1"});
        // Deleted right after the run and before any check. A failing QCOMPARE returns from the
        // test, so checking first could leave this card in the shared home for the tests that
        // follow.
        QVERIFY(store.deleteCard("9999999999").ok());
        QCOMPARE(run.exitCode, 1);
        // The invalid card still gets its own numbered fail line and counts in the summary, which
        // makes the exit status 1.
        QCOMPARE(run.lines(),
                 (QStringList{"Loginning the Card :  0000000013...", "1  0000000013  0201  success",
                              "The card number \"9999999999\" is not valid (at most 4294967295)",
                              "2  9999999999  0201  fail", "Download all finish!",
                              "1 succeeded, 1 failed"}));
        QVERIFY2(run.err.contains("card 9999999999: "), qPrintable(run.err));
        // Only card 0000000013 reached the station, with sequence 1.
        QCOMPARE(sequencesSent(), QList<int>{1});
    }

    // Rows for commands that must stop before anything reaches the station. Each row gives the
    // first line of standard error and the status, which is 1 or 2 depending on the row.
    void refusals_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("err");
        QTest::addColumn<int>("exitCode");
        // Block 00010002 has no cards in the shared home, because initTestCase stored none below
        // it.
        QTest::newRow("no cards below the node")
            << QStringList{"cards", "00010002", "--station", "1"}
            << "intercomctl: No data, please re-try before you add" << 1;
        QTest::newRow("no such node") << QStringList{"cards", "00019999", "--station", "1"}
                                      << "intercomctl: no node has the Id 00019999" << 2;
        // QTest runs slots in declaration order, so this row runs before
        // cardsToEachBlocksOwnDoorStation. That test also clears the station it keeps, so 00010001
        // has no kept station here.
        QTest::newRow("no door station given or kept")
            << QStringList{"cards", "00010001"}
            << "intercomctl: 00010001 (Block A) has no door station: give --station N, or keep "
               "its door station with intercomctl station 00010001 --station N; nothing was sent"
            << 1;
        QTest::newRow("door station of five digits")
            << QStringList{"cards", "00010001", "--station", "12345"}
            << "intercomctl: The door-station number must have 1 to 4 digits" << 2;
        QTest::newRow("no node") << QStringList{"cards", "--station", "1"}
                                 << "intercomctl: one node Id is needed" << 2;
    }

    void refusals()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, err);
        QFETCH(int, exitCode);
        const CtlRun run = ctl(args);
        QCOMPARE(run.exitCode, exitCode);
        // Only the first line of standard error is compared; whatever follows it is not checked.
        QCOMPARE(run.err.split(u'\n').first(), err);
        // A refused command prints nothing on standard output and sends nothing to the station.
        QVERIFY(run.out.isEmpty());
        QVERIFY(sim->requests().isEmpty());
    }

    // Without --station each block's cards go to the door station the block keeps.
    void cardsToEachBlocksOwnDoorStation()
    {
        // Keeps door station 1 for the block through the station command, so the cards command
        // below can leave out --station.
        QCOMPARE(ctl({"station", "00010001", "--station", "1"}).exitCode, 0);
        const CtlRun run = ctl({"cards", "0001"});
        // The kept station is removed before any check, so the shared home is left as initTestCase
        // made it even when a check below fails.
        QCOMPARE(ctl({"station", "00010001", "--none"}).exitCode, 0);
        QCOMPARE(run.exitCode, 0);
        // Only the first card's lines and the summary are compared. The byte check below shows
        // that every request went to door station 1, although no --station was given.
        QCOMPARE(run.lines().mid(0, 2), (QStringList{"Loginning the Card :  0000000011...",
                                                     "1  0000000011  0101  success"}));
        QCOMPARE(run.lines().last(), QString("3 succeeded, 0 failed"));
        QCOMPARE(sequencesSent(), (QList<int>{1, 2, 3}));
        for (const QByteArray &request : sim->requests())
            QCOMPARE(request.mid(1, 2), QByteArray::fromHex("0001"));
    }

    // The card commands, each in a home of its own: Block A and Block B (18 floors above, 2
    // below) with a phone 0101 each, Block A a phone 0102 too.
    void cardCommands_data()
    {
        QTest::addColumn<QList<QStringList>>("before"); // commands that succeed first
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("said");      // the first line on standard output, else on error
        QTest::addColumn<QStringList>("cards"); // list-cards afterwards
        QTest::addColumn<QString>("backup");    // the newest automatic backup's command

        // a1 and a2 are phones 0101 and 0102 of Block A, and b1 is phone 0101 of Block B, which
        // cardCommands adds to each row's home.
        const QString a1 = "000100010101", a2 = "000100010102", b1 = "000100020101";
        const QList<QStringList> cardOnA1{{"add-card", a1, "11", "--floors", "1-4"}};
        const QList<QStringList> cardOnB1{{"add-card", b1, "11"}};
        const QStringList onA1{"0000000011  000100010101  0101  1-4", "1 cards"};
        const QStringList onB1{"0000000011  000100020101  0101  1-18,-1,-2", "1 cards"};
        const QStringList none{"0 cards"};

        // 0x537FB1 is 5472177 in decimal, printed padded to ten digits. With no --floors the card
        // gets every floor of Block A, 1-18,-1,-2, and no backup is expected.
        QTest::newRow("add in hex, every floor")
            << QList<QStringList>{} << QStringList{"add-card", a1, "0x537FB1"} << 0
            << "The card 0005472177 is stored for Block A->0101 with the floors 1-18,-1,-2."
            << QStringList{"0005472177  000100010101  0101  1-18,-1,-2", "1 cards"} << "";
        // The facility code and number 83:32689 give 83 × 65536 + 32689 = 5472177, the same card
        // as the row above. The floors, given as -1,1-3, print as 1-3,-1.
        QTest::newRow("add a 26-bit card with floors")
            << QList<QStringList>{} << QStringList{"add-card", a1, "83:32689", "--floors", "-1,1-3"}
            << 0 << "The card 0005472177 is stored for Block A->0101 with the floors 1-3,-1."
            << QStringList{"0005472177  000100010101  0101  1-3,-1", "1 cards"} << "";
        // "0xB" is 11, the card already on a1, so the add is refused with status 1 and the list is
        // unchanged.
        QTest::newRow("add a card the phone has")
            << cardOnA1 << QStringList{"add-card", a1, "0xB"} << 1
            << "intercomctl: the card 0000000011 is already stored for Block A->0101 with the "
               "floors 1-4; edit-card changes it"
            << onA1 << "";
        // Without --move, a card stored on another phone stays there, and the message names the
        // option that would move it.
        QTest::newRow("add another phone's card")
            << cardOnB1 << QStringList{"add-card", a1, "11"} << 1
            << "intercomctl: the card 0000000011 is stored for Block B->0101 with the floors "
               "1-18,-1,-2; --move moves it to Block A->0101"
            << onB1 << "";
        // With --move the card changes phone and takes the new floors. In these rows only moves,
        // owner changes and deletes leave an automatic backup.
        QTest::newRow("move another phone's card")
            << cardOnB1 << QStringList{"add-card", a1, "11", "--floors", "1-4", "--move"} << 0
            << "The card 0000000011 moved from Block B->0101 to Block A->0101 with the floors 1-4."
            << onA1 << "cardmove";
        // "Bh" is hexadecimal 11 with the h suffix, naming the card on a1.
        QTest::newRow("edit the floors")
            << cardOnA1 << QStringList{"edit-card", "Bh", "--floors", "1,3,5"} << 0
            << "The card 0000000011 is stored for Block A->0101 with the floors 1,3,5."
            << QStringList{"0000000011  000100010101  0101  1,3,5", "1 cards"} << "";
        QTest::newRow("edit the owner")
            << cardOnA1 << QStringList{"edit-card", "11", "--owner", a2} << 0
            << "The card 0000000011 moved from Block A->0101 to Block A->0102 with the floors 1-4."
            << QStringList{"0000000011  000100010102  0102  1-4", "1 cards"} << "cardmove";
        QTest::newRow("edit a card not stored")
            << QList<QStringList>{} << QStringList{"edit-card", "11", "--floors", "1"} << 1
            << "intercomctl: the card 0000000011 is not stored; add-card adds it" << none << "";
        // Without --owner or --floors the edit is a usage error with status 2, and the card is
        // unchanged.
        QTest::newRow("edit without a change")
            << cardOnA1 << QStringList{"edit-card", "11"} << 2
            << "intercomctl: --owner or --floors is needed" << onA1 << "";
        QTest::newRow("delete") << cardOnA1 << QStringList{"delete-card", "0000000011"} << 0
                                << "The card 0000000011 of Block A->0101 was deleted." << none
                                << "carddelete";
        // "0,11" reads as facility code 0 and number 11, which is card 0000000011, and that card
        // is not stored in this row's home.
        QTest::newRow("delete a card not stored")
            << QList<QStringList>{} << QStringList{"delete-card", "0,11"} << 1
            << "intercomctl: The card 0000000011 is not stored." << none << "";
        // 4294967296 is one above 4294967295, so it is refused as a usage error before anything is
        // stored.
        QTest::newRow("card above the largest")
            << QList<QStringList>{} << QStringList{"add-card", a1, "4294967296"} << 2
            << "intercomctl: The card number \"4294967296\" is above 4294967295, the largest a "
               "door station holds. A card number is up to ten decimal digits (0087654321), eight "
               "hexadecimal digits (05397FB1, 0x5397FB1 or 5397FB1h) or a 26-bit card's facility "
               "code and number (123,45678)."
            << none << "";
        // Block A has floors 1 to 18, so 1-19 names floor 19, the first floor beyond the block.
        QTest::newRow("floors beyond the block")
            << QList<QStringList>{} << QStringList{"add-card", a1, "11", "--floors", "1-19"} << 2
            << "intercomctl: The floors \"1-19\" name floor 19: the block has 1 to 18 and -1 to "
               "-2."
            << none << "";
        QTest::newRow("a block is no owner")
            << QList<QStringList>{} << QStringList{"add-card", "00010001", "11"} << 2
            << "intercomctl: 00010001 (Block A) is no indoor phone: cards belong to indoor phones"
            << none << "";
        // Only b1 lies below Block B, so listing 00010002 prints that card alone. The full list
        // afterwards holds both cards.
        QTest::newRow("list below a node")
            << QList<QStringList>{{"add-card", a2, "12"}, {"add-card", b1, "11"}}
            << QStringList{"list-cards", "00010002"} << 0
            << "0000000011  000100020101  0101  1-18,-1,-2"
            << QStringList{"0000000012  000100010102  0102  1-18,-1,-2",
                           "0000000011  000100020101  0101  1-18,-1,-2", "2 cards"}
            << "";
    }

    void cardCommands()
    {
        QFETCH(QList<QStringList>, before);
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, said);
        QFETCH(QStringList, cards);
        QFETCH(QString, backup);
        // A fresh home for each row, so the setup commands and backups of one row never reach the
        // next.
        QTemporaryDir own;
        const ProgramFolder ownFolder(own.path());
        writeFixtureDirectory(ownFolder);
        {
            DirectoryStore store;
            QVERIFY(store.open(ownFolder.databaseFile()).ok());
            // Adds phone 0101 below Block B, the owner b1 names. The store goes out of scope
            // before any command runs against the same database.
            QVERIFY(
                store
                    .insertNode(fixtureNode("000100020101", NodeKind::IndoorPhone, "0101", "Davis"))
                    .ok());
        }
        // Unlike ctl, no port is passed: these runs are given only the home.
        auto run = [&](const QStringList &command) {
            return runIntercomctl(QStringList{"--home", own.path()} + command, Timeout);
        };
        // Each setup command must succeed, or the row's expectations would start from a different
        // list.
        for (const QStringList &command : before)
            QCOMPARE(run(command).exitCode, 0);
        const CtlRun done = run(args);
        QCOMPARE(done.exitCode, exitCode);
        // Takes the first line of standard output, or of standard error when output is empty, so
        // successes and refusals share the said column.
        const QString first = (done.out.isEmpty() ? done.err : done.out).split(u'\n').first();
        QCOMPARE(first, said);
        QCOMPARE(run({"list-cards"}).lines(), cards);
        // The first entry is the newest backup. An empty list compares as an empty QString, which
        // is what rows expecting no backup give.
        const auto copies = AutoBackups::list(ownFolder.databaseFile());
        QCOMPARE(copies.isEmpty() ? QString() : copies.first().command, backup);
    }

    // A block's cards written to a sheet and read back; a sheet with a bad row changes nothing.
    void cardSheets()
    {
        QTemporaryDir own;
        const ProgramFolder ownFolder(own.path());
        writeFixtureDirectory(ownFolder);
        auto run = [&](const QStringList &command) {
            return runIntercomctl(QStringList{"--home", own.path()} + command, Timeout);
        };
        // Two cards on Block A's phones: 11 with floors 1-4, and 0x537FB1, which is 5472177, with
        // every floor.
        QCOMPARE(run({"add-card", "000100010101", "11", "--floors", "1-4"}).exitCode, 0);
        QCOMPARE(run({"add-card", "000100010102", "0x537FB1"}).exitCode, 0);
        const QString file = own.filePath("cards.xlsx");
        const CtlRun exported = run({"export-cards", "00010001", file});
        QCOMPARE(exported.exitCode, 0);
        QCOMPARE(exported.lines(), QStringList{"2 cards written to " + file});
        // Both cards are deleted after the export, so only an import can bring them back.
        QCOMPARE(run({"delete-card", "11"}).exitCode, 0);
        // The decimal 5472177, without leading zeros, names the same card as 0x537FB1.
        QCOMPARE(run({"delete-card", "5472177"}).exitCode, 0);

        const QStringList rows{"Row 2: 0101  0000000011  1-4  add",
                               "Row 3: 0102  0005472177  1-18,-1,-2  add", "2 cards to add"};
        // A dry run prints each row's verdict, and the list stays empty afterwards.
        const CtlRun dry = run({"import-cards", "00010001", file, "--dry-run"});
        QCOMPARE(dry.exitCode, 0);
        QCOMPARE(dry.lines(), rows + QStringList{"Nothing was changed."});
        QCOMPARE(run({"list-cards"}).lines(), QStringList{"0 cards"});

        // The real import prints the same row lines, adds both cards and leaves a CardImport
        // backup.
        const CtlRun imported = run({"import-cards", "00010001", file});
        QCOMPARE(imported.exitCode, 0);
        QCOMPARE(imported.lines(),
                 rows + QStringList{"Import of cards finished: 2 added, 0 updated, 0 moved, 0 "
                                    "removed."});
        QCOMPARE(run({"list-cards"}).lines(),
                 (QStringList{"0000000011  000100010101  0101  1-4",
                              "0005472177  000100010102  0102  1-18,-1,-2", "2 cards"}));
        QCOMPARE(AutoBackups::list(ownFolder.databaseFile()).first().command,
                 AutoBackups::Command::CardImport);

        const QString bad = own.filePath("bad.csv");
        QFile csv(bad);
        QVERIFY(csv.open(QIODevice::WriteOnly));
        // Row 2 names a real phone of the block, while row 3 names room 0999, which is no phone of
        // the block.
        csv.write("Room,Card number,Floors\r\n0101,12,all\r\n0999,13,all\r\n");
        csv.close();
        // One refused row stops the whole import, even with --replace, so the block keeps its two
        // cards and list-cards prints them plus the count line: 3 lines.
        const CtlRun refused = run({"import-cards", "00010001", bad, "--replace"});
        QCOMPARE(refused.exitCode, 1);
        QCOMPARE(refused.lines().last(), QString("Import of cards stopped: nothing was imported, "
                                                 "the block's cards are unchanged."));
        QVERIFY(refused.out.contains("Row 3: 0999  0000000013  all  refused: room \"0999\" is no "
                                     "indoor phone of the block"));
        QCOMPARE(run({"list-cards"}).lines().size(), 3);
        // Importing the same sheet with node 0001 instead of the block ends with status 2.
        QCOMPARE(run({"import-cards", "0001", bad}).exitCode, 2);
    }
};

QTEST_GUILESS_MAIN(TestCardsCtl)
#include "test_ctl.moc"
