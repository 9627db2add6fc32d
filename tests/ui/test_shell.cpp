/*
 * Qt Test cases that check the program's shell: start-up through Program, the serial-port window,
 * the main window's menus and commands, and which windows hold the reply roles. Most tests build
 * an AppContext on a temporary folder and attach a ScriptedPrompt, which records every prompt as
 * "kind: text" in shown and answers questions from its answers queue. That queue must be filled
 * before the call that asks. Windows opened modally are handled through whenModalShown callbacks
 * registered just before the command that opens them. The member folder home is shared by the test
 * functions, so files written there stay until a later test removes or rewrites them.
 */
#include "MainWindowParts.h"
#include "ModalCloser.h"
#include "ScriptedPrompt.h"

#include "core/link/SerialLink.h"
#include "core/store/DirectoryStore.h"
#include "DemoSite.h"
#include "DoorStationSimulator.h"
#include "ui/app/AppContext.h"
#include "ui/app/Startup.h"
#include "ui/app/Unit_about.h"
#include "ui/app/Unit_main.h"
#include "ui/cards/Unit_CardManage.h"
#include "ui/exchange/Unit_loading.h"
#include "ui/link/Unit_login.h"
#include "ui/transfer/Unit_down.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

// One QTemporaryDir lives for the whole run and serves as the home folder of every test that does
// not make its own.
class TestShell : public QObject
{
    Q_OBJECT

    QTemporaryDir home;

private slots:
    void startUpOrderAndPortSettings()
    {
        // A private folder, so the settings file written here cannot leak into tests that use
        // home.
        QTemporaryDir dir;
        QFile ini(dir.filePath("portset.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // The port named in the file does not exist, but its baud rate must still reach the link's
        // settings.
        ini.write("[cportGlj]\nPort=/dev/intercom-missing\nBaudRate=19200\n");
        ini.close();

        AppContext context(dir.path());
        ScriptedPrompt prompt(context.prompt);
        // No simulator path and only the missing port is offered, so opening the line fails and
        // start goes on after one message.
        Program program(context, {{}, {"/dev/intercom-missing"}});
        QVERIFY(program.start());
        // Only the windows that are used from the start exist from the start.
        QCOMPARE(program.creationOrder(), (QStringList{"frm_main", "frm_login"}));
        // The folder's path is made absolute and ends with a slash.
        QCOMPARE(context.folder.path(), QDir(dir.path()).absolutePath() + "/");
        QCOMPARE(context.link.settings().effectiveBaudRate(), 19200);
        QCOMPARE(prompt.shown, QStringList{"message: COM is used or no exist !"});
        // With no database in the folder, start-up creates database/indoorphone.mdb.
        QVERIFY(QFile::exists(dir.filePath("database/indoorphone.mdb")));
    }

    void startUpOnTheSimulatorsLine()
    {
        // The simulator must be opened before Program starts, since its terminal path is what
        // Program is given as the line.
        DoorStationSimulator simulator;
        QVERIFY(simulator.open().ok());
        QTemporaryDir dir;
        AppContext context(dir.path());
        ScriptedPrompt prompt(context.prompt);
        Program program(context, {simulator.slavePath(), {}});
        QVERIFY(program.start());
        QVERIFY(context.link.isOpen());
        QVERIFY(prompt.shown.isEmpty());
    }

    // The demo: its own home with the sample site, the simulator's door stations on the line;
    // a second start makes the site anew.
    void startUpOfTheDemo()
    {
        QTemporaryDir demo;
        // Two passes over the same demo folder: the second build runs on a folder that already
        // holds a site, and must leave the same counts of one community, three blocks, three door
        // stations and four cards.
        for (int start = 0; start < 2; ++start) {
            DoorStationSimulator simulator;
            QVERIFY(DemoSite::build(demo.path(), simulator).ok());
            // The build puts the simulator's three station codes in place before the simulator is
            // opened.
            QCOMPARE(simulator.stationCodes(), (QStringList{"000101", "000201", "000301"}));
            QVERIFY(simulator.open().ok());
            AppContext context(demo.path());
            ScriptedPrompt prompt(context.prompt);
            Program program(context, {simulator.slavePath(), {}, true});
            QVERIFY(program.start());
            const auto tree = context.store.readTree();
            QVERIFY(tree.ok());
            QCOMPARE(tree->communities.size(), 1);
            QCOMPARE(tree->communities[0].row.cn_name, QString("Demo Park"));
            QCOMPARE(tree->communities[0].blocks.size(), 3);
            QCOMPARE(context.store.doorStationsBelow({})->size(), 3);
            QCOMPARE(context.store.cardsBelow({})->size(), 4);
            // Writing an extra node on the first pass means the second pass checks against a
            // directory that was changed after the build.
            QVERIFY(context.store
                        .insertNode({"0002", "0002", 0, "Mine", "Mine", {}, {}, {}, {}, {}, {}})
                        .ok());
            QVERIFY(prompt.shown.isEmpty());
        }
    }

    // A database gone missing beside the copy a restore kept is not silently replaced by an
    // empty one: the program asks, and OK puts the copy back.
    void startUpWithAMissingDatabase_data()
    {
        // Each row pairs the answer queued for the restore question with the number of communities
        // expected afterwards.
        QTest::addColumn<bool>("restore");
        QTest::addColumn<int>("communities");
        QTest::newRow("OK restores the copy") << true << 1;
        QTest::newRow("Cancel starts empty") << false << 0;
    }
    void startUpWithAMissingDatabase()
    {
        QFETCH(bool, restore);
        QFETCH(int, communities);
        QTemporaryDir dir;
        const ProgramFolder folder(dir.path());
        // The copy sits in the database folder with the name a restore leaves beside
        // indoorphone.mdb, which itself is never created here.
        const QString copy =
            folder.databaseFolder() + "indoorphone-before-recover-20261212-101010.mdb";
        {
            // The inner scope ends kept's lifetime before AppContext opens the same folder.
            DirectoryStore kept;
            QVERIFY(kept.open(copy).ok());
            NodeRow community;
            // The chained assignments give Id and EquipNum the same code, and cn_name and Username
            // the same name.
            community.Id = community.EquipNum = "0001";
            community.type = NodeKind::Community;
            community.cn_name = community.Username = "Green Park";
            QVERIFY(kept.insertNode(community).ok());
        }
        AppContext context(dir.path());
        ScriptedPrompt prompt(context.prompt);
        // Queued before start because the question is asked during start-up.
        prompt.answers << restore;
        Program program(context, {{}, {"/dev/intercom-missing"}});
        QVERIFY(program.start());
        // The restore question must be the first prompt, and it names both the missing file and
        // the copy.
        QCOMPARE(prompt.shown.first(),
                 "question: The directory database " + folder.databaseFile() + " is missing.\n" +
                     copy +
                     " is beside it: restore the directory from it? (Cancel starts with an "
                     "empty directory.)");
        // OK brings back the copy's single community; Cancel leaves an empty directory with 0.
        QCOMPARE(context.store.communities()->size(), communities);
    }

    void startUpWithoutAnySerialPortEnds()
    {
        QTemporaryDir dir;
        AppContext context(dir.path());
        ScriptedPrompt prompt(context.prompt);
        // An empty port list with no simulator path makes start return false after one message.
        Program program(context, {{}, {}});
        QVERIFY(!program.start());
        QCOMPARE(prompt.shown,
                 QStringList{"message: There is no serial port , the software can not run ! "});
    }

    void loadingWindowAnimatesItsPicture()
    {
        // The picture path comes from the INTERCOM_LOADING_GIF build definition; the window must
        // report no error, animate and keep its 219 by 83 size.
        Tfrm_loading loading(QStringLiteral(INTERCOM_LOADING_GIF));
        QVERIFY2(loading.pictureError().isEmpty(), qPrintable(loading.pictureError()));
        QVERIFY(loading.animating());
        QCOMPARE(loading.size(), QSize(219, 83));

        // A path that does not exist yields an error text naming the file rather than a failure of
        // construction.
        Tfrm_loading missing(QDir(home.path()).filePath("image/loading.gif"));
        QVERIFY(missing.pictureError().contains("loading.gif"));
    }

    // Pictures for the manual and the README: INTERCOM_SCREENSHOTS=DIR saves them there.
    void screenshots()
    {
        // Without the variable the test is skipped, so normal runs write no files.
        const QString target = qEnvironmentVariable("INTERCOM_SCREENSHOTS");
        if (target.isEmpty())
            QSKIP("set INTERCOM_SCREENSHOTS=DIR to save screenshots");
        QDir().mkpath(target);
        // The optional suffix is appended to every file name, letting several sets sit in one
        // folder.
        const QString suffix = qEnvironmentVariable("INTERCOM_SCREENSHOT_SUFFIX");
        PromptSlot slot;
        ScriptedPrompt prompt(slot);
        SerialLink link(nullptr);
        // A fixed port list keeps the picture the same on every machine.
        Tfrm_login login(link, slot, home.filePath("portset.ini"), {"/dev/ttyS0", "/dev/ttyUSB0"});
        QVERIFY(login.FormCreate());
        login.show();
        QVERIFY(login.grab().save(QDir(target).filePath("com-setting" + suffix + ".png")));
        Tfrm_about about;
        about.show();
        QVERIFY(about.grab().save(QDir(target).filePath("about" + suffix + ".png")));

        // The demo as scripts/run starts it: Block A of the sample site.
        QTemporaryDir demo;
        DoorStationSimulator simulator;
        QVERIFY(DemoSite::build(demo.path(), simulator).ok());
        QVERIFY(simulator.open().ok());
        AppContext context(demo.path());
        Program program(context, {simulator.slavePath(), {}, true});
        QVERIFY(program.start());
        // The main window comes from the started Program, so it shows the demo site's directory.
        Tfrm_main &main = program.mainWindow();
        main.resize(900, 560);
        main.show();
        main.RefreshTreeView("00010001");
        QCoreApplication::processEvents(); // the panel laid out for the block's captions
        QVERIFY(main.grab().save(QDir(target).filePath("main-demo" + suffix + ".png")));
    }

    void exitAsksAndCancelKeepsTheWindow()
    {
        AppContext context(home.path());
        ScriptedPrompt prompt(context.prompt);
        Tfrm_main window(context);
        window.show();

        // Cancel: Exit1Click must leave the window visible after asking once.
        prompt.answers.enqueue(false);
        window.Exit1Click();
        QVERIFY(window.isVisible());
        QCOMPARE(prompt.shown, QStringList{"question:  Are you sure want to exit?"});

        // This time OK is queued, and the tool button's handler hides the window.
        prompt.answers.enqueue(true);
        window.tbtn_exitClick(); // the tool button asks the same question
        QVERIFY(!window.isVisible());
        QCOMPARE(prompt.shown.size(), 2);
    }

    void menusAndToolBarAsDesigned()
    {
        AppContext context(home.path());
        Tfrm_main window(context);
        QCOMPARE(window.windowTitle(), QString("Tools"));
        // Each pair is an action's object name and the caption it must show.
        const QList<std::pair<QString, QString>> items = {{"SetCOM1", "Set COM"},
                                                          {"doorstations1", "Door stations"},
                                                          {"cardmanage1", "Card Manage"},
                                                          {"backup2", "Backup"},
                                                          {"recover1", "Recover"},
                                                          {"help2", "Help"},
                                                          {"about1", "About"},
                                                          {"exit2", "Exit"},
                                                          {"Area", "Community"},
                                                          {"Unit1", "Block"},
                                                          {"Indoorphone", "Single input"},
                                                          {"addbatch", "Matrix input"},
                                                          {"remend", "Edit"},
                                                          {"delete", "Delete"},
                                                          {"down", "Down"},
                                                          {"import", "Import"},
                                                          {"export1", "Export"}};
        for (const auto &[name, caption] : items)
            QCOMPARE(mainPart<QAction>(&window, name)->text(), caption);
        auto button = [&window](const QString &name) {
            return mainPart<QToolButton>(&window, name);
        };
        // The program's hints, with the keys that do the same.
        QCOMPARE(button("tbtn_down")->toolTip(),
                 QString("down the select data to  door station (Ctrl+D)"));
        QCOMPARE(button("tbtn_read")->toolTip(),
                 QString("read the door station of  the indoor phone  (Ctrl+R)"));
        QCOMPARE(button("tbtn_edit")->toolTip(), QString("F2"));
        QCOMPARE(button("tbtn_exit")->toolTip(), QString("Ctrl+Q"));
        QCOMPARE(button("tbtn_Clear")->toolTip(), QString("clear the door station  all date"));
        // The save button exists but stays hidden.
        QVERIFY(button("tbtn_sava")->isHidden());
    }

    void aboutKeepsItsWindow()
    {
        AppContext context(home.path());
        Tfrm_main window(context);
        QStringList texts;
        // Runs on each About dialog as it is shown and records its title and both labels.
        auto readAbout = [&](QDialog *dialog) {
            auto *about = qobject_cast<Tfrm_about *>(dialog);
            QVERIFY(about);
            texts << about->windowTitle() << about->Label1->text() << about->Label2->text();
        };
        whenModalShown(readAbout);
        window.about1Click();
        // A QPointer becomes null if the dialog is deleted, so the next checks can tell reuse from
        // recreation.
        QPointer<Tfrm_about> first = window.findChild<Tfrm_about *>();
        whenModalShown(readAbout);
        window.about1Click();
        QVERIFY(first);
        // After two commands there is still exactly one About child, the first one.
        QCOMPARE(window.findChildren<Tfrm_about *>(), QList<Tfrm_about *>{first.data()});
        QCOMPARE(texts, (QStringList{"About", "Data : 2009-09-27", "Version: v1.0", "About",
                                     "Data : 2009-09-27", "Version: v1.0"}));
        // Where this copy keeps its data.
        QCOMPARE(first->DataFolder->text(),
                 "Data folder: " + QDir::toNativeSeparators(ProgramFolder(home.path()).path()));
    }

    void cardManagerIsNewEachTime()
    {
        AppContext context(home.path());
        Tfrm_main window(context);
        // A QPointer turns null when its dialog is destroyed; the one the first command shows must
        // be gone when runCommand returns.
        QPointer<QDialog> first;
        whenModalShown([&](QDialog *d) { first = d; });
        runCommand(&window, "cardmanage1");
        QVERIFY(!first); // destroyed when its command ended
        QVERIFY(!window.findChild<Tfrm_Cardmanage *>());
        QPointer<QDialog> second;
        whenModalShown([&](QDialog *d) {
            second = d;
            // Checked inside the callback, while the second dialog still exists.
            QCOMPARE(d->windowTitle(), QString("Card Manage"));
        });
        runCommand(&window, "cardmanage1");
        QVERIFY(!second);
    }

    void helpAsksForTheManual()
    {
        AppContext context(home.path());
        Tfrm_main window(context);
        // The spy counts helpRequested emissions and keeps each one's arguments.
        QSignalSpy asked(&window, &Tfrm_main::helpRequested);
        window.help2Click(); // a missing manual shows nothing of the program's own
        QCOMPARE(asked.size(), 1);
        // The manual comes with the program, not with the home folder.
        QCOMPARE(asked[0][0].toString(),
                 QDir(QCoreApplication::applicationDirPath()).filePath("help/help.pdf"));
    }

    // The windows that wait for replies take their roles while they exist: the main window's
    // Clear its directory replies, the card manager its card payloads, a transfer window the run's.
    void windowsTakeTheirRolesWhileTheyExist()
    {
        AppContext context(home.path());
        // Kept as a reference so the registry can be read after each window in the nested scopes
        // is destroyed.
        const ReceiverRegistry &receivers = context.receivers;
        using enum ReceiverRole;
        {
            Tfrm_main window(context);
            QVERIFY(receivers.findReceiver(DirectoryReplies));
            QCOMPARE(receivers.findReceiver(TransferRun), nullptr);
            QCOMPARE(receivers.findReceiver(CardReports), nullptr);
            // The line bundles the context's link, receivers, prompt and pacing with two empty
            // members, and both windows below share it.
            const TransferLine line{
                context.link, context.receivers, context.prompt, context.pacing, {}, {}};
            {
                // While the card manager exists it holds both card roles, and TransferRun stays
                // empty until a transfer window is made.
                Tfrm_Cardmanage cards(context.store, line, context.cardLogin, &window);
                QCOMPARE(receivers.findReceiver(CardReports),
                         static_cast<PayloadReceiver *>(&cards));
                QCOMPARE(receivers.findReceiver(CardReplies),
                         static_cast<PayloadReceiver *>(&cards));
                // Created after cards, so it is destroyed first when the scope ends; the checks
                // after the scope show both windows gave up their roles.
                Tfrm_down down(line, &cards);
                QCOMPARE(receivers.findReceiver(TransferRun),
                         static_cast<PayloadReceiver *>(&down));
            }
            QCOMPARE(receivers.findReceiver(TransferRun), nullptr);
            QCOMPARE(receivers.findReceiver(CardReplies), nullptr);
        }
        // Only once the main window is destroyed is DirectoryReplies empty again.
        QCOMPARE(receivers.findReceiver(DirectoryReplies), nullptr);
    }

    void noSerialPortEndsTheProgram()
    {
        PromptSlot slot;
        ScriptedPrompt prompt(slot);
        SerialLink link(nullptr);
        // With no ports offered, FormCreate returns false after the message.
        Tfrm_login login(link, slot, home.filePath("portset.ini"), {});
        QVERIFY(!login.FormCreate());
        QCOMPARE(prompt.shown,
                 QStringList{"message: There is no serial port , the software can not run ! "});
    }

    void confirmWithAPortThatCannotOpen()
    {
        PromptSlot slot;
        ScriptedPrompt prompt(slot);
        SerialLink link(nullptr);
        const QString ini = home.filePath("portset.ini");
        // Removed so a file left in home by another test cannot set the starting choice.
        QFile::remove(ini);
        Tfrm_login login(link, slot, ini, {"/dev/intercom-missing-a", "/dev/intercom-missing-b"});
        QVERIFY(login.FormCreate());
        QCOMPARE(prompt.shown, QStringList{"message: COM is used or no exist !"});

        login.show();
        // Index 1 selects the second missing port, which also fails to open.
        login.ComBoxPort->setCurrentIndex(1);
        login.Button1Click();
        QVERIFY(login.isVisible()); // the window stays for another choice
        QCOMPARE(prompt.shown.last(), QString("message: COM is used or no exist !"));
        // The choice is stored even though the port could not be opened.
        QCOMPARE(loadPortSettings(ini).port, QString("/dev/intercom-missing-b"));
    }

    // The simulator's terminal is offered among the ports in their order, and Confirm stores
    // everything but that port: the next real start opens the port of the file.
    void simulatedPortIsNeverRemembered()
    {
        PromptSlot slot;
        ScriptedPrompt prompt(slot);
        DoorStationSimulator simulator;
        QVERIFY(simulator.open().ok());
        SerialLink link(nullptr);
        const QString ini = home.filePath("portset.ini");
        QFile file(ini);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The file names a real-looking port that must survive the confirm below.
        file.write("[cportGlj]\nPort=/dev/ttyUSB0\n");
        file.close();
        Tfrm_login login(link, slot, ini, {"/dev/ttyS0", "/dev/zz"}, simulator.slavePath(), false);
        QVERIFY(login.FormCreate());
        QStringList offered;
        for (int i = 0; i < login.ComBoxPort->count(); ++i)
            offered << login.ComBoxPort->itemText(i);
        // The simulator's terminal is offered among the ports in the order sortedPortNames gives,
        // not added at the end.
        QCOMPARE(offered, sortedPortNames({"/dev/ttyS0", "/dev/zz", simulator.slavePath()}));
        // The simulator's terminal is preselected over the port named in the file.
        QCOMPARE(login.ComBoxPort->currentText(), simulator.slavePath());
        login.show();
        login.Button1Click();
        QVERIFY(prompt.shown.isEmpty());
        // Confirm rewrote nothing into Port, so the file still names /dev/ttyUSB0.
        QCOMPARE(loadPortSettings(ini).port, QString("/dev/ttyUSB0"));
    }

    void settingsThatCannotBeStoredAreReported()
    {
        PromptSlot slot;
        ScriptedPrompt prompt(slot);
        SerialLink link(nullptr);
        // The folder in the path does not exist, so storing the settings fails on Confirm.
        Tfrm_login login(link, slot, home.filePath("no-such-folder/portset.ini"),
                         {"/dev/intercom-missing"});
        QVERIFY(login.FormCreate());
        login.Button1Click();
        QCOMPARE(prompt.shown.last(), QString("error: Failed to store settings"));
    }
};

// QTEST_MAIN creates the application object and runs the private slots in declared order; the moc
// include is needed because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestShell)
#include "test_shell.moc"
