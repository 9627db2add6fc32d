#pragma once

// Does a door station hold what the directory says? The block's indoor phones and the records
// a door station answered, compared room by room. Nothing is changed on either side.

#include "core/link/DoorCommands.h"
#include "core/transfer/TransferState.h"

#include <QList>
#include <QString>

#include <optional>

enum class Verdict
{
    Same,       // the door station holds the room as the directory has it
    Differs,    // the same room with another host name, distributor, port, password, ring, floor
    Missing,    // in the directory, not in the door station
    Extra,      // in the door station, not in the directory
    Unanswered, // a record the door station did not answer: what it holds is not known
    NotRead,    // in the directory, not among the records answered, while some were not
};

// A field held differently: "pwd", "6824" in the directory, "1234" in the door station.
struct FieldDifference
{
    QString field;
    QString directory;
    QString station;

    bool operator==(const FieldDifference &) const = default;
};

struct RoomVerdict
{
    QString room;   // empty for an unanswered record
    int record = 0; // the door station's record index; 0 for a room it does not hold
    Verdict verdict = Verdict::Same;
    QString hostName; // the directory's, else the door station's
    QList<FieldDifference> differences;

    // One line: "0102  differs  pwd directory=6824 station=1234", "record 7  not answered".
    QString line() const;
    // The differences alone: "pwd directory=6824 station=1234, ring directory=1 station=2".
    QString differencesText() const;
};

// A record of the door station as a run read it: the record, or nothing when unanswered.
struct StationRecord
{
    int index = 0;
    std::optional<ReadBackRecord> record;
};

// One verdict per room of either side, in room order, then the unanswered records. Every field
// the door station holds is compared, the host name included: a door station that holds none
// where the directory has one (a download without host information) differs, "(none)".
QList<RoomVerdict> verifyStation(const QList<TIndoorPhoneItem> &directory,
                                 const QList<StationRecord> &station);

// The verdict's word in the lines: "same", "differs", "missing", "extra", ...
QString verdictWord(Verdict verdict);

struct VerdictCounts
{
    int same = 0;
    int differ = 0;
    int missing = 0;
    int extra = 0;
    int unanswered = 0; // records not answered
    int notRead = 0;

    // Every room the same and every record answered.
    bool allSame() const { return differ + missing + extra + unanswered + notRead == 0; }
    // "3 same, 1 differ, 0 missing, 0 extra", with ", 2 not answered" when records were not.
    QString summary() const;
};

// Whether the download that mends the differences must send host information: a host name
// differs somewhere.
bool downloadNeedsHostInfo(const QList<RoomVerdict> &verdicts);

VerdictCounts countVerdicts(const QList<RoomVerdict> &verdicts);
