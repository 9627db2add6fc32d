/*
 * Turns the matrix dialog's fields into indoor phone rows for one block. The first and last phone
 * numbers span a rectangle of floors and rooms. checkMatrixInput refuses a plan before anything is
 * generated, readMatrixPlan reads the fields into a MatrixPlan, generateMatrix lays out the rows,
 * planMatrix sorts them against a copy of the block's roster, and insertMatrix writes the accepted
 * ones. A text that is not a number comes back as an Error, a number out of range as a Refusal.
 */
#include "core/directory/MatrixInput.h"

#include "core/link/Unit_funcs.h"
#include "core/store/DirectoryStore.h"

namespace {

constexpr int MostPhones = 250;
constexpr int MaxFirstDistributor = 253;
constexpr int LastDistributor = 255;
constexpr int MaxPort = 4;
constexpr int NamesPerLetter = 40;

// Two characters of a phone number as a number: digits only, so that a sign cannot slip into
// a room number.
Result<int> numberPart(const QString &phone, int from)
{
    // A sign would pass toInt, so every character must be a digit; an empty part is refused too.
    const QString part = phone.mid(from, 2);
    bool digits = !part.isEmpty();
    for (QChar c : part)
        digits = digits && c >= u'0' && c <= u'9';
    if (!digits)
        return Error{DirectoryTexts::notAnInteger(part)};
    return part.toInt();
}

Result<int> integer(const QString &text)
{
    const auto value = toInteger(text);
    if (!value)
        return Error{DirectoryTexts::notAnInteger(text)};
    return *value;
}

// The floors and rooms of the rectangle.
Result<MatrixPlan> readRectangle(const MatrixFields &padded)
{
    MatrixPlan plan;
    // Each target pairs with its source, and i % 2 picks offset 0 (floor) or 2 (room): "0101" to
    // "0512" gives floors 1 to 5 and rooms 1 to 12.
    int *targets[] = {&plan.firstFloor, &plan.firstRoom, &plan.lastFloor, &plan.lastRoom};
    const QString *phones[] = {&padded.firstPhone, &padded.firstPhone, &padded.lastPhone,
                               &padded.lastPhone};
    for (int i = 0; i < 4; ++i) {
        auto part = numberPart(*phones[i], i % 2 == 0 ? 0 : 2);
        if (!part)
            return part.failure();
        *targets[i] = *part;
    }
    return plan;
}

QString twoDigits(int value)
{
    return PadLeft(QString::number(value), 2);
}

} // namespace

QString DirectoryTexts::matrixRefused(const MatrixCheck &check, int lines, bool askForOthers)
{
    QStringList text{QStringLiteral("%1 of the %2 indoor phones cannot be created:")
                         .arg(check.refused.size())
                         .arg(check.generated())};
    // At most lines refused rows are listed, each as its room number and reason; the rest are only
    // counted.
    for (const MatrixVerdict &verdict : check.refused.mid(0, lines))
        text << verdict.row.EquipNum + QStringLiteral("  ") + verdict.refusal.reason();
    if (check.refused.size() > lines)
        text << QStringLiteral("... and %1 more.").arg(check.refused.size() - lines);
    if (askForOthers && !check.accepted.isEmpty())
        text << QStringLiteral("Create the other %1?").arg(check.accepted.size());
    return text.join(u'\n');
}

MatrixFields padPhoneNumbers(MatrixFields fields)
{
    fields.firstPhone = PadLeft(fields.firstPhone, 4);
    fields.lastPhone = PadLeft(fields.lastPhone, 4);
    return fields;
}

Result<MatrixPlan> readMatrixPlan(const MatrixFields &fields)
{
    // The first unreadable text ends the reading with its Error; the password is copied as typed
    // and checked by checkMatrixInput.
    auto plan = readRectangle(padPhoneNumbers(fields));
    if (!plan)
        return plan;
    int *targets[] = {&plan.value().firstDistributor, &plan.value().lastPort,
                      &plan.value().perFloor, &plan.value().ring};
    const QString *texts[] = {&fields.firstDistributor, &fields.lastPort, &fields.perFloor,
                              &fields.ring};
    for (int i = 0; i < 4; ++i) {
        auto value = integer(*texts[i]);
        if (!value)
            return value.failure();
        *targets[i] = *value;
    }
    plan.value().password = fields.password;
    return plan;
}

Result<Refusal> checkMatrixInput(const MatrixFields &fields, const BlockFloors &floors)
{
    auto rectangle = readRectangle(padPhoneNumbers(fields));
    if (!rectangle)
        return rectangle.failure();
    const int count = rectangle->count();
    if (count > MostPhones)
        return Refusal(NodeRules::violation(
            NodeField::Phones, QString::number(count),
            QStringLiteral("a block holds at most %1 indoor phones").arg(MostPhones),
            DirectoryTexts::MatrixTooMany));

    auto perFloor = integer(fields.perFloor);
    if (!perFloor)
        return perFloor.failure();
    // Tested before the floor check, whose division needs at least 1 phone per floor.
    if (*perFloor < 1)
        return Refusal(NodeRules::violation(NodeField::Phones, fields.perFloor,
                                            QStringLiteral("on each floor must be at least 1"),
                                            QStringLiteral("The Indoor phone numbers on each floor "
                                                           "\"%1\" must be at least 1 !")
                                                .arg(fields.perFloor)));
    // Integer division: 25 phones at 10 per floor need 2 floors, set against the floors above and
    // below together.
    if (count / *perFloor > floors.up + floors.down)
        return Refusal(NodeRules::violation(NodeField::Phones, QString::number(count),
                                            QStringLiteral("need %1 floors, the block has %2")
                                                .arg(count / *perFloor)
                                                .arg(floors.up + floors.down),
                                            DirectoryTexts::MatrixFloorsOutOfRange));

    // The rest is read only by the generation; refusing here keeps the dialog open for them.
    auto plan = readMatrixPlan(fields);
    if (!plan)
        return plan.failure();
    if (plan->firstDistributor < 1 || plan->firstDistributor > MaxFirstDistributor)
        return Refusal(NodeRules::violation(NodeField::Distributor, fields.firstDistributor,
                                            QStringLiteral("must be from 1 to 253")));
    if (plan->lastPort < 1 || plan->lastPort > MaxPort)
        return Refusal(NodeRules::violation(NodeField::Port, fields.lastPort,
                                            QStringLiteral("must be from 1 to 4"),
                                            QStringLiteral("The last Port No. \"%1\" must be "
                                                           "from 1 to 4 !")
                                                .arg(fields.lastPort)));
    if (Refusal refused = NodeRules::password(fields.password))
        return refused;
    // The ring rule's Refusal is the result, empty when the plan passes every check.
    return NodeRules::ring(fields.ring);
}

QString matrixHostName(int number)
{
    // One letter per 40 numbers: 1 to 39 give A1 to A39, 40 gives B40, 250 gives G250.
    return QChar(u'A' + number / NamesPerLetter) + QString::number(number);
}

QList<NodeRow> generateMatrix(const QString &blockId, const MatrixPlan &plan,
                              const BlockFloors &floors)
{
    QList<NodeRow> rows;
    if (plan.perFloor < 1 || plan.lastPort < 1)
        return rows;
    int distributor = plan.firstDistributor;
    int port = 1;
    int onThisFloor = 1;
    // Phones are stored from the lowest basement, -down, or from floor 1 when there is none,
    // whatever floor their room number names.
    int storedFloor = floors.down == 0 ? 1 : -floors.down;
    int hostNumber = 1;

    for (int floor = plan.firstFloor; floor <= plan.lastFloor; ++floor) {
        for (int room = plan.firstRoom; room <= plan.lastRoom; ++room) {
            const QString number = twoDigits(floor) + twoDigits(room);
            // The Id is the block's Id followed by the four-digit number, and rooms run within
            // each floor: for rooms 1 to 3, 0101, 0102, 0103, then 0201.
            rows.append({blockId + number, number, NodeKind::IndoorPhone, number,
                         matrixHostName(hostNumber), QString::number(distributor),
                         QString::number(port), plan.password, QString::number(plan.ring),
                         QString::number(storedFloor), QString()});

            ++onThisFloor;
            ++hostNumber;
            // After perFloor phones the stored floor rises, skipping 0: with down 2 and perFloor
            // 3, phones 1 to 3 go on -2, 4 to 6 on -1, 7 to 9 on 1. Generation ends once the floor
            // passes up.
            if (onThisFloor > plan.perFloor) {
                onThisFloor = 1;
                if (++storedFloor == 0)
                    ++storedFloor;
                if (storedFloor > floors.up)
                    return rows;
            }
            // Ports cycle from 1 to lastPort, then the distributor advances: from distributor 5
            // with lastPort 4, phones 1 to 4 take ports 1 to 4 and phone 5 takes distributor 6,
            // port 1. Nothing goes past distributor 255.
            if (++port > plan.lastPort) {
                port = 1;
                if (++distributor > LastDistributor)
                    return rows;
            }
        }
    }
    return rows;
}

// The roster is a copy, so rows put into it stay in this check; each row meets the stored phones
// and the rows accepted before it, and a refused row is not taken in.
MatrixCheck planMatrix(BlockRoster roster, const MatrixPlan &plan)
{
    MatrixCheck check;
    for (const NodeRow &row : generateMatrix(roster.block().Id, plan, roster.floors())) {
        if (const Refusal refused = roster.firstViolation(row)) {
            check.refused << MatrixVerdict{row, *refused};
        } else {
            roster.put(row);
            check.accepted << row;
        }
    }
    return check;
}

Result<int> insertMatrix(DirectoryStore &store, const QList<NodeRow> &rows)
{
    int inserted = 0;
    // The first failed insert ends the loop and its Status is the transaction's result, passed on
    // as the failure; otherwise the count of rows written is returned.
    const Status done = store.inTransaction([&]() -> Status {
        for (const NodeRow &row : rows) {
            if (Status added = store.insertNodeWithDefaultDownfloor(row); !added)
                return added;
            ++inserted;
        }
        return Status::success();
    });
    if (!done)
        return done.failure();
    return inserted;
}
