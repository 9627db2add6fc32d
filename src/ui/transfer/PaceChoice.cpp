/*
 * Builds the "Fast transfer" box and maps its state to a PaceMode. It reads the last pace chosen
 * from the line's settings file and writes a new choice only when it differs from the stored one.
 */
#include "ui/transfer/PaceChoice.h"

#include "core/transfer/TransferSettings.h"

#include <QCheckBox>
#include <QDir>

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
    // A null or unticked box gives Standard.
    return box && box->isChecked() ? PaceMode::Fast : PaceMode::Standard;
}

PaceMode chosenPace(const TransferLine &line)
{
    return line.settingsFile.isEmpty() ? PaceMode::Standard : loadChosenPace(line.settingsFile);
}

QString rememberPace(const TransferLine &line, PaceMode mode)
{
    // With no settings file, or an unchanged choice, nothing is written and the result is empty;
    // only a failed save produces text.
    if (line.settingsFile.isEmpty() || chosenPace(line) == mode ||
        saveChosenPace(line.settingsFile, mode))
        return {};
    return QStringLiteral("The choice of fast transfer could not be kept in %1.")
        .arg(QDir::toNativeSeparators(line.settingsFile));
}
