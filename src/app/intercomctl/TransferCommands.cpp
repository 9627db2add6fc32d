// Runs against a door station: download, read and clear.

#include "intercomctl/CtlCommand.h"

QList<CtlCommand> transferCommands()
{
    return {};
}
