#pragma once

// The main window's transfer commands: Down, Read and Clear, and the main window's share of
// the replies that the link routes to it.

#include <QByteArray>

class Tfrm_main;
class TransferEngine;

namespace TransferCommands {
void tbtn_downClick(Tfrm_main &main);
void tbtn_readClick(Tfrm_main &main);
void tbtn_ClearClick(Tfrm_main &main);
// A directory reply routed to the main window (its Clear command waits for them).
void receivePayload(Tfrm_main &main, quint32 code, const QByteArray &payload);

// The main window's Clear run, once a Clear was started; its RepeatTimer is the main window's.
TransferEngine *clearRun(Tfrm_main &main);

// Scales every wait of the runs started from here (1 in the program; simulators go faster).
void setPacingScale(double scale);
double pacingScale();
} // namespace TransferCommands
