#include "exchange/ExchangeCommands.h"

#include "app/Unit_main.h"

namespace ExchangeCommands {
void importClick(Tfrm_main &) {}
void export1Click(Tfrm_main &) {}
} // namespace ExchangeCommands
