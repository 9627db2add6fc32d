/*
 * Drives the directory dialogs of the main window end to end under Qt Test. Before each test, init
 * builds a fresh temporary program folder holding the fixture directory, an application context
 * and main window on it, and a scripted prompt that records each message as "kind: text" and
 * answers questions from a queue. A test selects a node, arms a handler for the next modal dialog
 * with whenModalShown, and runs a menu command by name. The handler types, clicks and checks what
 * the dialog refuses. Afterwards the test compares stored rows, tree items, status text and
 * recorded prompts. The anonymous-namespace helpers read tree children and the floor picker's
 * checklist.
 */
#include "DirectoryFixture.h"
#include "MainWindowParts.h"
#include "ModalCloser.h"
#include "RawSql.h"
#include "ScriptedPrompt.h"

#include "core/directory/DirectoryTexts.h"
#include "core/directory/MatrixInput.h"
#include "ui/app/AppContext.h"
#include "ui/app/Unit_main.h"
#include "ui/directory/DialogParts.h"
#include "ui/directory/TreeNodes.h"
#include "ui/directory/Unit_addindoor.h"
#include "ui/directory/Unit_equipeach.h"
#include "ui/directory/Unit_equipment.h"
#include "ui/directory/Unit_equipzj.h"
#include "ui/directory/Unit_phonefloot.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTreeWidget>

namespace {

// The texts of the item's children, or of the top level for no item.
QStringList childTexts(QTreeWidget *tree, QTreeWidgetItem *item = nullptr)
{
    // Reads column 0 only, in the order the tree holds the items, so callers can compare sibling
    // order directly.
    QStringList texts;
    // A null item switches both the count and the lookup below to the tree's top level.
    const int count = item ? item->childCount() : tree->topLevelItemCount();
    for (int i = 0; i < count; ++i)
        texts << (item ? item->child(i) : tree->topLevelItem(i))->text(0);
    return texts;
}

// With no position given, QTest clicks the widget's centre, which is enough for buttons and for
// the floor field that opens the picker.
void click(QWidget *widget)
{
    QTest::mouseClick(widget, Qt::LeftButton);
}

// Types the text as key presses, so it passes through whatever key rules the field applies; the
// paste test uses insert instead to get past them.
void retype(QLineEdit *field, const QString &text)
{
    // Cleared first so the keys replace the proposed value rather than append to it.
    field->clear();
    QTest::keyClicks(field, text);
}

// The floor picker of the single-input dialog that is open.
Tfrm_phonefloot *floorPicker()
{
    // Found among the top-level widgets because the picker is a window of its own, not a child of
    // the dialog; the first match is taken.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (auto *picker = qobject_cast<Tfrm_phonefloot *>(window))
            return picker;
    }
    // Aborts the whole test run, so callers never get a null picker back.
    qFatal("No floor picker");
}

QListWidgetItem *floorEntry(const QString &floor)
{
    // Only an exact text match counts, so "1" does not find "-1"; a missing floor gives null.
    const auto found = floorPicker()->chklist->findItems(floor, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

QStringList floorEntries()
{
    QStringList entries;
    // Looks the picker up again on each pass, so the entries always come from whichever picker is
    // open now.
    for (int i = 0; i < floorPicker()->chklist->count(); ++i)
        entries << floorPicker()->chklist->item(i)->text();
    return entries;
}

QStringList tickedFloors()
{
    QStringList ticked;
    // Only fully checked entries count; the tests expect exactly one ticked floor, the one the
    // floor field holds.
    for (int i = 0; i < floorPicker()->chklist->count(); ++i) {
        if (floorPicker()->chklist->item(i)->checkState() == Qt::Checked)
            ticked << floorPicker()->chklist->item(i)->text();
    }
    return ticked;
}

} // namespace

// Each private slot is a test function; QtTest runs init before and cleanup after each one, and
// once per data row for the slots with a _data partner.
class TestDirectoryDialogs : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> home;
    // Built in init in the order home, folder, context, window, prompt and released in cleanup in
    // reverse, so the window goes before the context it was built on and the temporary directory
    // goes last.
    std::unique_ptr<ProgramFolder> folder;
    std::unique_ptr<AppContext> context;
    std::unique_ptr<Tfrm_main> window;
    std::unique_ptr<ScriptedPrompt> prompt;

    // The store belongs to the context, so it lives only between init and cleanup.
    DirectoryStore &store() { return context->store; }
    QTreeWidget *tree() { return mainTree(window.get()); }
    QTreeWidgetItem *item(const QString &id) { return findNodeItem(tree(), id); }
    // Gives an empty NodeRow both when the read fails and when no row has that Id; the deletion
    // checks rely on that empty Id.
    NodeRow row(const QString &id)
    {
        const auto found = store().nodeById(id);
        // The outer test is for a read that failed, the inner one for a row that is not there.
        return found && found->has_value() ? **found : NodeRow{};
    }
    // Counts items at every depth, collapsed or not, so a before-and-after count shows whether any
    // item was added or removed.
    int itemCount()
    {
        int count = 0;
        for (QTreeWidgetItemIterator it(tree()); *it; ++it)
            ++count;
        return count;
    }
    // Selection goes through the window's own refresh, and the check confirms the window now
    // reports that node as selected before a command runs.
    void select(const QString &id)
    {
        window->RefreshTreeView(id);
        QCOMPARE(window->selectedNode().Id, id);
    }
    // Inserts phones numbered from to to inclusive under the block, all in one store transaction.
    void addPhones(const QString &blockId, int from, int to)
    {
        // Returning the first failing insert ends the loop and hands that status out of
        // inTransaction.
        const Status added = store().inTransaction([&]() -> Status {
            for (int i = from; i <= to; ++i) {
                // Id is the block Id plus 1000 + i in four digits: block 00010001 with i = 4 gives
                // 000100011004 and host name H4, clear of the fixture's rooms.
                NodeRow phone = fixtureNode(blockId + QString::asprintf("%04d", 1000 + i),
                                            NodeKind::IndoorPhone, "x", "H" + QString::number(i));
                if (Status inserted = store().insertNode(phone); !inserted)
                    return inserted;
            }
            return Status::success();
        });
        // The store's own error text is printed if the batch fails.
        QVERIFY2(added.ok(), qPrintable(added.error()));
    }

private slots:
    void init()
    {
        // A new temporary directory per test keeps each test's database writes away from the
        // others.
        home = std::make_unique<QTemporaryDir>();
        folder = std::make_unique<ProgramFolder>(home->path());
        // The fixture has to be on disk before AppContext opens that folder.
        writeFixtureDirectory(*folder);
        context = std::make_unique<AppContext>(home->path());
        window = std::make_unique<Tfrm_main>(*context);
        // FormCreate runs before show, so the tree is filled when the window first appears.
        window->FormCreate();
        window->show();
        // Waits for the window to be exposed so that clicks, item rectangles and popup positions
        // are real.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Created last, wrapping the context's prompt; from here on every message and question is
        // recorded in shown and answered from answers.
        prompt = std::make_unique<ScriptedPrompt>(context->prompt);
    }
    void cleanup()
    {
        // The reverse of the order in init.
        prompt.reset();
        window.reset();
        context.reset();
        folder.reset();
        home.reset();
    }

    // A new community made from the context menu, with its proposed name replaced.
    void addCommunity()
    {
        // The popup is opened at a point near the foot of the viewport and closed at once; the
        // command then runs by name.
        window->TreeView1ContextPopup(QPoint(5, tree()->viewport()->height() - 3));
        mainPart<QMenu>(window.get(), "PopupMenu1")->close();
        bool seen = false;
        // The handler fails the test if the next modal dialog is not the community dialog; seen
        // confirms it ran at all.
        whenModalShown([&](QDialog *shown) {
            auto *dialog = qobject_cast<Tfrm_equipment *>(shown);
            QVERIFY(dialog);
            seen = true;
            QCOMPARE(dialog->windowTitle(), QString("Community"));
            QCOMPARE(dialog->Label1->text(), QString("Community "));
            // Two communities exist, so the proposal is number 0003; a community dialog has no
            // number field on show.
            QCOMPARE(dialog->Edit_name->text(), QString("Community 0003"));
            QVERIFY(!dialog->Edit_No->isVisible());
            retype(dialog->Edit_name, "Hill Top");
            click(dialog->Button1);
            QVERIFY(!dialog->isVisible());
        });
        runCommand(window.get(), "Area");
        QVERIFY(seen);
        // An empty list means no message or question appeared during the whole command.
        QCOMPARE(prompt->shown, QStringList());
        QCOMPARE(row("0003"), (NodeRow{"0003", "0003", 0, "Hill Top", "Hill Top", "1", "1", "6824",
                                       "1", "0", "0"}));
        // Added last, without a rebuild; selected and shown, and what was done is said.
        QCOMPARE(childTexts(tree()), (QStringList{"Green Park", "River Side", "Hill Top"}));
        // The third top-level item carries the new row, not just the new text.
        QCOMPARE(nodeRecord(tree()->topLevelItem(2)).Id, QString("0003"));
        QCOMPARE(window->selectedNode().Id, QString("0003"));
        QCOMPARE(mainStatus(window.get()), QString("Hill Top added"));
    }

    // A block is refused until each field is right, with each refusal keeping the dialog open.
    void addBlockRefusedUntilCorrect()
    {
        select("0001");
        whenModalShown([&](QDialog *shown) {
            auto *dialog = qobject_cast<Tfrm_equipzj *>(shown);
            QVERIFY(dialog);
            QCOMPARE(dialog->windowTitle(), QString("Door Station"));
            // Proposes the next number, 0003, in the name (with two spaces) and the number field,
            // with 64 floors above and 0 below.
            QCOMPARE(dialog->fields(), (BlockFields{"Block  0003", "0003", "64", "0"}));
            // The key rules: digits above, 0 to 7 below.
            retype(dialog->Edit_up, "a65");
            // The letter is dropped and the digits kept.
            QCOMPARE(dialog->Edit_up->text(), QString("65"));
            retype(dialog->Edit_down, "98");
            // Neither 9 nor 8 is a key from 0 to 7, so the field stays empty.
            QCOMPARE(dialog->Edit_down->text(), QString());
            // The upper floors are checked first: 65 above is refused before the empty lower field
            // is looked at.
            click(dialog->Button1);
            QCOMPARE(prompt->shown.takeLast(), QString("message: Number of floors out of range !"));
            retype(dialog->Edit_up, "20");
            click(dialog->Button1);
            // With 20 above, the empty lower field fails as an integer.
            QCOMPARE(prompt->shown.takeLast(), QString("message: '' is not a valid integer value"));
            retype(dialog->Edit_down, "2");
            retype(dialog->Edit_No, "2");
            click(dialog->Button1);
            // Number 2 is Block B's, 00010002, so the dialog stays open with the message.
            QCOMPARE(prompt->shown.takeLast(),
                     QString("message: Door Station 0002 already exists in this community, please "
                             "enter another number !"));
            QVERIFY(dialog->isVisible());
            retype(dialog->Edit_No, "7");
            click(dialog->Button1);
            // Confirm pads the accepted number to four digits in the field before the dialog
            // closes.
            QCOMPARE(dialog->Edit_No->text(), QString("0007"));
            QVERIFY(!dialog->isVisible());
        });
        runCommand(window.get(), "Unit1");
        QCOMPARE(prompt->shown, QStringList());
        // The block's Id is the community Id 0001 followed by the padded number 0007.
        const NodeRow added = row("00010007");
        QCOMPARE(added.EquipNum, QString("0007"));
        // The name was never retyped, so the proposal is stored as it was shown.
        QCOMPARE(added.cn_name, QString("Block  0003"));
        QCOMPARE(added.upfloor + "/" + added.downfloor, QString("20/2"));
        QCOMPARE(childTexts(tree(), item("0001")),
                 (QStringList{"Block A", "Block B", "Block  0003"}));
    }

    // An indoor phone added under Block A, with the floor chosen in the picker three ways: a
    // click, a click elsewhere, and Space.
    void singleInputWithTheFloorPicker()
    {
        select("00010001");
        whenModalShown([&](QDialog *shown) {
            auto *dialog = qobject_cast<Tfrm_addindoor *>(shown);
            QVERIFY(dialog);
            QCOMPARE(dialog->windowTitle(), QString("Single input"));
            QCOMPARE(dialog->Label1->text(), QString("Host Name"));
            QCOMPARE(dialog->Label2->text(), QString("Indoor Phone "));
            // Next room, next port after distributor 1 port 3, the block's password and ring.
            QCOMPARE(dialog->fields(), (IndoorPhoneFields{"", "0202", "1", "1", "4", "6824", "1"}));

            // A digit cannot begin a host name.
            QTest::keyClicks(dialog->Users_name, "1adams");
            // The fixture's phone 0101 is named Adams, so the refusal of adams below shows the
            // check does not go by letter case.
            QCOMPARE(dialog->Users_name->text(), QString("adams"));
            click(dialog->phone_ok);
            QCOMPARE(prompt->shown.takeLast(),
                     QString("message: Host Name already exists, please re-enter oter name ,For "
                             "example adams1"));
            retype(dialog->Users_name, "Tom");

            // The picker offers the block's 2 floors below and 18 above, the current one ticked.
            click(dialog->Edit_floot);
            QVERIFY(floorPicker() && floorPicker()->isVisible());
            // Floors below come first, -1 then -2, then 1 upwards: 2 below plus 18 above makes 20.
            QCOMPARE(floorEntries().mid(0, 3), (QStringList{"-1", "-2", "1"}));
            QCOMPARE(floorEntries().size(), 20);
            QCOMPARE(tickedFloors(), QStringList{"1"});
            QListWidget *list = floorPicker()->chklist;
            // One click on an entry both picks it and closes the picker.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualItemRect(floorEntry("-2")).center());
            QVERIFY(!floorPicker()->isVisible());
            QCOMPARE(dialog->Edit_floot->text(), QString("-2"));

            // A click elsewhere in the dialog hides it and changes nothing.
            click(dialog->Edit_floot);
            QVERIFY(floorPicker()->isVisible());
            // Through the dialog's window, as the window system delivers a click.
            QTest::mouseClick(dialog->windowHandle(), Qt::LeftButton, {},
                              dialog->password->mapTo(dialog, dialog->password->rect().center()));
            QVERIFY(!floorPicker()->isVisible());
            QCOMPARE(dialog->Edit_floot->text(), QString("-2"));

            // Reopened, it shows the chosen floor ticked; Space on another entry takes that one.
            click(dialog->Edit_floot);
            QCOMPARE(tickedFloors(), QStringList{"-2"});
            // Space acts on the current entry, not on the ticked one, so the current entry is set
            // first.
            list->setCurrentItem(floorEntry("5"));
            QTest::keyClick(list, Qt::Key_Space);
            QVERIFY(!floorPicker()->isVisible());
            QCOMPARE(dialog->Edit_floot->text(), QString("5"));

            // Room 301 is stored as 0301, and the phone's Id is the block Id 00010001 followed by
            // 0301.
            retype(dialog->room_number, "301");
            click(dialog->phone_ok);
            QVERIFY(!dialog->isVisible());
        });
        runCommand(window.get(), "Indoorphone");
        QCOMPARE(prompt->shown, QStringList());
        // The room is padded into a twelve-character Id.
        QCOMPARE(row("000100010301"), (NodeRow{"000100010301", "0301", 2, "0301", "Tom", "1", "4",
                                               "6824", "1", "5", "0"}));
        QCOMPARE(childTexts(tree(), item("00010001")),
                 (QStringList{"0101", "0102", "0201", "0301"}));
        QCOMPARE(nodeRecord(item("000100010301")).Username, QString("Tom"));
        QCOMPARE(window->selectedNode().Id, QString("000100010301"));
        // The status line names the room and the block it went into.
        QCOMPARE(mainStatus(window.get()), QString("Indoor phone 0301 added to Block A"));
    }

    // A card an older directory kept for room 0401 goes to a new phone of that room only on
    // the user's word: No adds nothing, Yes adds the phone with the card. (A renumbering into
    // such an Id asks the same, through the same check.)
    void singleInputAsksForOldCards()
    {
        // The card's owner Id is room 0401 of Block A, where no phone exists yet.
        QVERIFY(store().insertCard({"0000000009", "000100010401", "000000000000000000"}).ok());
        select("00010001");
        const QString question = "question: 1 card stored for room 0401 belongs to no indoor "
                                 "phone: 0000000009.\nThe new indoor phone would take them. Add it "
                                 "with these cards?";
        // The first pass answers No and leaves the room free, so the second pass can add the same
        // room and answer Yes.
        for (const bool yes : {false, true}) {
            // Each pass queues exactly one answer, for the one question it expects.
            prompt->answers.enqueue(yes);
            whenModalShown([&](QDialog *shown) {
                auto *dialog = qobject_cast<Tfrm_addindoor *>(shown);
                QVERIFY(dialog);
                retype(dialog->Users_name, "Tom");
                retype(dialog->room_number, "401");
                click(dialog->phone_ok);
            });
            runCommand(window.get(), "Indoorphone");
            // The same question is asked on both passes, whatever was answered before.
            QCOMPARE(prompt->shown.takeLast(), question);
            QCOMPARE(row("000100010401").Username, yes ? QString("Tom") : QString());
        }
        // After both passes the card is still there, one card, now under the new phone's Id.
        QCOMPARE(store().cardsOfOwner("000100010401")->size(), 1);
    }

    // The picker lists each block's floors and lays them out in columns, all visible without
    // scrolling.
    void pickerOffersTheFloorsOfTheBlock()
    {
        // Block A has 18 floors above and 2 below, block B is given 64 and 8; a block that
        // cannot be read gets the fallback of 2 above and 30 below.
        NodeRow tall = row("00010002");
        tall.upfloor = "64";
        tall.downfloor = "8";
        // Block B is raised to 64 above and 8 below through the store, before any dialog reads it.
        QVERIFY(store().changeNode(tall.Id, tall).ok());
        const QList<std::pair<QString, int>> blocks = {
            {"00010001", 2}, {"00010002", 8}, {"00019999", 4}};
        QList<QStringList> offered;
        for (const auto &[blockId, columns] : blocks) {
            // Built directly for the block with an empty second argument and shown modeless, so no
            // command or modal handler is involved and the floor click is called as a method.
            Tfrm_addindoor dialog(store(), context->prompt, blockId, {}, window.get());
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            dialog.Edit_flootClick();
            offered << floorEntries();
            // Every floor in sight, in the block's number of columns.
            QListWidget *list = floorPicker()->chklist;
            // Distinct left edges of the entries give the number of columns.
            QSet<int> lefts;
            for (int i = 0; i < list->count(); ++i) {
                const QRect place = list->visualItemRect(list->item(i));
                // Every entry must lie wholly inside the viewport; the block Id is printed if one
                // does not.
                QVERIFY2(list->viewport()->rect().contains(place), qPrintable(blockId));
                lefts << place.left();
            }
            QCOMPARE(lefts.size(), columns);
            // Escape closes the picker without a choice, so the floor field keeps its initial 1.
            QTest::keyClick(list, Qt::Key_Escape);
            QVERIFY(!floorPicker()->isVisible());
            QCOMPARE(dialog.Edit_floot->text(), QString("1"));
        }
        QCOMPARE(offered[0].size(), 20);
        // 8 below plus 64 above gives 72, and the eighth and ninth entries are where the floors
        // below end and the floors above begin.
        QCOMPARE(offered[1].size(), 72);
        QCOMPARE(offered[1].mid(7, 2), (QStringList{"-8", "1"}));
        // For the block that cannot be read, the list holds -1 to -8, then 1 and 2.
        QCOMPARE(offered[2],
                 (QStringList{"-1", "-2", "-3", "-4", "-5", "-6", "-7", "-8", "1", "2"}));
    }

    void singleInputLimitOf250_data()
    {
        QTest::addColumn<int>("phones");
        QTest::addColumn<bool>("opens");
        // 249 phones still leave room for one more, so the dialog opens; at 250 the command stops
        // before the dialog.
        QTest::newRow("249 allow one more") << 249 << true;
        QTest::newRow("250 are the most") << 250 << false;
    }
    void singleInputLimitOf250()
    {
        QFETCH(int, phones);
        QFETCH(bool, opens);
        // The fixture block already has phones 0101, 0102 and 0201, so adding 4 to phones gives
        // phones in all: 249 means 246 new ones.
        addPhones("00010001", 4, phones); // it has three
        select("00010001");
        // Closes whatever modal dialog comes up, and stops looking when the command is over.
        QStringList opened;
        // Polls every 5 ms while the command runs, rejecting any modal dialog and recording its
        // object name, so the test does not hang whether or not a dialog opens.
        QTimer closer;
        closer.setInterval(5);
        connect(&closer, &QTimer::timeout, [&opened] {
            if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                opened << dialog->objectName();
                dialog->reject();
            }
        });
        closer.start();
        runCommand(window.get(), "Indoorphone");
        closer.stop();
        QCOMPARE(opened, opens ? QStringList{"frm_addindoor"} : QStringList());
        QCOMPARE(prompt->shown, opens ? QStringList()
                                      : QStringList{"message: Indoor phone count can not be "
                                                    "more than 250 !"});
        // The count is unchanged either way, since the opened dialog is rejected.
        QCOMPARE(*store().countIndoorPhones("00010001"), phones);
    }

    // A write the database refuses shows the program's words with the database's reason beneath,
    // and the tree stays as the directory is.
    void refusedWriteSaysWhy_data()
    {
        // Each row gives the node to select, the command, the SQL statement the trigger blocks and
        // the program's first line of the message.
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("words");
        QTest::newRow("add a community") << "0001"
                                         << "Area"
                                         << "INSERT"
                                         << "add fail!";
        QTest::newRow("edit a block") << "00010001"
                                      << "remend"
                                      << "UPDATE"
                                      << "save fail!";
    }
    void refusedWriteSaysWhy()
    {
        QFETCH(QString, selected);
        QFETCH(QString, command);
        QFETCH(QString, statement);
        QFETCH(QString, words);
        // The trigger is written into the database file itself, so the store's next INSERT or
        // UPDATE on Tusers aborts with the given reason.
        execOnFile(folder->databaseFile(),
                   {"CREATE TRIGGER refuse BEFORE " + statement +
                    " ON Tusers BEGIN SELECT RAISE(ABORT, 'the disk is full'); END"});
        select(selected);
        const DirectoryTree before = *store().readTree();
        const int items = itemCount();
        // Both the community and the block dialog name their confirm button Button1, so one
        // handler accepts the proposed values for either.
        whenModalShown([](QDialog *dialog) {
            dialog->findChild<QPushButton *>("Button1")->click(); // the proposed values
        });
        runCommand(window.get(), command);
        QCOMPARE(prompt->shown.size(), 1);
        // The first line of the one message is the program's words; the remaining lines carry the
        // database's reason.
        QCOMPARE(prompt->shown[0].section(u'\n', 0, 0), "message: " + words);
        QVERIFY2(prompt->shown[0].section(u'\n', 1).contains("the disk is full"),
                 qPrintable(prompt->shown[0]));
        // Both the stored tree and the count of tree items are as they were before the command.
        QCOMPARE(*store().readTree(), before);
        QCOMPARE(itemCount(), items);
    }

    void cancelWritesNothing_data()
    {
        // Every row opens a dialog and leaves it with Escape after changing a field it has.
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("command");
        QTest::newRow("community") << "0001"
                                   << "Area";
        QTest::newRow("block") << "0001"
                               << "Unit1";
        QTest::newRow("single input") << "00010001"
                                      << "Indoorphone";
        QTest::newRow("matrix input") << "00010002"
                                      << "addbatch";
        QTest::newRow("edit block") << "00010001"
                                    << "remend";
        QTest::newRow("edit indoor phone") << "000100010101"
                                           << "remend";
    }
    void cancelWritesNothing()
    {
        QFETCH(QString, selected);
        QFETCH(QString, command);
        select(selected);
        // Expanded before the count is taken, so the count after the command sees the tree in the
        // same state.
        tree()->expandAll();
        const DirectoryTree before = *store().readTree();
        const int items = itemCount();
        bool shown = false;
        whenModalShown([&](QDialog *dialog) {
            shown = true;
            // Change something, then leave with Escape.
            if (auto *field = dialog->findChild<QLineEdit *>("Edit_No"))
                retype(field, "9");
            if (auto *field = dialog->findChild<QLineEdit *>("room_number"))
                retype(field, "0909");
            // Escape closes a QDialog by rejecting it, which must leave everything unwritten.
            QTest::keyClick(dialog, Qt::Key_Escape);
            QVERIFY(!dialog->isVisible());
        });
        runCommand(window.get(), command);
        QVERIFY(shown);
        QCOMPARE(*store().readTree(), before);
        QCOMPARE(itemCount(), items);
        // Cancelling shows no message and asks no question.
        QCOMPARE(prompt->shown, QStringList());
    }

    // Renumbering a block rewrites its own Id and its phones' Ids, keeping their host names.
    void editBlockMovesItsPhones()
    {
        select("00010001");
        whenModalShown([&](QDialog *shown) {
            auto *dialog = qobject_cast<Tfrm_equipzj *>(shown);
            QVERIFY(dialog);
            QCOMPARE(dialog->Label1->text(), QString("Block "));
            QCOMPARE(dialog->Label2->text(), QString("Door Station "));
            // The edit form shows the stored name, number and floors of Block A: 18 above and 2
            // below.
            QCOMPARE(dialog->fields(), (BlockFields{"Block A", "0001", "18", "2"}));
            retype(dialog->Edit_No, "5");
            retype(dialog->Edit_name, "Block E");
            click(dialog->Button1);
        });
        runCommand(window.get(), "remend");
        QCOMPARE(prompt->shown, QStringList());
        // The old Id is gone, since the renumbered block is stored under 00010005.
        QVERIFY(!row("00010001").Id.size());
        QCOMPARE(row("00010005").cn_name, QString("Block E"));
        QStringList phones;
        // Lists the phones under community 0001, which after the move are those of the renumbered
        // block.
        const auto moved = store().children("0001", NodeKind::IndoorPhone);
        for (const NodeRow &phone : *moved)
            phones << phone.Id + " " + phone.Username;
        // Each phone keeps its room and host name, and only the block part of its Id changes from
        // 0001 to 0005.
        QCOMPARE(phones,
                 (QStringList{"000100050101 Adams", "000100050102 Baker", "000100050201 Clark"}));
        // Rebuilt with the renumbered block selected, after Block B now.
        QCOMPARE(nodeRecord(tree()->currentItem()).Id, QString("00010005"));
        QCOMPARE(window->selectedNode().Id, QString("00010005"));
        // Block 0005 now sorts after Block B, 0002.
        QCOMPARE(childTexts(tree(), item("0001")), (QStringList{"Block B", "Block E"}));
        QCOMPARE(childTexts(tree(), item("00010005")), (QStringList{"0101", "0102", "0201"}));
    }

    // An indoor phone is edited to a free room and port, passing a duplicate room and a taken port
    // on the way.
    void editIndoorPhone()
    {
        select("000100010102");
        whenModalShown([&](QDialog *shown) {
            auto *dialog = qobject_cast<Tfrm_addindoor *>(shown);
            QVERIFY(dialog);
            QCOMPARE(dialog->Label1->text(), QString("Host Name "));
            QCOMPARE(dialog->fields(),
                     (IndoorPhoneFields{"Baker", "0102", "1", "1", "2", "6824", "1"}));
            // The floor picker offers the floors of the phone's own block.
            dialog->Edit_flootClick();
            QCOMPARE(floorEntries().size(), 20);
            QTest::keyClick(floorPicker()->chklist, Qt::Key_Escape);
            // 101 is room 0101, which Adams has.
            retype(dialog->room_number, "101");
            // Room 0101 belongs to Adams, so the duplicate room is refused first.
            click(dialog->phone_ok);
            QCOMPARE(
                prompt->shown.takeLast(),
                QString("message: Indoor Phone already exists, please re-enter oter Number !"));
            retype(dialog->room_number, "301");
            // Port 3 is Clark's.
            dialog->mode_port->setCurrentText("3");
            click(dialog->phone_ok);
            QCOMPARE(prompt->shown.takeLast(),
                     QString("message: The Port No.  already Used, please change !"));
            dialog->mode_port->setCurrentText("4");
            retype(dialog->password, "12ab34");
            // The letters are dropped as they are typed, so only the four digits remain.
            QCOMPARE(dialog->password->text(), QString("1234"));
            click(dialog->phone_ok);
            QVERIFY(!dialog->isVisible());
        });
        runCommand(window.get(), "remend");
        QCOMPARE(prompt->shown, QStringList());
        // The phone moves to the new Id rather than being copied, so the old Id is empty.
        QVERIFY(row("000100010102").Id.isEmpty());
        QCOMPARE(row("000100010301"), (NodeRow{"000100010301", "0301", 2, "0301", "Baker", "1", "4",
                                               "1234", "1", "1", "0"}));
        // Selected again at its new place among its siblings.
        QCOMPARE(nodeRecord(tree()->currentItem()).Id, QString("000100010301"));
        // The edited phone now sorts after 0201.
        QCOMPARE(childTexts(tree(), item("00010001")), (QStringList{"0101", "0201", "0301"}));
    }

    void deleteBlockAsksTwice()
    {
        select("00010001");
        // Yes to the first question and No to the second, so nothing is deleted on this run.
        prompt->answers << true << false;
        runCommand(window.get(), "delete");
        QCOMPARE(prompt->shown, (QStringList{"question: " + DirectoryTexts::DeleteQuestion,
                                             "question: " + DirectoryTexts::DeleteBlockQuestion +
                                                 "\n3 indoor phones are deleted with it."}));
        // The second question counts the block's phones: three, all still there after the No.
        QCOMPARE(*store().countIndoorPhones("00010001"), 3);
        QVERIFY(item("00010001"));

        prompt->shown.clear();
        // No answers are queued now, and the deletion shows that both questions were answered OK.
        runCommand(window.get(), "delete"); // OK to both
        QCOMPARE(prompt->shown.size(), 2);
        QVERIFY(row("00010001").Id.isEmpty());
        QCOMPARE(*store().countIndoorPhones("00010001"), 0);
        QVERIFY(!item("00010001"));
        QVERIFY(!item("000100010101"));
        QCOMPARE(childTexts(tree(), item("0001")), QStringList{"Block B"});
        // The status line gives the number of phones deleted with the block.
        QCOMPARE(mainStatus(window.get()), QString("Block A deleted with 3 indoor phones"));
    }

    void deleteCommunityOnlyWithoutBlocks()
    {
        // Green Park still has blocks, so after the question comes a warning and nothing is
        // deleted.
        select("0001");
        runCommand(window.get(), "delete");
        QCOMPARE(prompt->shown, (QStringList{"question: " + DirectoryTexts::DeleteQuestion,
                                             "warning: " + DirectoryTexts::SubNodesFirst}));
        QCOMPARE(row("0001").cn_name, QString("Green Park"));

        prompt->shown.clear();
        select("0002");
        runCommand(window.get(), "delete");
        // River Side has no blocks, so one question is asked and it goes.
        QCOMPARE(prompt->shown, QStringList{"question: " + DirectoryTexts::DeleteQuestion});
        QVERIFY(row("0002").Id.isEmpty());
        QCOMPARE(childTexts(tree()), QStringList{"Green Park"});

        // An indoor phone asks once; Cancel keeps it.
        prompt->shown.clear();
        select("000100010201");
        // One answer, No, for the single question an indoor phone gets.
        prompt->answers << false;
        runCommand(window.get(), "delete");
        QCOMPARE(prompt->shown.size(), 1);
        QCOMPARE(row("000100010201").Username, QString("Clark"));
    }

    // The cards of a deleted indoor phone go with it, and the question says how many: a phone
    // made later with the same room must not open the door with a former resident's card.
    void deletingAPhoneTakesItsCards()
    {
        // Two cards, both owned by Clark's phone 000100010201.
        QVERIFY(store().insertCard({"0000000007", "000100010201", "000000000000000000"}).ok());
        QVERIFY(store().insertCard({"0000000008", "000100010201", "000000000000000000"}).ok());
        select("000100010201");
        runCommand(window.get(), "delete");
        // The card count is added to the usual delete question.
        QCOMPARE(prompt->shown, QStringList{"question: " + DirectoryTexts::DeleteQuestion +
                                            "\n2 cards are deleted with it."});
        QVERIFY(row("000100010201").Id.isEmpty());
        // No card is left anywhere under the block.
        QVERIFY(store().cardsBelow("00010001")->isEmpty());
        QVERIFY(store()
                    .insertNode(fixtureNode("000100010201", NodeKind::IndoorPhone, "0201",
                                            "Stranger", "1", "3"))
                    .ok());
        // A new phone with the same Id starts with no cards.
        QVERIFY(store().cardsOfOwner("000100010201")->isEmpty());
    }

    // Found by hand: a phone stored on distributor 254 (as matrix input used to make them) was
    // shown as 253 and, with only its host name changed, stored on 253 over another phone's
    // port. It is shown as stored and refused until mended; nothing is written meanwhile.
    void editOfAPhoneOnDistributor254()
    {
        // Dora holds port 1 on distributor 253 and Eric port 1 on distributor 254.
        NodeRow onPort =
            fixtureNode("000100010301", NodeKind::IndoorPhone, "0301", "Dora", "1", "1");
        onPort.MacNO = "253";
        NodeRow beyond =
            fixtureNode("000100010302", NodeKind::IndoorPhone, "0302", "Eric", "1", "1");
        beyond.MacNO = "254";
        QVERIFY(store().insertNode(onPort).ok());
        QVERIFY(store().insertNode(beyond).ok());
        select(beyond.Id);
        whenModalShown([&](QDialog *shown) {
            auto *dialog = qobject_cast<Tfrm_addindoor *>(shown);
            QVERIFY(dialog);
            // The stored distributor is shown as 254, not brought into range.
            QCOMPARE(dialog->mode_number->text(), QString("254"));
            retype(dialog->Users_name, "Erica");
            click(dialog->phone_ok);
            // Only the host name changed, yet the out-of-range distributor is refused and the
            // dialog stays open.
            QCOMPARE(prompt->shown.takeLast(),
                     QString("message: The Distributor \"254\" must be from 1 to 253 !"));
            QVERIFY(dialog->isVisible());
            // Down by the arrow: 253, whose port 1 Dora has.
            dialog->mode_up->stepBy(-1);
            QCOMPARE(dialog->mode_number->text(), QString("253"));
            click(dialog->phone_ok);
            QCOMPARE(prompt->shown.takeLast(),
                     QString("message: The Port No.  already Used, please change !"));
            dialog->reject();
        });
        runCommand(window.get(), "remend");
        QCOMPARE(prompt->shown, QStringList());
        // Both rows compare equal to what was inserted, so neither refusal wrote anything.
        QCOMPARE(row(beyond.Id), beyond);
        QCOMPARE(row(onPort.Id), onPort);
    }

    // Found by hand: after distributor 253 port 4, Single input proposed 254/3, showed 253/3 and
    // stored a duplicate. It now proposes the first free port and shows what it proposes.
    void singleInputAfterDistributor253()
    {
        // The last phone stored is on distributor 253, port 4.
        NodeRow last = fixtureNode("000100010301", NodeKind::IndoorPhone, "0301", "Dora", "1", "4");
        last.MacNO = "253";
        QVERIFY(store().insertNode(last).ok());
        select("00010001");
        whenModalShown([&](QDialog *shown) {
            auto *dialog = qobject_cast<Tfrm_addindoor *>(shown);
            QVERIFY(dialog);
            // The proposal is distributor 1 port 4, which is free there, and not a port past
            // distributor 253.
            QCOMPARE(dialog->mode_number->text() + "/" + dialog->mode_port->currentText(),
                     QString("1/4"));
            retype(dialog->Users_name, "Fay");
            click(dialog->phone_ok);
            QVERIFY(!dialog->isVisible());
        });
        runCommand(window.get(), "Indoorphone");
        QCOMPARE(prompt->shown, QStringList());
        // The next room after 0301 is 0302.
        const NodeRow added = row("000100010302");
        QCOMPARE(added.MacNO + "/" + added.MacPort, QString("1/4"));
    }

    // Pasting passes by the key rules; Confirm checks every field again.
    void pastedValuesAreRefusedOnConfirm_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("message");
        // Each row names the field to fill, the text pasted into it and the message Confirm must
        // show.
        QTest::newRow("host name") << "Users_name"
                                   << "-Ob'x 12"
                                   << "The Host Name \"-Ob'x 12\" must begin with a letter !";
        QTest::newRow("password") << "password"
                                  << "-Ob'"
                                  << "The Password \"-Ob'\" must have 4 digits !";
        QTest::newRow("empty password") << "password"
                                        << ""
                                        << "The Password \"\" must have 4 digits !";
        QTest::newRow("empty room") << "room_number"
                                    << ""
                                    << "The Indoor Phone number \"\" must have 1 to 4 digits !";
    }
    void pastedValuesAreRefusedOnConfirm()
    {
        QFETCH(QString, field);
        QFETCH(QString, pasted);
        QFETCH(QString, message);
        select("00010001");
        const DirectoryTree before = *store().readTree();
        whenModalShown([&](QDialog *shown) {
            // A valid host name first, so only the pasted field is wrong; in the host name row it
            // is cleared and replaced.
            retype(shown->findChild<QLineEdit *>("Users_name"), "Fay");
            auto *edit = shown->findChild<QLineEdit *>(field);
            edit->clear();
            edit->insert(pasted); // as a paste puts it in, past the key rules
            QCOMPARE(edit->text(), pasted);
            // Confirm checks the whole form, refuses with the message, and the dialog stays open
            // until the handler rejects it.
            click(shown->findChild<QPushButton *>("phone_ok"));
            QCOMPARE(prompt->shown.takeLast(), "message: " + message);
            QVERIFY(shown->isVisible());
            shown->reject();
        });
        runCommand(window.get(), "Indoorphone");
        // The stored tree is unchanged after the dialog is rejected.
        QCOMPARE(*store().readTree(), before);
    }

    void matrixInputFillsTheBlock()
    {
        select("00010002"); // 18 floors above, 2 below
        QTreeWidgetItem *blockItem = item("00010002");
        auto *table = mainPart<QTableWidget>(window.get(), "BlockTable");
        // The block table starts empty for Block B.
        QCOMPARE(table->rowCount(), 0);
        whenModalShown([&](QDialog *shown) {
            auto *dialog = qobject_cast<Tfrm_equipeach *>(shown);
            QVERIFY(dialog);
            QCOMPARE(dialog->windowTitle(), QString("Matrix input"));
            QCOMPARE(dialog->fields(), MatrixFields{});
            // The second distributor field is disabled and shows 254.
            QVERIFY(!dialog->mode_number2->isEnabled());
            QCOMPARE(dialog->mode_number2->text(), QString("254"));
            // 48 phones, one a floor, need 48 floors.
            retype(dialog->floornum, "1");
            click(dialog->Madd_ok);
            // With the default rooms, one floor is too few, and the dialog stays open.
            QCOMPARE(prompt->shown.takeLast(), QString("message: Number of floors out of range!"));
            QVERIFY(dialog->isVisible());
            retype(dialog->phone_number1, "101");
            retype(dialog->phone_number2, "504");
            // Rooms 0101 to 0504 at 4 a floor make 5 floors of 4, 20 phones.
            retype(dialog->floornum, "4");
            click(dialog->Madd_ok);
            // Confirm pads the first room to four digits.
            QCOMPARE(dialog->phone_number1->text(), QString("0101"));
            QVERIFY(!dialog->isVisible());
        });
        runCommand(window.get(), "addbatch");
        QCOMPARE(prompt->shown, QStringList());
        QStringList floors;
        const auto made = store().children("00010002", NodeKind::IndoorPhone);
        for (const NodeRow &phone : *made)
            floors << phone.EquipNum + " " + phone.upfloor;
        QCOMPARE(floors.size(), 20);
        // With 2 floors below, the first floor of rooms goes on -2, the second on -1, and the rest
        // on 1, 2 and 3, so 05xx lands on floor 3.
        QCOMPARE(floors.mid(0, 5),
                 (QStringList{"0101 -2", "0102 -2", "0103 -2", "0104 -2", "0201 -1"}));
        QCOMPARE(floors.last(), QString("0504 3"));
        QTreeWidgetItem *blockB = item("00010002");
        QVERIFY(blockB->isExpanded());
        QCOMPARE(blockB->childCount(), 20);
        // Host names run A1 to A20 in room order, so the twentieth child is A20.
        QCOMPARE(nodeRecord(blockB->child(19)).Username, QString("A20"));
        QCOMPARE(window->selectedNode().Id, QString("00010002"));
        // The views follow at once: the tree's item was updated, not made anew, and the block
        // table beside it lists the new phones.
        QCOMPARE(blockB, blockItem);
        QVERIFY(table->isVisible());
        QCOMPARE(table->rowCount(), 20);

        // Again over part of it: its host names start again at A1, so every room is refused,
        // listed, and nothing is written.
        whenModalShown([&](QDialog *shown) {
            auto *dialog = qobject_cast<Tfrm_equipeach *>(shown);
            retype(dialog->phone_number1, "0401");
            retype(dialog->phone_number2, "0602");
            // Rooms 0401 to 0602 at 2 a floor make 6 phones, named again from A1, which rooms 0101
            // and onward already use.
            retype(dialog->floornum, "2");
            click(dialog->Madd_ok);
        });
        runCommand(window.get(), "addbatch");
        QCOMPARE(prompt->shown.size(), 1);
        // The message counts the refused phones against all of them, then lists each room with its
        // reason on its own line.
        QVERIFY2(prompt->shown.first().startsWith(
                     "message: 6 of the 6 indoor phones cannot be created:\n"
                     "0401  hostname \"A1\" is used by indoor phone 0101 of the block\n"),
                 qPrintable(prompt->shown.first()));
        // Not one of the six was written, in the store or the tree.
        QCOMPARE(*store().countIndoorPhones("00010002"), 20);
        QCOMPARE(blockB->childCount(), 20);
    }

    // 250 phones go in as one unit: no event of the windows is handled while it is open (a
    // click then could act on what is not yet written), and the tree and the block table show
    // them all once it is done.
    void matrixInputOf250IsOneUnit()
    {
        select("00010002");
        whenModalShown([&](QDialog *shown) {
            auto *dialog = qobject_cast<Tfrm_equipeach *>(shown);
            retype(dialog->phone_number2, "1025");
            // The rooms run up to 1025 at 25 a floor, which gives 250 phones.
            retype(dialog->floornum, "25");
            click(dialog->Madd_ok);
        });
        bool eventsInUnit = false;
        QTimer watcher;
        // An interval of 0 fires each time the event loop gets to run, so any event handled during
        // the batch shows up here.
        watcher.setInterval(0);
        connect(&watcher, &QTimer::timeout,
                [&] { eventsInUnit = eventsInUnit || store().isInTransaction(); });
        watcher.start();
        runCommand(window.get(), "addbatch");
        watcher.stop();

        QVERIFY(!eventsInUnit);
        QCOMPARE(*store().countIndoorPhones("00010002"), 250);
        QCOMPARE(item("00010002")->childCount(), 250);
        QCOMPARE(mainPart<QTableWidget>(window.get(), "BlockTable")->rowCount(), 250);
        // No override cursor is left behind after the batch.
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        QCOMPARE(prompt->shown, QStringList());
    }

    // Pictures for the manual: INTERCOM_SCREENSHOTS=DIR saves them there.
    void screenshots()
    {
        // Screenshots are made only when this variable names a directory; otherwise the test is
        // skipped.
        const QString target = qEnvironmentVariable("INTERCOM_SCREENSHOTS");
        if (target.isEmpty())
            QSKIP("set INTERCOM_SCREENSHOTS=DIR to save screenshots");
        // Creates the directory and any missing parents before the first save.
        QDir().mkpath(target);
        auto save = [&](QWidget *widget, const QString &name) {
            // Each file is named dialog-NAME.png in the target directory; a failed save fails the
            // test.
            QVERIFY(widget->grab().save(QDir(target).filePath("dialog-" + name + ".png")));
        };
        select("0001");
        whenModalShown([&](QDialog *dialog) { save(dialog, "community"); });
        runCommand(window.get(), "Area");
        whenModalShown([&](QDialog *dialog) { save(dialog, "block"); });
        runCommand(window.get(), "Unit1");
        select("00010001");
        whenModalShown([&](QDialog *shown) {
            auto *dialog = qobject_cast<Tfrm_addindoor *>(shown);
            QTest::keyClicks(dialog->Users_name, "Tom");
            save(dialog, "single-input");
            click(dialog->Edit_floot);
            // The picker is a window of its own: paint both where they stand on the screen.
            QPixmap both(floorPicker()->geometry().united(dialog->frameGeometry()).size());
            // Filled first, so any part covered by neither window shows dark grey.
            both.fill(Qt::darkGray);
            const QPoint origin =
                floorPicker()->geometry().united(dialog->frameGeometry()).topLeft();
            QPainter painter(&both);
            // grab paints only the dialog's contents, so it is placed at the global position of
            // its client area rather than its frame.
            painter.drawPixmap(dialog->mapToGlobal(QPoint(0, 0)) - origin, dialog->grab());
            // The picker is a top-level window, so its pos is already on screen coordinates.
            painter.drawPixmap(floorPicker()->pos() - origin, floorPicker()->grab());
            painter.end();
            QVERIFY(both.save(QDir(target).filePath("dialog-floor-picker.png")));
            // Hidden before the handler ends, so the dialog underneath is the one left open.
            floorPicker()->hide();
        });
        runCommand(window.get(), "Indoorphone");
        whenModalShown([&](QDialog *dialog) { save(dialog, "matrix-input"); });
        runCommand(window.get(), "addbatch");
    }
};

// Creates the application object the widgets need and runs the private slots as test functions;
// the moc include is there because the class with Q_OBJECT is declared in this file.
QTEST_MAIN(TestDirectoryDialogs)
#include "test_directory_dialogs.moc"
