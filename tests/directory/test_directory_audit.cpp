// The check of a whole directory against the rules of a valid node.

#include "CoreFixture.h"
#include "OldDirectory.h"

#include "core/directory/BlockRoster.h"
#include "core/directory/DirectoryAudit.h"

namespace {

// The check's outcome and the lines its sink was handed, in the order handed.
struct Checked
{
    Result<DirectoryAudit> audit;
    QStringList lines;
};

Checked check(const DirectoryStore &store, const QString &underId = {})
{
    QStringList lines;
    auto audit = auditDirectory(
        store, underId, [&lines](const Violation &violation) { lines << violation.line(); });
    return {std::move(audit), lines};
}

} // namespace

class TestDirectoryAudit : public QObject
{
    Q_OBJECT

private slots:
    void soundDirectoryHasNoProblems()
    {
        CoreFixture f;
        const Checked checked = check(f.store);
        QVERIFY2(checked.audit.ok(), qPrintable(checked.audit.error()));
        QCOMPARE(checked.lines, QStringList());
        QCOMPARE(checked.audit->summary(), QString("%1 nodes checked, 0 problems").arg(86));
    }

    void oldDirectoryListsEveryProblem()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("old.mdb");
        writeOldDirectory(file);
        DirectoryStore store;
        QVERIFY(store.open(file).ok());
        const Checked all = check(store);
        QVERIFY2(all.audit.ok(), qPrintable(all.audit.error()));
        QCOMPARE(all.lines, OldDirectoryProblems);
        QCOMPARE(all.audit->summary(), QString("12 nodes checked, 18 problems"));

        // Below one block: its rows and its phones' cards, checked against the whole block.
        const Checked blockA = check(store, "00010001");
        QCOMPARE(blockA.audit->nodesChecked, 7);
        QCOMPARE(blockA.audit->problems, 14);
        QCOMPARE(blockA.lines.size(), 14);
        QCOMPARE(blockA.lines.first(), OldDirectoryProblems.first());
        QCOMPARE(check(store, "000100010102").lines, OldDirectoryProblems.mid(1, 2));

        // A window shows the first lines and how many more.
        AuditExcerpt excerpt(2);
        QVERIFY(auditDirectory(store, {}, excerpt.sink()).ok());
        QCOMPARE(excerpt.report(*all.audit),
                 "The directory holds 18 problems that a door station would refuse (12 nodes "
                 "checked):\n" +
                     OldDirectoryProblems.mid(0, 2).join(u'\n') +
                     "\n... and 16 more; \"intercomctl check\" lists them all.");
    }

    // The check holds one block at a time: each block's phones are counted against their own
    // block only, and a phone after them whose block is missing is reported as such.
    void blocksAreCheckedOneAfterAnother()
    {
        QTemporaryDir dir;
        DirectoryStore store;
        QVERIFY(store.open(dir.filePath("full.mdb")).ok());
        QVERIFY(store.insertNode(coreNode("0001", NodeKind::Community, "Green Park")).ok());
        for (const QString block : {"00010001", "00010002"}) {
            QVERIFY(store.insertNode(coreNode(block, NodeKind::Block, block)).ok());
            for (int i = 0; i < 251; ++i)
                QVERIFY(store
                            .insertNode(
                                coreNode(block + QString::number(1000 + i), NodeKind::IndoorPhone,
                                         QChar(u'A' + i % 20) + QString::number(i),
                                         QString::number(1 + i / 4), QString::number(1 + i % 4)))
                            .ok());
        }
        QVERIFY(store.insertNode(coreNode("000100030101", NodeKind::IndoorPhone, "Wes")).ok());
        const Checked checked = check(store);
        QCOMPARE(checked.lines,
                 (QStringList{"000100011250  phones  251  a block holds at most 250 indoor phones",
                              "000100021250  phones  251  a block holds at most 250 indoor phones",
                              "000100030101  Id  000100030101  lies under no block: there is no "
                              "block 00010003"}));
        QCOMPARE(checked.audit->summary(), QString("506 nodes checked, 3 problems"));
    }

    // What matrix input once made: 302 phones in a block, 78 host names with the initial A.
    // The 41st name with an initial and the 251st phone on are reported, each once.
    void limitsOfABlock()
    {
        NodeRow block;
        block.Id = "00010001";
        block.type = NodeKind::Block;
        block.upfloor = "64";
        block.downfloor = "0";
        QList<NodeRow> phones;
        for (int i = 0; i < 252; ++i) {
            NodeRow phone;
            phone.Id = block.Id + QString::number(1000 + i);
            phone.EquipNum = phone.Id.right(4);
            phone.type = NodeKind::IndoorPhone;
            phone.Username =
                (i < 41 ? QString("A") : QString(QChar(u'B' + i % 20))) + QString::number(i);
            phone.MacNO = QString::number(1 + i / 4);
            phone.MacPort = QString::number(1 + i % 4);
            phone.pwd = "6824";
            phone.ring = "1";
            phone.upfloor = "1";
            phones << phone;
        }
        BlockRoster roster(block);
        QStringList found;
        for (const NodeRow &phone : phones) {
            for (const Violation &v : roster.violations(phone))
                found << phone.EquipNum + " " + fieldKey(v.field) + " " + v.value;
            roster.put(phone);
        }
        QCOMPARE(found, (QStringList{"1040 hostname A40", "1250 phones 251", "1251 phones 252"}));
    }
};

QTEST_GUILESS_MAIN(TestDirectoryAudit)
#include "test_directory_audit.moc"
