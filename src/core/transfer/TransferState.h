#pragma once

// The jobs of the runs against a door station, as the directory and the card list give them,
// and how many a run takes.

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
