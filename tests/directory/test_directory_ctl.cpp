// The directory commands of intercomctl on a --home folder: the same checks and messages as the
// dialogs, nothing changed by a refusal, and the check of a directory.
//
// The fixture: community 0001 (Green Park) with Block A (00010001: 18 floors above, 2 below;
// Adams 0101 on 1/1, Baker 0102 on 1/2, Clark 0201 on 1/3 at floor -2) and Block B (00010002,
// empty); community 0002 (River Side).

#include "CtlProcess.h"
#include "DirectoryFixture.h"
#include "OldDirectory.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Each test drives intercomctl as a separate process on one --home folder and inspects the
// directory through its own store. Exit code 0 means done, 1 a refusal by the directory's rules,
// and 2 an argument the command cannot use. After both 1 and 2, the tree must equal the one read
// before the command.
class TestDirectoryCtl : public QObject
{
    Q_OBJECT

    QTemporaryDir home;
    // Gives the directory file inside the --home folder, so the test reads the same file that
    // intercomctl writes.
    ProgramFolder folder{home.path()};
    // Held by pointer so that it can be closed before each command and opened again afterwards.
    std::unique_ptr<DirectoryStore> store;

    // Runs one command and gives back its exit code and its output. The test's store is only valid
    // between calls, because each call replaces it.
    CtlRun ctl(const QStringList &args)
    {
        store.reset(); // the command is the only one to write meanwhile
        // The --home option comes first so that every command acts on this test's folder and not
        // on a default one.
        const CtlRun run = runIntercomctl(QStringList{"--home", home.path()} + args);
        // A fresh store reads what the command wrote. One kept open across the run could go on
        // showing the state from before it.
        store = std::make_unique<DirectoryStore>();
        // Without an open store every later comparison would be meaningless, so the whole run
        // stops here instead of failing one check at a time.
        if (!store->open(folder.databaseFile()).ok())
            qFatal("the directory cannot be opened");
        return run;
    }

    // Gives an empty NodeRow when the lookup fails or finds no node. A test expecting a node then
    // fails on a field comparison and does not crash.
    NodeRow row(const QString &id)
    {
        const auto found = store->nodeById(id);
        return found && found->has_value() ? **found : NodeRow{};
    }

    // A snapshot of the whole directory. The tests compare one taken before a command with one
    // taken after it, to prove that a refusal changed nothing.
    DirectoryTree tree() { return *store->readTree(); }

private slots:
    // QtTest calls this before every test function, and before every data row. Each one therefore
    // starts from the fixture, untouched by earlier tests.
    void init()
    {
        // Closes the test's connection first, so that the file is not held open while it is
        // removed and written again.
        store.reset();
        QFile::remove(folder.databaseFile());
        writeFixtureDirectory(folder);
        store = std::make_unique<DirectoryStore>();
        QVERIFY(store->open(folder.databaseFile()).ok());
    }

    void addNodes()
    {
        // The number "3" is padded to four digits and becomes the Id 0003.
        CtlRun run = ctl({"add-community", "3", "North Gate"});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QString("added 0003  North Gate\n"));
        QCOMPARE(row("0003").Username, QString("North Gate"));

        // A block's Id is its community's Id followed by its own padded number: 0003 and 7 give
        // 00030007.
        run = ctl({"add-block", "0003", "7", "Tower", "--up", "20", "--down", "1"});
        QCOMPARE(run.exitCode, 0);
        const NodeRow block = row("00030007");
        QCOMPARE(block.cn_name + " " + block.upfloor + "/" + block.downfloor,
                 QString("Tower 20/1"));

        // What is not given is proposed as the dialog proposes it: the block's password and
        // ring, the next free port, floor 1.
        run = ctl({"add-phone", "00010001", "301", "Dora"});
        // Adams, Baker and Clark use ports 1/1, 1/2 and 1/3, so the next free port proposed is
        // 1/4. The password 6824 and ring 1 come from Block A.
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QString("added 000100010301  0301\n"));
        // A phone's cn_name is its room number, and its floor is kept in the upfloor field. Here
        // that is the default floor 1, with downfloor left at "0".
        QCOMPARE(row("000100010301"), (NodeRow{"000100010301", "0301", 2, "0301", "Dora", "1", "4",
                                               "6824", "1", "1", "0"}));
        // When every value is given, none is proposed. Floor -2 is accepted because Block A has 2
        // floors below ground.
        run = ctl({"add-phone", "00010001", "0302", "Eve", "--distributor", "4", "--port", "2",
                   "--password", "0123", "--ring", "3", "--floor", "-2"});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(row("000100010302"), (NodeRow{"000100010302", "0302", 2, "0302", "Eve", "4", "2",
                                               "0123", "3", "-2", "0"}));
    }

    // The dialogs' refusals, with the same messages; the reason on standard error; nothing
    // changed.
    void refusals_data()
    {
        // Each row gives the arguments, the dialog's message, which must appear on standard
        // output, and the reason, which must appear on standard error.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        // The number 1 is padded to 0001, which is the fixture's Green Park.
        QTest::newRow("community number taken")
            << QStringList{"add-community", "1", "Again"}
            << "Community 0001 already exists, please enter another number !"
            << "number \"1\" is used by another node of this kind";
        QTest::newRow("community number of five digits")
            << QStringList{"add-community", "10000", "Big"}
            << "The Community number \"10000\" must have 1 to 4 digits !"
            << "number \"10000\" must have 1 to 4 digits";
        QTest::newRow("65 floors") << QStringList{"add-block", "0001", "3", "C", "--up", "65"}
                                   << "Number of floors out of range !"
                                   << "up \"65\" must be from 0 to 64";
        QTest::newRow("host name with signs")
            << QStringList{"add-phone", "00010001", "301", "-Ob'x 12"}
            << "The Host Name \"-Ob'x 12\" must begin with a letter !"
            << "hostname \"-Ob'x 12\" must begin with a letter";
        // The host name check ignores case: ADAMS collides with Adams on room 0101.
        QTest::newRow("host name used")
            << QStringList{"add-phone", "00010001", "301", "ADAMS"}
            << "Host Name already exists, please re-enter oter name ,For example ADAMS1"
            << "hostname \"ADAMS\" is used by indoor phone 0101 of the block";
        // Room 101 pads to 0101, which Adams already holds.
        QTest::newRow("room used") << QStringList{"add-phone", "00010001", "101", "Dora"}
                                   << "Indoor Phone already exists, please re-enter oter Number !"
                                   << "room \"101\" is used by another indoor phone of the block";
        QTest::newRow("room of five digits")
            << QStringList{"add-phone", "00010001", "10101", "Dora"}
            << "The Indoor Phone number \"10101\" must have 1 to 4 digits !"
            << "room \"10101\" must have 1 to 4 digits";
        QTest::newRow("distributor 254")
            << QStringList{"add-phone", "00010001", "301", "Dora", "--distributor", "254"}
            << "The Distributor \"254\" must be from 1 to 253 !"
            << "distributor \"254\" must be from 1 to 253";
        // With no --distributor the phone uses distributor 1, so --port 2 names 1/2, which is
        // Baker's.
        QTest::newRow("port used")
            << QStringList{"add-phone", "00010001", "301", "Dora", "--port", "2"}
            << "The Port No.  already Used, please change !"
            << "port \"1/2\" is used by indoor phone 0102 of the block";
        QTest::newRow("password of letters")
            << QStringList{"add-phone", "00010001", "301", "Dora", "--password", "12a'"}
            << "The Password \"12a'\" must have 4 digits !"
            << "password \"12a'\" must have 4 digits";
        QTest::newRow("floor of another block")
            << QStringList{"add-phone", "00010001", "301", "Dora", "--floor", "19"}
            << "The Floor \"19\" must be a floor of the block: -2 to -1 or 1 to 18 !"
            << "floor \"19\" must be a floor of the block: -2 to -1 or 1 to 18";
        // Moving Adams to port 3 on distributor 1 gives 1/3, which is Clark's.
        QTest::newRow("edit onto another phone's port")
            << QStringList{"edit", "000100010101", "--port", "3"}
            << "The Port No.  already Used, please change !"
            << "port \"1/3\" is used by indoor phone 0201 of the block";
        // Clark is on floor -2, so the block needs at least 2 floors below ground. Lowering the
        // count to 1 would leave that phone off every floor of the block.
        QTest::newRow("block floors below its phones")
            << QStringList{"edit", "00010001", "--down", "1"}
            << "The - Floor count \"1\" must be at least 2: indoor phone 0201 is on floor -2 !"
            << "down \"1\" must be at least 2: indoor phone 0201 is on floor -2";
        // Block 2 of community 0001 is the fixture's Block B, so Block A cannot take that number.
        QTest::newRow("renumbered onto a sibling")
            << QStringList{"edit", "00010001", "--number", "2"}
            << "Door Station 0002 already exists in this community, please enter another number !"
            << "number \"2\" is used by another node of this kind";
        QTest::newRow("matrix password")
            << QStringList{"matrix",      "00010002", "--rooms",    "0101-0104",
                           "--per-floor", "4",        "--password", "12a'"}
            << "The Password \"12a'\" must have 4 digits !"
            << "password \"12a'\" must have 4 digits";
        // The reason names the count of phones the matrix would create, 260, and not the number of
        // phones the block would then hold.
        QTest::newRow("matrix of 260 rooms")
            << QStringList{"matrix", "00010002", "--rooms", "0101-1026", "--per-floor", "25"}
            << "The number of indoor phone can not be more than 250 !"
            << "phones \"260\" a block holds at most 250 indoor phones";
    }
    void refusals()
    {
        // Every row must end in exit code 1, its exact two messages, and an unchanged tree.
        QFETCH(QStringList, args);
        QFETCH(QString, out);
        QFETCH(QString, err);
        const DirectoryTree before = tree();
        const CtlRun run = ctl(args);
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.out, out + "\n");
        // The reason goes to standard error with the program's name in front of it.
        QCOMPARE(run.err, "intercomctl: " + err + "\n");
        QCOMPARE(tree(), before);
    }

    void badArguments_data()
    {
        QTest::addColumn<QStringList>("args");
        // None of these rows reaches a directory rule. They stop at arguments that are missing,
        // unknown, or name no node, and they exit with 2 instead of 1.
        QTest::newRow("missing name") << QStringList{"add-community", "3"};
        QTest::newRow("no --up") << QStringList{"add-block", "0001", "3", "C"};
        QTest::newRow("no such community")
            << QStringList{"add-block", "0009", "3", "C", "--up", "4"};
        QTest::newRow("phone under a community") << QStringList{"add-phone", "0001", "301", "Dora"};
        QTest::newRow("unknown option")
            << QStringList{"add-phone", "00010001", "301", "Dora", "--colour", "red"};
        QTest::newRow("option without its value")
            << QStringList{"add-phone", "00010001", "301", "Dora", "--port"};
        QTest::newRow("nothing to edit") << QStringList{"edit", "000100010101"};
        // A phone has no floor count, so --up is an argument error for it rather than a rule
        // refusal.
        QTest::newRow("floor count of a phone") << QStringList{"edit", "000100010101", "--up", "3"};
        QTest::newRow("edit of no node") << QStringList{"edit", "000100019999", "--name", "x"};
        QTest::newRow("delete of no node") << QStringList{"delete", "0042"};
        QTest::newRow("matrix without rooms") << QStringList{"matrix", "00010002"};
        QTest::newRow("check of no node") << QStringList{"check", "0042"};
    }
    void badArguments()
    {
        QFETCH(QStringList, args);
        const DirectoryTree before = tree();
        const CtlRun run = ctl(args);
        // Only the prefix is checked, because these messages are not fixed by the dialogs.
        QCOMPARE(run.exitCode, 2);
        QVERIFY(run.err.startsWith("intercomctl: "));
        QCOMPARE(tree(), before);
    }

    // Renumbering takes the subtree and its cards along, as the Edit command does.
    void editRenumbers()
    {
        // Card 0000000005 starts out owned by Adams, whose Id begins with Block A's Id.
        QVERIFY(store->insertCard({"0000000005", "000100010101", "000000000000000000"}).ok());
        // Renumbering Block A to 5 rewrites the prefix of every Id below it from 00010001 to
        // 00010005.
        CtlRun run = ctl({"edit", "00010001", "--number", "5", "--name", "Block E"});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QString("changed 00010001 -> 00010005\n"));
        QCOMPARE(row("00010005").cn_name, QString("Block E"));
        // Clark keeps his room 0201 under the new prefix.
        QCOMPARE(row("000100050201").Username, QString("Clark"));
        QCOMPARE((*store->cardByNumber("0000000005"))->owner, QString("000100050101"));

        // Only the room changes the Id. Floor -1 is valid because Block A still has 2 floors below
        // ground.
        run = ctl({"edit", "000100050101", "--room", "301", "--hostname", "Ada", "--floor", "-1"});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QString("changed 000100050101 -> 000100050301\n"));
        QCOMPARE(row("000100050301"), (NodeRow{"000100050301", "0301", 2, "0301", "Ada", "1", "1",
                                               "6824", "1", "-1", "0"}));
        // The card follows the phone a second time, now to the room's new Id.
        QCOMPARE((*store->cardByNumber("0000000005"))->owner, QString("000100050301"));
    }

    void deleteTakesItsCards()
    {
        // Adams and Baker each own one card.
        QVERIFY(store->insertCard({"0000000005", "000100010101", "000000000000000000"}).ok());
        QVERIFY(store->insertCard({"0000000006", "000100010102", "000000000000000000"}).ok());
        const DirectoryTree before = tree();
        // Block A still has phones and the command does not pass --with-children, so the delete is
        // refused with exit 1.
        CtlRun run = ctl({"delete", "00010001"});
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(tree(), before);

        run = ctl({"delete", "000100010101"});
        QCOMPARE(run.exitCode, 0);
        // Only card 0000000005 was Adams's. Baker's card stays.
        QCOMPARE(run.out, QString("deleted 000100010101  0101  1 card is deleted with it.\n"));
        QVERIFY(!store->cardByNumber("0000000005")->has_value());

        run = ctl({"delete", "0001", "--with-children"});
        QCOMPARE(run.exitCode, 0);
        // Below Green Park are Blocks A and B, Baker and Clark (Adams is already gone), and
        // Baker's card.
        QCOMPARE(run.out, QString("deleted 0001  Green Park  2 blocks, 2 indoor phones and 1 card "
                                  "are deleted with it.\n"));
        // Only River Side is left.
        QCOMPARE(tree().communities.size(), 1);
        // An empty Id asks for the cards below the whole directory, so no card remains anywhere.
        QVERIFY(store->cardsBelow({})->isEmpty());
    }

    // Cards an older directory kept for a room whose phone is gone go to a new phone of that
    // room only when told: refused naming them, then taken with --adopt-cards.
    void addPhoneAdoptsOldCardsOnlyWhenTold()
    {
        // Both cards name 000100010301, an Id that no phone of the fixture has.
        QVERIFY(store->insertCard({"0000000007", "000100010301", "000000000000000000"}).ok());
        QVERIFY(store->insertCard({"0000000008", "000100010301", "000000000000000000"}).ok());
        CtlRun run = ctl({"add-phone", "00010001", "301", "Dora"});
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.err, QString("intercomctl: 2 cards stored for room 0301 belong to no indoor "
                                  "phone: 0000000007, 0000000008. Nothing was changed; "
                                  "--adopt-cards gives them to it.\n"));
        // The refusal created no phone for room 0301.
        QVERIFY(!store->nodeById("000100010301")->has_value());

        run = ctl({"add-phone", "00010001", "301", "Dora", "--adopt-cards"});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(store->cardsOfOwner("000100010301")->size(), 2);
        // Its own cards are no one else's: the next phone needs no word.
        run = ctl({"add-phone", "00010001", "302", "Eve"});
        QCOMPARE(run.exitCode, 0);

        // Renumbering into such a room, or a block into such Ids, is the same.
        QVERIFY(store->insertCard({"0000000009", "000100010999", "000000000000000000"}).ok());
        QVERIFY(store->insertCard({"0000000010", "000100090101", "000000000000000000"}).ok());
        const std::pair<QStringList, QString> renumbers[] = {
            {{"edit", "000100010302", "--room", "999"}, "room 0999"},
            {{"edit", "00010002", "--number", "9"}, "the Ids below 00010009"},
        };
        // Each edit is refused once with the tree unchanged. The same edit is then repeated with
        // --adopt-cards and succeeds.
        for (const auto &[args, place] : renumbers) {
            const DirectoryTree before = tree();
            run = ctl(args);
            QCOMPARE(run.exitCode, 1);
            // Each place has one waiting card, so the message uses the singular "belongs".
            QVERIFY2(run.err.contains("stored for " + place + " belongs"), qPrintable(run.err));
            QCOMPARE(tree(), before);
            run = ctl(args + QStringList{"--adopt-cards"});
            QCOMPARE(run.exitCode, 0);
        }
        // Eve, renumbered to room 0999, now owns the card that was waiting for that room.
        QCOMPARE((*store->cardByNumber("0000000009"))->owner, QString("000100010999"));
    }

    // Matrix input lists the rooms it refuses and writes nothing unless told to skip them.
    void matrix()
    {
        // Rooms 101 to 304 with 4 per floor span floors 1 to 3, which makes 12 phones. Their host
        // names run from A1 to A12.
        CtlRun run = ctl({"matrix", "00010002", "--rooms", "101-304", "--per-floor", "4"});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QString("created 12 indoor phones in 00010002\n"));
        QCOMPARE(*store->countIndoorPhones("00010002"), 12);
        // 0304 is the twelfth and last room, so its host name is A12.
        QCOMPARE(row("000100020304").Username, QString("A12"));

        // Again, from room 0401: its host names start at A1 again.
        const DirectoryTree before = tree();
        // A new matrix numbers its host names from A1 again. A1 and A2 already belong to rooms
        // 0101 and 0102, so both rooms are refused.
        run = ctl({"matrix", "00010002", "--rooms", "0401-0402", "--per-floor", "2"});
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.lines(),
                 (QStringList{"2 of the 2 indoor phones cannot be created:",
                              "0401  hostname \"A1\" is used by indoor phone 0101 of the block",
                              "0402  hostname \"A2\" is used by indoor phone 0102 of the block",
                              "Nothing was created."}));
        QCOMPARE(tree(), before);

        // Distributors 253 to 255: those past 253 are refused; --skip-refused makes the rest.
        run = ctl({"matrix", "00010001", "--rooms", "0301-0503", "--per-floor", "3",
                   "--distributor", "253"});
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.lines().first(), QString("5 of the 9 indoor phones cannot be created:"));
        run = ctl({"matrix", "00010001", "--rooms", "0301-0503", "--per-floor", "3",
                   "--distributor", "253", "--skip-refused"});
        // With --skip-refused, the four phones on distributor 253 are made and the five on 254 and
        // 255 are left out.
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.lines().last(), QString("created 4 indoor phones in 00010001"));
        // The three fixture phones plus the four new ones give 7.
        QCOMPARE(*store->countIndoorPhones("00010001"), 7);
    }

    void check()
    {
        // The fixture holds 2 communities, 2 blocks and 3 phones, so 7 nodes are checked. A
        // directory with no problems exits with 0.
        CtlRun run = ctl({"check"});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QString("7 nodes checked, 0 problems\n"));

        // The connection is closed before the file is replaced with the older directory.
        store.reset();
        QFile::remove(folder.databaseFile());
        writeOldDirectory(folder.databaseFile());
        run = ctl({"check"});
        // Any problem makes the check exit with 1. It prints each line and then the summary.
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.lines(), OldDirectoryProblems + QStringList{"12 nodes checked, 18 problems"});
        // Checking below Block B covers only that block, and its one problem is the 70 floors
        // above ground.
        run = ctl({"check", "00010002"});
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.lines(), (QStringList{"00010002  up  70  must be from 0 to 64",
                                           "1 nodes checked, 1 problems"}));
    }
};

// Runs the test without a GUI application. The .moc include is needed because the class with
// Q_OBJECT is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestDirectoryCtl)
#include "test_directory_ctl.moc"
