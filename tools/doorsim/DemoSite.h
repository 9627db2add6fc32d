#pragma once

// The sample site of the demonstration: community "Demo Park" with three blocks of indoor phones
// and a few cards, each block's door station kept in the directory and played by the simulator
// on one line: Block A's holds what the directory says, Block B's differs in two rooms, Block C's
// is empty. So Find, Verify, Down, Sync and Scan can be tried at once, without typing a site in.

#include "DoorStationSimulator.h"

#include "core/common/Result.h"

#include <QString>

namespace DemoSite {

// The demo's own home folder, beside the user's data (never the user's directory):
// ~/.local/share/intercom-tools-demo.
QString home();

// Writes the site into a new directory database in home (a directory there before goes, with
// its journal) and sets the simulator's door stations up to play it; only they answer.
Status build(const QString &home, DoorStationSimulator &simulator);

} // namespace DemoSite
