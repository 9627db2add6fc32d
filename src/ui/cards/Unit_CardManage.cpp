#include "cards/Unit_CardManage.h"

Tfrm_Cardmanage::Tfrm_Cardmanage(QWidget *parent)
    : WindowShell(QStringLiteral("frm_Cardmanage"), QStringLiteral("Card Manage"), parent)
{
}

void Tfrm_Cardmanage::receivePayload(quint32, const QByteArray &)
{
}
