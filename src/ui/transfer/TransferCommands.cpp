#include "transfer/TransferCommands.h"

#include "app/Unit_main.h"

namespace TransferCommands {
void tbtn_downClick(Tfrm_main &) {}
void tbtn_readClick(Tfrm_main &) {}
void tbtn_ClearClick(Tfrm_main &) {}
void receivePayload(Tfrm_main &, quint32, const QByteArray &) {}
} // namespace TransferCommands
