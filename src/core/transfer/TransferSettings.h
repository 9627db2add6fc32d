#pragma once

// What the door-station dialogs remember between runs, in portset.ini beside the line's own
// settings: the pace chosen last, and the door station last addressed for each block.

#include "core/transfer/TransferPacing.h"

#include <QString>

// The pace last chosen (section transfer, key Pace): standard when the file says nothing or
// something else.
PaceMode loadChosenPace(const QString &iniPath);
bool saveChosenPace(const QString &iniPath, PaceMode mode);

// The door station (number and gate port, 6 digits) last addressed for a block (section
// doorstations, the block's Id as key); empty when there is none or it is not six digits.
QString loadBlockStation(const QString &iniPath, const QString &blockId);
bool saveBlockStation(const QString &iniPath, const QString &blockId, const QString &stationCode);
