// Commands on the directory database.

#include "intercomctl/CtlCommand.h"

QList<CtlCommand> storeCommands()
{
    return {};
}
