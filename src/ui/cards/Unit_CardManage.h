#pragma once

#include "common/WindowShell.h"
#include "link/Routing.h"

// The card manager: cards of each indoor phone and the card reader of a door station.
class Tfrm_Cardmanage : public WindowShell, public PayloadReceiver
{
    Q_OBJECT

public:
    explicit Tfrm_Cardmanage(QWidget *parent = nullptr);
    void receivePayload(quint32 code, const QByteArray &payload) override;
};
