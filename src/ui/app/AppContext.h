#pragma once

// What the desktop program holds for its whole run. The program's entry makes it before any
// window and ends it after the last; each window and controller is handed the parts it uses.

#include "core/cards/CardLogin.h"
#include "core/common/ProgramFolder.h"
#include "core/link/Routing.h"
#include "core/link/SerialLink.h"
#include "core/store/DirectoryStore.h"
#include "core/transfer/TransferPacing.h"
#include "core/transfer/TransferSession.h"
#include "ui/common/Prompt.h"

struct AppContext
{
    // home: the folder of database/, portset.ini and logs/ (empty: the program's own).
    // pacing: the protocol's waits (the standard ones in the program; faster for simulators).
    explicit AppContext(const QString &home = {}, TransferPacing pace = TransferPacing())
        : folder(home), pacing(pace)
    {}
    AppContext(const AppContext &) = delete;
    AppContext &operator=(const AppContext &) = delete;

    const ProgramFolder folder;
    PromptSlot prompt;           // every message, question and file choice of the windows
    DirectoryStore store;        // opened by the main window as it is created
    ReceiverRegistry receivers;  // the windows that wait for replies, by their roles
    SerialLink link{&receivers}; // opened by the COM setting window
    const TransferPacing pacing;
    CardLoginState cardLogin; // sequence numbers go on while the program runs
    // The transfer window's runs, one after another on the line.
    TransferSession session{[this](const QByteArray &frame) { return link.write(frame); }, pacing};
};
