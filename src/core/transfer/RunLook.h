#pragma once

// How a run reads to the user: the captions of its list, the words of its rows and of its end.
// It is part of the run's plan, set up with its jobs and steps, so that whoever shows a run (the
// transfer window, the command line) shows any kind of run without asking which kind it is.

#include "core/transfer/TransferStep.h"

#include <QString>
#include <QStringList>

#include <functional>

struct RunLook
{
    QString title;              // the transfer window's caption; empty keeps the designed one
    QStringList columnCaptions; // state, serial number, and the two columns of rowTexts
    QString sendingCaption;     // a row while its job is sent; a dot more at each resend
    QString succeededCaption;
    QString finishedText;          // the status once a pass has ended
    bool endsWithVerdicts = false; // the end tells the door station against the directory
    // The two columns after the serial number.
    std::function<QStringList(const TransferJob &)> rowTexts;
    // The command line's column between the serial number and the room.
    std::function<QString(const TransferJob &)> lineText;
    // How a problem report names a job: "job 3", "card 0000000012".
    std::function<QString(const TransferJob &)> jobName;
};

namespace RunLooks {

// withHostInfo: host names are sent; otherwise the row says none goes.
RunLook download(bool withHostInfo);
RunLook readBack();
RunLook verify();
RunLook cards();
RunLook clear();

} // namespace RunLooks
