#pragma once

// Saving a handover report from the desktop: System › Report… for the selected node, and Save
// report… after a verify or a sync for the blocks it covered. The file is chosen, the passwords
// left out unless the user says otherwise, and the PDF written by core, all through the prompt.

#include <QString>
#include <QStringList>

class Prompt;
class DirectoryStore;
class QWidget;

namespace ReportText {
inline const QString Caption = QStringLiteral("Save report");
inline const QString Filter = QStringLiteral("PDF documents (*.pdf)");
inline const QString PasswordsQuestion = QStringLiteral(
    "Put the indoor phones' passwords in the report?\n"
    "A handover report is read by people who must not learn them: Cancel leaves them out.");
// "Report written to FILE: 3 blocks, 120 indoor phones, 12 cards."
QString written(const QString &file, const QString &totals);
} // namespace ReportText

namespace ReportSaving {

// The report of the node: a community, a block, the block of an indoor phone, or every block of
// the directory for an empty Id.
void saveNodeReport(QWidget *parent, Prompt &prompt, const DirectoryStore &store,
                    const QString &nodeId);

// The report of these blocks, as a verify or a sync covered them.
void saveBlocksReport(QWidget *parent, Prompt &prompt, const DirectoryStore &store,
                      const QStringList &blockIds);

} // namespace ReportSaving
