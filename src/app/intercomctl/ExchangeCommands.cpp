// Spreadsheet import and export of a block; backup and restore of the database.

#include "intercomctl/CtlCommand.h"

QList<CtlCommand> exchangeCommands()
{
    return {};
}
