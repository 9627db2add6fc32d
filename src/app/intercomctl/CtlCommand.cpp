#include "intercomctl/CtlCommand.h"

int badArguments(CtlContext &context, const QString &message)
{
    context.err << "intercomctl: " << message << Qt::endl;
    return ExitCode::BadArguments;
}
