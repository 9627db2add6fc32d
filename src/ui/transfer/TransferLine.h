#pragma once

// What a run against a door station needs from the program: the line, the registry through which
// the line hands the run its replies, the pace of the protocol, the folder of the run logs and the
// settings file.

#include "core/transfer/TransferPacing.h"

#include <QString>

class ReceiverRegistry;
class SerialLink;

struct TransferLine
{
    SerialLink &link;
    ReceiverRegistry &receivers;
    TransferPacing pacing;
    QString logFolder;    // a log file per run; none when empty
    QString settingsFile; // where the chosen pace is kept (portset.ini); not kept when empty
};
