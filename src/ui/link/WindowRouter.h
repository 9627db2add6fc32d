#pragma once

#include "core/link/Routing.h"

// Finds receiving windows among the program's top-level windows by class name,
// without regard to case. A window receives payloads by implementing PayloadReceiver.
class WindowRouter : public ReceiverDirectory
{
public:
    PayloadReceiver *findReceiver(const QString &className) const override;
};
