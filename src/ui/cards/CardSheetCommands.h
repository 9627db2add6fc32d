#pragma once

// Card sheets from the desktop: the cards of a block imported from a sheet after a preview of
// every row, and the cards below a node exported. The card manager and the main window's
// pop-up menu offer the same commands.

#include <QString>

class Prompt;
class DirectoryStore;
class QWidget;

namespace CardSheetCommands {

// The file choice of both commands.
extern const QString SheetFilter;

// Asks for a sheet, shows what each row would do (asking first whether cards stored for other
// blocks move here), and imports it into the block when the user says OK: added to the block's
// cards, or with replace in place of them. Returns the status text to show (empty when the
// user chose no file).
QString importInto(QWidget *window, Prompt &prompt, DirectoryStore &store, const QString &blockId,
                   bool replace);

// Asks for a file name ("<name> cards <date>.xlsx" proposed) and writes the cards below the
// node to it. Returns the status text to show (empty when the user chose no file).
QString exportOf(QWidget *window, Prompt &prompt, const DirectoryStore &store,
                 const QString &nodeId, const QString &nodeName);

} // namespace CardSheetCommands
