#pragma once

// The main window's spreadsheet commands on a block.

class Tfrm_main;

namespace ExchangeCommands {
void importClick(Tfrm_main &main);
void export1Click(Tfrm_main &main);
} // namespace ExchangeCommands
