/*
 * Writes a handover report as a PDF through the prompt. The report is collected once without
 * passwords to get its title. The user then chooses a file, whose proposed name is built from the
 * title and today's date. Only when the user agrees is the report collected again with passwords.
 * The PDF is written under a wait cursor and the outcome or error is shown. The node and block
 * entry points differ only in the collect function they pass.
 */
#include "ui/report/ReportSaving.h"

#include "core/report/HandoverReport.h"
#include "core/report/ReportPdf.h"
#include "ui/common/Prompt.h"

#include <QCursor>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>

#include <functional>

namespace ReportText {

QString written(const QString &file, const QString &totals)
{
    return QStringLiteral("Report written to %1: %2.").arg(QDir::toNativeSeparators(file), totals);
}

} // namespace ReportText

namespace ReportSaving {

namespace {

using Collect = std::function<Result<HandoverReport::Report>(const HandoverReport::Options &)>;

// "Green Park report 2026-12-13.pdf", with what a file name cannot hold replaced.
QString proposedName(const QString &title)
{
    return QStringLiteral("%1 report %2.pdf")
        .arg(title, QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")))
        .replace(QRegularExpression(QStringLiteral("[/\\\\:*?\"<>|]")), QStringLiteral("_"));
}

void save(QWidget *parent, Prompt &prompt, const Collect &collect)
{
    // Read once without passwords for the title; they are read only when asked for.
    auto report = collect({});
    if (!report) {
        prompt.errorReport(parent, report.error());
        return;
    }
    QString file = prompt.saveFileName(parent, ReportText::Caption, ReportText::Filter,
                                       proposedName(report->title));
    // An empty name means the file dialog was cancelled.
    if (file.isEmpty())
        return;
    // The extension is added only when there is none: "handover" becomes "handover.pdf", but
    // "handover.txt" is kept as it is.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".pdf");
    if (prompt.question(parent, ReportText::PasswordsQuestion)) {
        // Collected again with the second option set, so the report without passwords is replaced;
        // if this collection fails, nothing is written.
        report = collect({{}, true, {}});
        if (!report) {
            prompt.errorReport(parent, report.error());
            return;
        }
    }

    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    const Status done = ReportPdf::write(*report, file);
    // The cursor is restored before the result is checked, so a failed write does not leave the
    // wait cursor on.
    QGuiApplication::restoreOverrideCursor();
    if (!done) {
        prompt.errorReport(parent, done.error());
        return;
    }
    prompt.message(parent, ReportText::written(file, report->totalsText()));
}

} // namespace

void saveNodeReport(QWidget *parent, Prompt &prompt, const DirectoryStore &store,
                    const QString &nodeId)
{
    // The lambda captures by reference; this is fine because save runs to the end before this
    // function returns.
    save(parent, prompt, [&](const HandoverReport::Options &options) {
        return HandoverReport::collect(store, nodeId, options);
    });
}

void saveBlocksReport(QWidget *parent, Prompt &prompt, const DirectoryStore &store,
                      const QStringList &blockIds)
{
    save(parent, prompt, [&](const HandoverReport::Options &options) {
        return HandoverReport::collectBlocks(store, blockIds, options);
    });
}

} // namespace ReportSaving
