// The handover report: what it reads of a small directory (the blocks of the node asked for,
// their door stations and last checks, phones, cards with their floors as text), and the PDF it
// writes, read back with pdftotext.

#include "DirectoryFixture.h"
#include "PdfText.h"

#include "core/link/Unit_funcs.h"
#include "core/report/HandoverReport.h"
#include "core/report/ReportPdf.h"

#include <QFileInfo>
#include <QRegularExpression>

using namespace HandoverReport;

namespace {

// Ids are a 4-digit community followed by a 4-digit block: A and B belong to community 0001, C to
// 0002.
const QString BlockA = QStringLiteral("00010001");
const QString BlockB = QStringLiteral("00010002");
const QString BlockC = QStringLiteral("00020001");

// Sets one flag per floor. Basement -n goes to index n-1, and floor n goes to MaxFloorsBelow + n -
// 1, so basements come first. PackFloorBits turns the flags into the lift text the store keeps.
QString liftOf(const QList<int> &floors)
{
    FloorFlags flags{};
    for (int floor : floors)
        flags[floor < 0 ? -floor - 1 : NodeLimits::MaxFloorsBelow + floor - 1] = 1;
    return PackFloorBits(flags);
}

// Both ends are included: range(1, 4) gives 1, 2, 3, 4.
QList<int> range(int from, int to)
{
    QList<int> floors;
    for (int floor = from; floor <= to; ++floor)
        floors << floor;
    return floors;
}

// Card numbers are ten digits with leading zeros: card(7) is 0000000007.
QString card(int n)
{
    return QString::number(n).rightJustified(10, u'0');
}

// The floors of the cards of room 0101 in Block A (18 floors above ground, 2 below), by card.
struct FloorsCase
{
    const char *name;
    QString lift;
    QString text;
};
// Card i+1 gets case i, so this list order is the order floorsOfACardAsText checks. "all" needs
// every floor of the block, both basements included. Floor 19 is beyond Block A's 18, so that case
// lists runs instead, and consecutive floors are written as from-to.
const QList<FloorsCase> FloorsCases = {
    {"a run and a basement", liftOf(range(1, 4) << -1), QStringLiteral("1-4,-1")},
    {"every floor of the block", liftOf(range(1, 18) << -1 << -2), QStringLiteral("all")},
    {"no floor", liftOf({}), QStringLiteral("none")},
    {"single floors", liftOf({1, 3, 5}), QStringLiteral("1,3,5")},
    {"basements only", liftOf({-1, -2}), QStringLiteral("-1,-2")},
    {"every floor and one beyond", liftOf(range(1, 19) << -1 << -2), QStringLiteral("1-19,-1,-2")},
    {"above ground only", liftOf(range(1, 18)), QStringLiteral("1-18")},
    {"not hexadecimal", QStringLiteral("XYZ"), QStringLiteral("unreadable (XYZ)")},
};

// Whether a line of the text holds the cells in order, as pdftotext lays a table row out.
bool hasRow(const QString &text, const QStringList &cells)
{
    // Cells are escaped so texts such as -1 or (2) match literally. Between cells any run of
    // whitespace is allowed. The outer anchors stop a cell matching part of a longer word, such as
    // 1 inside 10.
    QStringList escaped;
    for (const QString &cell : cells)
        escaped << QRegularExpression::escape(cell);
    return QRegularExpression(QStringLiteral("(^|\\s)") + escaped.join(QStringLiteral("\\s+")) +
                                  QStringLiteral("(\\s|$)"),
                              QRegularExpression::MultilineOption)
        .match(text)
        .hasMatch();
}

// Block ids in list order, for comparing against an expected order.
QStringList ids(const QList<Block> &blocks)
{
    QStringList found;
    for (const Block &block : blocks)
        found << block.row.Id;
    return found;
}

// Node ids in list order, used for the communities of a report.
QStringList ids(const QList<NodeRow> &nodes)
{
    QStringList found;
    for (const NodeRow &node : nodes)
        found << node.Id;
    return found;
}

} // namespace

class TestReport : public QObject
{
    Q_OBJECT

    QTemporaryDir home;
    // home is declared before store, so the folder outlives the store that keeps its file there.
    DirectoryStore store;

    // On failure the error is printed and an empty Report is returned, so the caller's comparison
    // fails with the reason in the log.
    Report collected(const QString &nodeId, const Options &options = {})
    {
        const auto report = collect(store, nodeId, options);
        if (!report)
            qWarning() << report.error();
        return report ? *report : Report{};
    }

    // Returns the PDF's path, or an empty string when writing failed.
    QString written(const Report &report, const QString &name)
    {
        const QString file = home.filePath(name);
        const Status done = ReportPdf::write(report, file);
        if (!done)
            qWarning() << done.error();
        return done ? file : QString();
    }

private slots:
    // Green Park: Block A (door station 1, last verify found two differences) with three phones
    // and cards of room 0101 for every floors case, and a card whose phone is gone; Block B,
    // empty, its door station never checked. River Side: Block C with one phone, no door station.
    void initTestCase()
    {
        QVERIFY(store.open(home.filePath(QStringLiteral("indoorphone.mdb"))).ok());
        // Order matters here: rows[3] is Baker, the phone that is given a password below.
        QList<NodeRow> rows = {
            fixtureNode("0001", NodeKind::Community, "Green Park"),
            fixtureNode(BlockA, NodeKind::Block, "Block A"),
            fixtureNode("000100010101", NodeKind::IndoorPhone, "0101", "Adams", "1"),
            fixtureNode("000100010102", NodeKind::IndoorPhone, "0102", "Baker", "1", "2"),
            fixtureNode("000100010201", NodeKind::IndoorPhone, "0201", "Clark", "-2", "3"),
            fixtureNode(BlockB, NodeKind::Block, "Block B"),
            fixtureNode("0002", NodeKind::Community, "River Side"),
            fixtureNode(BlockC, NodeKind::Block, "Block C"),
            fixtureNode("000200010101", NodeKind::IndoorPhone, "0101", "Dan", "3"),
        };
        rows[3].pwd = QStringLiteral("1357");
        for (const NodeRow &row : rows)
            QVERIFY(store.insertNode(row).ok());
        // Cards 1 to 8 all go to Adams in room 0101. Card 90 goes to room 0909, for which no phone
        // exists.
        for (int i = 0; i < FloorsCases.size(); ++i)
            QVERIFY(store.insertCard({card(i + 1), "000100010101", FloorsCases[i].lift}).ok());
        QVERIFY(store.insertCard({card(90), "000100010909", liftOf({2})}).ok());

        QVERIFY(store.setDoorStation(BlockA, "0001", "1").ok());
        // Each line of details holds room, finding and details separated by two spaces. The second
        // line has no details.
        QVERIFY(store
                    .recordCheck(BlockA, "2026-12-13 05:23:01", "differs (2)",
                                 "0102  differs  pwd directory=1357 station=1234\n"
                                 "record 7  not answered")
                    .ok());
        // Block B gets a door station but no check, so its last check reads never.
        QVERIFY(store.setDoorStation(BlockB, "0002", "1").ok());
    }

    void collectsTheBlocksOfTheNode_data()
    {
        QTest::addColumn<QString>("nodeId");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("blocks");
        QTest::addColumn<QStringList>("communities");
        QTest::addColumn<QString>("totals");
        // The 8 cards of room 0101 plus card 90 give 9. A single block is written in the singular.
        QTest::newRow("community") << "0001"
                                   << "Green Park" << QStringList{BlockA, BlockB}
                                   << QStringList{"0001"} << "2 blocks, 3 indoor phones, 9 cards";
        QTest::newRow("empty block") << BlockB << "Block B" << QStringList{BlockB}
                                     << QStringList{"0001"} << "1 block, 0 indoor phones, 0 cards";
        // An indoor phone id reports the whole block it belongs to.
        QTest::newRow("indoor phone stands for its block")
            << "000100010102"
            << "Block A" << QStringList{BlockA} << QStringList{"0001"}
            << "1 block, 3 indoor phones, 9 cards";
        // An empty id means every community in the directory.
        QTest::newRow("whole directory")
            << ""
            << "All communities" << QStringList{BlockA, BlockB, BlockC}
            << QStringList{"0001", "0002"} << "3 blocks, 4 indoor phones, 9 cards";
    }
    void collectsTheBlocksOfTheNode()
    {
        QFETCH(QString, nodeId);
        QFETCH(QString, title);
        QFETCH(QStringList, blocks);
        QFETCH(QStringList, communities);
        QFETCH(QString, totals);
        const Report report = collected(nodeId);
        QCOMPARE(report.title, title);
        QCOMPARE(ids(report.blocks), blocks);
        QCOMPARE(ids(report.communities), communities);
        QCOMPARE(report.totalsText(), totals);
        for (const Block &block : report.blocks)
            QCOMPARE(block.communityName,
                     block.row.Id.startsWith("0001") ? "Green Park" : "River Side");
    }

    void collectsGivenBlocksInTheirOrder()
    {
        // An unknown id such as 00099999 is skipped without failing. The rest keep the order
        // given, and the title joins their community names.
        const auto report = collectBlocks(store, {BlockB, "00099999", BlockC, BlockA}, {});
        QVERIFY(report.ok());
        QCOMPARE(ids(report->blocks), (QStringList{BlockB, BlockC, BlockA}));
        QCOMPARE(ids(report->communities), (QStringList{"0001", "0002"}));
        QCOMPARE(report->title, "Green Park, River Side");
    }

    void refusesAnIdOfNoNode()
    {
        const auto report = collect(store, "0009", {});
        QVERIFY(!report.ok());
        QVERIFY(report.error().contains("0009"));
    }

    void blockWithItsDoorStationPhonesAndCards()
    {
        // A title is given and passwords are included.
        const Report report = collected(BlockA, {QStringLiteral("Handover"), true, {}});
        QCOMPARE(report.title, "Handover");
        const Block &block = report.blocks.first();
        QCOMPARE(block.doorStationText(), "station 1 gate 1");
        QCOMPARE(block.lastCheckText(), "2026-12-13 05:23:01");
        QCOMPARE(block.outcomeText(), "differs (2)");

        QCOMPARE(block.phones.size(), 3);
        // phones[1] is Baker in room 0102, the phone with password 1357.
        const Phone &baker = block.phones[1];
        QCOMPARE((QStringList{baker.room, baker.hostName, baker.floor, baker.distributor,
                              baker.port, baker.ring, baker.password}),
                 (QStringList{"0102", "Baker", "1", "1", "2", "1", "1357"}));
        QCOMPARE(block.phones[0].cards, int(FloorsCases.size()));
        QCOMPARE(block.phones[1].cards, 0);
        // Card 90, whose phone does not exist, still lists under the block, with its room marked.
        QCOMPARE(block.cards.last().room, "0909 (no indoor phone)");

        QCOMPARE(block.differences.size(), 2);
        QCOMPARE((QStringList{block.differences[0].room, block.differences[0].finding,
                              block.differences[0].details}),
                 (QStringList{"0102", "differs", "pwd directory=1357 station=1234"}));
        QCOMPARE((QStringList{block.differences[1].room, block.differences[1].finding}),
                 (QStringList{"record 7", "not answered"}));
        // Without passwords, a difference that names a password keeps only the field name.
        QCOMPARE(collected(BlockA).blocks.first().differences.first().details, "pwd (not shown)");

        // Without the option the passwords are not even read.
        const Report withoutPasswords = collected(BlockA);
        for (const Phone &phone : withoutPasswords.blocks.first().phones)
            QVERIFY(phone.password.isEmpty());
        const Block never = collected(BlockB).blocks.first();
        QCOMPARE((QStringList{never.lastCheckText(), never.outcomeText()}),
                 (QStringList{"never", ""}));
        // Block C has no door station at all, so station is empty.
        QVERIFY(!collected(BlockC).blocks.first().station);
    }

    void floorsOfACardAsText_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        for (int i = 0; i < FloorsCases.size(); ++i)
            QTest::newRow(FloorsCases[i].name) << i << FloorsCases[i].text;
    }
    void floorsOfACardAsText()
    {
        QFETCH(int, index);
        // Index i is card i+1, as initTestCase inserted them.
        const Block block = collected(BlockA).blocks.first();
        QCOMPARE(block.cards.at(index).number, card(index + 1));
        QFETCH(QString, text);
        QCOMPARE(block.cards.at(index).floors, text);
    }

    void pdfTellsWhatTheDirectoryHolds_data()
    {
        QTest::addColumn<bool>("withPasswords");
        QTest::newRow("without passwords") << false;
        QTest::newRow("with passwords") << true;
    }
    void pdfTellsWhatTheDirectoryHolds()
    {
        QFETCH(bool, withPasswords);
        const QString file = written(collected("0001", {{}, withPasswords, {}}), "site.pdf");
        QVERIFY(!file.isEmpty());
        const QStringList pages = pdfPages(file);
        // Pages are the summary, then one per block of Green Park; Block C belongs to the other
        // community.
        QCOMPARE(pages.size(), 3); // the summary, Block A, Block B
        const QString text = pages.join(u'\n');

        QVERIFY(pages[0].contains("Green Park"));
        QVERIFY(hasRow(pages[0], {BlockA, "Block A", "3", "9", "station 1 gate 1"}));
        QVERIFY(hasRow(pages[0], {BlockB, "Block B", "0", "0", "station 2 gate 1", "never"}));
        QVERIFY2(pages[0].contains("differs (2)"), qPrintable(pages[0]));
        for (int page = 0; page < pages.size(); ++page) {
            QVERIFY(pages[page].contains(QStringLiteral("Page %1 of 3").arg(page + 1)));
            // Each page is counted in its footer. The heading with the community name appears on
            // every page except the summary.
            QCOMPARE(pages[page].contains("Green Park \u2014 handover report"), page > 0);
        }

        QStringList adams = {"0101", "Adams", "1", "1", "1", "1"};
        QStringList baker = {"0102", "Baker", "1", "1", "2", "1"};
        if (withPasswords) {
            adams << "6824";
            baker << "1357";
        }
        // The last cell is the phone's card count, after the password when one is shown.
        QVERIFY(hasRow(pages[1], adams << "8"));
        QVERIFY(hasRow(pages[1], baker << "0"));
        QVERIFY(hasRow(pages[1], {card(1), "0101", "1-4,-1"}));
        QVERIFY(hasRow(pages[1], {card(2), "0101", "all"}));
        QVERIFY(hasRow(pages[1],
                       {"0102", "differs",
                        withPasswords ? "pwd directory=1357 station=1234" : "pwd (not shown)"}));
        QVERIFY(hasRow(pages[1], {"record 7", "not answered"}));
        QCOMPARE(pages[1].contains("Password"), withPasswords);
        // With the option off, a password must not appear anywhere in the PDF, not just in the
        // phone table.
        QCOMPARE(text.contains("6824"), withPasswords);
        QCOMPARE(text.contains("1357"), withPasswords);
        QVERIFY(pages[2].contains("No indoor phones."));
        QVERIFY(pages[2].contains("No cards."));
    }

    void pdfOfAnEmptyBlock()
    {
        const QString file = written(collected(BlockB), "empty.pdf");
        const QStringList pages = pdfPages(file);
        // One summary page and one block page. A block never checked has no Differences section.
        QCOMPARE(pages.size(), 2);
        QVERIFY(hasRow(pages[0], {"Blocks", "1", "Indoor phones", "0"}));
        QVERIFY(pages[1].contains("No indoor phones."));
        QVERIFY(pages[1].contains("No cards."));
        QVERIFY(!pages[1].contains("Differences"));
    }

    // Names in Chinese and Cyrillic come out as text, not as pictures of it.
    void namesBeyondLatin1AreText()
    {
        QTemporaryDir other;
        DirectoryStore site;
        QVERIFY(site.open(other.filePath("indoorphone.mdb")).ok());
        QVERIFY(site.insertNode(fixtureNode("0001", NodeKind::Community, "绿园小区")).ok());
        QVERIFY(site.insertNode(fixtureNode("00010001", NodeKind::Block, "Блок Б")).ok());
        QVERIFY(site.insertNode(fixtureNode("000100010101", NodeKind::IndoorPhone, "0101", "Ådne"))
                    .ok());
        const auto report = collect(site, "0001", {});
        QVERIFY(report.ok());
        const QString file = written(*report, "names.pdf");
        const QString text = pdfPages(file).join(u'\n');
        QVERIFY(text.contains("绿园小区"));
        QVERIFY(text.contains("Блок Б"));
        QVERIFY(text.contains("Ådne"));
    }

    // A block of 120 phones fills more than a page: each page of its table starts with the
    // table's heading row.
    void longTableRepeatsItsHeadingRow()
    {
        QTemporaryDir other;
        DirectoryStore site;
        QVERIFY(site.open(other.filePath("indoorphone.mdb")).ok());
        QVERIFY(site.insertNode(fixtureNode("0001", NodeKind::Community, "Tall")).ok());
        QVERIFY(site.insertNode(fixtureNode("00010001", NodeKind::Block, "Tower")).ok());
        for (int i = 0; i < 120; ++i) {
            // Four rooms on each of 30 floors: i=0 gives 0101 and i=119 gives 3004, with host
            // names H0 to H119.
            const QString room =
                QString::number((i / 4 + 1) * 100 + i % 4 + 1).rightJustified(4, u'0');
            QVERIFY(site.insertNode(fixtureNode("00010001" + room, NodeKind::IndoorPhone, room,
                                                QStringLiteral("H%1").arg(i)))
                        .ok());
        }
        const auto report = collect(site, "00010001", {});
        QVERIFY(report.ok());
        const QStringList pages = pdfPages(written(*report, "tall.pdf"));
        QVERIFY(pages.size() >= 3);
        int withPhones = 0;
        // Every page after the summary that holds host names must carry the table's heading row.
        for (const QString &page : pages.mid(1)) {
            if (!QRegularExpression("H\\d+").match(page).hasMatch())
                continue;
            ++withPhones;
            QVERIFY(hasRow(page, {"Room", "Host name", "Floor", "Distributor", "Port"}));
        }
        // Two or more such pages prove the table split, and H119 shows no row was lost.
        QVERIFY(withPhones >= 2);
        QVERIFY(pages.join(u'\n').contains("H119"));
    }

    void unwritableFileIsRefusedAndLeavesNothing()
    {
        const QString file = home.filePath("no-such-folder/site.pdf");
        const Status done = ReportPdf::write(collected("0001"), file);
        QVERIFY(!done.ok());
        QVERIFY(done.error().contains("site.pdf"));
        // The failure names the file and leaves no partial PDF behind.
        QVERIFY(!QFileInfo::exists(file));
    }
};

QTEST_MAIN(TestReport)
#include "test_report.moc"
