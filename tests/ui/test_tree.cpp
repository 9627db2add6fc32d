/*
 * Exercises the main window's directory tree, its detail panel, block table, find field, keyboard
 * and popup menu against a directory fixture written once into a temporary home. Each test gets a
 * new AppContext and main window over that home, so anything a test adds to the store it deletes
 * again before it ends. Nodes are located by id through itemById and nodeRecord, and the panel's
 * fields and captions are addressed by row numbers 1 to 7. The last tests build their own contexts
 * over other temporary folders to see a missing, an unreadable and a remembered state.
 */
#include "DirectoryFixture.h"
#include "MainWindowParts.h"
#include "ModalCloser.h"
#include "ScriptedPrompt.h"

#include "ui/app/AppContext.h"
#include "ui/app/Unit_main.h"
#include "ui/directory/TreeNodes.h"

#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QStyle>
#include <QTableWidget>
#include <QTreeWidget>

namespace {

// Flattens the whole tree, collapsed branches included, into one string per item in pre-order,
// prefixed by one dash per level; for example a room under Block A under Green Park reads
// "--0101".
QStringList treeTexts(QTreeWidget *tree)
{
    QStringList texts;
    // The lambda captures walk itself by reference, so the recursive call reaches the
    // std::function once it has been assigned.
    std::function<void(QTreeWidgetItem *, int)> walk = [&](QTreeWidgetItem *item, int depth) {
        texts << QString(depth, u'-') + item->text(0);
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i), depth + 1);
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        walk(tree->topLevelItem(i), 0);
    return texts;
}

// Scans every item of the tree, hidden or collapsed ones too, and returns the first whose node
// record has the id, or nullptr when none has.
QTreeWidgetItem *itemById(QTreeWidget *tree, const QString &id)
{
    QTreeWidgetItemIterator it(tree);
    for (; *it; ++it) {
        if (nodeRecord(*it).Id == id)
            return *it;
    }
    return nullptr;
}

} // namespace

class TestTree : public QObject
{
    Q_OBJECT

    QTemporaryDir home;
    // Members are built in declaration order, so home exists before folder takes its path.
    ProgramFolder folder{home.path()};
    // Rebuilt by init for every test and dropped by cleanup, so no test sees another's window
    // state.
    std::unique_ptr<AppContext> context;
    std::unique_ptr<Tfrm_main> window;

    QTreeWidget *tree() const { return mainTree(window.get()); }

private slots:
    // Runs once for the whole class; every test then reads the same directory from the home
    // folder.
    void initTestCase() { writeFixtureDirectory(folder); }

    void init()
    {
        context = std::make_unique<AppContext>(home.path());
        // The window is built over *context and keeps using it, which is why cleanup resets the
        // window first.
        window = std::make_unique<Tfrm_main>(*context);
        window->FormCreate();
        window->show();
        // Tests that check visibility, focus or keys need the window really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    void cleanup()
    {
        // Destroying the window before the context it was built over keeps it from outliving that
        // context.
        window.reset();
        context.reset();
    }

    void firstShowingBuildsTheTreeCollapsed()
    {
        QCOMPARE(treeTexts(tree()), (QStringList{"Green Park", "-Block A", "--0101", "--0102",
                                                 "--0201", "-Block B", "River Side"}));
        // No item is current at first, so all seven panel rows are empty while the group title
        // still names the indoor phone panel.
        QCOMPARE(tree()->currentItem(), nullptr);
        QVERIFY(!tree()->topLevelItem(0)->isExpanded());
        // A phone's record carries its host name, while a block's record leaves Username empty.
        const TMenuTreeItem phone = nodeRecord(itemById(tree(), "000100010102"));
        QCOMPARE(phone.Username, QString("Baker"));
        QCOMPARE(nodeRecord(itemById(tree(), "00010001")).Username, QString());
        for (int row = 1; row <= 7; ++row)
            QVERIFY(panelField(window.get(), row)->text().isEmpty());
        QCOMPARE(mainPart<QGroupBox>(window.get(), "GroupBox1")->title(),
                 QString("Indoor phone Information "));
    }

    void refreshSelectsTheRequestedNode()
    {
        // Selecting a phone expands its block and its community so the item can be reached.
        window->RefreshTreeView("000100010201");
        QTreeWidgetItem *phone = tree()->currentItem();
        QVERIFY(phone);
        QCOMPARE(nodeRecord(phone).Id, QString("000100010201"));
        QVERIFY(phone->parent()->isExpanded());
        QVERIFY(phone->parent()->parent()->isExpanded());
        QCOMPARE(window->selectedNode().upfloor, QString("-2"));

        // A node that is gone: nothing is selected, and the panel no longer shows the phone.
        window->RefreshTreeView("00019999");
        QCOMPARE(tree()->currentItem(), nullptr);
        QCOMPARE(window->selectedNode().Id, QString());
        for (int row = 1; row <= 7; ++row)
            QVERIFY(panelField(window.get(), row)->text().isEmpty());
        // The tree was updated, not rebuilt: what was open stays open.
        QVERIFY(itemById(tree(), "00010001")->isExpanded());
    }

    // Each row gives a node id, the group title the panel should show for it, and the
    // caption=value pairs of the visible rows in row order; rows hidden for that kind of node are
    // left out.
    void panelPerKind_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QStringList>("shown"); // caption=value of the visible rows
        QTest::newRow("community")
            << "0001"
            << "Community Information" << QStringList{"Community =Green Park"};
        QTest::newRow("block") << "00010001"
                               << "Block Information"
                               << QStringList{"Block=Block A", "Door Station=0001",
                                              "+ Floor Count=18", "- Floor Count=2"};
        QTest::newRow("indoor phone")
            << "000100010102"
            << "Indoor phone Information"
            << QStringList{"Host Name=Baker", "Indoor phone=0102", "Floor No.=1", "Distributor =1",
                           "Port No.=2",      "Password=6824",     "Ring=1"};
    }
    void panelPerKind()
    {
        QFETCH(QString, id);
        QFETCH(QString, group);
        QFETCH(QStringList, shown);
        window->RefreshTreeView(id);
        QCOMPARE(mainPart<QGroupBox>(window.get(), "GroupBox1")->title(), group);
        QStringList visible;
        // Panel rows are numbered from 1, hence i + 1; only visible fields are collected, so a
        // community yields one pair and a phone all seven.
        for (int i = 0; i < 7; ++i) {
            QLineEdit *field = panelField(window.get(), i + 1);
            if (field->isVisible())
                visible << panelCaption(window.get(), i + 1)->text() + "=" + field->text();
        }
        QCOMPARE(visible, shown);
    }

    // Find: the tree shows what the field names (room, host name, block or community name, a
    // card's number), with the nodes above; Escape shows everything again.
    void findFiltersTheTree_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("a host name, any case")
            << "bak" << QStringList{"Green Park", "Block A", "0102"};
        QTest::newRow("a room") << "0201" << QStringList{"Green Park", "Block A", "0201"};
        QTest::newRow("a block keeps its phones")
            << "block a" << QStringList{"Green Park", "Block A", "0101", "0102", "0201"};
        QTest::newRow("a community") << "river" << QStringList{"River Side"};
        QTest::newRow("a card's whole number finds its phone")
            << "7771" << QStringList{"Green Park", "Block A", "0201"};
        QTest::newRow("more digits than a room: part of a card's number")
            << "00077" << QStringList{"Green Park", "Block A", "0201"};
        // Read with the two rows above: "7771" matches the card 0000007771 as a whole number and
        // "00077" is longer than a room's four digits, while "777" is neither, so no node is
        // shown.
        QTest::newRow("a few digits that are no whole card number") << "777" << QStringList{};
        QTest::newRow("nothing") << "zzz" << QStringList{};
    }
    void findFiltersTheTree()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, shown);
        // The card links 0000007771 to room 0201 of Block A; it is deleted at the end because
        // later tests share the fixture.
        QVERIFY(context->store.insertCard({"0000007771", "000100010201", QString(18, u'0')}).ok());
        // Ctrl+F goes to the active window, so the window is made active before the key is sent.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QTest::keyClick(window.get(), Qt::Key_F, Qt::ControlModifier);
        auto *find = mainPart<QLineEdit>(window.get(), "FindEdit");
        // QTRY waits, since focus moves to the field through the event loop.
        QTRY_VERIFY(find->hasFocus());
        QTest::keyClicks(find, typed);
        // Lists the text of every item not hidden, in tree order and without indentation, so the
        // filter is read from the hidden flags.
        auto visible = [this] {
            QStringList names;
            for (QTreeWidgetItemIterator it(tree()); *it; ++it) {
                if (!(*it)->isHidden())
                    names << (*it)->text(0);
            }
            return names;
        };
        QCOMPARE(visible(), shown);
        QTest::keyClick(find, Qt::Key_Escape);
        QCOMPARE(find->text(), QString());
        // After Escape all seven items of the fixture show again.
        QCOMPARE(visible().size(), 7);
        QVERIFY(context->store.deleteCard("0000007771").ok());
    }

    // A block at a glance: its phones in a table, sortable by any column; a double click edits
    // the phone; the table is there for a block only.
    void blockTableShowsItsPhones()
    {
        // A card for Baker's room 0102 sets that row's last column to 1; the other rows show 0.
        QVERIFY(context->store.insertCard({"0000000042", "000100010102", QString(18, u'0')}).ok());
        window->RefreshTreeView("00010001");
        auto *table = mainPart<QTableWidget>(window.get(), "BlockTable");
        QVERIFY(table->isVisible());
        auto rows = [table] {
            QStringList texts;
            for (int r = 0; r < table->rowCount(); ++r) {
                QStringList cells;
                for (int c = 0; c < table->columnCount(); ++c)
                    cells << table->item(r, c)->text();
                texts << cells.join(u'|');
            }
            return texts;
        };
        QCOMPARE(rows(), (QStringList{"0101|Adams|1|1|1|6824|1|0", "0102|Baker|1|1|2|6824|1|1",
                                      "0201|Clark|-2|1|3|6824|1|0"}));
        // Ascending by floor puts 0201, at -2, ahead of the rooms at 1.
        table->sortByColumn(2, Qt::AscendingOrder); // floor, as numbers
        QCOMPARE(rows().first().section(u'|', 0, 0), QString("0201"));
        // Descending by host name gives Clark, Baker, Adams, so 0201 is again first.
        table->sortByColumn(1, Qt::DescendingOrder); // host name
        QCOMPARE(rows().first().section(u'|', 0, 0), QString("0201"));

        QString opened;
        // The callback records the object name of the modal dialog the double click opens.
        whenModalShown([&](QDialog *dialog) { opened = dialog->objectName(); });
        // Sorting moved the rows, so Baker's row is found by its content rather than assumed at
        // index 1.
        const int baker = rows().indexOf("0102|Baker|1|1|2|6824|1|1");
        // The signal is emitted directly instead of simulating a mouse double click.
        emit table->cellDoubleClicked(baker, 0);
        QCOMPARE(opened, QString("frm_addindoor"));
        // The block stays selected, its table there for the next phone.
        QCOMPARE(window->selectedNode().Id, QString("00010001"));
        QVERIFY(table->isVisible());

        // Selecting the community hides the table, which belongs to blocks only.
        window->RefreshTreeView("0001");
        QVERIFY(!table->isVisible());

        // A card removed in the card manager is gone from the table when the manager closes.
        window->RefreshTreeView("00010001");
        // The card is deleted while the card manager is open and the manager is then rejected, so
        // Baker's last column must fall from 1 to 0 once it closes.
        whenModalShown([&](QDialog *dialog) {
            QVERIFY(context->store.deleteCard("0000000042").ok());
            dialog->reject();
        });
        mainPart<QAction>(window.get(), "cardmanage1")->trigger();
        QVERIFY(table->isVisible());
        QCOMPARE(rows().at(1), QString("0102|Baker|1|1|2|6824|1|0"));
    }

    // Host names sort as people read them (a1, A2, A10), and every heading shows whole beside
    // its sort mark.
    void blockTableSortsNaturally()
    {
        const QString block = "00010007";
        // A block of its own, so the five phones added below leave the fixture's blocks unchanged.
        NodeRow row{block, "0007", NodeKind::Block, "Block N", "Block N", "1", "1", "6824", "1",
                    "9",   "0"};
        QVERIFY(context->store.insertNode(row).ok());
        const QStringList hosts{"A10", "A2", "a1", "B1", "A1B"};
        for (int i = 0; i < hosts.size(); ++i) {
            // Rooms 0101 to 0105: i = 0 gives "0101" and i = 4 gives "0105".
            const QString room = QString("01%1").arg(i + 1, 2, 10, QChar('0'));
            QVERIFY(context->store
                        .insertNode({block + room, room, NodeKind::IndoorPhone, room, hosts[i], "1",
                                     QString::number(i % 4 + 1), "6824", "1", "1", "0"})
                        .ok());
        }
        window->RefreshTreeView(block);
        auto *table = mainPart<QTableWidget>(window.get(), "BlockTable");
        table->sortByColumn(1, Qt::AscendingOrder);
        QStringList sorted;
        for (int r = 0; r < table->rowCount(); ++r)
            sorted << table->item(r, 1)->text();
        // Digit runs compare as numbers and case does not split the order: a1 and A1B share the
        // prefix, A2 precedes A10 because 2 < 10, and B1 comes last.
        QCOMPARE(sorted, (QStringList{"a1", "A1B", "A2", "A10", "B1"}));

        // Every heading but the stretching host name column must be wider than its text plus the
        // sort mark, so the mark never covers the text.
        const int mark = table->style()->pixelMetric(QStyle::PM_HeaderMarkSize);
        for (int c = 0; c < table->columnCount(); ++c) {
            if (c == 1)
                continue; // the host name stretches
            const QString heading = table->horizontalHeaderItem(c)->text();
            const int needed =
                table->horizontalHeader()->fontMetrics().horizontalAdvance(heading) + mark;
            QVERIFY2(table->horizontalHeader()->sectionSize(c) > needed, qPrintable(heading));
        }
        // The block is deleted again, as the directory is shared with later tests.
        QVERIFY(context->store.deleteNode(block).ok());
    }

    // The keyboard does what the mouse does, with the same questions: each key runs its command.
    void keysRunTheirCommands()
    {
        // ScriptedPrompt answers the context's questions from answers in order and records each
        // question in shown.
        ScriptedPrompt prompt(context->prompt);
        prompt.answers << false << false; // Cancel the delete, then the exit
        window->RefreshTreeView("00010001");
        // A dialog that closes leaves no window active here: the main window takes it back.
        auto focusTree = [this] {
            window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(window.get()));
            tree()->setFocus();
            QTRY_VERIFY(tree()->hasFocus());
        };
        // Every key starts from the tree having focus, since a dialog opened by the previous key
        // may have taken it.
        auto press = [&](QWidget *target, int key, Qt::KeyboardModifiers modifiers = {}) {
            focusTree();
            QTest::keyClick(target, Qt::Key(key), modifiers);
        };
        // The dialog a key opens (closed again at once).
        auto dialogOf = [&](QWidget *target, int key, Qt::KeyboardModifiers modifiers = {}) {
            QString opened;
            whenModalShown([&opened](QDialog *dialog) { opened = dialog->objectName(); });
            press(target, key, modifiers);
            return opened;
        };

        // Delete asks first; Cancel keeps the block in the store, as the last check confirms.
        press(tree(), Qt::Key_Delete); // asks, Cancel
        // F2 and Return both open the same editor for the selected block.
        QCOMPARE(dialogOf(tree(), Qt::Key_F2), QString("frm_equipzj"));
        QCOMPARE(dialogOf(tree(), Qt::Key_Return), QString("frm_equipzj"));
        // Ctrl+D and Ctrl+R open the same dialog.
        QCOMPARE(dialogOf(window.get(), Qt::Key_D, Qt::ControlModifier), QString("frm_Selzjbh"));
        QCOMPARE(dialogOf(window.get(), Qt::Key_R, Qt::ControlModifier), QString("frm_Selzjbh"));

        // Shift+F10 opens the popup menu from the keyboard.
        press(tree(), Qt::Key_F10, Qt::ShiftModifier);
        auto *popup = mainPart<QMenu>(window.get(), "PopupMenu1");
        QTRY_VERIFY(popup->isVisible());
        popup->close();

        // Ctrl+Q asks to exit; Cancel leaves the window visible.
        press(window.get(), Qt::Key_Q, Qt::ControlModifier); // asks, Cancel
        QCOMPARE(prompt.shown, (QStringList{"question:  Are you sure want to delete it?",
                                            "question:  Are you sure want to exit?"}));
        QVERIFY(window->isVisible());
        QVERIFY(context->store.nodeById("00010001").value().has_value());
    }

    // An empty id means a point of the tree with no item under it; the expected list holds the
    // visible entries, each followed by its visible submenu entries.
    void popupOffersWhatFitsTheNode_data()
    {
        QTest::addColumn<QString>("id"); // empty: an empty place
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("empty place") << "" << QStringList{"Create", "Community"};
        QTest::newRow("community")
            << "0002" << QStringList{"Create", "Community", "Block", "Edit", "Delete", "Down"};
        QTest::newRow("block without phones")
            << "00010002"
            << QStringList{"Create",         "Single input", "Matrix input",    "Edit",
                           "Delete",         "Down",         "Verify",          "Import",
                           "Export",         "Cards",        "Import cards...", "Replace cards...",
                           "Export cards..."};
        QTest::newRow("indoor phone") << "000100010101" << QStringList{"Edit", "Delete", "Down"};
    }
    void popupOffersWhatFitsTheNode()
    {
        QFETCH(QString, id);
        QFETCH(QStringList, entries);
        // Selecting a phone first opens its branches and lets the empty-place row check that the
        // panel keeps showing that phone.
        window->RefreshTreeView("000100010101"); // open everything needed, and select a phone first
        tree()->expandAll();
        // Near the bottom-left corner of the viewport, used when no id is given as a place with no
        // item.
        QPoint position(5, tree()->viewport()->height() - 3);
        if (!id.isEmpty())
            position = tree()->visualItemRect(itemById(tree(), id)).center();
        // Called directly with viewport coordinates, without a mouse event.
        window->TreeView1ContextPopup(position);

        QStringList offered;
        for (QAction *action : mainPart<QMenu>(window.get(), "PopupMenu1")->actions()) {
            if (!action->isVisible())
                continue;
            offered << action->text();
            // Submenu entries are listed right after their parent entry, in one flat list.
            if (action->menu()) {
                for (QAction *sub : action->menu()->actions())
                    if (sub->isVisible())
                        offered << sub->text();
            }
        }
        mainPart<QMenu>(window.get(), "PopupMenu1")->close();
        QCOMPARE(offered, entries);
        // A right click on an empty place clears the current item, yet the panel keeps Adams from
        // 0101.
        if (id.isEmpty()) {
            QCOMPARE(tree()->currentItem(), nullptr);
            QCOMPARE(window->selectedNode().Id,
                     QString("000100010101")); // the panel keeps the last node
            QCOMPARE(panelField(window.get(), 1)->text(), QString("Adams"));
        } else {
            QCOMPARE(window->selectedNode().Id, id);
        }
    }

    // Pictures for the manual and the README: INTERCOM_SCREENSHOTS=DIR saves them there.
    void screenshots()
    {
        // Runs only when the variable names a folder; the optional suffix variable is added to
        // each file name.
        const QString target = qEnvironmentVariable("INTERCOM_SCREENSHOTS");
        if (target.isEmpty())
            QSKIP("set INTERCOM_SCREENSHOTS=DIR to save screenshots");
        QDir().mkpath(target);
        const QString suffix = qEnvironmentVariable("INTERCOM_SCREENSHOT_SUFFIX");
        window->resize(640, 480);
        const QList<std::pair<QString, QString>> shots = {{"main-community", "0001"},
                                                          {"main-block", "00010001"},
                                                          {"main-indoor-phone", "000100010102"}};
        for (const auto &[name, id] : shots) {
            window->RefreshTreeView(id);
            // Fully expanded before each picture so every level is visible.
            tree()->expandAll();
            QVERIFY(window->grab().save(QDir(target).filePath(name + suffix + ".png")));
        }
        // Find: the rooms and host names that hold the text, with the way to them.
        auto *find = mainPart<QLineEdit>(window.get(), "FindEdit");
        // The text is set directly, without keys, and the view refreshed to Baker's phone before
        // the grab.
        find->setText("ba");
        window->RefreshTreeView("000100010102");
        QVERIFY(window->grab().save(QDir(target).filePath("main-find" + suffix + ".png")));
        find->clear();
    }

    void missingDatabaseFolderIsCreated()
    {
        // A home with no database folder at all.
        QTemporaryDir other;
        AppContext otherContext(other.path());
        Tfrm_main fresh(otherContext);
        ScriptedPrompt prompt(otherContext.prompt);
        fresh.FormCreate();
        // Creating the missing folder and database asks the user nothing.
        QVERIFY(prompt.shown.isEmpty());
        QVERIFY(QFile::exists(other.filePath("database/indoorphone.mdb")));
        // An empty directory says how to begin instead of showing an empty white box.
        QTreeWidget *empty = mainTree(&fresh);
        QCOMPARE(empty->topLevelItemCount(), 0);
        QCOMPARE(emptyTreeHint(empty), QString("Right-click here to create a community"));
        const QString target = qEnvironmentVariable("INTERCOM_SCREENSHOTS");
        if (!target.isEmpty()) {
            fresh.show();
            QVERIFY(QTest::qWaitForWindowExposed(&fresh));
            QVERIFY(fresh.grab().save(QDir(target).filePath("main-empty.png")));
        }
    }

    // The next start opens the window as the user left it: its size and the split between the
    // tree and the panel.
    void windowOpensAsItWasLeft()
    {
        ScriptedPrompt prompt(context->prompt); // the exit question: OK
        window->resize(900, 700);
        auto *split = mainPart<QSplitter>(window.get(), "MainSplitter");
        split->setSizes({400, 500});
        // Lets the splitter apply the requested sizes; the tree width is read back afterwards,
        // since the splitter may not keep 400 exactly.
        QCoreApplication::processEvents();
        const int treeWidth = split->sizes().first();
        // Closing asks the exit question and then leaves the size and split for the next window to
        // read.
        window->close();
        QCOMPARE(prompt.shown, QStringList{"question:  Are you sure want to exit?"});

        // A second window over the same context opens without FormCreate and must come back at 900
        // by 700 with the same tree width.
        Tfrm_main again(*context);
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        QCOMPARE(again.size(), QSize(900, 700));
        QCOMPARE(mainPart<QSplitter>(&again, "MainSplitter")->sizes().first(), treeWidth);
        // Removed so later tests in this home do not start with the stored window state.
        QFile::remove(folder.windowsFile());
    }

    void unreadableDatabaseStillShowsTheWindow()
    {
        QTemporaryDir other;
        QDir(other.path()).mkpath("database");
        QFile junk(other.filePath("database/indoorphone.mdb"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        // 4096 bytes of 'x' are not a readable database, so opening it must fail.
        junk.write(QByteArray(4096, 'x'));
        junk.close();
        AppContext otherContext(other.path());
        ScriptedPrompt prompt(otherContext.prompt);
        Tfrm_main broken(otherContext);
        broken.FormCreate();
        // Exactly one error message, naming the database file; the window still shows, with an
        // empty tree.
        QCOMPARE(prompt.shown.size(), 1);
        QVERIFY(prompt.shown[0].startsWith("error: "));
        QVERIFY(prompt.shown[0].contains("indoorphone.mdb"));
        broken.show();
        QCOMPARE(mainTree(&broken)->topLevelItemCount(), 0);
        // The tree says it cannot read the directory, not that the directory is empty.
        QVERIFY2(emptyTreeHint(mainTree(&broken)).startsWith("The directory cannot be read: "),
                 qPrintable(emptyTreeHint(mainTree(&broken))));
    }
};

QTEST_MAIN(TestTree)
#include "test_tree.moc"
