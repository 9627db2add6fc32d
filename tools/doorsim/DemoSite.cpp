/*
 * Builds a demo home: a new directory database holding one community, three blocks with their
 * indoor phones and a few cards, and door stations in a simulator loaded with the phones each
 * block's download leaves. writeDirectory fills the store in one transaction; build then runs each
 * block's download jobs through phonesDownloaded and hands the resulting phones to the simulator,
 * changing Block B's list and clearing Block C's so the stations differ from the directory.
 */
#include "DemoSite.h"

#include "core/common/ProgramFolder.h"
#include "core/link/Unit_funcs.h"
#include "core/store/DirectoryStore.h"
#include "core/transfer/TransferJobs.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace DemoSite {

namespace {

const QString Community = QStringLiteral("0001");

struct Block
{
    QString number; // and its door station's number, gate 1
    QString name;
    QStringList rooms; // "0101 Adams"
};

// The first two digits of each room become the phone's upfloor, and its position in the list its
// MacNO and MacPort in writeDirectory.
const Block Blocks[] = {
    {QStringLiteral("0001"),
     QStringLiteral("Block A"),
     {QStringLiteral("0101 Adams"), QStringLiteral("0102 Baker"), QStringLiteral("0103 Clark"),
      QStringLiteral("0104 Davis"), QStringLiteral("0201 Evans"), QStringLiteral("0202 Fox"),
      QStringLiteral("0203 Green"), QStringLiteral("0204 Hill"), QStringLiteral("0301 Irwin"),
      QStringLiteral("0302 Jones"), QStringLiteral("0303 King"), QStringLiteral("0304 Lee")}},
    {QStringLiteral("0002"),
     QStringLiteral("Block B"),
     {QStringLiteral("0101 Moore"), QStringLiteral("0102 Nash"), QStringLiteral("0103 Owen"),
      QStringLiteral("0104 Price"), QStringLiteral("0201 Quinn"), QStringLiteral("0202 Reed"),
      QStringLiteral("0203 Scott"), QStringLiteral("0204 Turner")}},
    {QStringLiteral("0003"),
     QStringLiteral("Block C"),
     {QStringLiteral("0101 Usher"), QStringLiteral("0102 Vance"), QStringLiteral("0201 Walsh"),
      QStringLiteral("0202 Young"), QStringLiteral("0301 Zane"), QStringLiteral("0302 Abbot")}},
};

// Cards of Block A's residents: card number, room, the floors it reaches by lift.
const std::tuple<const char *, const char *, QList<int>> Cards[] = {
    {"0005397041", "0101", {1}},
    {"0005397042", "0101", {-1, 1}},
    {"0012888310", "0203", {2}},
    {"0012888311", "0302", {1, 2, 3}},
};

// Defaults shared by every node: id, number, type and names from the arguments, host name equal to
// the name, MacNO, MacPort and ring 1, pwd 6824; callers override the fields that differ.
NodeRow node(const QString &id, const QString &number, int type, const QString &name)
{
    NodeRow row;
    row.Id = id;
    row.EquipNum = number;
    row.type = type;
    row.cn_name = name;
    row.Username = name;
    row.MacNO = QStringLiteral("1");
    row.MacPort = QStringLiteral("1");
    row.pwd = QStringLiteral("6824");
    row.ring = QStringLiteral("1");
    return row;
}

Status writeDirectory(DirectoryStore &store)
{
    // Ids nest by concatenation: the community is 0001, Block A 00010001, and its room 0102
    // 000100010102.
    NodeRow community =
        node(Community, Community, NodeKind::Community, QStringLiteral("Demo Park"));
    // The first failing insert ends the walk and its Status is returned unchanged.
    if (Status added = store.insertNode(community); !added)
        return added;
    for (const Block &block : Blocks) {
        NodeRow row = node(Community + block.number, block.number, NodeKind::Block, block.name);
        row.upfloor = QStringLiteral("3");
        row.downfloor = QStringLiteral("1");
        if (Status added = store.insertNode(row); !added)
            return added;
        for (int i = 0; i < block.rooms.size(); ++i) {
            const QString room = block.rooms[i].section(u' ', 0, 0);
            NodeRow phone = node(row.Id + room, room, NodeKind::IndoorPhone, room);
            phone.Username = block.rooms[i].section(u' ', 1);
            // Four phones per MacNO: i = 5, the sixth room, gets MacNO 2 and MacPort 2.
            phone.MacNO = QString::number(1 + i / 4);
            phone.MacPort = QString::number(1 + i % 4);
            // Room 0203 gives upfloor 2.
            phone.upfloor = QString::number(room.left(2).toInt());
            phone.downfloor = QStringLiteral("0");
            if (Status added = store.insertNode(phone); !added)
                return added;
        }
        // Set after the block's phones are in the store; the station's number equals the block's
        // number, with gate 1.
        if (Status kept = store.setDoorStation(row.Id, block.number, QStringLiteral("1")); !kept)
            return kept;
    }
    for (const auto &[number, room, floors] : Cards) {
        FloorFlags flags{};
        for (int floor : floors)
            flags[floor < 0 ? -floor - 1 : floor + 7] = 1;
        // Every card belongs to a room of the first block, Block A.
        const CardRow card{QString::fromLatin1(number),
                           Community + Blocks[0].number + QString::fromLatin1(room),
                           PackFloorBits(flags)};
        if (Status added = store.insertCard(card); !added)
            return added;
    }
    return Status::success();
}

} // namespace

QString home()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/intercom-tools-demo/");
}

Status build(const QString &home, DoorStationSimulator &simulator)
{
    const ProgramFolder folder(home);
    const QString database = folder.databaseFile();
    // The database and its journal are both removed so the demo starts from an empty directory; a
    // file that exists but cannot be removed ends the build.
    for (const QString &file : {database, database + QStringLiteral("-journal")}) {
        if (QFile::exists(file) && !QFile::remove(file))
            return Error{QStringLiteral("The demo's directory %1 cannot be made anew.")
                             .arg(QDir::toNativeSeparators(database))};
    }
    DirectoryStore store;
    if (Status opened = store.open(database); !opened)
        return opened;
    // The whole directory is written through one inTransaction call, and its first failure is
    // returned.
    if (Status written = store.inTransaction([&] { return writeDirectory(store); }); !written)
        return written;

    simulator.setOnlyDeclaredStations(true);
    for (const Block &block : Blocks) {
        // The station code is the block number followed by 01, for example 000101 for Block A.
        const QString code = block.number + QStringLiteral("01");
        // The block's download jobs, played through phonesDownloaded for that code, give the
        // phones the station holds.
        const auto phones = downloadJobs(store, Community + block.number);
        if (!phones)
            return phones.failure();
        const auto played = phonesDownloaded(*phones, code);
        if (!played)
            return played.failure();
        QVector<StoredPhone> held = played.value();
        if (block.name == QStringLiteral("Block B")) {
            // Changed at the door station since: another password, and a room taken away.
            held[1].password = QStringLiteral("1234");
            held.removeAt(6);
        } else if (block.name == QStringLiteral("Block C")) {
            held.clear(); // never downloaded
        }
        // Each station is added before its phones are set on it.
        simulator.addStation(code);
        simulator.setPhones(code, held);
    }
    return Status::success();
}

} // namespace DemoSite
