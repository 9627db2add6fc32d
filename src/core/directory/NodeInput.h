#pragma once

// What the community, block and indoor-phone dialogs hold: the values proposed for a new node,
// the checks made when a dialog is confirmed (and by the command line, on the same values), and
// the row that the confirmed values become.
//
// A check answers in one of three ways: nothing (the dialog may close), a Refusal (the rule
// broken, whose message a message box shows; the dialog stays open), or an Error (a query that
// could not be made: the generic error report, the dialog stays open).

#include "core/common/Result.h"
#include "core/directory/DirectoryTexts.h"
#include "core/directory/NodeRules.h"
#include "core/store/NodeRow.h"

#include <QString>

#include <optional>

class DirectoryStore;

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

// --- The stored values of a node, as its dialog shows them for an edit ---

CommunityFields communityFieldsOf(const NodeRow &community);
BlockFields blockFieldsOf(const NodeRow &block);
IndoorPhoneFields indoorPhoneFieldsOf(const NodeRow &phone);

// --- Checks on confirmation ---

// The community or door-station number must have one to four digits and, unless it is
// initialNumber (ignoring leading zeros; empty for a new node), must not be used by a sibling
// of the same kind.
Result<Refusal> checkNodeNumber(const DirectoryStore &store, int kind, const QString &parentId,
                                const QString &number, const QString &initialNumber);
// The block dialog: the door-station number as above, then the floor counts (0..64 above,
// 0..8 below). editedId is the block being edited (empty for a new one): its indoor phones must
// keep their floors.
Result<Refusal> checkBlock(const DirectoryStore &store, const QString &communityId,
                           const BlockFields &fields, const QString &initialNumber,
                           const QString &editedId = {});
// The single-input dialog: every rule of an indoor phone of the block, in the dialog's order
// (host name, its use and its initial; room and its use; distributor port and its use;
// password, ring type, floor; 250 phones), whatever was typed or pasted. editedId is the phone
// being edited (it does not clash with itself); empty for a new phone.
Result<Refusal> checkIndoorPhone(const DirectoryStore &store, const QString &blockId,
                                 const IndoorPhoneFields &fields, const QString &editedId = {});

// The cards whose owner Id begins with id while no node has that Id: left by an older directory
// whose phone went without them. A phone added or renumbered into that Id would own them, so
// they are never taken over without a word.
Result<QList<CardRow>> cardsAwaitingNode(const DirectoryStore &store, const QString &id);

// The values as the rules read them: the room number as typed.
NodeRow indoorPhoneValues(const QString &blockId, const IndoorPhoneFields &fields);

// --- Rows from confirmed values (for an insert or a change) ---

NodeRow communityRow(const CommunityFields &fields);
// upfloor and downfloor are the floor counts as integers: 1 above and 0 below when not a number.
NodeRow blockRow(const QString &communityId, const BlockFields &fields);
// The room number is padded to four digits, so that the Id has twelve characters; the floor is
// the picker's text ("-3" for the third floor below ground).
NodeRow indoorPhoneRow(const QString &blockId, const IndoorPhoneFields &fields);
