#pragma once

// "Fast transfer" in the door-station dialogs: the choice of a run's pace, and the one chosen
// last, which the next dialog offers again.

#include "core/transfer/TransferPacing.h"
#include "ui/transfer/TransferLine.h"

class QCheckBox;
class QWidget;

// The box, ticked for fast pacing.
QCheckBox *makeFastTransferBox(QWidget *parent, PaceMode chosen);
PaceMode paceOf(const QCheckBox *box);

// The pace chosen last on this line's settings file (standard without one), and keeping a choice.
PaceMode chosenPace(const TransferLine &line);
void rememberPace(const TransferLine &line, PaceMode mode);
