#pragma once

// What a run against a door station needs from the program: the line, the registry through which
// the line hands the run its replies, where its windows ask and tell, the pace of the protocol, the
// folder of the run logs and the settings file, and the session that runs one run after another.

#include "core/transfer/TransferPacing.h"

#include <QString>

class Prompt;
class ReceiverRegistry;
class SerialLink;
class TransferSession;

struct TransferLine
{
    SerialLink &link;
    ReceiverRegistry &receivers;
    Prompt &prompt; // the windows' messages, questions and file choices
    TransferPacing pacing;
    QString logFolder;    // a log file per run; none when empty
    QString settingsFile; // where the chosen pace is kept (portset.ini); not kept when empty
    // The runs of the line, one after another, so that a run goes on from what the run before
    // learnt of the same door station; a window without one runs its own.
    TransferSession *session = nullptr;
};
