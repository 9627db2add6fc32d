#include "ui/transfer/PaceChoice.h"

#include "core/transfer/TransferSettings.h"

#include <QCheckBox>

QCheckBox *makeFastTransferBox(QWidget *parent, PaceMode chosen)
{
    auto *box = new QCheckBox(QStringLiteral("Fast transfer"), parent);
    box->setObjectName(QStringLiteral("CheckBoxFast"));
    box->setToolTip(QStringLiteral(
        "Send each record as soon as the door station has answered the last one, learning how "
        "long it needs. Untick it for a door station that misses records."));
    box->setChecked(chosen == PaceMode::Fast);
    return box;
}

PaceMode paceOf(const QCheckBox *box)
{
    return box && box->isChecked() ? PaceMode::Fast : PaceMode::Standard;
}

PaceMode chosenPace(const TransferLine &line)
{
    return line.settingsFile.isEmpty() ? PaceMode::Standard : loadChosenPace(line.settingsFile);
}

void rememberPace(const TransferLine &line, PaceMode mode)
{
    // Not remembering a choice is no reason to stop the run: it only comes unticked next time.
    if (!line.settingsFile.isEmpty() && chosenPace(line) != mode)
        (void)saveChosenPace(line.settingsFile, mode);
}
