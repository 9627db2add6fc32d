// The card manager, offscreen, against the door-station simulator with the pacing scaled down:
// the tree and its floor check list, editing, saving, moving and deleting cards, the card
// reader, single registration and the card transfer.

#include "DirectoryFixture.h"
#include "DoorStationSimulator.h"
#include "MainWindowParts.h"
#include "ModalCloser.h"
#include "RawSql.h"
#include "ScriptedPrompt.h"

#include "core/cards/CardLogin.h"
#include "core/link/SerialLink.h"
#include "ui/app/AppContext.h"
#include "ui/app/Unit_main.h"
#include "ui/cards/Unit_CardManage.h"
#include "ui/cards/Unit_Selcardzjbh.h"
#include "ui/transfer/Unit_down.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <functional>
#include <memory>

namespace {

constexpr double Scale = 0.5; // single registration resends every 400 ms
constexpr int Timeout = 10000;

const QString PhoneA1 = QStringLiteral("000100010101");
const QString PhoneA2 = QStringLiteral("000100010102");
const QString PhoneB1 = QStringLiteral("000100020101");
const QColor Green(0x2E, 0x7D, 0x32);
const QColor Red(0xC6, 0x28, 0x28);

NodeRow block(const QString &id, const QString &name, const QString &up, const QString &down)
{
    NodeRow row = fixtureNode(id, NodeKind::Block, name);
    row.upfloor = up;
    row.downfloor = down;
    return row;
}

// Block A: 20 floors above, 2 below, three phones; block B: 8 above, one phone.
void writeCardDirectory(const ProgramFolder &folder)
{
    DirectoryStore store;
    QVERIFY(store.open(folder.databaseFile()).ok());
    const QList<NodeRow> rows = {
        fixtureNode("0001", NodeKind::Community, "Green Park"),
        block("00010001", "Block A", "20", "2"),
        fixtureNode(PhoneA1, NodeKind::IndoorPhone, "0101", "Adams"),
        fixtureNode(PhoneA2, NodeKind::IndoorPhone, "0102", "Baker"),
        fixtureNode("000100010201", NodeKind::IndoorPhone, "0201", "Clark"),
        block("00010002", "Block B", "8", "0"),
        fixtureNode(PhoneB1, NodeKind::IndoorPhone, "0101", "Davis"),
        block("00010003", "Block C", "4", "0"),
    };
    for (const NodeRow &row : rows)
        QVERIFY(store.insertNode(row).ok());
}

QStringList listTexts(const QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

QStringList ticked(const Tfrm_Cardmanage &window)
{
    QStringList floors;
    const QStringList entries = window.floorEntries();
    const QList<bool> ticks = window.floorTicks();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (ticks[i])
            floors << entries[i];
    }
    return floors;
}

void tick(Tfrm_Cardmanage &window, const QStringList &floors)
{
    for (int i = 0; i < window.chklist->count(); ++i) {
        QListWidgetItem *item = window.chklist->item(i);
        item->setCheckState(floors.contains(item->text()) ? Qt::Checked : Qt::Unchecked);
    }
}

QColor label4Colour(const Tfrm_Cardmanage &window)
{
    return window.Label4->palette().color(QPalette::WindowText);
}

// Sequence number and card number of a registration request.
int sequenceOf(const QByteArray &request)
{
    return (quint8(request.at(12)) << 8) | quint8(request.at(13));
}

} // namespace

class TestCardWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> home;
    std::unique_ptr<DoorStationSimulator> sim;
    std::unique_ptr<AppContext> context;
    std::unique_ptr<Tfrm_main> main;
    std::unique_ptr<Tfrm_Cardmanage> window;

    DirectoryStore &store() { return context->store; }

    void select(const QString &id)
    {
        window->RefreshTreeView(id);
        QVERIFY(window->TreeView1->currentItem());
        QCOMPARE(window->CurrentItem.Id, id);
    }

    void editMode()
    {
        if (!window->EditMode)
            window->tbtn_edit->click();
        QVERIFY(window->EditMode);
    }

    void saveCard(const QString &phone, const QString &number, const QStringList &floors)
    {
        select(phone);
        editMode();
        window->Edit_card->setText(number);
        tick(*window, floors);
        window->tbtn_sava->click();
        QVERIFY(store().cardByNumber(number.rightJustified(10, u'0'))->has_value());
    }

    // The stored card: "owner lift", or empty when there is none.
    QString storedCard(const QString &number)
    {
        const auto card = store().cardByNumber(number);
        return card->has_value() ? (*card)->owner + u' ' + (*card)->lift : QString();
    }

    // Presses Down in view mode and answers the door-station dialog with this number, or closes
    // it when the number is empty; a transfer window that comes up is inspected once its run has
    // ended, then closed. Returns whether one came up.
    bool transferTo(const QString &number, std::function<void(Tfrm_down *)> inspect = {})
    {
        bool shown = false;
        QTimer poll;
        poll.setInterval(5);
        connect(&poll, &QTimer::timeout, this, [&] {
            auto *down = qobject_cast<Tfrm_down *>(QApplication::activeModalWidget());
            if (!down)
                return;
            poll.stop();
            shown = true;
            [&] {
                QTRY_VERIFY_WITH_TIMEOUT(!down->engine().isBusy(), Timeout);
            }();
            if (inspect)
                inspect(down);
            down->reject();
        });
        whenModalShown([&](QDialog *dialog) {
            auto *selcard = qobject_cast<Tfrm_Selcardzjbh *>(dialog);
            QVERIFY(selcard);
            if (number.isEmpty()) {
                selcard->reject();
                return;
            }
            poll.start();
            selcard->Edit1->setText(number);
            selcard->Button1->click();
        });
        window->tbtn_downClick();
        return shown;
    }

private slots:
    void init()
    {
        home = std::make_unique<QTemporaryDir>();
        const ProgramFolder folder(home->path());
        writeCardDirectory(folder);
        sim = std::make_unique<DoorStationSimulator>();
        QVERIFY(sim->open().ok());
        sim->setAcknowledge(true);
        sim->addStation("000101");
        context = std::make_unique<AppContext>(home->path(), TransferPacing(Scale));
        QVERIFY(context->link.open(PortSettings{.port = sim->slavePath()}).ok());
        main = std::make_unique<Tfrm_main>(*context);
        main->FormCreate();
        const TransferLine line{
            context->link, context->receivers, context->prompt, context->pacing, {}, {}};
        window = std::make_unique<Tfrm_Cardmanage>(context->store, line, context->cardLogin);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    void cleanup()
    {
        window.reset();
        main.reset();
        context.reset();
        sim.reset();
        home.reset();
    }

    // Opens in view mode with every node collapsed and nothing selected; Edit switches modes and
    // keeps what the fields show.
    void modes()
    {
        QCOMPARE(window->windowTitle(), QString("Card Manage"));
        QVERIFY(!window->TreeView1->currentItem());
        QCOMPARE(window->TreeView1->topLevelItemCount(), 1);
        QVERIFY(!window->TreeView1->topLevelItem(0)->isExpanded());
        QCOMPARE(window->floorEntries().size(), 30); // as designed until a node is selected
        QCOMPARE(window->floorColumns(), 4);

        auto viewMode = [this](bool edit) {
            QCOMPARE(window->tbtn_edit->text(), edit ? QString("Stop") : QString("Edit"));
            for (QWidget *control : std::initializer_list<QWidget *>{
                     window->tbtn_sava, window->tbtn_delete, window->checkall, window->checknone})
                QVERIFY(control->isVisible() && control->isEnabled() == edit);
            QCOMPARE(window->Edit_card->isEnabled(), edit);
            QCOMPARE(window->chklist->isEnabled(), edit);
            QVERIFY(!window->Edit_ownername->isEnabled());
            QVERIFY(window->tbtn_down->isVisible());
        };
        viewMode(false);
        // A right click selects too.
        QTreeWidgetItem *community = window->TreeView1->topLevelItem(0);
        QTest::mouseClick(window->TreeView1->viewport(), Qt::RightButton, {},
                          window->TreeView1->visualItemRect(community).center());
        QCOMPARE(window->CurrentItem.Id, QString("0001"));
        select(PhoneA1);
        window->tbtn_edit->click();
        viewMode(true);
        window->Edit_card->setText("77");
        tick(*window, {"-1"});
        window->tbtn_edit->click();
        viewMode(false);
        QCOMPARE(window->Edit_card->text(), QString("77"));
        QCOMPARE(ticked(*window), QStringList{"-1"});
    }

    // The card field takes what a card number's written forms need, sixteen characters at most.
    void cardFieldKeyFilter()
    {
        editMode();
        QTest::keyClicks(window->Edit_card, "12g3-4;5");
        QCOMPARE(window->Edit_card->text(), QString("12345"));
        QTest::keyClick(window->Edit_card, Qt::Key_Backspace);
        QCOMPARE(window->Edit_card->text(), QString("1234"));
        window->Edit_card->clear();
        QTest::keyClicks(window->Edit_card, "0x5397fB1 , : / h");
        QCOMPARE(window->Edit_card->text(), QString("0x5397fB1 , : / "));
    }

    // A card typed in any written form is the same card: its other forms show beside the field,
    // and it is stored as its ten digits.
    void writtenForms_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("forms");
        QTest::newRow("ten digits") << "0005472177"
                                    << "hex 00537FB1 \u00B7 26-bit 083,32689";
        QTest::newRow("hex") << "0x537fb1"
                             << "0005472177 \u00B7 hex 00537FB1 \u00B7 26-bit 083,32689";
        QTest::newRow("26-bit") << "83,32689"
                                << "0005472177 \u00B7 hex 00537FB1 \u00B7 26-bit 083,32689";
    }

    void writtenForms()
    {
        QFETCH(QString, typed);
        QFETCH(QString, forms);
        select(PhoneA1);
        editMode();
        QTest::keyClicks(window->Edit_card, typed);
        QCOMPARE(window->Label_forms->text(), forms);
        window->tbtn_sava->click();
        QCOMPARE(storedCard("0005472177"), PhoneA1 + " " + QString(18, u'0'));
        QCOMPARE(listTexts(window->ListView1), QStringList{"0005472177"});

        window->Edit_card->setText("5397FB1");
        QCOMPARE(window->Label_forms->text(), QString("not a card number"));
        ScriptedPrompt prompt(context->prompt);
        window->tbtn_sava->click();
        QCOMPARE(prompt.shown.size(), 1);
        QVERIFY(prompt.shown[0].startsWith(
            "message: The card number \"5397FB1\" is not a card number. A card number is"));
    }

    // Find narrows the tree as one types: a room, a host name, a card in any written form.
    void findNarrowsTheTree_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("shownPhones");
        QTest::newRow("a room") << "0201" << QStringList{"0201"};
        QTest::newRow("a host name") << "davis" << QStringList{"0101"};
        QTest::newRow("a card") << "87654321" << QStringList{"0102"};
        QTest::newRow("a card in hex") << "0x5397FB1" << QStringList{"0102"};
        QTest::newRow("nothing typed") << "" << QStringList{"0101", "0102", "0201", "0101"};
    }

    void findNarrowsTheTree()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, shownPhones);
        QVERIFY(store().insertCard({"0087654321", PhoneA2, QString(18, u'0')}).ok());
        QTest::keyClicks(window->FindEdit, typed);
        QStringList shown;
        for (QTreeWidgetItemIterator it(window->TreeView1); *it; ++it) {
            if (!(*it)->isHidden() && nodeRecord(*it).type == NodeKind::IndoorPhone)
                shown << (*it)->text(0);
        }
        QCOMPARE(shown, shownPhones);
        // A whole card number, in any form, goes to its card: its phone and the card selected.
        if (typed.contains("5397FB1")) {
            QCOMPARE(nodeRecord(window->TreeView1->currentItem()).Id, PhoneA2);
            QVERIFY(window->ListView1->currentItem());
            QCOMPARE(window->ListView1->currentItem()->text(), QString("0087654321"));
        }
    }

    // Phones of one block share the check list and its ticks; another block's phone rebuilds it
    // from that block's floor counts, all unticked.
    void floorListFollowsTheBlock()
    {
        select(PhoneA1);
        QCOMPARE(window->Edit_ownername->text(), QString("Block A->0101"));
        QCOMPARE(window->floorEntries().mid(0, 4), (QStringList{"-1", "-2", "1", "2"}));
        QCOMPARE(window->floorEntries().size(), 22);
        QCOMPARE(window->floorColumns(), 3);
        editMode();
        tick(*window, {"-2", "20"});

        select(PhoneA2);
        QCOMPARE(window->Edit_ownername->text(), QString("Block A->0102"));
        QCOMPARE(ticked(*window), (QStringList{"-2", "20"}));
        select("00010001");
        QCOMPARE(window->Edit_ownername->text(), QString());
        QCOMPARE(ticked(*window), (QStringList{"-2", "20"}));

        select(PhoneB1);
        QCOMPARE(window->floorEntries(), (QStringList{"1", "2", "3", "4", "5", "6", "7", "8"}));
        QCOMPARE(window->floorColumns(), 1);
        QVERIFY(ticked(*window).isEmpty());
    }

    // However many floors, every entry is in view in its column, without scrolling.
    void everyFloorInView_data()
    {
        QTest::addColumn<QString>("node");
        QTest::addColumn<int>("columns");
        QTest::newRow("22 floors") << PhoneA1 << 3;
        QTest::newRow("72 floors") << "00010004" << 9;
        QTest::newRow("8 floors") << PhoneB1 << 1;
    }

    void everyFloorInView()
    {
        QFETCH(QString, node);
        QFETCH(int, columns);
        QVERIFY(store().insertNode(block("00010004", "Block D", "64", "8")).ok());
        select(node);
        QTest::qWait(20);
        const QRect view = window->chklist->viewport()->rect();
        QSet<int> lefts;
        for (int i = 0; i < window->chklist->count(); ++i) {
            const QRect cell = window->chklist->visualItemRect(window->chklist->item(i));
            QVERIFY2(view.contains(cell), qPrintable(window->chklist->item(i)->text()));
            lefts << cell.left();
        }
        QCOMPARE(lefts.size(), columns);
    }

    void selectAllAndInvert()
    {
        select("00010003");
        QCOMPARE(window->floorEntries(), (QStringList{"1", "2", "3", "4"}));
        editMode();
        tick(*window, {"1", "3"});
        window->checknone->click();
        QCOMPARE(ticked(*window), (QStringList{"2", "4"}));
        window->checkall->click();
        QCOMPARE(ticked(*window), (QStringList{"1", "2", "3", "4"}));
    }

    // Save pads the number, stores the ticked floors for the selected phone, empties the field;
    // selecting the card later shows it again with exactly its floors.

    // Ctrl+S saves and Delete on the card list deletes, as their buttons do (and only in edit
    // mode, where the buttons are enabled); the buttons name their keys.
    void keysSaveAndDelete()
    {
        QCOMPARE(window->tbtn_sava->toolTip(), QString("Ctrl+S"));
        QCOMPARE(window->tbtn_delete->toolTip(), QString("Del"));
        select(PhoneA1);
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        window->Edit_card->setText("321");
        QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier); // view mode: nothing
        QVERIFY(!store().cardByNumber("0000000321")->has_value());
        editMode();
        window->Edit_card->setText("321");
        QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
        QVERIFY(store().cardByNumber("0000000321")->has_value());

        ScriptedPrompt prompt(context->prompt); // the deletion's question: OK
        window->ListView1->setCurrentRow(0);
        window->ListView1->setFocus();
        QTRY_VERIFY(window->ListView1->hasFocus());
        QTest::keyClick(window->ListView1, Qt::Key_Delete);
        QVERIFY(!store().cardByNumber("0000000321")->has_value());
    }

    void saveAndSelectACard()
    {
        saveCard(PhoneA1, "123", {"-1", "1", "2"});
        QCOMPARE(storedCard("0000000123"), PhoneA1 + " 0103" + QString(14, u'0'));
        QCOMPARE(window->statusPanel1->text(), QString("0000000123 Login succeed !"));
        QCOMPARE(window->Edit_card->text(), QString());
        QCOMPARE(window->Label4->text(), QString());
        QCOMPARE(context->cardLogin.LastSavedCard, QString("0000000123"));
        QCOMPARE(listTexts(window->ListView1), QStringList{"0000000123"});
        QCOMPARE(ticked(*window), (QStringList{"-1", "1", "2"})); // the ticks stay

        window->checknone->click();
        window->ListView1->item(0)->setSelected(true);
        QCOMPARE(window->Edit_card->text(), QString("0000000123"));
        // The phone's own card shows where it is stored, not a warning.
        QCOMPARE(window->Label4->text(), QString("stored for Block A->0101, floors 1,2,-1"));
        QVERIFY(label4Colour(*window) != Red);
        QCOMPARE(ticked(*window), (QStringList{"-1", "1", "2"}));

        // Nothing ticked stores no floors.
        tick(*window, {});
        window->Edit_card->setText("124");
        window->tbtn_sava->click();
        QCOMPARE(storedCard("0000000124"), PhoneA1 + " " + QString(18, u'0'));
    }

    // A stored floor set that is not hexadecimal ticks nothing rather than leave another card's
    // floors ticked, and says so.
    void unreadableFloorSet()
    {
        QVERIFY(store().insertCard({"0000000009", PhoneA1, "zz"}).ok());
        select(PhoneA1);
        tick(*window, {"-1", "20"});
        window->ListView1->item(0)->setSelected(true);
        QVERIFY(ticked(*window).isEmpty());
        QVERIFY(window->statusPanel1->text().startsWith(
            "The floors of the card 0000000009 cannot be read"));
    }

    void saveRefusals_data()
    {
        QTest::addColumn<QString>("phone"); // empty: none selected
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("message");
        QTest::newRow("no card number") << PhoneA1 << ""
                                        << "message: Card No. or tenement can't be empty !";
        QTest::newRow("a block selected") << "00010001"
                                          << "5"
                                          << "message: Card No. or tenement can't be empty !";
        QTest::newRow("nothing selected") << ""
                                          << "5"
                                          << "message: Card No. or tenement can't be empty !";
        QTest::newRow("above 4294967295")
            << PhoneA1 << "4294967296"
            << "message: The card number \"4294967296\" is above 4294967295, the largest a door "
               "station holds. A card number is up to ten decimal digits (0087654321), eight "
               "hexadecimal digits (05397FB1, 0x5397FB1 or 5397FB1h) or a 26-bit card's facility "
               "code and number (123,45678).";
    }

    void saveRefusals()
    {
        QFETCH(QString, phone);
        QFETCH(QString, card);
        QFETCH(QString, message);
        ScriptedPrompt prompt(context->prompt);
        if (!phone.isEmpty())
            select(phone);
        editMode();
        window->Edit_card->setText(card);
        window->tbtn_sava->click();
        QCOMPARE(prompt.shown, QStringList{message});
        QVERIFY(store().cardsBelow("0001")->isEmpty());
    }

    // Saving a stored card while another phone is selected moves it there.
    // Saving a stored card for another phone or with other floors moves it only when the user
    // says so; Cancel keeps it as stored.
    void savingAStoredCardMovesIt()
    {
        saveCard(PhoneA1, "123", {"1"});
        ScriptedPrompt prompt(context->prompt);
        prompt.answers << false << true;
        select(PhoneB1);
        window->Edit_card->setText("123");
        // Another phone's card: a warning naming where it is stored.
        QCOMPARE(window->Label4->text(), QString("already exist: Block A->0101, floors 1"));
        QCOMPARE(label4Colour(*window), Red);
        tick(*window, {"8"});
        window->tbtn_sava->click();
        const QString question = "question: The card 0000000123 is stored for Block A->0101 with "
                                 "the floors 1.\nSave it for Block B->0101 with the floors 8?";
        QCOMPARE(prompt.shown, QStringList{question});
        QCOMPARE(storedCard("0000000123"), PhoneA1 + " 0001" + QString(14, u'0'));
        QCOMPARE(window->statusPanel1->text(), QString("0000000123 is kept as stored."));
        QCOMPARE(window->Edit_card->text(), QString("0000000123"));

        window->tbtn_sava->click();
        QCOMPARE(prompt.shown, (QStringList{question, question}));
        QCOMPARE(storedCard("0000000123"), PhoneB1 + " 0080" + QString(14, u'0'));
        QCOMPARE(listTexts(window->ListView1), QStringList{"0000000123"});
        select(PhoneA1);
        QVERIFY(listTexts(window->ListView1).isEmpty());
    }

    void deleteACard()
    {
        saveCard(PhoneA1, "123", {});
        saveCard(PhoneA1, "124", {});
        window->Edit_card->setText("5");
        window->tbtn_delete->click(); // nothing selected: nothing happens
        QCOMPARE(listTexts(window->ListView1), (QStringList{"0000000123", "0000000124"}));
        QCOMPARE(window->Edit_card->text(), QString("5"));

        // Delete asks first, naming the card and its phone; Cancel keeps it.
        ScriptedPrompt prompt(context->prompt);
        prompt.answers << false << true;
        window->ListView1->item(0)->setSelected(true);
        window->tbtn_delete->click();
        QCOMPARE(prompt.shown,
                 QStringList{"question: Delete the card 0000000123 of Block A->0101?"});
        QCOMPARE(storedCard("0000000123"), PhoneA1 + " " + QString(18, u'0'));
        QCOMPARE(listTexts(window->ListView1), (QStringList{"0000000123", "0000000124"}));
        window->tbtn_delete->click();
        QCOMPARE(prompt.shown.size(), 2);
        QCOMPARE(listTexts(window->ListView1), QStringList{"0000000124"});
        // The card after it is not taken up in its place.
        QVERIFY(window->ListView1->selectedItems().isEmpty());
        QCOMPARE(window->statusPanel1->text(), QString("delete the card 0000000123 success!"));
        QCOMPARE(window->Edit_card->text(), QString());
        QCOMPARE(storedCard("0000000123"), QString());
    }

    // Writes the database refuses: the card stays as it was, and the window says why.
    void refusedWritesSayWhy()
    {
        saveCard(PhoneA1, "123", {});
        execOnFile(context->folder.databaseFile(),
                   {"CREATE TRIGGER refuseNew BEFORE INSERT ON Tcard BEGIN SELECT RAISE(ABORT, "
                    "'the disk is full'); END",
                    "CREATE TRIGGER refuseGone BEFORE DELETE ON Tcard BEGIN SELECT RAISE(ABORT, "
                    "'the disk is full'); END"});
        ScriptedPrompt prompt(context->prompt);
        window->Edit_card->setText("124");
        window->tbtn_sava->click();
        QVERIFY2(window->statusPanel1->text().startsWith("0000000124 Login fail ! ("),
                 qPrintable(window->statusPanel1->text()));
        QVERIFY(window->statusPanel1->text().contains("the disk is full"));
        QCOMPARE(storedCard("0000000124"), QString());

        window->ListView1->item(0)->setSelected(true);
        window->tbtn_delete->click();
        QCOMPARE(prompt.shown.size(), 2); // the question, then why it failed
        QVERIFY2(prompt.shown[1].startsWith("error: ") && prompt.shown[1].contains("disk is full"),
                 qPrintable(prompt.shown[1]));
        QCOMPARE(listTexts(window->ListView1), QStringList{"0000000123"});
        QCOMPARE(storedCard("0000000123"), PhoneA1 + " " + QString(18, u'0'));
    }

    // A card held to a reader fills the field in edit mode only, and shows whether it is stored.
    void readerReport()
    {
        saveCard(PhoneA1, "0087654321", {});
        window->tbtn_edit->click();
        QVERIFY(!window->EditMode);
        QVERIFY(sim->sendCardReport(5).ok());
        // Acknowledged means handled.
        QTRY_COMPARE_WITH_TIMEOUT(sim->received().size(), 1, Timeout);
        QCOMPARE(window->Edit_card->text(), QString());

        editMode();
        QVERIFY(sim->sendCardReport(87654321, 0x21).ok());
        QTRY_COMPARE_WITH_TIMEOUT(window->Edit_card->text(), QString("0087654321"), Timeout);
        QCOMPARE(window->Label4->text(), QString("stored for Block A->0101, floors none"));
        QVERIFY(sim->sendCardReport(4294967295u, 0x22).ok());
        QTRY_COMPARE_WITH_TIMEOUT(window->Edit_card->text(), QString("4294967295"), Timeout);
        QCOMPARE(window->Label4->text(), QString());
    }

    // Edit mode, Down: the card in the field is saved, then sent to door station 0001 with the
    // next sequence number, and the reply decides.
    void singleRegistration_data()
    {
        QTest::addColumn<int>("cardStatus");
        QTest::addColumn<QSet<int>>("dropped");
        QTest::addColumn<bool>("succeeded");
        QTest::addColumn<int>("sends");
        QTest::newRow("answered at once") << 0 << QSet<int>{} << true << 1;
        QTest::newRow("status 1, then silent") << 1 << QSet<int>{2, 3} << false << 3;
    }

    void singleRegistration()
    {
        QFETCH(int, cardStatus);
        QFETCH(QSet<int>, dropped);
        QFETCH(bool, succeeded);
        QFETCH(int, sends);
        sim->faults().cardStatus = quint8(cardStatus);
        sim->faults().dropReply.numbers = dropped;
        const int sequence = nextLoginSequence(context->cardLogin.LoginSequence);
        select(PhoneA2);
        editMode();
        window->Edit_card->setText("87654321");
        tick(*window, {"1", "2", "3", "4"});
        window->tbtn_down->click();

        // Saved before it is sent, so the directory and the request describe the same card.
        QCOMPARE(storedCard("0087654321"), PhoneA2 + " 000F" + QString(14, u'0'));
        QCOMPARE(listTexts(window->ListView1), QStringList{"0087654321"});
        QCOMPARE(window->Edit_card->text(), QString());
        QVERIFY(window->RepeatTimer().isActive() || succeeded);

        const QString outcome = succeeded ? "Login succeed !" : "Login failed !";
        QTRY_COMPARE_WITH_TIMEOUT(window->Label4->text(), outcome, Timeout);
        QCOMPARE(label4Colour(*window), succeeded ? Green : Red);
        QCOMPARE(window->statusPanel1->text(), "0087654321 " + outcome);
        QVERIFY(!window->RepeatTimer().isActive());
        QTest::qWait(3 * window->RepeatTimer().interval());
        QCOMPARE(sim->requests().size(), sends);
        const QByteArray expected =
            QByteArray::fromHex("EE000100015A000005397FB1") +
            QByteArray::fromHex(QByteArray::number(sequence, 16).rightJustified(4, '0')) +
            QByteArray::fromHex("0102000F00000000000000");
        QCOMPARE(sim->requests().first().toHex(), expected.toHex());
        QCOMPARE(storedCard("0087654321").isEmpty(), false); // stays saved either way
    }

    // A stored card that the reader fills in, with the list of another block on screen (no
    // floor ticked): Down registers the card as it is stored, and neither the directory nor the
    // door station loses its floors or owner.
    void downSendsAStoredCardAsStored()
    {
        ScriptedPrompt prompt(context->prompt);
        saveCard(PhoneA2, "87654321", {"1", "2", "3", "4"});
        const QString before = storedCard("0087654321");
        const int sequence = nextLoginSequence(context->cardLogin.LoginSequence);
        select(PhoneB1);
        editMode();
        QVERIFY(sim->sendCardReport(87654321, 0x21).ok());
        QTRY_COMPARE_WITH_TIMEOUT(window->Edit_card->text(), QString("0087654321"), Timeout);
        QVERIFY(ticked(*window).isEmpty());
        window->tbtn_down->click();
        QTRY_COMPARE_WITH_TIMEOUT(window->Label4->text(), QString("Login succeed !"), Timeout);
        QVERIFY(prompt.shown.isEmpty());
        QCOMPARE(storedCard("0087654321"), before);
        // Room 0102 of block A and floors 1 to 4, as stored.
        const QByteArray expected =
            QByteArray::fromHex("EE000100015A000005397FB1") +
            QByteArray::fromHex(QByteArray::number(sequence, 16).rightJustified(4, '0')) +
            QByteArray::fromHex("0102000F00000000000000");
        QCOMPARE(sim->requests().last().toHex(), expected.toHex());
    }

    // Refused before anything is saved or sent.
    void singleRegistrationRefusals_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("message");
        QTest::newRow("no card") << PhoneA1 << ""
                                 << "message: Card No. or tenement can't be empty !";
        QTest::newRow("no indoor phone") << "00010001"
                                         << "5"
                                         << "message: Card No. or tenement can't be empty !";
        QTest::newRow("above 4294967295")
            << PhoneA1 << "9999999999"
            << "message: The card number \"9999999999\" is above 4294967295, the largest a door "
               "station holds. A card number is up to ten decimal digits (0087654321), eight "
               "hexadecimal digits (05397FB1, 0x5397FB1 or 5397FB1h) or a 26-bit card's facility "
               "code and number (123,45678).";
    }

    void singleRegistrationRefusals()
    {
        QFETCH(QString, phone);
        QFETCH(QString, card);
        QFETCH(QString, message);
        ScriptedPrompt prompt(context->prompt);
        const int sequence = context->cardLogin.LoginSequence;
        select(phone);
        editMode();
        window->Edit_card->setText(card);
        window->tbtn_down->click();
        QCOMPARE(prompt.shown, QStringList{message});
        QVERIFY(store().cardsBelow("0001")->isEmpty());
        QCOMPARE(context->cardLogin.LoginSequence, sequence);
        QVERIFY(!window->RepeatTimer().isActive());
        QTest::qWait(50);
        QVERIFY(sim->requests().isEmpty());
    }

    // An indoor phone whose room part is not four digits cannot be named in the request.
    void singleRegistrationOfAPhoneWithoutARoom()
    {
        ScriptedPrompt prompt(context->prompt);
        QVERIFY(
            store().insertNode(fixtureNode("00010003ab01", NodeKind::IndoorPhone, "ab01")).ok());
        select("00010003ab01");
        editMode();
        window->Edit_card->setText("5");
        window->tbtn_down->click();
        QCOMPARE(prompt.shown.size(), 1);
        QVERIFY(
            prompt.shown.first().startsWith("message: The card 0000000005 cannot be registered"));
        QVERIFY(store().cardsBelow("0001")->isEmpty());
    }

    // The sequence numbers go on when the card manager is closed and opened again.
    void sequenceContinuesAfterReopening()
    {
        window.reset();
        QVERIFY(store().insertCard({"0000000042", PhoneA1, QString(18, u'0')}).ok());
        const int first = nextLoginSequence(context->cardLogin.LoginSequence);
        for (int i = 0; i < 2; ++i) {
            whenModalShown([](QDialog *dialog) {
                auto *cards = qobject_cast<Tfrm_Cardmanage *>(dialog);
                QVERIFY(cards);
                cards->RefreshTreeView(PhoneA1);
                cards->tbtn_edit->click();
                cards->ListView1->item(0)->setSelected(true);
                cards->tbtn_down->click();
                QTRY_COMPARE_WITH_TIMEOUT(cards->Label4->text(), QString("Login succeed !"),
                                          Timeout);
            });
            runCommand(main.get(), "cardmanage1");
        }
        QCOMPARE(sim->requests().size(), 2);
        QCOMPARE(sequenceOf(sim->requests().at(0)), first);
        QCOMPARE(sequenceOf(sim->requests().at(1)), nextLoginSequence(first));
    }

    // View mode, Down: every card below the node goes to the chosen door station in one run,
    // numbered from 1.
    void blockOfCardsTransferred()
    {
        saveCard(PhoneA1, "11", {"1"});
        saveCard(PhoneA2, "12", {"2"});
        saveCard("000100010201", "13", {"-1"});
        saveCard(PhoneB1, "14", {"1"}); // another block
        select("00010001");
        window->tbtn_edit->click();
        QVERIFY(!window->EditMode);
        const bool shown = transferTo("2", [&](Tfrm_down *down) {
            QCOMPARE(down->presenter().total(), 3);
            QCOMPARE(down->engine().stationCode(), QString("0002"));
            QStringList rows;
            for (const TransferRow &row : down->presenter().rows())
                rows << row.caption + u'|' + row.subItems.join(u'|');
            QCOMPARE(rows, (QStringList{"success|1|0101|0000000011", "success|2|0102|0000000012",
                                        "success|3|0201|0000000013"}));
        });
        QVERIFY(shown);
        QList<int> sequences;
        for (const QByteArray &request : sim->requests()) {
            QCOMPARE(request.mid(1, 2), QByteArray::fromHex("0002"));
            sequences << sequenceOf(request);
        }
        QCOMPARE(QSet<int>(sequences.cbegin(), sequences.cend()), (QSet<int>{1, 2, 3}));
        QCOMPARE(sim->station("000201").cards.size(), 3);
    }

    // Nothing is sent when the dialog is closed, no card lies below the node, the card query
    // fails, or there are more cards than one run holds.
    void cardTransferRefusals_data()
    {
        QTest::addColumn<QString>("node");
        QTest::addColumn<QString>("station"); // empty: the dialog is closed
        QTest::addColumn<int>("cards");       // stored below the node
        QTest::addColumn<bool>("storeClosed");
        QTest::addColumn<QString>("shown"); // what the window said, if anything
        QTest::newRow("dialog closed") << "00010001"
                                       << "" << 1 << false << "";
        QTest::newRow("no cards") << "00010002"
                                  << "1" << 1 << false
                                  << "message: No data, please re-try before you add";
        QTest::newRow("card query fails")
            << "00010001"
            << "1" << 1 << true << "error: The cards cannot be read, nothing was sent";
        QTest::newRow("more cards than a run holds")
            << "00010001"
            << "1" << 9999 << false
            << "message: Too many cards: 9999 chosen, at most 9998 can be registered at a time!";
    }

    void cardTransferRefusals()
    {
        QFETCH(QString, node);
        QFETCH(QString, station);
        QFETCH(int, cards);
        QFETCH(bool, storeClosed);
        QFETCH(QString, shown);
        ScriptedPrompt prompt(context->prompt);
        QVERIFY(store()
                    .inTransaction([&] {
                        for (int i = 1; i <= cards; ++i) {
                            if (Status added =
                                    store().insertCard({QString::number(i).rightJustified(10, u'0'),
                                                        PhoneA1, QString(18, u'0')});
                                !added)
                                return added;
                        }
                        return Status::success();
                    })
                    .ok());
        select(node);
        if (storeClosed)
            store().close();
        QVERIFY(!transferTo(station));
        QCOMPARE(prompt.shown.size(), shown.isEmpty() ? 0 : 1);
        if (!shown.isEmpty())
            QVERIFY2(prompt.shown.first().startsWith(shown), qPrintable(prompt.shown.first()));
        QTest::qWait(50);
        QVERIFY(sim->requests().isEmpty());
    }

    void doorStationDialog()
    {
        ScriptedPrompt prompt(context->prompt);
        Tfrm_Selcardzjbh dialog(context->prompt, window.get());
        QCOMPARE(dialog.windowTitle(), QString("door station"));
        QCOMPARE(dialog.Edit1->text(), QString("0001"));
        dialog.show();
        dialog.Edit1->clear();
        QTest::keyClicks(dialog.Edit1, "1x23");
        QCOMPARE(dialog.Edit1->text(), QString("123"));
        dialog.Button1->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.stationNumber(), QString("0123"));

        Tfrm_Selcardzjbh empty(context->prompt, window.get());
        empty.show();
        empty.Edit1->clear();
        empty.Button1->click();
        QVERIFY(empty.isVisible());
        QCOMPARE(prompt.shown,
                 QStringList{"message: The door-station number must have 1 to 4 digits"});
    }

    // Sheets from the card manager: the selected phone's block takes a sheet after the preview
    // of every row; a bad row offers only Cancel and changes nothing.
    void cardSheetFromTheWindow()
    {
        const QString good = home->filePath("good.csv");
        const QString bad = home->filePath("bad.csv");
        for (const auto &[file, text] :
             {std::pair{good, QByteArray("Room,Card number,Floors\r\n101,0x537FB1,1-4\r\n")},
              std::pair{bad, QByteArray("Room,Card number,Floors\r\n101,12,all\r\n999,13,"
                                        "all\r\n")}}) {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(text);
        }
        ScriptedPrompt prompt(context->prompt);
        prompt.fileChoices << bad << good;
        select(PhoneA2);
        window->importCardsClick(false);
        QCOMPARE(prompt.reviews.size(), 1);
        QCOMPARE(prompt.reviews[0],
                 (QStringList{"1 cards to add, 1 refused. Nothing is imported while a row is "
                              "refused.",
                              "Row 2: 0101  0000000012  all  add",
                              "Row 3: 0999  0000000013  all  refused: room \"0999\" is no indoor "
                              "phone of the block"}));
        QVERIFY(store().cardsBelow("0001")->isEmpty());

        window->importCardsClick(false);
        QCOMPARE(prompt.reviews[1],
                 (QStringList{"1 cards to add", "Row 2: 0101  0005472177  1-4  add"}));
        QCOMPARE(storedCard("0005472177"), PhoneA1 + " 000F" + QString(14, u'0'));
        QCOMPARE(window->statusPanel1->text(),
                 QString("Import of cards finished: 1 added, 0 updated, 0 moved, 0 removed."));
    }

    // Pictures for the manual and the README: INTERCOM_SCREENSHOTS=DIR saves them there.
    void screenshots()
    {
        const QString target = qEnvironmentVariable("INTERCOM_SCREENSHOTS");
        if (target.isEmpty())
            QSKIP("set INTERCOM_SCREENSHOTS=DIR to save screenshots");
        QDir().mkpath(target);
        saveCard(PhoneA1, "87654321", {"-1", "1", "2", "3"});
        saveCard(PhoneA1, "87654322", {"1", "5"});
        saveCard(PhoneA1, "120045", {"1", "2", "3", "4", "5", "6", "7", "8"});
        window->tbtn_edit->click();
        select(PhoneA1);
        window->ListView1->item(0)->setSelected(true);
        QTest::qWait(50); // the tool bar lays out again without the edit buttons
        QVERIFY(window->grab().save(QDir(target).filePath("cards-view.png")));

        editMode();
        window->ListView1->item(1)->setSelected(true);
        window->Edit_card->setText("87654399");
        tick(*window, {"1", "5", "6"});
        QTest::qWait(50);
        QVERIFY(window->grab().save(QDir(target).filePath("cards-edit.png")));
    }
};

QTEST_MAIN(TestCardWindow)
#include "test_window.moc"
