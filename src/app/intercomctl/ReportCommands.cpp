// The handover report of a site, as a PDF.

#include "app/intercomctl/CtlCommand.h"
#include "app/intercomctl/EngineRun.h"

#include "core/report/HandoverReport.h"
#include "core/report/ReportPdf.h"
#include "core/store/DirectoryStore.h"

#include <QDir>

namespace {

// Arguments are taken in any order. The two flags are recognised wherever they stand, the first
// plain word is the Id, the second is the file, and a third plain word is refused.
int reportCommand(CtlContext &context)
{
    // The usage text starts with a newline, so it appears on its own line after each specific
    // message it is appended to.
    const QString usage =
        QStringLiteral("\nusage: intercomctl report ID FILE.pdf [--title TEXT] [--with-passwords]");
    QStringList args = context.args;
    QString nodeId, file;
    HandoverReport::Options options;
    while (!args.isEmpty()) {
        const QString arg = args.takeFirst();
        if (arg == QStringLiteral("--with-passwords")) {
            options.withPasswords = true;
        } else if (arg == QStringLiteral("--title")) {
            // --title refuses both a missing value and an empty one, so a blank title is never
            // stored in the options.
            if (args.isEmpty() || args.first().isEmpty())
                return badArguments(context, QStringLiteral("--title needs a text") + usage);
            options.title = args.takeFirst();
        } else if (arg.startsWith(QStringLiteral("--"))) {
            return badArguments(context, QStringLiteral("unknown argument %1").arg(arg) + usage);
        } else if (nodeId.isEmpty()) {
            nodeId = arg;
        } else if (file.isEmpty()) {
            file = arg;
        } else {
            return badArguments(context, QStringLiteral("unknown argument %1").arg(arg) + usage);
        }
    }
    if (nodeId.isEmpty())
        return badArguments(context, QStringLiteral("an Id is needed") + usage);
    if (file.isEmpty())
        return badArguments(context, QStringLiteral("the file to write is needed") + usage);

    DirectoryStore store;
    // A store that cannot be opened, or an Id that matches no node, both end with the
    // bad-arguments status. findNode has already printed its own reason.
    if (!openStore(context, store))
        return ExitCode::BadArguments;
    const auto node = findNode(context, store, nodeId);
    if (!node)
        return ExitCode::BadArguments;
    // The report is collected for the Id stored on the node that was found, not for the text as
    // typed.
    const auto report = HandoverReport::collect(store, node->Id, options);
    if (!report)
        return failWith(context, report.error(), ExitCode::Failure);
    if (Status written = ReportPdf::write(*report, file); !written)
        return failWith(context, written.error(), ExitCode::Failure);
    // The confirmation line shows the file with native separators, then the report's totals, and
    // notes when passwords were included.
    context.out << QDir::toNativeSeparators(file) << ": " << report->totalsText()
                << (options.withPasswords ? ", with passwords" : "") << Qt::endl;
    return ExitCode::Success;
}

} // namespace

QList<CtlCommand> reportCommands()
{
    return {
        {QStringLiteral("report"),
         QStringLiteral("report ID FILE.pdf [--title TEXT] [--with-passwords]\n"
                        "                       write the handover report of a community or "
                        "block as a PDF:\n"
                        "                       its blocks, door stations, indoor phones and "
                        "cards (passwords\n"
                        "                       only when asked)"),
         reportCommand, CtlCommand::Pages::Drawn},
    };
}
