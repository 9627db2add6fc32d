#include "directory/Unit_equipeach.h"

Tfrm_equipeach::Tfrm_equipeach(QWidget *parent)
    : WindowShell(QStringLiteral("frm_equipeach"), QStringLiteral("Matrix input"), parent)
{
}
