// The check of a whole directory against the rules of a valid node.

#include "CoreFixture.h"
#include "OldDirectory.h"

#include "core/directory/BlockRoster.h"
#include "core/directory/DirectoryAudit.h"

namespace {

QStringList linesOf(const DirectoryAudit &audit)
{
    QStringList lines;
    for (const Violation &violation : audit.violations)
        lines << violation.line();
    return lines;
}

} // namespace

class TestDirectoryAudit : public QObject
{
    Q_OBJECT

private slots:
    void soundDirectoryHasNoProblems()
    {
        CoreFixture f;
        const auto audit = auditDirectory(f.store);
        QVERIFY2(audit.ok(), qPrintable(audit.error()));
        QCOMPARE(linesOf(*audit), QStringList());
        QCOMPARE(audit->summary(), QString("%1 nodes checked, 0 problems").arg(86));
    }

    void oldDirectoryListsEveryProblem()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("old.mdb");
        writeOldDirectory(file);
        DirectoryStore store;
        QVERIFY(store.open(file).ok());
        const auto audit = auditDirectory(store);
        QVERIFY2(audit.ok(), qPrintable(audit.error()));
        QCOMPARE(linesOf(*audit), OldDirectoryProblems);
        QCOMPARE(audit->summary(), QString("12 nodes checked, 18 problems"));

        // Below one block: its rows and its phones' cards, checked against the whole block.
        const auto blockA = auditDirectory(store, "00010001");
        QCOMPARE(blockA->nodesChecked, 7);
        QCOMPARE(linesOf(*blockA).size(), 14);
        QCOMPARE(linesOf(*blockA).first(), OldDirectoryProblems.first());
        const auto adams = auditDirectory(store, "000100010102");
        QCOMPARE(linesOf(*adams), OldDirectoryProblems.mid(1, 2));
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
