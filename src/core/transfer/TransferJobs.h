#pragma once

// Between the directory and a transfer run: the indoor phones that a download sends, and the
// rows that a read-back stores.

#include "core/common/Result.h"
#include "core/directory/BlockFloors.h"
#include "core/link/DoorCommands.h"
#include "core/store/NodeRow.h"
#include "core/transfer/TransferState.h"

class DirectoryStore;

// The job of an indoor phone's row; an empty or non-numeric number reads as 0.
TIndoorPhoneItem indoorPhoneItem(const NodeRow &row);

// The indoor phones whose Id begins with nodeId (a block's, or the one phone), in host-name
// order: the jobs of a download.
Result<QList<TIndoorPhoneItem>> downloadJobs(const DirectoryStore &store, const QString &nodeId);

// Why a download must not send the phone: the first of its values that breaks the rules of an
// indoor phone of a block with these floors (its host name only when host information is
// sent), as "Indoor phone 0105: hostname "O'Brien" may hold only letters, digits and blanks".
// Empty when it may be sent.
QString downloadRefusal(const TIndoorPhoneItem &phone, bool withHostInfo,
                        const BlockFloors &floors);

// The record a download job sends.
IndoorPhoneRecord recordOf(const TIndoorPhoneItem &job);

// The row of a record read back into the block: Id = block Id + room.
NodeRow readBackRow(const QString &blockId, const ReadBackRecord &record);
