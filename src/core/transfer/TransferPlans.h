#pragma once

// What a Down or a Verify of a node sends, read from the directory in one place for the
// windows, intercomctl and the sync.

#include "core/common/Result.h"
#include "core/transfer/TransferEngine.h"

class DirectoryStore;

// The download of a block's indoor phones, or of one phone, into the door station: its jobs in
// the order they go and the block's floors they are checked against.
Result<TransferEngine::Download> downloadOf(const DirectoryStore &store, const QString &nodeId,
                                            const QString &stationCode, bool clearFirst,
                                            bool withHostInfo);

// The verify of a block against the door station: its indoor phones as the directory has them.
Result<TransferEngine::Verify> verifyOf(const DirectoryStore &store, const QString &blockId,
                                        const QString &stationCode);
