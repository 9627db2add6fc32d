/*
 * Builds the engine's download and verify descriptions from the directory store, returning the
 * store's failure instead of a partial plan whenever a read fails.
 */
#include "core/transfer/TransferPlans.h"

#include "core/directory/BlockFloors.h"
#include "core/store/NodeId.h"
#include "core/transfer/TransferJobs.h"

Result<TransferEngine::Download> downloadOf(const DirectoryStore &store, const QString &nodeId,
                                            const QString &stationCode, bool clearFirst,
                                            bool withHostInfo)
{
    // A list that cannot be read is not run on in part.
    const auto jobs = downloadJobs(store, nodeId);
    if (!jobs)
        return jobs.failure();
    // Floors are read for the block NodeId::blockOf gives for the node, and only after the jobs
    // were read.
    const auto floors = readBlockFloors(store, NodeId::blockOf(nodeId));
    if (!floors)
        return floors.failure();
    return TransferEngine::Download{stationCode, *jobs, clearFirst, withHostInfo, *floors};
}

Result<TransferEngine::Verify> verifyOf(const DirectoryStore &store, const QString &blockId,
                                        const QString &stationCode)
{
    // A verify uses the same job list a download of the block would send, as the phones to compare
    // against.
    const auto phones = downloadJobs(store, blockId);
    if (!phones)
        return phones.failure();
    return TransferEngine::Verify{stationCode, *phones};
}
