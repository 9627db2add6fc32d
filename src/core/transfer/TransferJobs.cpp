#include "core/transfer/TransferJobs.h"

#include "core/directory/BlockRoster.h"
#include "core/store/DirectoryStore.h"
#include "core/store/NodeId.h"

TIndoorPhoneItem indoorPhoneItem(const NodeRow &row)
{
    TIndoorPhoneItem job;
    job.Id = row.Id;
    job.EquipNum = row.EquipNum;
    job.UserName = row.Username;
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
    if (!rows)
        return rows.failure();
    QList<TIndoorPhoneItem> jobs;
    jobs.reserve(rows->size());
    for (const NodeRow &row : *rows)
        jobs.append(indoorPhoneItem(row));
    return jobs;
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
    row.Id = NodeId::childOf(blockId, record.room);
    row.EquipNum = record.room;
    row.type = NodeKind::IndoorPhone;
    row.cn_name = record.room;
    row.Username = record.hostName;
    row.MacNO = record.distributor;
    row.MacPort = record.port;
    row.pwd = record.password;
    row.ring = record.ring;
    row.upfloor = QString::number(record.floor);
    return row;
}

Status storeReadBackRecord(DirectoryStore &store, const QString &blockId,
                           const ReadBackRecord &record)
{
    const NodeRow row = readBackRow(blockId, record);
    const auto roster = BlockRoster::load(store, blockId);
    if (!roster)
        return roster.failure();
    // The record takes the place of the phone with the same room, and is checked as that
    // phone would be.
    if (const Refusal broken = roster->firstViolation(row, row.Id))
        return Error{broken->reason()};
    return store.replaceIndoorPhone(row);
}
