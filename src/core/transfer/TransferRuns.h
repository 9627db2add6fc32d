#pragma once

// The kinds of run as lists of steps: what each request is, when it goes, what its reply must
// be and what the reply does. The frames, their order and their pauses are those the door
// stations were built for.
//
// A download is [clear the indoor phones?, clear the host names?, one step per phone]; the
// main window's Clear is [clear the indoor phones, clear the host names?]; a read-back is [read
// the total], whose reply adds one step per record; a card run is one step per card.

#include "core/transfer/TransferStep.h"

#include <QList>

namespace TransferRuns {

// The clears that come before a download with "Clear the old data", or make up the main
// window's Clear (mainClear: its texts and resend interval, and the run ends once answered).
QList<TransferStep> clearSteps(const QString &stationCode, bool withHostInfo, bool mainClear);

// The step of a download job, sent as the position-th request of its pass: a long-form record
// carries that position as its record index.
TransferStep downloadStep(const QString &stationCode, bool withHostInfo, int job,
                          const TIndoorPhoneItem &phone, int position);

// The read-total request; totalAnswered takes the number of records the door station holds.
TransferStep readTotalStep(const QString &stationCode,
                           std::function<Status(int total)> totalAnswered);

// The step that reads a record; once answered, its job keeps the record (and learns its room and
// host name), and keep, when given, takes it further (a read-back stores it under the block).
TransferStep recordStep(const QString &stationCode, int job, int recordIndex, int total,
                        std::function<Status(const ReadBackRecord &)> keep);

// The step of a card job, sent as the position-th request of its pass: that position is its
// sequence number, which the reply must carry.
TransferStep cardStep(const QString &stationNumber, int job, const TCardItem &card, int position);

} // namespace TransferRuns
