#pragma once

// What the door-station dialogs remember between runs, in portset.ini beside the line's own
// settings: the pace chosen last. (The door station of each block is kept in the directory.)

#include "core/common/Result.h"
#include "core/transfer/TransferPacing.h"

#include <QString>

class DirectoryStore;

// The pace last chosen (section transfer, key Pace): standard when the file says nothing or
// something else.
PaceMode loadChosenPace(const QString &iniPath);
bool saveChosenPace(const QString &iniPath, PaceMode mode);

// Earlier versions remembered the door station last addressed for each block in portset.ini
// (section doorstations, the block's Id as key, six digits as value). Moves them into the
// directory, once: a block that has a door station there keeps it, an entry for no block or
// that is no door station is dropped, and the section is removed from the file.
Status moveBlockStationsIntoDirectory(const QString &iniPath, DirectoryStore &store);
