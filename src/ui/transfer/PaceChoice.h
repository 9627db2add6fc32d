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
// Not remembering a choice is no reason to stop the run: the returned text (empty when it was
// kept) says so where the user looks, and the box only comes unticked next time.
QString rememberPace(const TransferLine &line, PaceMode mode);
