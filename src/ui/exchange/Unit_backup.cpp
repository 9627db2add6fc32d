#include "exchange/Unit_backup.h"

Tfrm_backup::Tfrm_backup(QWidget *parent) : WindowShell(QStringLiteral("frm_backup"), QStringLiteral("Backup"), parent)
{
}
