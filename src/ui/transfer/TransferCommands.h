#pragma once

// The main window's transfer commands: Down, Read and Clear, and the main window's share of
// the replies that the link routes to it.

#include <QByteArray>

class Tfrm_main;

namespace TransferCommands {
void tbtn_downClick(Tfrm_main &main);
void tbtn_readClick(Tfrm_main &main);
void tbtn_ClearClick(Tfrm_main &main);
// A directory reply routed to the main window (its Clear command waits for them).
void receivePayload(Tfrm_main &main, quint32 code, const QByteArray &payload);
} // namespace TransferCommands
