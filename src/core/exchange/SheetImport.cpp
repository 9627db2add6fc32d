#include "exchange/SheetImport.h"

#include "exchange/ExchangeTexts.h"
#include "link/Unit_funcs.h"
#include "store/DirectoryStore.h"

namespace {

// The columns of the sheet, by position.
enum Column
{
    Room,
    HostName,
    Floor,
    Distributor,
    Port,
    Password,
    Ring
};

// A row's check, or why it could not be made.
struct Verdict
{
    ImportOutcome::Ending ending = ImportOutcome::Finished; // Finished: the row may go in
    QString message;
};

Verdict stop(ImportOutcome::Ending ending, const QString &message)
{
    return {ending, message};
}

Verdict checkRow(const DirectoryStore &store, const QString &blockId, const QStringList &cells,
                 const QString &room)
{
    const QString &host = cells[HostName];
    auto used = store.hostNameUsed(blockId, host);
    if (!used)
        return stop(ImportOutcome::Failed, used.error());
    if (*used)
        return stop(ImportOutcome::CheckFailed, ExchangeText::HostNameUsed + host + u'1');

    const QChar initial = host.front();
    auto sameInitial = store.countHostNamesWithInitial(blockId, initial);
    if (!sameInitial)
        return stop(ImportOutcome::Failed, sameInitial.error());
    if (*sameInitial >= HostNamesPerInitial)
        return stop(ImportOutcome::CheckFailed, ExchangeText::TooManyInitials.arg(initial));

    auto roomTaken = store.roomUsed(blockId, room);
    if (!roomTaken)
        return stop(ImportOutcome::Failed, roomTaken.error());
    if (*roomTaken)
        return stop(ImportOutcome::CheckFailed, ExchangeText::RoomUsed);

    bool isNumber = false;
    const int distributor = cells[Distributor].trimmed().toInt(&isNumber);
    if (!isNumber)
        return stop(ImportOutcome::Failed, ExchangeText::NotAnInteger.arg(cells[Distributor]));
    const int port = cells[Port].trimmed().toInt(&isNumber);
    if (!isNumber)
        return stop(ImportOutcome::Failed, ExchangeText::NotAnInteger.arg(cells[Port]));
    auto portTaken = store.portUsed(blockId, distributor, port);
    if (!portTaken)
        return stop(ImportOutcome::Failed, portTaken.error());
    if (*portTaken)
        return stop(ImportOutcome::CheckFailed,
                    ExchangeText::PortUsed.arg(cells[Distributor], cells[Port]));
    return {};
}

} // namespace

ImportOutcome importSheet(DirectoryStore &store, const QString &blockId, const Worksheet &sheet,
                          const ImportHooks &hooks)
{
    ImportOutcome outcome;
    if (sheet.width() < SheetColumnCount) {
        outcome.ending = ImportOutcome::Failed;
        outcome.message = QStringLiteral("The sheet has %1 columns; the indoor phones of a block "
                                         "need %2: indoorphone, Username, Floor, MacNO, "
                                         "MacPort, Password, ring.")
                              .arg(sheet.width())
                              .arg(SheetColumnCount);
        return outcome;
    }

    // Anything but the end of the data undoes the whole unit, the removal of the old phones
    // included.
    const Status done = store.inTransaction([&]() -> Status {
        if (auto removed = store.deleteIndoorPhones(blockId); !removed) {
            outcome.ending = ImportOutcome::Failed;
            outcome.message = removed.error();
            return Error{outcome.message};
        }
        for (qsizetype r = 1; r < sheet.rows.size(); ++r) {
            QStringList cells = sheet.rows[r].mid(0, SheetColumnCount);
            while (cells.size() < SheetColumnCount)
                cells << QString();
            const QString room = PadLeft(cells[Room], 4);
            bool complete = !room.isEmpty();
            for (const QString &cell : cells)
                complete = complete && !cell.isEmpty();
            if (!complete)
                break; // the data ends at the first row with an empty cell

            const Verdict verdict = checkRow(store, blockId, cells, room);
            if (verdict.ending != ImportOutcome::Finished) {
                outcome.ending = verdict.ending;
                outcome.message = verdict.message;
                return Error{outcome.message};
            }

            NodeRow phone;
            phone.Id = blockId + room;
            phone.EquipNum = room;
            phone.type = NodeKind::IndoorPhone;
            phone.cn_name = room;
            phone.Username = cells[HostName];
            phone.MacNO = cells[Distributor];
            phone.MacPort = cells[Port];
            phone.pwd = cells[Password];
            phone.ring = cells[Ring];
            phone.upfloor = cells[Floor];
            if (store.insertNodeWithDefaultDownfloor(phone)) {
                ++outcome.imported;
            } else if (hooks.skipRefusedRow && hooks.skipRefusedRow()) {
                ++outcome.skipped;
            } else {
                outcome.ending = ImportOutcome::Cancelled;
                return Error{QStringLiteral("cancelled")};
            }
            if (hooks.rowDone)
                hooks.rowDone(int(r));
        }
        return Status::success();
    });

    if (!done && outcome.ending == ImportOutcome::Finished) {
        // Keeping the new rows failed after every row went in.
        outcome.ending = ImportOutcome::Failed;
        outcome.message = done.error();
    }
    if (!outcome.replaced())
        outcome.imported = 0;
    return outcome;
}
