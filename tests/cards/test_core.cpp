// The card manager's non-visual rules: the floor check list of a block and its mapping to the
// floor-set text, card numbers and their limits, saving and moving cards, the jobs of a card run,
// and the request of a single registration.

#include "core/cards/CardBook.h"
#include "core/cards/CardFloors.h"
#include "core/cards/CardLogin.h"
#include "core/cards/CardNumber.h"
#include "core/cards/CardRecords.h"
#include "core/exchange/AutoBackups.h"
#include "core/link/Unit_funcs.h"
#include "core/store/DirectoryStore.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// "from" to "to" above ground.
QStringList floorsRange(int from, int to)
{
    QStringList floors;
    // Counts up inclusively, so floorsRange(1, 3) gives "1", "2", "3"; when from is above to, the
    // list is empty.
    for (int f = from; f <= to; ++f)
        floors << QString::number(f);
    return floors;
}

// "-1" down to "-depth".
QStringList floorsBelow(int depth)
{
    QStringList floors;
    // Negates 1 to depth, so the list runs -1, -2 and so on, the order in which the card floor
    // list places the below-ground entries; a depth of 0 gives none.
    for (int f = 1; f <= depth; ++f)
        floors << QString::number(-f);
    return floors;
}

// Every floor a card can reach, as a block with 64 floors above and 8 below offers them.
const QStringList AllFloors = cardFloorListOf({64, 8}).entries;

// Turns a set of ticked names into one flag per entry, parallel to entries; a ticked name that is
// not among the entries is dropped, and a name given twice changes nothing.
QList<bool> ticksOf(const QStringList &entries, const QStringList &ticked)
{
    QList<bool> ticks;
    for (const QString &entry : entries)
        ticks << ticked.contains(entry);
    return ticks;
}

// Reverses ticksOf by keeping the entries whose flag is set, in entry order. QList::value gives
// false past the end, so a flag list shorter than entries leaves the remaining entries unticked.
QStringList tickedEntries(const QStringList &entries, const QList<bool> &ticks)
{
    QStringList ticked;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (ticks.value(i))
            ticked << entries[i];
    }
    return ticked;
}

// Builds a directory node row for the tests. Several fields take the last four digits of the id,
// so phone 000100010102 carries 0102, the room that the card jobs report. The up and down values
// are the floors above and below ground, and only the blocks set them here.
NodeRow node(const QString &id, int type, const QString &up = "0", const QString &down = "0")
{
    return {id, id.right(4), type, id.right(4), {}, "1", "1", "1234", "1", up, down};
}

} // namespace

// The store and its temporary folder live for the whole run. initTestCase fills the nodes once,
// and init clears the cards before each test function and before each data row, so the card tests
// see only the cards they insert.
class TestCardsCore : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    DirectoryStore store;

private slots:
    void initTestCase()
    {
        // The directory file is created inside the temporary folder, which QTemporaryDir removes
        // together with the test object.
        QVERIFY(store.open(dir.filePath("indoorphone.mdb")).ok());
        // Inserts community 0001 with two blocks: block 00010001 has 20 floors above, 2 below and
        // two phones, and block 00010002 has 64 above, 8 below and one phone. The later tests rely
        // on these ids and floor counts.
        for (const NodeRow &row :
             {node("0001", NodeKind::Community), node("00010001", NodeKind::Block, "20", "2"),
              node("000100010101", NodeKind::IndoorPhone),
              node("000100010102", NodeKind::IndoorPhone),
              node("00010002", NodeKind::Block, "64", "8"),
              node("000100020101", NodeKind::IndoorPhone)})
            QVERIFY(store.insertNode(row).ok());
    }

    void init()
    {
        // Deletes each card that cardsBelow returns for an empty node id, so cards saved by an
        // earlier test or data row cannot show up in a later one.
        const auto cards = store.cardsBelow(QString());
        for (const CardRow &card : cards.value())
            QVERIFY(store.deleteCard(card.cardnumber).ok());
    }

    // Below-ground floors first, then above; eight entries a column.
    void floorList_data()
    {
        QTest::addColumn<int>("up");
        QTest::addColumn<int>("down");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<int>("columns");
        // The 22 entries, at eight a column, need three columns: 8 + 8 + 6.
        QTest::newRow("20 above, 2 below") << 20 << 2 << floorsBelow(2) + floorsRange(1, 20) << 3;
        QTest::newRow("64 above, 8 below") << 64 << 8 << floorsBelow(8) + floorsRange(1, 64) << 9;
        QTest::newRow("8 floors fill one column") << 8 << 0 << floorsRange(1, 8) << 1;
        QTest::newRow("9 floors need two") << 9 << 0 << floorsRange(1, 9) << 2;
        QTest::newRow("no floors") << 0 << 0 << QStringList{} << 0;
        // Requests beyond the limits clip the entries to the 72 of AllFloors. The expected 10
        // columns, however, are the 80 requested floors over eight a column, not the 9 columns
        // that 72 entries would fill.
        QTest::newRow("beyond -8 and 64 not offered") << 70 << 10 << AllFloors << 10;
    }

    void floorList()
    {
        QFETCH(int, up);
        QFETCH(int, down);
        QFETCH(QStringList, entries);
        QFETCH(int, columns);
        const CardFloorList list = cardFloorListOf({up, down});
        QCOMPARE(list.entries, entries);
        QCOMPARE(list.columns, columns);
    }

    // The floors of the node's block; a block that cannot be read offers none.
    void floorListOfANode_data()
    {
        QTest::addColumn<QString>("nodeId");
        QTest::addColumn<int>("count");
        // Phone 000100010102 sits in block 00010001, whose 20 floors above and 2 below give 22
        // entries. The block id itself reads its own 64 + 8 = 72.
        QTest::newRow("indoor phone of a 22-floor block") << "000100010102" << 22;
        QTest::newRow("the block itself") << "00010002" << 72;
        // Block 00010009 is never inserted, so the list comes back empty rather than as an error.
        QTest::newRow("phone of a block not stored") << "000100090101" << 0;
    }

    void floorListOfANode()
    {
        QFETCH(QString, nodeId);
        QFETCH(int, count);
        QCOMPARE(cardFloorListForNode(store, nodeId).entries.size(), count);
    }

    // Ticked entries to the stored floor set and back.
    void floorSet_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("ticked");
        QTest::addColumn<QString>("lift");
        // The 22-entry list of block 00010001. Its bits are still placed by floor number, not by
        // the position of the entry in the list.
        const QStringList block = cardFloorListOf({20, 2}).entries;
        QTest::newRow("nothing ticked") << block << QStringList{} << QString(18, u'0');
        // The floor set is 18 hex digits, or nine bytes. Floor -1 sets bit 0 of the first byte
        // (01), and floors 1 and 2 set bits 0 and 1 of the second byte (03).
        QTest::newRow("-1, 1 and 2")
            << block << QStringList{"-1", "1", "2"} << "0103" + QString(14, u'0');
        QTest::newRow("all 72") << AllFloors << AllFloors << QString(18, u'F');
        // Floor -8 is the top bit of the first byte and floor 64 the top bit of the ninth. Floor n
        // above ground sits in byte 1 + (n - 1) / 8, bit (n - 1) % 8, so floor 64 lands in byte 8,
        // bit 7.
        QTest::newRow("-8 and 64, first and last bit")
            << AllFloors << QStringList{"-8", "64"} << "80" + QString(14, u'0') + "80";
        // Floor 57 gives byte 1 + 56 / 8 = 8, bit 0, and floor 58 gives bit 1 of the same byte, so
        // the last byte reads 03.
        QTest::newRow("57 and 58 in byte 9")
            << AllFloors << QStringList{"57", "58"} << QString(16, u'0') + "03";
        // The bit follows the floor, not the entry's place in the list. Floor 8 sets byte 1 bit 7
        // (80), floor 9 sets byte 2 bit 0 (01), and floor 30 sets byte 4 bit 5 (20).
        QTest::newRow("designed entries 1 to 30")
            << floorsRange(1, 30) << QStringList{"8", "9", "30"} << "008001002000000000";
    }

    void floorSet()
    {
        QFETCH(QStringList, entries);
        QFETCH(QStringList, ticked);
        QFETCH(QString, lift);
        // Both directions are checked, so every row must list its ticked floors in entry order for
        // the round trip to compare equal.
        QCOMPARE(liftOfTicked(entries, ticksOf(entries, ticked)), lift);
        const auto back = tickedOfLift(lift, entries);
        QVERIFY2(back.ok(), qPrintable(back.error()));
        QCOMPARE(tickedEntries(entries, *back), ticked);
    }

    // Stored texts the window did not write itself.
    void storedFloorSet_data()
    {
        QTest::addColumn<QString>("lift");
        QTest::addColumn<QStringList>("ticked");
        // The text "3" is read as seventeen zeros followed by 3, so the last byte is 03, which
        // ticks floors 57 and 58.
        QTest::newRow("short text is zero-filled on the left: byte 9")
            << "3" << QStringList{"57", "58"};
        QTest::newRow("empty") << "" << QStringList{};
        // Lower-case hex is accepted: ff in the last byte ticks floors 57 to 64.
        QTest::newRow("lower case") << "ff" << floorsRange(57, 64);
        // Digits past the eighteenth are ignored, so the trailing FFFF ticks nothing.
        QTest::newRow("longer text: the first 18 count")
            << "0103" + QString(14, u'0') + "FFFF" << QStringList{"-1", "1", "2"};
    }

    void storedFloorSet()
    {
        QFETCH(QString, lift);
        QFETCH(QStringList, ticked);
        const auto ticks = tickedOfLift(lift, AllFloors);
        QVERIFY2(ticks.ok(), qPrintable(ticks.error()));
        QCOMPARE(tickedEntries(AllFloors, *ticks), ticked);
    }

    void unreadableFloorSetIsAnError()
    {
        // Z is not a hex digit, so reading fails instead of ticking some floors.
        QVERIFY(!tickedOfLift("0103000000000000ZZ", AllFloors).ok());
    }

    // An entry that names no floor has no flag: ticked, it adds nothing.
    void entriesWithoutAFloor()
    {
        // The entries 0, -9, 65 and x are either outside -8 to -1 and 1 to 64 or are not numbers,
        // so only entry 1 yields a bit. Ticking all five sets the second byte to 01 and nothing
        // else, and an all-F set ticks only the last entry.
        const QStringList entries{"0", "-9", "65", "x", "1"};
        QCOMPARE(liftOfTicked(entries, {true, true, true, true, true}), "0001" + QString(14, u'0'));
        QCOMPARE(*tickedOfLift(QString(18, u'F'), entries),
                 (QList<bool>{false, false, false, false, true}));
    }

    // Every written form of a card number, its bounds, and what is refused.
    void cardNumbers_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");  // empty: refused
        QTest::addColumn<QString>("refusal"); // a part of the refusal
        // Decimal input is zero-padded to the ten digits the store keeps.
        QTest::newRow("fewer digits, padded") << "123"
                                              << "0000000123"
                                              << "";
        QTest::newRow("ten digits") << "0087654321"
                                    << "0087654321"
                                    << "";
        QTest::newRow("zero") << "0"
                              << "0000000000"
                              << "";
        // 4294967295 is the largest 32-bit unsigned value, so the next row, one above it, is
        // refused.
        QTest::newRow("largest a door station holds") << "4294967295"
                                                      << "4294967295"
                                                      << "";
        QTest::newRow("one more") << "4294967296"
                                  << ""
                                  << "\"4294967296\" is above 4294967295";
        // Leading zeros beyond ten digits are accepted as long as the value fits.
        QTest::newRow("eleven digits, leading zero") << "04294967295"
                                                     << "4294967295"
                                                     << "";
        QTest::newRow("blanks around") << "  123 "
                                       << "0000000123"
                                       << "";
        // Eight characters that include a letter are read as hex: 0x05397FB1 is 87654321.
        QTest::newRow("plain hex with a letter") << "05397FB1"
                                                 << "0087654321"
                                                 << "";
        QTest::newRow("0x marked, lower case") << "0x5397fb1"
                                               << "0087654321"
                                               << "";
        QTest::newRow("h marked") << "5397FB1h"
                                  << "0087654321"
                                  << "";
        QTest::newRow("largest in hex") << "0xFFFFFFFF"
                                        << "4294967295"
                                        << "";
        QTest::newRow("nine hex digits") << "0x100000000"
                                         << ""
                                         << "above 4294967295";
        // Seven plain characters are not taken as hex, although the same digits are accepted with
        // 0x in front or h after.
        QTest::newRow("plain hex of seven digits") << "5397FB1"
                                                   << ""
                                                   << "is not a card number";
        // A 26-bit number combines facility and number: 123 × 65536 + 45678 = 8106606.
        QTest::newRow("26-bit with a comma") << "123,45678"
                                             << "0008106606"
                                             << "";
        QTest::newRow("26-bit with a colon, blanks") << " 83 : 32689 "
                                                     << "0005472177"
                                                     << "";
        // The bounds 255 and 65535 give 255 × 65536 + 65535 = 16777215.
        QTest::newRow("26-bit with a slash, bounds") << "255/65535"
                                                     << "0016777215"
                                                     << "";
        QTest::newRow("facility 256") << "256,1"
                                      << ""
                                      << "facility code above 255";
        QTest::newRow("number 65536") << "1,65536"
                                      << ""
                                      << "above 65535";
        QTest::newRow("letters") << "12ab"
                                 << ""
                                 << "\"12ab\" is not a card number";
        QTest::newRow("empty") << ""
                               << ""
                               << "is not a card number";
        QTest::newRow("negative") << "-5"
                                  << ""
                                  << "is not a card number";
    }

    void cardNumbers()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(QString, refusal);
        const Result<QString> number = cardNumberOf(typed);
        // An empty expected value marks a row that must be refused.
        if (stored.isEmpty()) {
            QVERIFY(!number.ok());
            QVERIFY2(number.error().contains(refusal), qPrintable(number.error()));
            // The refusal names the forms taken.
            QVERIFY(number.error().contains("0x5397FB1") && number.error().contains("123,45678"));
        } else {
            QVERIFY2(number.ok(), qPrintable(number.error()));
            QCOMPARE(*number, stored);
        }
    }

    void otherForms_data()
    {
        QTest::addColumn<quint32>("value");
        QTest::addColumn<QString>("forms");
        QTest::newRow("fits 26 bits")
            << 5472177u << QString("hex 00537FB1 \u00B7 26-bit 083,32689");
        QTest::newRow("largest 26-bit")
            << 16777215u << QString("hex 00FFFFFF \u00B7 26-bit 255,65535");
        // Above 16777215, the largest value the form 255,65535 can hold, only the hex form is
        // given.
        QTest::newRow("beyond 26 bits") << 16777216u << QString("hex 01000000");
        QTest::newRow("zero") << 0u << QString("hex 00000000 \u00B7 26-bit 000,00000");
    }

    void otherForms()
    {
        QFETCH(quint32, value);
        QFETCH(QString, forms);
        QCOMPARE(otherCardForms(value), forms);
    }

    // Floors written as text, read against a block of 20 floors above and 2 below, and the
    // stored floor set written back.
    void floorsText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("floors"); // ticked; empty with a refusal
        QTest::addColumn<QString>("written");    // as printed back; or a part of the refusal
        QTest::addColumn<bool>("accepted");
        QTest::newRow("floors and a range")
            << "1-4,-1" << QStringList{"-1", "1", "2", "3", "4"} << "1-4,-1" << true;
        QTest::newRow("blanks, any order")
            << " 3 , 1 - 2 " << QStringList{"1", "2", "3"} << "1-3" << true;
        // A range across ground level skips floor 0 and is printed back as 1,2,-1,-2. A run of two
        // floors stays as single floors, while three or more, as in 1-3, become a range.
        QTest::newRow("a range across ground level")
            << "-2-2" << QStringList{"-1", "-2", "1", "2"} << "1,2,-1,-2" << true;
        QTest::newRow("a range downwards") << "-1--2" << QStringList{"-1", "-2"} << "-1,-2" << true;
        // ALL takes every floor of the block, here 1 to 20 and -1 to -2.
        QTest::newRow("all, as Sel-All")
            << "ALL" << floorsBelow(2) + floorsRange(1, 20) << "1-20,-1,-2" << true;
        QTest::newRow("none") << "none" << QStringList{} << "none" << true;
        QTest::newRow("two runs") << "1,2,5-9,20"
                                  << QStringList{"1", "2", "5", "6", "7", "8", "9", "20"}
                                  << "1,2,5-9,20" << true;
        // The refusal names the first floor outside the block, together with the floors the block
        // has.
        QTest::newRow("above the block")
            << "1-21" << QStringList{} << "name floor 21: the block has 1 to 20 and -1 to -2"
            << false;
        QTest::newRow("below the block") << "-3" << QStringList{} << "name floor -3" << false;
        QTest::newRow("floor 0") << "0-3" << QStringList{} << "name floor 0" << false;
        QTest::newRow("words") << "first" << QStringList{} << "\"first\" are not valid" << false;
        QTest::newRow("empty") << "" << QStringList{} << "are not valid" << false;
        QTest::newRow("an open range") << "3-" << QStringList{} << "are not valid" << false;
    }

    void floorsText()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, floors);
        QFETCH(QString, written);
        QFETCH(bool, accepted);
        const BlockFloors block{20, 2};
        const Result<QString> lift = liftOfFloorsText(text, block);
        QCOMPARE(lift.ok(), accepted);
        if (!accepted) {
            // For a refused row, the written column holds a part of the expected error text.
            QVERIFY2(lift.error().contains(written), qPrintable(lift.error()));
            return;
        }
        const QStringList entries = cardFloorListOf(block).entries;
        QCOMPARE(tickedEntries(entries, *tickedOfLift(*lift, entries)), floors);
        QCOMPARE(*floorsTextOfLift(*lift), written);
        // What is printed reads back as the same floors.
        QCOMPARE(*liftOfFloorsText(written, block), *lift);
    }

    void floorsTextOfEveryFloor()
    {
        // All 72 bits set print as the two full runs, with the floors above ground first.
        QCOMPARE(*floorsTextOfLift(QString(18, u'F')), QString("1-64,-1--8"));
        QCOMPARE(*liftOfFloorsText("all", {64, 8}), QString(18, u'F'));
        // For a block with no floors, all gives a floor set of zeros only.
        QCOMPARE(*liftOfFloorsText("all", {0, 0}), QString(18, u'0'));
        QVERIFY(!floorsTextOfLift("zz").ok());
    }

    // Saving through the card book: a new card goes in, a stored one moves only after a
    // backup; the owner must be an indoor phone and the floors the block's.
    void bookSavesAndMoves()
    {
        CardBook book(store);
        // 0x7B is 123, so the card is stored as 0000000123.
        const auto first = book.check("0x7B", "000100010101", QString(18, u'0'));
        QVERIFY2(first.ok(), qPrintable(first.error()));
        QVERIFY(first->isNew());
        QCOMPARE(*book.save(*first), CardSaveOutcome::Inserted);
        QCOMPARE(*CardExists(store, "0000000123"), true);
        // CardExists compares the stored text, so the unpadded 123 is not found.
        QCOMPARE(*CardExists(store, "123"), false);
        // Checking 123 again for the same phone and floors finds the stored card as it is, so
        // saving changes nothing.
        QCOMPARE(*book.save(*book.check("123", "000100010101", QString(18, u'0'))),
                 CardSaveOutcome::Unchanged);

        // 0,123 is facility 0, number 123, which is the same card, now given floors -1, 1 and 2 on
        // the second phone; saving it moves the card.
        const auto moved = book.check("0,123", "000100010102", "0103" + QString(14, u'0'));
        QVERIFY(moved->moves() && moved->changesStored());
        QCOMPARE(*book.save(*moved), CardSaveOutcome::Updated);
        QVERIFY(store.cardsOfOwner("000100010101")->isEmpty());
        QCOMPARE(*store.cardsOfOwner("000100010102"), QList<CardRow>{moved->card});
        // The test expects the first backup listed to be the one taken for the move.
        QCOMPARE(AutoBackups::list(store.fileName()).first().command,
                 AutoBackups::Command::CardMove);

        // A block cannot own a card, and an id that names no stored node is refused.
        QVERIFY(
            book.check("123", "00010001", QString(18, u'0')).error().contains("no indoor phone"));
        QVERIFY(book.check("123", "000100019999", QString(18, u'0')).error().contains("No node"));
        // Floor 21 (flag 28, byte 4 bit 4) is not a floor of block 1.
        QVERIFY(
            book.check("123", "000100010101", "000000100000000000").error().contains("floor 21"));

        // 7Bh is 123 in hex. Removing it returns the card with the owner it was moved to.
        const auto removed = book.remove("7Bh");
        QCOMPARE(removed->owner, QString("000100010102"));
        // The card is gone, so a second remove fails.
        QVERIFY(!book.remove("123").ok());
        QCOMPARE(AutoBackups::list(store.fileName()).first().command,
                 AutoBackups::Command::CardDelete);
    }

    // Not knowing is not "not stored": a directory that cannot be read fails, saves nothing.
    void readErrorsAreNotAnswers()
    {
        // This store is never opened, so every query must fail rather than report that no cards
        // exist.
        DirectoryStore closed;
        QVERIFY(!CardExists(closed, "0000000123").ok());
        CardBook book(closed);
        QVERIFY(!book.find("123").ok());
        QVERIFY(!book.check("123", "000100010101", QString(18, u'0')).ok());
        QVERIFY(!cardJobsBelow(closed, "0001").ok());
    }

    // The jobs of a card run: every card below the node, in the order saved, with its room.
    void cardJobs_data()
    {
        QTest::addColumn<QString>("nodeId");
        QTest::addColumn<QStringList>("jobs"); // "card room"
        QTest::newRow("one phone") << "000100010102" << QStringList{"0000000002 0102"};
        QTest::newRow("a block") << "00010001"
                                 << QStringList{"0000000003 0101", "0000000002 0102",
                                                "0000000001 0101"};
        QTest::newRow("a community") << "0001"
                                     << QStringList{"0000000003 0101", "0000000002 0102",
                                                    "0000000004 0101", "0000000001 0101"};
        // Block 00010003 is not stored, so it yields no jobs rather than an error.
        QTest::newRow("a block without cards") << "00010003" << QStringList{};
    }

    void cardJobs()
    {
        QFETCH(QString, nodeId);
        QFETCH(QStringList, jobs);
        // 0F in the first byte ticks floors -1 to -4, and each job must carry this floor set
        // unchanged.
        const QString lift = "0F" + QString(16, u'0');
        // The cards are inserted out of number order, and the expected jobs keep the insertion
        // order. Block 00010001 gets cards 3, 2 and 1, and the community also gets card 4 in its
        // inserted place.
        for (const CardRow &card : {CardRow{"0000000003", "000100010101", lift},
                                    CardRow{"0000000002", "000100010102", lift},
                                    CardRow{"0000000004", "000100020101", lift},
                                    CardRow{"0000000001", "000100010101", lift}})
            QVERIFY(store.insertCard(card).ok());
        const auto items = cardJobsBelow(store, nodeId);
        QVERIFY2(items.ok(), qPrintable(items.error()));
        QStringList texts;
        for (const TCardItem &item : *items) {
            QCOMPARE(item.lift, lift);
            // The room is the last four digits of the owner's id, here 0101 or 0102.
            texts << item.cardnumber + u' ' + item.room;
        }
        QCOMPARE(texts, jobs);
    }

    // The request of a single registration: door station 0001, the next sequence number.
    void registrationRequest_data()
    {
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("lift");
        QTest::addColumn<int>("lastSequence");
        QTest::addColumn<QString>("payload"); // empty: refused
        // The card 87654321 appears in the payload as 05 39 7F B1. It is followed by the next
        // sequence, 00 01, and the room, 01 01.
        QTest::newRow("card 0087654321, room 0101, floors 1 to 4")
            << "0087654321"
            << "000100010101" << liftOfTicked(AllFloors, ticksOf(AllFloors, {"1", "2", "3", "4"}))
            << 0 << "EE 00 01 00 01 5A 00 00 05 39 7F B1 00 01 01 01 00 0F 00 00 00 00 00 00 00";
        QTest::newRow("sequence 65535")
            << "0000000001"
            << "000100010102" << QString(18, u'0') << 65534
            << "EE 00 01 00 01 5A 00 00 00 00 00 01 FF FF 01 02 00 00 00 00 00 00 00 00 00";
        // The sequence wraps from 65535 to 1, skipping 0, and the largest card fills its four
        // bytes with FF.
        QTest::newRow("after 65535 comes 1")
            << "4294967295"
            << "000100010102" << QString(18, u'0') << 65535
            << "EE 00 01 00 01 5A 00 00 FF FF FF FF 00 01 01 02 00 00 00 00 00 00 00 00 00";
        QTest::newRow("card above 4294967295") << "4294967296"
                                               << "000100010101" << QString(18, u'0') << 0 << "";
        // A block, or an empty owner, cannot receive a card, so preparing is refused.
        QTest::newRow("owner is a block") << "0000000001"
                                          << "00010001" << QString(18, u'0') << 0 << "";
        QTest::newRow("no owner") << "0000000001"
                                  << "" << QString(18, u'0') << 0 << "";
    }

    void registrationRequest()
    {
        QFETCH(QString, card);
        QFETCH(QString, owner);
        QFETCH(QString, lift);
        QFETCH(int, lastSequence);
        QFETCH(QString, payload);
        // The state starts with the last sequence used, and prepare must leave it unchanged.
        CardLoginState state;
        state.LoginSequence = lastSequence;
        int writes = 0;
        // The writer counts its calls and always succeeds, so any write during prepare shows up as
        // a nonzero count.
        CardLogin login(
            [&writes](const QByteArray &) {
                ++writes;
                return Status::success();
            },
            state);
        const auto prepared = login.prepare({card, owner, lift});
        QCOMPARE(prepared.ok(), !payload.isEmpty());
        // Preparing sends nothing and takes no sequence number.
        QCOMPARE(writes, 0);
        QCOMPARE(state.LoginSequence, lastSequence);
        QVERIFY(!state.LoginPending);
        if (!prepared)
            return;
        // BuildFrame turns the expected hex, with its blanks removed, into the frame to compare
        // against.
        QCOMPARE(prepared->frame, *BuildFrame(QString(payload).remove(u' ')));
        QCOMPARE(prepared->card, card);
        // The prepared request carries the sequence number that follows, without taking it from
        // the state.
        QCOMPARE(prepared->sequence, nextLoginSequence(lastSequence));
    }
};

// Runs the tests without a GUI application.
QTEST_GUILESS_MAIN(TestCardsCore)
#include "test_core.moc"
