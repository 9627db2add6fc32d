// The main window's Import and Export on a block, and the backup window in both modes.

#include "DirectoryFixture.h"
#include "MainWindowParts.h"
#include "ModalCloser.h"
#include "RawSql.h"
#include "ScriptedPrompt.h"

#include "core/exchange/AutoBackups.h"
#include "core/exchange/DatabaseBackup.h"
#include "core/exchange/SheetReader.h"
#include "core/exchange/SheetWriter.h"
#include "ui/app/AppContext.h"
#include "ui/app/Unit_main.h"
#include "ui/directory/TreeNodes.h"
#include "ui/exchange/Unit_backup.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// The fixture block used by most tests. Ids nest by four characters: community "0001", block
// "00010001", indoor phone "000100010101". The tests expect it to start with three phones: 0101
// Adams, 0102 Baker and 0201 Clark.
const QString BlockA = QStringLiteral("00010001");

// Collects the column-0 text of each direct child, in tree order. A null item gives an empty list,
// because the loop tests the pointer before reading childCount.
QStringList childTexts(QTreeWidgetItem *item)
{
    QStringList texts;
    for (int i = 0; item && i < item->childCount(); ++i)
        texts << item->child(i)->text(0);
    return texts;
}

// Answers questions from the script and notes, at the first question, whether the main window
// was disabled and the moving picture up: the state of an import under way.
// Sees the loading picture come up during an import, and whether the main window was shut to
// input by then.
class ImportWatch : public QObject
{
public:
    // Set on each Show of the loading window, so it stays false if that window never appears
    // during the command.
    bool loadingShown = false;
    // Holds the main window's enabled state at the last Show of the loading window, not its state
    // after the import.
    bool mainEnabled = true;
    // Must be set before the command runs: while it is null the filter records nothing.
    QWidget *main = nullptr;

    // Filters the whole application, not one widget, so it sees the loading window that the import
    // creates and shows while the command is still running.
    ImportWatch() { qApp->installEventFilter(this); }
    ~ImportWatch() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Matches the loading window by object name only, so any widget named frm_loading counts.
        if (event->type() == QEvent::Show && watched->objectName() == "frm_loading" && main) {
            loadingShown = true;
            mainEnabled = main->isEnabled();
        }
        // Returning false lets every event reach its widget, so watching does not change how the
        // import runs.
        return false;
    }
};

} // namespace

// Each test gets a freshly written fixture database, context and shown main window from init, and
// cleanup destroys them. The two temporary folders live as long as the test object, so files
// written in one test remain for later ones.
class TestExchangeWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir home;
    // Declared after home, so home already exists when its path is passed here; members are built
    // in declaration order.
    ProgramFolder folder{home.path()};
    // The window is built on *context, so context is declared first and cleanup destroys the
    // window before it.
    std::unique_ptr<AppContext> context;
    std::unique_ptr<Tfrm_main> window;
    // Holds the sheets and stand-alone files the tests write. Writing the same name again
    // truncates the earlier file.
    QTemporaryDir files;

    // Selects the node as a right click does.
    void select(const QString &id)
    {
        // Refreshing the tree with an id makes that node current. The checks confirm that the tree
        // and selectedNode agree on it before a command runs.
        window->RefreshTreeView(id);
        QVERIFY(mainTree(window.get())->currentItem());
        QCOMPARE(window->selectedNode().Id, id);
    }

    // Lists each indoor phone under the block as "EquipNum Username", in the store's order, e.g.
    // "0101 Adams". Tests compare this before and after a command.
    QStringList phonesOf(const QString &block)
    {
        QStringList rooms;
        const auto phones = context->store.children(block, NodeKind::IndoorPhone);
        for (const NodeRow &phone : phones.value())
            rooms << phone.EquipNum + " " + phone.Username;
        return rooms;
    }

    // Writes the same header row that export produces, then the given rows. With empty data the
    // sheet holds titles only.
    QString csvFile(const QString &name, const QByteArray &data)
    {
        const QString file = files.filePath(name);
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write("indoorphone,Username,Floor,MacNO,MacPort,Password,ring\n" + data);
        return file;
    }

private slots:
    // Runs once for the whole class. The loading picture lives outside the temporary home, so it
    // is copied into place from the path the build supplies.
    void initTestCase()
    {
        // The picture comes with the program, whatever the home folder.
        QVERIFY(QDir().mkpath(QFileInfo(folder.loadingPicture()).absolutePath()));
        // QFile::copy does not overwrite an existing file, so any earlier copy is removed first.
        QFile::remove(folder.loadingPicture());
        QVERIFY(QFile::copy(INTERCOM_LOADING_GIF, folder.loadingPicture()));
        QVERIFY(!folder.loadingPicture().startsWith(home.path()));
    }

    // Deleting the database before writing the fixture gives every test the same directory. The
    // window is shown and exposed so that later checks on widget widths see real geometry.
    void init()
    {
        QFile::remove(folder.databaseFile());
        writeFixtureDirectory(folder);
        context = std::make_unique<AppContext>(home.path());
        window = std::make_unique<Tfrm_main>(*context);
        window->FormCreate();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    // Window first, then context, because the window refers to the context.
    void cleanup()
    {
        window.reset();
        context.reset();
    }

    // --- Import ---

    void importWorksOnABlockOnly()
    {
        ScriptedPrompt prompt(context->prompt);
        // An indoor phone's id, not a block, so the import must refuse before doing anything else.
        select("000100010101");
        runCommand(window.get(), "import");
        QCOMPARE(prompt.shown, QStringList{"message: Please select the Block !"});
    }

    void importReplacesThePhonesAndOpensTheBlock()
    {
        ScriptedPrompt prompt(context->prompt);
        ImportWatch watch;
        // Without this pointer the watch records nothing.
        watch.main = window.get();
        // The second row's ring is no number: the preview shows it refused, and OK skips it
        // without asking again.
        prompt.fileChoices << csvFile("new.csv", "101,Dale,2,1,1,0123,1\n"
                                                 "102,Eve,2,1,2,6824,loud\n"
                                                 "103,Fox,3,1,3,6824,2\n");
        // The block starts with 0101 Adams, 0102 Baker and 0201 Clark. The sheet brings 0101 and
        // 0103, so 0102 and 0201 are the two phones the status counts as removed.
        select(BlockA);
        runCommand(window.get(), "import");

        // No review answer is queued, yet the import goes ahead. The script therefore accepts the
        // preview, and nothing else is asked or shown.
        QCOMPARE(prompt.shown, QStringList{});
        QCOMPARE(prompt.reviews.size(), 1);
        // Rows are counted with the header as row 1, so the second data row is "Row 3". The
        // sheet's 101 appears padded as 0102's neighbour format, 0101.
        QVERIFY(prompt.reviews.first().contains("Row 3: 0102 Eve  refused: ring \"loud\" must be "
                                                "from 1 to 3"));
        // The loading window appeared while the main window was disabled. Afterwards the main
        // window is enabled again and the loading window no longer exists.
        QVERIFY(watch.loadingShown);
        QVERIFY(!watch.mainEnabled);
        QVERIFY(window->isEnabled());
        QVERIFY(!window->findChild<QWidget *>("frm_loading"));
        QCOMPARE(mainStatus(window.get()), QString("Import of data finish! 2 indoor phones "
                                                   "imported, 1 row skipped; 2 indoor phones "
                                                   "removed"));
        QCOMPARE(phonesOf(BlockA), (QStringList{"0101 Dale", "0103 Fox"}));
        // After the import the block is still current, is expanded, and shows the new phones in
        // place of the old ones.
        QTreeWidgetItem *block = mainTree(window.get())->currentItem();
        QCOMPARE(nodeRecord(block).Id, BlockA);
        QVERIFY(block->isExpanded());
        QCOMPARE(childTexts(block), (QStringList{"0101", "0103"}));
    }

    // Each row is a sheet that ends without any change, whether a check stops it or the preview is
    // cancelled.
    void importThatStopsChangesNothing_data()
    {
        QTest::addColumn<QByteArray>("rows");
        QTest::addColumn<bool>("answer"); // to the preview
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("review"); // the preview: summary, then one line per row
        // A check that stops the import is seen in the preview, with its row: only Cancel.
        QTest::newRow("failed check")
            << QByteArray("101,Dale,2,1,1,0123,1\n102,dale,2,1,2,0123,1\n") << true << QStringList{}
            << QStringList{"1 row to import, 0 refused, 0 ignored after the end of the data; "
                           "the import would stop at the first row that stops it: nothing would "
                           "be imported",
                           "Row 2: 0101 Dale  import",
                           "Row 3: 0102 dale  stops the import: Host Name already exists, please "
                           "re-enter oter name ,For example dale1"};
        // The preview names the phones that would go; Cancel keeps them.
        QTest::newRow("refused row, preview cancelled")
            << QByteArray("101,Dale,2,1,1,0123,x\n") << false << QStringList{}
            << QStringList{"0 rows to import, 1 refused, 0 ignored after the end of the data; 3 "
                           "indoor phones will be removed",
                           "Row 2: 0101 Dale  refused: ring \"x\" must be from 1 to 3",
                           "0101 Adams  removed", "0102 Baker  removed", "0201 Clark  removed"};
        // "one" stands in the MacNO column. The row that stops the import is not counted among the
        // rows to import, so the summary reads 0.
        QTest::newRow("distributor no number")
            << QByteArray("101,Dale,2,one,1,0123,1\n") << true << QStringList{}
            << QStringList{"0 rows to import, 0 refused, 0 ignored after the end of the data; the "
                           "import would stop at the first row that stops it: nothing would be "
                           "imported",
                           "Row 2: 0101 Dale  stops the import: 'one' is not a valid integer "
                           "value"};
    }
    // In every case exactly one preview is shown, with the row's outcome, and the block, the count
    // of automatic backups and the tree all stay as they were.
    void importThatStopsChangesNothing()
    {
        QFETCH(QByteArray, rows);
        QFETCH(bool, answer);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, review);
        ScriptedPrompt prompt(context->prompt);
        prompt.reviewAnswers << answer;
        prompt.fileChoices << csvFile("stops.csv", rows);
        select(BlockA);
        const QStringList before = phonesOf(BlockA);
        // Counted before the command, so the comparison below shows whether the stopped import
        // made a backup.
        const qsizetype backups = AutoBackups::list(folder.databaseFile()).size();
        runCommand(window.get(), "import");
        QCOMPARE(prompt.reviews, QList<QStringList>{review});
        QCOMPARE(prompt.shown, shown);
        QCOMPARE(phonesOf(BlockA), before);
        // Nothing changed, so no automatic backup was used up.
        QCOMPARE(AutoBackups::list(folder.databaseFile()).size(), backups);
        QCOMPARE(mainStatus(window.get()),
                 QString("Import of data stopped: nothing was imported, the block is unchanged."));
        // Shown whole in the status bar of the window at its usual size, not cut.
        auto *status = mainPart<QLabel>(window.get(), "statusPanel1");
        // Lets the status label take its final size before its width is measured against the width
        // of the text.
        QCoreApplication::processEvents();
        QVERIFY2(status->width() >= status->fontMetrics().horizontalAdvance(status->text()),
                 qPrintable(QString::number(status->width())));
        QVERIFY(window->isEnabled());
        // The tree still shows the three original phones under the block.
        QCOMPARE(childTexts(mainTree(window.get())->currentItem()),
                 (QStringList{"0101", "0102", "0201"}));
    }

    // A sheet without a single data row would only empty the block: asked first.
    void importOfAnEmptySheetAsksFirst()
    {
        // Two imports of the same empty sheet: the first question is answered No, the second Yes.
        // One file choice is queued for each import.
        ScriptedPrompt prompt(context->prompt);
        prompt.answers << false << true;
        const QString empty = csvFile("titles.csv", "");
        prompt.fileChoices << empty << empty;
        select(BlockA);
        const QStringList before = phonesOf(BlockA);
        // Three phones, which is the count the question names.
        QCOMPARE(before.size(), 3);
        runCommand(window.get(), "import");
        const QString question = "question: The sheet holds no indoor phone: remove all 3 indoor "
                                 "phones of the block?";
        QCOMPARE(prompt.shown, QStringList{question});
        QCOMPARE(phonesOf(BlockA), before);
        QCOMPARE(mainStatus(window.get()),
                 QString("Import of data stopped: nothing was imported, the block is unchanged."));
        // The same sheet, now answered Yes, leaves the block with no phones.
        runCommand(window.get(), "import");
        QCOMPARE(prompt.shown, (QStringList{question, question}));
        QCOMPARE(phonesOf(BlockA), QStringList());
    }

    void importOfNothingOrOfNoWorkbookChangesNothing_data()
    {
        QTest::addColumn<QString>("file"); // "" cancels the file choice
        QTest::newRow("file choice cancelled") << "";
        // A file with a workbook extension that holds plain text.
        QTest::newRow("no workbook") << "notes.xls";
    }
    void importOfNothingOrOfNoWorkbookChangesNothing()
    {
        QFETCH(QString, file);
        ScriptedPrompt prompt(context->prompt);
        // Only the second row writes a file. The first queues no file choice, so the choice comes
        // back cancelled.
        if (!file.isEmpty()) {
            QFile f(files.filePath(file));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("Adams lives in 0101\n");
            prompt.fileChoices << f.fileName();
        }
        select(BlockA);
        const QStringList before = phonesOf(BlockA);
        // A marker: if the status still reads "before" afterwards, neither case touched the status
        // bar.
        mainPart<QLabel>(window.get(), "statusPanel1")->setText("before");
        runCommand(window.get(), "import");
        if (file.isEmpty()) {
            QCOMPARE(prompt.shown, QStringList{});
        } else {
            QCOMPARE(prompt.shown.size(), 1);
            // The error names the file that could not be read.
            QVERIFY(prompt.shown[0].startsWith("error: ") && prompt.shown[0].contains(file));
        }
        QCOMPARE(mainStatus(window.get()), QString("before"));
        QCOMPARE(phonesOf(BlockA), before);
    }

    // --- Export ---

    void exportAsksFirstThenWorksOnABlockOnly()
    {
        // The "close Excel" question comes before the block check. With a phone selected, No stops
        // the first run, and Yes on the second run reaches the "select the Block" message.
        ScriptedPrompt prompt(context->prompt);
        prompt.answers << false << true;
        // Queued but never taken: neither run gets as far as the save dialog, which the file check
        // at the end confirms.
        prompt.fileChoices << files.filePath("never.xls");
        select("000100010101");
        runCommand(window.get(), "export1"); // Cancel
        runCommand(window.get(), "export1"); // OK, but not a block
        QCOMPARE(
            prompt.shown,
            (QStringList{"question: Please  close the excel before you export the Block' data.",
                         "question: Please  close the excel before you export the Block' data.",
                         "message: Please select the Block !"}));
        QVERIFY(!QFile::exists(files.filePath("never.xls")));
    }

    // A chosen name without an extension is written as .xls; .xlsx and .csv are kept.
    void exportWritesTheBlockInTheChosenFormat_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        QTest::newRow("no extension gets .xls") << "phones"
                                                << "phones.xls";
        QTest::newRow("xlsx") << "phones.xlsx"
                              << "phones.xlsx";
        QTest::newRow("csv") << "phones.csv"
                             << "phones.csv";
    }
    void exportWritesTheBlockInTheChosenFormat()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        // A fresh folder for each data row, so the listing below sees only this export's file.
        QTemporaryDir out;
        ScriptedPrompt prompt(context->prompt);
        prompt.fileChoices << out.filePath(chosen);
        select(BlockA);
        runCommand(window.get(), "export1");
        QCOMPARE(mainStatus(window.get()), QString("Data Export finish ! "));
        // The name offered: the block's, the day's date, an .xlsx workbook; every kind of sheet
        // in the first filter.
        QVERIFY(prompt.shown.contains(
            QString("save as: Block A %1.xlsx (Sheets (*.xls *.xlsx *.csv);;Excel 97-2003 "
                    "(*.xls);;Excel (*.xlsx);;Text separated by commas (*.csv))")
                .arg(QDate::currentDate().toString("yyyy-MM-dd"))));
        // Exactly one file, under the name written, e.g. "phones" becomes "phones.xls".
        QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList{written});
        // Reads the written file back whatever its format. The result carries ok(), error() and
        // the sheet's rows.
        const auto sheet = readFirstWorksheet(out.filePath(written));
        QVERIFY2(sheet.ok(), qPrintable(sheet.error()));
        // The header plus the fixture's three phones.
        QCOMPARE((*sheet)->rows.size(), 4);
        QCOMPARE((*sheet)->rows[0].join(u','),
                 QString("indoorphone,Username,Floor,MacNO,MacPort,Password,ring"));
        QCOMPARE((*sheet)->rows[3].join(u','), QString("0201,Clark,-2,1,3,6824,1"));
    }

    // A block that cannot be read writes no file and says why beneath the program's words.
    void exportOfAnUnreadableBlockSaysWhy()
    {
        ScriptedPrompt prompt(context->prompt);
        prompt.fileChoices << files.filePath("never.csv");
        select(BlockA);
        // The table is renamed behind the store's back after the tree has loaded, so selection
        // works but the export's read fails.
        execOnFile(folder.databaseFile(), {"ALTER TABLE Tusers RENAME TO Elsewhere"});
        runCommand(window.get(), "export1");
        QCOMPARE(prompt.shown.size(), 2);
        // The first line is the program's message; the lines below it hold the reason, which names
        // the missing table.
        QCOMPARE(prompt.shown[1].section(u'\n', 0, 0), QString("message: Data Export error !"));
        QVERIFY2(prompt.shown[1].section(u'\n', 1).contains("Tusers"), qPrintable(prompt.shown[1]));
        QCOMPARE(mainStatus(window.get()), QString("Data Export error !"));
        QVERIFY(!QFile::exists(files.filePath("never.csv")));
    }

    void exportCancelledAtTheFileChoiceKeepsItsStatus()
    {
        // No file choice is queued, so the save dialog comes back cancelled. The status set before
        // the dialog, "Data Export...", stays.
        ScriptedPrompt prompt(context->prompt);
        select(BlockA);
        runCommand(window.get(), "export1");
        QCOMPARE(mainStatus(window.get()), QString("Data Export..."));
    }

    // --- Backup window ---

    void captionsFollowTheMode_data()
    {
        QTest::addColumn<bool>("backupMode");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("action");
        QTest::newRow("backup") << true << "Backup"
                                << "backup";
        QTest::newRow("recover") << false << "Recover data"
                                 << "recover";
    }
    // The same window serves both menu commands. Its title and action button follow the mode, and
    // its path field starts empty.
    void captionsFollowTheMode()
    {
        QFETCH(bool, backupMode);
        QFETCH(QString, caption);
        QFETCH(QString, action);
        QString seenCaption, seenAction, seenEdit;
        bool seenWindow = false;
        // Runs when the command's modal window appears. It records what it sees, then presses
        // Button3 to close the window so the command returns.
        whenModalShown([&](QDialog *dialog) {
            auto *backup = qobject_cast<Tfrm_backup *>(dialog);
            seenWindow = backup != nullptr;
            seenCaption = dialog->windowTitle();
            seenAction = dialog->findChild<QPushButton *>("Button2")->text();
            seenEdit = dialog->findChild<QLineEdit *>("Edit1")->text();
            dialog->findChild<QPushButton *>("Button3")->click();
        });
        if (backupMode)
            runCommand(window.get(), "backup2");
        else
            runCommand(window.get(), "recover1");
        QVERIFY(seenWindow);
        QCOMPARE(seenCaption, caption);
        QCOMPARE(seenAction, action);
        QCOMPARE(seenEdit, QString());
        // Searches the main window's children after the command, so the window made for the
        // command is gone by then.
        QVERIFY(!window->findChild<Tfrm_backup *>()); // made for the command, gone after it
    }

    void browseChoosesFolderOrFile()
    {
        ScriptedPrompt prompt(context->prompt);
        // Built directly, with the main window as parent, so each button's handler can be called
        // without the menu.
        Tfrm_backup backup(context->store, context->prompt, folder, window.get());
        QCOMPARE(backup.DatabaseFolder, folder.databaseFolder());
        backup.BackupMode = true;
        // A folder, then an empty choice that stands for Cancel.
        prompt.fileChoices << files.filePath("usb") << "";
        backup.button1Click();
        // In backup mode the chosen folder gets a trailing "/".
        QCOMPARE(backup.Edit1->text(), files.filePath("usb") + "/");
        backup.button1Click(); // cancelled: the folder stays
        QCOMPARE(backup.Edit1->text(), files.filePath("usb") + "/");

        // In recover mode a file is chosen, and its path is kept as given.
        backup.BackupMode = false;
        prompt.fileChoices << files.filePath("old.mdb");
        backup.button1Click();
        QCOMPARE(backup.Edit1->text(), files.filePath("old.mdb"));
    }

    void backupCopiesTheDatabaseIntoANewFolder()
    {
        ScriptedPrompt prompt(context->prompt);
        Tfrm_backup backup(context->store, context->prompt, folder, window.get());
        backup.BackupMode = true;
        backup.show();
        // A nested folder that does not exist yet, so the backup has to create it.
        const QString target = files.filePath("usb/backups/");
        backup.Edit1->setText(target);
        const QDateTime before = QDateTime::currentDateTime();
        // A real click starts the backup in the background: right after it the window is busy and
        // the action button is disabled.
        backup.Button2->click();
        QVERIFY(backup.busy());
        QVERIFY(!backup.Button2->isEnabled());
        // Processes events for up to ten seconds, until the result message has been shown.
        QTRY_VERIFY_WITH_TIMEOUT(!prompt.shown.isEmpty(), 10000);
        QVERIFY(!backup.busy());
        QVERIFY(backup.Button2->isEnabled());

        const QStringList made = QDir(target).entryList(QDir::Files);
        QCOMPARE(made.size(), 1);
        QCOMPARE(prompt.shown, QStringList{"message: backup success,the file name is " + made[0]});
        // Named after the moment of the click (the second may have turned meanwhile).
        QVERIFY(made[0] == DatabaseBackup::backupFileName(before) ||
                made[0] == DatabaseBackup::backupFileName(before.addSecs(1)));
        // The copy opens as a directory whose tree equals the live one.
        DirectoryStore copy;
        QVERIFY(copy.open(target + made[0]).ok());
        QCOMPARE(copy.readTree().value(), context->store.readTree().value());
    }

    // The backup's outcome stays in the main window's status bar, naming the file.
    void backupFromTheMenuSaysWhereItWent()
    {
        ScriptedPrompt prompt(context->prompt);
        const QString target = files.filePath("menu-backups/");
        // Drives the modal window: it sets the target, starts the backup, waits until the work is
        // done, and only then closes the window, so the command returns after the backup has
        // finished.
        whenModalShown([&](QDialog *dialog) {
            auto *backup = qobject_cast<Tfrm_backup *>(dialog);
            QVERIFY(backup && backup->BackupMode);
            backup->Edit1->setText(target);
            backup->Button2->click();
            QTRY_VERIFY_WITH_TIMEOUT(!backup->busy(), 10000);
            backup->reject();
        });
        runCommand(window.get(), "backup2");
        const QStringList made = QDir(target).entryList(QDir::Files);
        QCOMPARE(made.size(), 1);
        // The status names the full path with native separators, not just the file name shown in
        // the message.
        QCOMPARE(mainStatus(window.get()),
                 "backup success,the file name is " +
                     QDir::toNativeSeparators(QDir(target).filePath(made[0])));
    }

    void backupWithoutFolderIsRefused()
    {
        ScriptedPrompt prompt(context->prompt);
        Tfrm_backup backup(context->store, context->prompt, folder, window.get());
        backup.BackupMode = true;
        // Called directly with Edit1 still empty, so there is no folder to create. It ends with
        // the error, and the window is not left busy.
        backup.Button2Click();
        QCOMPARE(prompt.shown, QStringList{"error: Unable to create directory"});
        QVERIFY(!backup.busy());
    }

    void recover_data()
    {
        QTest::addColumn<QString>("chosen"); // "backup", "text" or ""
        QTest::addColumn<QString>("shown");
        // The top-level tree after the command. A recovered backup holds only Green Park; a failed
        // recovery keeps the fixture's two communities plus Hill Top, which the test adds.
        QTest::addColumn<QStringList>("communities");
        QTest::newRow("a backup") << "backup"
                                  << "message: recover data success!" << QStringList{"Green Park"};
        QTest::newRow("a text file")
            << "text"
            << "message: recover data fail!" << QStringList{"Green Park", "River Side", "Hill Top"};
        QTest::newRow("nothing chosen")
            << ""
            << "message: recover data fail!" << QStringList{"Green Park", "River Side", "Hill Top"};
    }
    void recover()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, shown);
        QFETCH(QStringList, communities);
        // A backup with the first community only.
        const QString backupFile = files.filePath("one-community.mdb");
        // The files folder outlives each data row, so the backup is written once and reused.
        if (!QFile::exists(backupFile)) {
            DirectoryStore small;
            QVERIFY(small.open(backupFile).ok());
            QVERIFY(small.insertNode(fixtureNode("0001", NodeKind::Community, "Green Park")).ok());
        }
        // Named like a database but holding text, so the recovery must fail on it.
        const QString textFile = files.filePath("notes.mdb");
        QFile text(textFile);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a database");
        text.close();
        // Hill Top is added to the live directory and selected, so that a successful recovery
        // visibly drops it, and every outcome can be checked for clearing the selection.
        QVERIFY(
            context->store.insertNode(fixtureNode("0003", NodeKind::Community, "Hill Top")).ok());
        window->RefreshTreeView("0003");

        ScriptedPrompt prompt(context->prompt);
        whenModalShown([&](QDialog *dialog) {
            auto *backup = qobject_cast<Tfrm_backup *>(dialog);
            QVERIFY(backup && !backup->BackupMode);
            // "backup" and "text" pick the files made above; anything else leaves the path empty.
            backup->Edit1->setText(chosen == "backup" ? backupFile
                                   : chosen == "text" ? textFile
                                                      : QString());
            backup->Button2Click();
            backup->reject();
        });
        runCommand(window.get(), "recover1");
        // The program's message first, the reason beneath it.
        QCOMPARE(prompt.shown.size(), 1);
        QCOMPARE(prompt.shown.first().section(u'\n', 0, 0), shown);
        // A failure message carries its reason on a line below the message.
        if (shown.endsWith("fail!"))
            QVERIFY2(prompt.shown.first().contains(u'\n'), qPrintable(prompt.shown.first()));

        QStringList top;
        for (int i = 0; i < mainTree(window.get())->topLevelItemCount(); ++i)
            top << mainTree(window.get())->topLevelItem(i)->text(0);
        QCOMPARE(top, communities);
        // No node stays current, and the store is open again, even after a failed recovery.
        QCOMPARE(mainTree(window.get())->currentItem(), nullptr);
        QVERIFY(context->store.isOpen());
        // The main window says what happened and no longer shows the node it had selected.
        QVERIFY2(mainStatus(window.get()).startsWith(shown.section(": ", 1)),
                 qPrintable(mainStatus(window.get())));
        QCOMPARE(window->selectedNode().Id, QString());
    }

    // The preview comes before anything: Cancel leaves the block as it is, without a backup.
    void importPreviewCancelled()
    {
        // Empties the automatic backups, so "no backup was made" can be checked as an empty list.
        QDir(folder.databaseFolder() + "auto").removeRecursively();
        ScriptedPrompt prompt(context->prompt);
        prompt.reviewAnswers << false;
        // Counting the header as row 1: Dale is row 2, Eve row 3, the empty row 4 ends the data,
        // and Fox on row 5 is ignored.
        prompt.fileChoices << csvFile("two.csv", "101,Dale,2,1,1,0123,1\n102,Eve,2,1,2,0123,1\n"
                                                 ",,,,,,\n110,Fox,2,1,3,0123,1\n");
        select(BlockA);
        runCommand(window.get(), "import");
        // Only 0201 Clark is listed as going, since 0101 and 0102 come again in the sheet.
        QCOMPARE(prompt.reviews,
                 (QList<QStringList>{{"2 rows to import, 0 refused, 1 ignored after the end of the "
                                      "data; 1 indoor phone will be removed",
                                      "Row 2: 0101 Dale  import", "Row 3: 0102 Eve  import",
                                      "Row 5: ignored, after the end of the data",
                                      "0201 Clark  removed"}}));
        QCOMPARE(phonesOf(BlockA), (QStringList{"0101 Adams", "0102 Baker", "0201 Clark"}));
        // Cancelling the preview leaves the automatic backups empty.
        QVERIFY(AutoBackups::list(folder.databaseFile()).isEmpty());
        QCOMPARE(mainStatus(window.get()),
                 QString("Import of data stopped: nothing was imported, the block is unchanged."));
    }

    // An import keeps an automatic backup first; Recover lists it and puts the block back.
    void importUndoneFromItsAutomaticBackup()
    {
        // Starts with no automatic backups, so the import's backup is the only one listed.
        QDir(folder.databaseFolder() + "auto").removeRecursively();
        ScriptedPrompt prompt(context->prompt);
        prompt.fileChoices << csvFile("one.csv", "101,Dale,2,1,1,0123,1\n");
        select(BlockA);
        runCommand(window.get(), "import");
        QCOMPARE(phonesOf(BlockA), QStringList{"0101 Dale"});

        QStringList listed;
        whenModalShown([&](QDialog *dialog) {
            auto *backup = qobject_cast<Tfrm_backup *>(dialog);
            // In recover mode the window lists the automatic backups. Choosing the first one fills
            // the path field with its file, which ends in -import.mdb.
            QVERIFY(backup && backup->AutoBackupList->isVisible());
            for (int i = 0; i < backup->AutoBackupList->count(); ++i)
                listed << backup->AutoBackupList->item(i)->text();
            backup->AutoBackupList->setCurrentRow(0);
            QVERIFY(backup->Edit1->text().endsWith("-import.mdb"));
            backup->Button2Click();
            backup->reject();
        });
        runCommand(window.get(), "recover1");
        QCOMPARE(listed.size(), 1);
        // Named by what the import put at stake.
        QVERIFY2(listed.first().endsWith("  before import  Block A: 3 indoor phones"),
                 qPrintable(listed.first()));
        QCOMPARE(prompt.shown.last(), QString("message: recover data success!"));
        QCOMPARE(phonesOf(BlockA), (QStringList{"0101 Adams", "0102 Baker", "0201 Clark"}));
        // The restore kept the directory it replaced, to be undone in turn.
        QCOMPARE(AutoBackups::list(folder.databaseFile()).first().command, QString("restore"));
    }

    // Without a copy nothing is replaced: the import stops and says why.
    void importWithoutAutomaticBackupChangesNothing()
    {
        const QString autoFolder = folder.databaseFolder() + "auto";
        QDir(autoFolder).removeRecursively();
        // A plain file where the backup folder should be, so the folder cannot be created.
        QFile blocker(autoFolder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        ScriptedPrompt prompt(context->prompt);
        prompt.fileChoices << csvFile("one.csv", "101,Dale,2,1,1,0123,1\n");
        select(BlockA);
        runCommand(window.get(), "import");
        // Removed straight after the command, so the blocker does not outlast this test.
        QFile::remove(autoFolder);
        QCOMPARE(phonesOf(BlockA), (QStringList{"0101 Adams", "0102 Baker", "0201 Clark"}));
        QCOMPARE(prompt.shown.size(), 1);
        QVERIFY2(prompt.shown.first().startsWith(
                     "error: The automatic backup could not be made, so nothing was changed"),
                 qPrintable(prompt.shown.first()));
    }

    // A backup made before today's rules may hold what a door station refuses: it is restored,
    // and the user is told what, right away.
    void recoverReportsWhatADoorStationWouldRefuse()
    {
        // An older directory with one phone whose MacNO is 254, beyond the range 1 to 253 that the
        // warning names.
        const QString backupFile = files.filePath("older.mdb");
        {
            DirectoryStore older;
            QVERIFY(older.open(backupFile).ok());
            NodeRow beyond = fixtureNode("000100010101", NodeKind::IndoorPhone, "0101", "Adams");
            beyond.MacNO = "254";
            for (const NodeRow &row : {fixtureNode("0001", NodeKind::Community, "Green Park"),
                                       fixtureNode("00010001", NodeKind::Block, "Block A"), beyond})
                QVERIFY(older.insertNode(row).ok());
        }
        ScriptedPrompt prompt(context->prompt);
        // The window works on the directory it is given, whoever opened it.
        Tfrm_backup backup(context->store, context->prompt, folder);
        backup.BackupMode = false;
        backup.Edit1->setText(backupFile);
        backup.Button2Click();
        // The warning counts the problems and the nodes checked (the three inserted), then gives
        // one line per problem: node id, field, value and rule.
        QCOMPARE(prompt.shown,
                 (QStringList{"message: recover data success!",
                              "warning: The directory holds 1 problem that a door station would "
                              "refuse (3 nodes checked):\n"
                              "000100010101  distributor  254  must be from 1 to 253"}));
    }

    // Pictures for the manual and the README: INTERCOM_SCREENSHOTS=DIR saves them there.
    void screenshots()
    {
        // Runs only when asked, so ordinary test runs write no pictures.
        const QString target = qEnvironmentVariable("INTERCOM_SCREENSHOTS");
        if (target.isEmpty())
            QSKIP("set INTERCOM_SCREENSHOTS=DIR to save screenshots");
        QDir().mkpath(target);
        QDir(folder.databaseFolder() + "auto").removeRecursively();
        // A fixed moment keeps the times on the listed backups the same on every run.
        const QDateTime moment(QDate(2026, 12, 13), QTime(9, 41, 5));
        const QList<std::pair<QString, QString>> commands{
            {AutoBackups::Command::Delete, "Block B: 40 indoor phones and 12 cards"},
            {AutoBackups::Command::Import, "Block A: 3 indoor phones and 1 card"}};
        for (int i = 0; i < commands.size(); ++i) {
            // Each copy holds another directory: an equal one would not be kept twice.
            QVERIFY(context->store
                        .insertNode({QString("%1").arg(900 + i, 4, 10, QChar('0')),
                                     QString::number(900 + i),
                                     0,
                                     "Shot",
                                     "Shot",
                                     {},
                                     {},
                                     {},
                                     {},
                                     {},
                                     {}})
                        .ok());
            // Backups are spaced 1260 seconds apart: 09:41:05 for the delete and 10:02:05 for the
            // import.
            QVERIFY(AutoBackups::keepBefore(folder.databaseFile(), commands[i].first,
                                            moment.addSecs(i * 1260), {}, commands[i].second)
                        .ok());
        }
        // The import's preview, as the program shows it.
        whenModalShown([&](QDialog *dialog) {
            QVERIFY(dialog->grab().save(QDir(target).filePath("import-preview.png")));
        });
        context->prompt.review(
            window.get(), QStringLiteral("Import"),
            QStringLiteral("3 rows to import, 1 refused, 1 ignored after the end of "
                           "the data"),
            {"Row 2: 0101 Adams  import", "Row 3: 0102 Baker  import",
             "Row 4: 0103 Clark  refused: ring \"loud\" must be from 1 to 3",
             "Row 5: 0104 Davis  import", "Row 7: ignored, after the end of the data"},
            true);
        // One picture per mode. The paths are only text shown in the field and are never used.
        for (bool backupMode : {true, false}) {
            Tfrm_backup backup(context->store, context->prompt, folder, window.get());
            backup.BackupMode = backupMode;
            backup.Edit1->setText(backupMode ? "/media/usb/backups/"
                                             : "/backup/20090927-153005.mdb");
            backup.show();
            QVERIFY(QTest::qWaitForWindowExposed(&backup));
            const QString name = backupMode ? "backup-backup.png" : "backup-recover.png";
            QVERIFY(backup.grab().save(QDir(target).filePath(name)));
        }
    }
};

// Creates the application, runs every private slot with init and cleanup around each test, and
// includes the moc output because the class with Q_OBJECT is defined in this file.
QTEST_MAIN(TestExchangeWindow)
#include "test_exchange_window.moc"
