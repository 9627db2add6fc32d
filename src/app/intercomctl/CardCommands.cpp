// Card registration in a door station.

#include "intercomctl/CtlCommand.h"

QList<CtlCommand> cardCommands()
{
    return {};
}
