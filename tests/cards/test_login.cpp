// Single registration against the door-station simulator on a pseudo-terminal, with the resend
// interval scaled down: how often the request goes out, which replies end it, and the sequence
// numbers it carries.

#include "DoorStationSimulator.h"

#include "core/cards/CardLogin.h"
#include "core/link/SerialLink.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

Q_DECLARE_METATYPE(SimulatorFaults)

namespace {

constexpr double Scale = 0.5; // 800 ms resends every 400 ms
constexpr int Timeout = 10000;

const CardRow Card{"0087654321", "000100010101", "000F00000000000000"};

// Hands the replies routed to the card manager to the registration, as the window does.
class Forwarder : public PayloadReceiver
{
public:
    CardLogin *login = nullptr;
    void receivePayload(quint32 code, const QByteArray &payload) override
    {
        if (code == 0x2A && login)
            login->receiveReply(payload);
    }
};

} // namespace

class TestCardLogin : public QObject
{
    Q_OBJECT

    ReceiverRegistry registry;
    Forwarder forwarder;
    std::unique_ptr<DoorStationSimulator> sim;
    std::unique_ptr<SerialLink> link;
    CardLoginState state;

    std::unique_ptr<CardLogin> newLogin()
    {
        auto login = std::make_unique<CardLogin>(
            [this](const QByteArray &frame) { return link->write(frame); }, state,
            TransferPacing(Scale));
        forwarder.login = login.get();
        return login;
    }

    void registerCard(CardLogin &login, const CardRow &card = Card)
    {
        const auto prepared = login.prepare(card);
        QVERIFY2(prepared.ok(), qPrintable(prepared.error()));
        login.send(*prepared);
    }

    // Sequence numbers of the registrations the door station received, in order.
    QList<int> sequencesSent() const
    {
        QList<int> sequences;
        for (const QByteArray &request : sim->requests())
            sequences << ((quint8(request.at(12)) << 8) | quint8(request.at(13)));
        return sequences;
    }

private slots:
    void init()
    {
        registry.registerReceiver(ReceiverRole::CardReplies, &forwarder);
        registry.registerReceiver(ReceiverRole::CardReports, &forwarder);
        sim = std::make_unique<DoorStationSimulator>();
        QVERIFY(sim->open().ok());
        sim->setAcknowledge(true);
        link = std::make_unique<SerialLink>(&registry);
        QVERIFY(link->open(PortSettings{.port = sim->slavePath()}).ok());
        state = CardLoginState{};
    }

    void cleanup()
    {
        forwarder.login = nullptr;
        link.reset();
        sim.reset();
    }

    void resendInterval()
    {
        CardLogin standard({}, state);
        QCOMPARE(standard.RepeatTimer().interval(), 800);
        QCOMPARE(newLogin()->RepeatTimer().interval(), 400);
    }

    // Answered with status 0 ends it; anything else is waited out: three sends, then failure.
    void outcome_data()
    {
        QTest::addColumn<SimulatorFaults>("faults");
        QTest::addColumn<bool>("succeeded");
        QTest::addColumn<int>("sends");
        SimulatorFaults none;
        SimulatorFaults refusedThenSilent;
        refusedThenSilent.cardStatus = 1;
        refusedThenSilent.dropReply.numbers = {2, 3};
        SimulatorFaults silent;
        silent.dropReply.every = 1;
        SimulatorFaults firstLost;
        firstLost.dropReply.numbers = {1};
        QTest::newRow("answered at once") << none << true << 1;
        QTest::newRow("status 1, then silent") << refusedThenSilent << false << 3;
        QTest::newRow("silent") << silent << false << 3;
        QTest::newRow("first reply lost, the resend answered") << firstLost << true << 2;
    }

    void outcome()
    {
        QFETCH(SimulatorFaults, faults);
        QFETCH(bool, succeeded);
        QFETCH(int, sends);
        sim->setFaults(faults);
        auto login = newLogin();
        QSignalSpy sent(login.get(), &CardLogin::frameSent);
        QSignalSpy done(login.get(),
                        succeeded ? &CardLogin::loginSucceeded : &CardLogin::loginFailed);
        registerCard(*login);
        QVERIFY(login->isPending());
        QCOMPARE(state.LoginRetries, 3);
        QVERIFY(login->RepeatTimer().isActive());

        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, Timeout);
        QCOMPARE(done.first().first().toString(), Card.cardnumber);
        QVERIFY(!login->isPending());
        QVERIFY(!login->RepeatTimer().isActive());
        // Nothing more goes out once it has ended.
        QTest::qWait(3 * login->RepeatTimer().interval());
        QCOMPARE(sent.size(), sends);
        QCOMPARE(sim->requests().size(), sends);
        for (const QByteArray &request : sim->requests())
            QCOMPARE(request, login->state().LoginFrame.mid(4, 25));
        if (succeeded)
            QCOMPARE(sim->station("000101").cards.size(), 1);
    }

    // Down again while the first is pending: the new request takes the next sequence number, and
    // the reply to the first no longer counts.
    void replyToAnEarlierRegistrationIgnored()
    {
        sim->faults().dropReply.every = 1;
        auto login = newLogin();
        QSignalSpy succeeded(login.get(), &CardLogin::loginSucceeded);
        registerCard(*login);
        registerCard(*login, {"0000000005", "000100010102", QString(18, u'0')});
        QCOMPARE(state.LoginSequence, 2);
        QCOMPARE(state.LoginCard, QString("0000000005"));

        QVERIFY(sim->writeRaw(*BuildFrame("2A0001000100")).ok()); // sequence 1, registered
        QVERIFY(sim->writeRaw(*BuildFrame("2A0001000201")).ok()); // sequence 2, refused
        QVERIFY(sim->writeRaw(*BuildFrame("2A00010002")).ok());   // too short to hold a status
        QTest::qWait(login->RepeatTimer().interval() / 2);
        QVERIFY(login->isPending());
        QCOMPARE(succeeded.size(), 0);

        QVERIFY(sim->writeRaw(*BuildFrame("2A0001000200")).ok());
        QTRY_COMPARE_WITH_TIMEOUT(succeeded.size(), 1, Timeout);
        QCOMPARE(succeeded.first().first().toString(), QString("0000000005"));
        QVERIFY(!login->isPending());
    }

    void replyWhileNothingPendingIgnored()
    {
        auto login = newLogin();
        QVERIFY(!login->receiveReply(QByteArray::fromHex("2A0001000000")));
        registerCard(*login);
        QTRY_VERIFY_WITH_TIMEOUT(!login->isPending(), Timeout);
        QVERIFY(!login->receiveReply(QByteArray::fromHex("2A0001000100")));
    }

    // The numbers go on from one card manager to the next, and from 65535 to 1.
    void sequenceContinues()
    {
        state.LoginSequence = 65534;
        for (int i = 0; i < 3; ++i) {
            auto login = newLogin(); // a card manager opened anew
            QSignalSpy succeeded(login.get(), &CardLogin::loginSucceeded);
            registerCard(*login);
            QTRY_COMPARE_WITH_TIMEOUT(succeeded.size(), 1, Timeout);
        }
        QCOMPARE(sequencesSent(), (QList<int>{65535, 1, 2}));
        QCOMPARE(state.LoginSequence, 2);
    }

    // A closed card manager leaves nothing pending, and its timer sends nothing more.
    void closingEndsAPendingRegistration()
    {
        sim->faults().dropReply.every = 1;
        {
            auto login = newLogin();
            registerCard(*login);
            QVERIFY(state.LoginPending);
            forwarder.login = nullptr;
        }
        QVERIFY(!state.LoginPending);
        QCOMPARE(state.LoginSequence, 1);
        QTest::qWait(3 * 400);
        QCOMPARE(sim->requests().size(), 1);
    }

    // Without a line the registration still runs its course and fails at the end.
    void failedWritesEndInFailure()
    {
        link->close();
        auto login = newLogin();
        QSignalSpy sent(login.get(), &CardLogin::frameSent);
        QSignalSpy failed(login.get(), &CardLogin::loginFailed);
        registerCard(*login);
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, Timeout);
        QCOMPARE(sent.size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestCardLogin)
#include "test_login.moc"
