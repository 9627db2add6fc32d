/*
 * Converts between directory rows and transfer jobs. Rows of indoor phones become download jobs,
 * and a job is checked against the indoor-phone rules before it is sent, then turned into the
 * record a download sends. A record read back becomes a row of the block. downloadJobs fetches the
 * rows from the store and maps each one through indoorPhoneItem.
 */
#include "core/transfer/TransferJobs.h"

#include "core/directory/NodeRules.h"
#include "core/store/DirectoryStore.h"
#include "core/store/NodeId.h"

TIndoorPhoneItem indoorPhoneItem(const NodeRow &row)
{
    TIndoorPhoneItem job;
    job.Id = row.Id;
    job.EquipNum = row.EquipNum;
    job.UserName = row.Username;
    // The row keeps distributor, port and floor as text, and toInt turns any of them that is empty
    // or non-numeric into 0.
    job.MacNo = row.MacNO.toInt();
    job.MacPort = row.MacPort.toInt();
    job.pwd = row.pwd;
    job.ring = row.ring;
    job.upfloor = row.upfloor.toInt();
    return job;
}

Result<QList<TIndoorPhoneItem>> downloadJobs(const DirectoryStore &store, const QString &nodeId)
{
    auto rows = store.indoorPhonesByHostName(nodeId);
    // A failed store lookup is passed back unchanged, and no jobs are built.
    if (!rows)
        return rows.failure();
    QList<TIndoorPhoneItem> jobs;
    jobs.reserve(rows->size());
    for (const NodeRow &row : *rows)
        jobs.append(indoorPhoneItem(row));
    return jobs;
}

QString downloadRefusal(const TIndoorPhoneItem &phone, bool withHostInfo, const BlockFloors &floors)
{
    // Every check is evaluated up front, in this order. The host-name check becomes an empty
    // Refusal when host information is not sent, so it can never refuse. Numbers are checked again
    // as text, so a 0 from an unreadable field is checked as "0".
    const Refusal checks[] = {
        NodeRules::room(phone.EquipNum),
        withHostInfo ? NodeRules::hostName(phone.UserName) : Refusal(),
        NodeRules::distributor(QString::number(phone.MacNo)),
        NodeRules::port(QString::number(phone.MacPort)),
        NodeRules::password(phone.pwd),
        NodeRules::ring(phone.ring),
        NodeRules::floor(QString::number(phone.upfloor), floors),
    };
    // The first refusal in array order wins: a phone with both a bad room and a bad port reports
    // only the room.
    for (const Refusal &broken : checks) {
        if (broken)
            return QStringLiteral("Indoor phone %1: %2").arg(phone.EquipNum, broken->reason());
    }
    return {};
}

IndoorPhoneRecord recordOf(const TIndoorPhoneItem &job)
{
    IndoorPhoneRecord record;
    record.hostName = job.UserName;
    record.room = job.EquipNum;
    record.distributor = job.MacNo;
    record.port = job.MacPort;
    record.password = job.pwd;
    record.ring = job.ring;
    record.floor = job.upfloor;
    return record;
}

NodeRow readBackRow(const QString &blockId, const ReadBackRecord &record)
{
    NodeRow row;
    // The Id joins the block's Id and the room, so reading the same room again gives the same Id.
    row.Id = NodeId::childOf(blockId, record.room);
    row.EquipNum = record.room;
    row.type = NodeKind::IndoorPhone;
    row.cn_name = record.room;
    row.Username = record.hostName;
    row.MacNO = record.distributor;
    row.MacPort = record.port;
    row.pwd = record.password;
    row.ring = record.ring;
    // The record's floor is a number and the row keeps it as text.
    row.upfloor = QString::number(record.floor);
    return row;
}
