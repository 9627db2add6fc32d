#pragma once

// What the community, block and indoor-phone dialogs hold: the values proposed for a new node,
// the checks made when a dialog is confirmed, and the row that the confirmed values become.
//
// A check answers in one of three ways: nothing (the dialog may close), a refusal (a message
// shown in a message box, the dialog stays open), or an Error (a text that is not a number, or
// a query that could not be made: the generic error report, the dialog stays open).

#include "common/Result.h"
#include "store/NodeRow.h"

#include <QString>

#include <optional>

class DirectoryStore;

// The message of a failed check; nothing when the check passed.
using Refusal = std::optional<QString>;

namespace DirectoryTexts {
inline const QString AddFail = QStringLiteral("add fail!");
inline const QString SaveFail = QStringLiteral("save fail!");
inline const QString TooManyIndoorPhones =
    QStringLiteral("Indoor phone count can not be more than 250 !");
inline const QString FloorsOutOfRange = QStringLiteral("Number of floors out of range !");
inline const QString EmptyHostName = QStringLiteral("User name can not be empty !");
inline const QString HostNameBeginsWithDigit =
    QStringLiteral("User name's first letter is must Non-digital !");
inline const QString HostNameExists =
    QStringLiteral("Host Name already exists, please re-enter oter name ,For example ");
inline const QString TooManyWithInitial =
    QStringLiteral("Have exceeded the number of Host name's first letter is ");
inline const QString RoomExists =
    QStringLiteral("Indoor Phone already exists, please re-enter oter Number !");
inline const QString PortUsed = QStringLiteral("The Port No.  already Used, please change !");
// Every Id group has four characters, so a number must fit in four digits.
inline const QString CommunityNumberDigits =
    QStringLiteral("The community number must have 1 to 4 digits !");
inline const QString DoorStationNumberDigits =
    QStringLiteral("The Door Station number must have 1 to 4 digits !");
inline const QString RoomNumberDigits =
    QStringLiteral("The Indoor Phone number must have 1 to 4 digits !");
inline const QString DistributorRange = QStringLiteral("The Distributor must be from 1 to 253 !");
QString communityExists(const QString &number);
QString doorStationExists(const QString &number);
// The engine's own words for a text that is not a whole number.
QString notAnInteger(const QString &text);
} // namespace DirectoryTexts

// The values of the community dialog.
struct CommunityFields
{
    QString name;
    QString number;

    bool operator==(const CommunityFields &) const = default;
};

// The values of the block dialog: name, door-station number and the two floor counts.
struct BlockFields
{
    QString name;
    QString number;
    QString up;
    QString down;

    bool operator==(const BlockFields &) const = default;
};

// The values of the single-input dialog, as its fields hold them.
struct IndoorPhoneFields
{
    QString hostName;
    QString roomNumber;
    QString floor;
    QString distributor;
    QString port;
    QString password;
    QString ring;

    bool operator==(const IndoorPhoneFields &) const = default;
};

// What the single-input dialog held when it was shown: a check whose subject still has this
// value is skipped, so an unchanged phone can always be confirmed.
struct IndoorPhoneInitial
{
    QString hostName;
    QString roomNumber;
    QString distributor;
    QString port;
};

// A number as it goes into an Id group: filled on the left with "0" to four characters; a
// longer text is kept whole (and refused by the checks).
QString padNumber(const QString &number);
// A whole number, or nothing when the text is not one.
std::optional<int> toInteger(const QString &text);

// --- Proposals for a new node ---

// The next community number and its name "Community 0001".
Result<CommunityFields> proposeCommunity(const DirectoryStore &store);
// The next door-station number of the community, its name "Block  0004" and 64 floors above
// ground, none below.
Result<BlockFields> proposeBlock(const DirectoryStore &store, const QString &communityId);
// A new indoor phone of the block: no host name, the next room number, floor 1, the next free
// distributor port, and the password and ring type stored on the block's row.
Result<IndoorPhoneFields> proposeIndoorPhone(const DirectoryStore &store, const NodeRow &block);

// --- Checks on confirmation ---

// The community or door-station number (already padded) must have one to four digits and,
// when it differs from initialNumber, must not be used by a sibling of the same kind.
Result<Refusal> checkNodeNumber(const DirectoryStore &store, int kind, const QString &parentId,
                                const QString &number, const QString &initialNumber);
// The block dialog: the door-station number as above, then the floor counts (0..64 above,
// 0..8 below).
Result<Refusal> checkBlock(const DirectoryStore &store, const QString &communityId,
                           const BlockFields &fields, const QString &initialNumber);
// The single-input dialog's checks against the other indoor phones of the block, in order:
// host name empty, beginning with a digit, used in the block (ignoring case), 40 or more of the
// block's host names with the same initial; room number used (after padding); distributor port
// used. A subject equal to its initial value skips its checks and its query.
Result<Refusal> checkIndoorPhone(const DirectoryStore &store, const QString &blockId,
                                 const IndoorPhoneFields &fields,
                                 const IndoorPhoneInitial &initial);

// --- Rows from confirmed values (for an insert or a change) ---

NodeRow communityRow(const CommunityFields &fields);
// upfloor and downfloor are the floor counts as integers: 1 above and 0 below when not a number.
NodeRow blockRow(const QString &communityId, const BlockFields &fields);
// The room number is padded to four digits, so that the Id has twelve characters; the floor is
// the picker's text ("-3" for the third floor below ground).
NodeRow indoorPhoneRow(const QString &blockId, const IndoorPhoneFields &fields);
