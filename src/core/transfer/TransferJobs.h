#pragma once

// Between the directory and a transfer run: the indoor phones that a download sends, and the
// rows that a read-back stores.

#include "core/common/Result.h"
#include "core/link/DoorCommands.h"
#include "core/store/NodeRow.h"
#include "core/transfer/TransferState.h"

class DirectoryStore;

// The job of an indoor phone's row; an empty or non-numeric number reads as 0.
TIndoorPhoneItem indoorPhoneItem(const NodeRow &row);

// The indoor phones whose Id begins with nodeId (a block's, or the one phone), in host-name
// order: the jobs of a download.
Result<QList<TIndoorPhoneItem>> downloadJobs(const DirectoryStore &store, const QString &nodeId);

// The record a download job sends.
IndoorPhoneRecord recordOf(const TIndoorPhoneItem &job);

// The row of a record read back into the block: Id = block Id + room.
NodeRow readBackRow(const QString &blockId, const ReadBackRecord &record);

// Stores the record under the block, replacing the indoor phone with the same room, all or
// nothing. A record that breaks a rule of an indoor phone of the block (a room that is not four
// digits, a host name the door station should not hold, a floor the block does not have, a
// host name or port another phone uses, ...) is not stored: the Error names the field, the
// value and the rule.
Status storeReadBackRecord(DirectoryStore &store, const QString &blockId,
                           const ReadBackRecord &record);
