#pragma once

// The state of one run against a door station: which run it is, what is in flight, the jobs
// and the counters. The transfer window, the main window's Clear and the command line each
// drive their own run through a TransferEngine, which owns this state.

#include <QList>
#include <QString>

// One download job: an indoor phone as its row in Tusers holds it.
struct TIndoorPhoneItem
{
    QString Id;
    QString EquipNum; // room number
    QString UserName; // host name
    int MacNo = 0;    // distributor number
    int MacPort = 0;  // distributor port
    QString pwd;
    QString ring;
    int upfloor = 0; // the phone's floor

    bool operator==(const TIndoorPhoneItem &) const = default;
};

// One card job.
struct TCardItem
{
    QString cardnumber; // decimal
    QString lift;       // 18 hex digits: the floors the card may reach
    QString room;       // room number of the owning indoor phone

    bool operator==(const TCardItem &) const = default;
};

// The job tables of the door stations' protocol hold 1000 download jobs and 9999 card jobs,
// each counting the end of the list; a run takes no more.
inline constexpr int JobListCapacity = 1000;
inline constexpr int CardJobListCapacity = 9999;
inline constexpr int MaxDownloadJobs = JobListCapacity - 1;
inline constexpr int MaxCardJobs = CardJobListCapacity - 1;

struct TransferState
{
    // The door station addressed: door-station number and gate port (6 digits) in directory
    // runs, the door-station number (4 digits) in card runs.
    QString StationCode;

    bool ReadMode = false;         // a read-back is under way
    bool DownloadMode = false;     // a download is under way
    bool TotalPending = false;     // the read-total request is in flight
    bool ClearPending = false;     // the clear-indoor-phones request is in flight
    bool HostClearPending = false; // the clear-host-names request is in flight
    bool CardMode = false;         // a card registration run is under way
    bool WithHostInfo = false;     // long-form records, and host names cleared too

    // The jobs of this pass, in order; the end of the list ends the pass.
    QList<TIndoorPhoneItem> JobList;
    // The jobs that failed in this pass, in the order they failed.
    QList<TIndoorPhoneItem> FailedJobs;
    QList<TCardItem> CardJobList;
    QList<TCardItem> FailedCardJobs;

    int JobIndex = 1;    // 1-based number of the next job or record; also the record index sent
    int RetryBudget = 3; // attempts left for the request in flight
    int FailedCount = 0; // jobs failed in this pass
    int JobTotal = 0;    // jobs of the run, or records held by the door station (read-back)

    QString CurrentRoom;      // room of the download job last sent
    QString LastCommand;      // hex text of the last request composed; resends send it again
    QString ReadBlockId;      // the block a read-back fills
    QString ExpectedReplyKey; // distributor and port of the short-form record last sent
};
