#pragma once

// Matrix input: the indoor phones of a whole block counted out from a rectangle of room
// numbers (every floor from a first to a last, every room from a first to a last on each),
// with their host names, distributor ports and floors.

#include "core/common/Result.h"
#include "core/directory/BlockFloors.h"
#include "core/directory/BlockRoster.h"
#include "core/directory/NodeInput.h"
#include "core/store/NodeRow.h"

#include <QList>
#include <QString>

#include <functional>

class DirectoryStore;

namespace DirectoryTexts {
inline const QString MatrixTooMany =
    QStringLiteral("The number of indoor phone can not be more than 250 !");
inline const QString MatrixFloorsOutOfRange = QStringLiteral("Number of floors out of range!");
} // namespace DirectoryTexts

// The matrix-input dialog's fields as text.
struct MatrixFields
{
    QString firstPhone = QStringLiteral("0101"); // floor in the first two digits, room in the last
    QString lastPhone = QStringLiteral("1204");
    QString firstDistributor = QStringLiteral("1");
    QString lastPort = QStringLiteral("4"); // ports run from 1 to this on every distributor
    QString password = QStringLiteral("6824");
    QString ring = QStringLiteral("2");
    QString perFloor = QStringLiteral("4"); // indoor phones on each stored floor

    bool operator==(const MatrixFields &) const = default;
};

// The fields read as numbers.
struct MatrixPlan
{
    int firstFloor = 0;
    int firstRoom = 0;
    int lastFloor = 0;
    int lastRoom = 0;
    int firstDistributor = 1;
    int lastPort = 4;
    int perFloor = 4;
    int ring = 2;
    QString password;

    // How many room numbers the rectangle holds (not positive when it is empty one way).
    int count() const { return (lastFloor - firstFloor + 1) * (lastRoom - firstRoom + 1); }
};

// The phone numbers filled on the left with "0" to four digits, as the dialog shows them once
// Confirm has been pressed.
MatrixFields padPhoneNumbers(MatrixFields fields);

// Reads the (padded) fields; a text that is not a number is an Error with the engine's words.
Result<MatrixPlan> readMatrixPlan(const MatrixFields &fields);

// The dialog's checks on Confirm, in order: the phone numbers, at most 250 phones, the phones
// per floor, enough floors in the block for them (count / per floor at most up + down), then the
// first distributor (1..253), the last port (1..4), the password and the ring type. A phone
// number or count that is not a number is an Error with the engine's words.
Result<Refusal> checkMatrixInput(const MatrixFields &fields, const BlockFloors &floors);

// The host name of the n-th phone of a generation (from 1): A1..A39, B40..B79, C80...
QString matrixHostName(int number);

// The rows of a generation for the block, in order: floor by floor, room by room. Ports run 1
// to the last port, then the next distributor; the stored floor starts at the block's lowest
// floor and rises after every per-floor phones, skipping 0. The generation stops when the
// stored floor passes the block's floors above ground or the distributor passes 255.
QList<NodeRow> generateMatrix(const QString &blockId, const MatrixPlan &plan,
                              const BlockFloors &floors);

// A generated row refused, and the first rule it breaks as a phone of the block.
struct MatrixVerdict
{
    NodeRow row;
    Violation refusal;
};

// The rows of a generation, checked before anything is written.
struct MatrixCheck
{
    QList<NodeRow> accepted; // in the order of generation
    QList<MatrixVerdict> refused;

    int generated() const { return int(accepted.size() + refused.size()); }
};

// Generates the rows of the plan for the roster's block (its floors) and checks each against
// the block's phones and the rows accepted before it: a row that breaks a rule (its room, host
// name or distributor port already used, distributor 254 or 255, the block's 250 phones, ...)
// is refused and does not count for the rows after it.
MatrixCheck planMatrix(BlockRoster roster, const MatrixPlan &plan);

// Inserts the rows as one unit: any failure undoes every row of the run. Returns how many went
// in.
Result<int> insertMatrix(DirectoryStore &store, const QList<NodeRow> &rows);

namespace DirectoryTexts {
// What matrix input cannot create, room by room (at most lines of them shown), and, when asked
// and there are any, the question whether to create the others.
QString matrixRefused(const MatrixCheck &check, int lines, bool askForOthers);
} // namespace DirectoryTexts
