#pragma once

// The rules of a valid node: what a door station takes, and what the four-digit groups of the
// Id need. Every way into the directory applies the same rules: the dialogs on Confirm, matrix
// input, the spreadsheet import, the read-back of a door station, the command line, and the
// check of a whole directory.
//
// A rule that is broken gives a Violation: which field, which value, the rule in a few words,
// and the message a window shows (the program's own words where the installers know them).

#include "core/directory/BlockFloors.h"
#include "core/store/NodeRow.h"

#include <QList>
#include <QString>

#include <optional>

enum class NodeField
{
    Id,
    Type,
    Number, // community or door-station number
    HostName,
    Room,
    Distributor,
    Port,
    Password,
    Ring,
    Floor,
    FloorsAbove,
    FloorsBelow,
    Phones, // the indoor phones of a block, counted
    Card,
    Owner,
    Lift,
};

// The field's name in the lines of the check and on the command line ("distributor").
QString fieldKey(NodeField field);
// The field as the windows call it ("Distributor").
QString fieldLabel(NodeField field);

struct Violation
{
    // A clash with another indoor phone of the block, or the block's limits.
    enum Clash
    {
        None,
        HostNameUsed,
        InitialFull,
        RoomUsed,
        PortUsed,
        BlockFull,
    };

    QString id; // the node, or the owner of a card; empty while the node has no Id yet
    NodeField field = NodeField::Id;
    QString value;
    QString rule;    // "must be from 1 to 253"
    QString message; // what a window shows
    Clash clash = None;

    // The field, the value and the rule in one line: distributor "254" must be from 1 to 253.
    QString reason() const;
    // A line of the directory check: Id, field, value and rule, two blanks between them.
    QString line() const;

    bool operator==(const Violation &) const = default;
};

// The first rule a confirmation breaks; nothing when it may go ahead.
using Refusal = std::optional<Violation>;

namespace NodeRules {

using namespace NodeLimits;

// A violation of the field with the message "The <field> "<value>" <rule> !".
Violation violation(NodeField field, const QString &value, const QString &rule);
// The same with the program's own message.
Violation violation(NodeField field, const QString &value, const QString &rule,
                    const QString &message);

// --- One value ---

// One to ten characters, a letter first, then letters, digits and blanks: what the door station
// encodes and the dialog lets be typed.
Refusal hostName(const QString &hostName);
// A room number as typed or stored: one to four digits, not 0.
Refusal room(const QString &room);
// A community or door-station number as typed: one to four digits.
Refusal number(int kind, const QString &number);
Refusal distributor(const QString &distributor);
Refusal port(const QString &port);
// Exactly four digits; leading zeros count.
Refusal password(const QString &password);
Refusal ring(const QString &ring);
// One of the block's floors: -1 down to -(floors below), 1 up to the floors above.
Refusal floor(const QString &floor, const BlockFloors &floors);
// The floor counts of a block: 0..64 above, 0..8 below.
Refusal floorsAbove(const QString &count);
Refusal floorsBelow(const QString &count);

// The block's floor counts as stored; a text that is not a number counts as 0.
BlockFloors floorsOf(const NodeRow &block);

// A block whose floors are changed must keep the floors of its indoor phones: the first phone
// that would be left on a floor the block no longer has.
Refusal floorsHoldPhones(const BlockFloors &floors, const QList<NodeRow> &phones);

// --- Whole rows, for the check of a directory ---

// The Id's layout: digits, the length of its kind, the number in its last group.
QList<Violation> idLayout(const NodeRow &row);
// A community's or block's own values: its number and, for a block, its floor counts.
QList<Violation> ownValues(const NodeRow &row);

} // namespace NodeRules
