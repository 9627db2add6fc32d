// intercomctl cards against the door-station simulator: the lines printed, the sequence numbers
// the door station received, and the exit status.

#include "CtlProcess.h"
#include "DirectoryFixture.h"
#include "DoorStationSimulator.h"

#include <QTest>

#include <memory>

namespace {

constexpr int Timeout = 20000;

} // namespace

class TestCardsCtl : public QObject
{
    Q_OBJECT

    QTemporaryDir home;
    ProgramFolder folder{home.path()};
    std::unique_ptr<DoorStationSimulator> sim;

    CtlRun ctl(const QStringList &args)
    {
        return runIntercomctl(QStringList{"--home", home.path(), "--port", sim->slavePath(),
                                          "--pacing-scale", "0.05"} +
                                  args,
                              Timeout);
    }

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
        sim->setAcknowledge(true);
    }

    void cleanup() { sim.reset(); }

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
        QTest::newRow("a block's three cards")
            << QStringList{"cards", "00010001", "--station", "1"} << QSet<int>{} << threeCards
            << QList<int>{1, 2, 3} << 0;
        QTest::newRow("a block's three cards, fast")
            << QStringList{"cards", "00010001", "--station", "1", "--pace", "fast"} << QSet<int>{}
            << threeCards << QList<int>{1, 2, 3} << 0;
        QTest::newRow("one phone's card")
            << QStringList{"cards", "000100010102", "--station", "0001"} << QSet<int>{}
            << QStringList{"Loginning the Card :  0000000012...", "1  0000000012  0102  success",
                           "Download all finish!", "1 succeeded, 0 failed"}
            << QList<int>{1} << 0;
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

    void registerCards()
    {
        QFETCH(QStringList, args);
        QFETCH(QSet<int>, dropped);
        QFETCH(QStringList, out);
        QFETCH(QList<int>, sequences);
        QFETCH(int, exitCode);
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
        QVERIFY(store.insertCard({"9999999999", "000100010201", QString(18, u'0')}).ok());
        const CtlRun run = ctl({"cards", "000100010201", "--station", "1"});
        QVERIFY(store.deleteCard("9999999999").ok());
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.lines(),
                 (QStringList{"Loginning the Card :  0000000013...", "1  0000000013  0201  success",
                              "The card number \"9999999999\" is not valid (at most 4294967295)",
                              "2  9999999999  0201  fail", "Download all finish!",
                              "1 succeeded, 1 failed"}));
        QVERIFY2(run.err.contains("card 9999999999: "), qPrintable(run.err));
        QCOMPARE(sequencesSent(), QList<int>{1});
    }

    void refusals_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("err");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("no cards below the node")
            << QStringList{"cards", "00010002", "--station", "1"}
            << "intercomctl: No data, please re-try before you add" << 1;
        QTest::newRow("no such node") << QStringList{"cards", "00019999", "--station", "1"}
                                      << "intercomctl: no node has the Id 00019999" << 2;
        QTest::newRow("no door station")
            << QStringList{"cards", "00010001"} << "intercomctl: --station is needed" << 2;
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
        QCOMPARE(run.err.split(u'\n').first(), err);
        QVERIFY(run.out.isEmpty());
        QVERIFY(sim->requests().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCardsCtl)
#include "test_ctl.moc"
