/*
 * Routes the main window's card commands to the card manager and to CardSheetCommands, taking the
 * target from the view's selected node. Afterwards it refreshes the view's tree so block tables
 * follow the store. Import demands a Block node, while export only needs some node to be selected.
 */
#include "ui/cards/CardsController.h"

#include "core/common/SelectionTexts.h"
#include "ui/cards/CardSheetCommands.h"
#include "ui/cards/Unit_CardManage.h"
#include "ui/common/DirectoryView.h"
#include "ui/common/Prompt.h"

CardsController::CardsController(DirectoryStore &store, const TransferLine &line,
                                 CardLoginState &loginState, DirectoryView &view, QObject *parent)
    : QObject(parent), m_store(store), m_line(line), m_loginState(loginState), m_view(view)
{}

void CardsController::cardmanage1Click()
{
    // The dialog lives on the stack with the view's window as parent; exec returns only after it
    // closes.
    Tfrm_Cardmanage frm_Cardmanage(m_store, m_line, m_loginState, m_view.commandWindow());
    frm_Cardmanage.exec();
    // Cards changed there show in the block table once the card manager closes.
    m_view.RefreshTreeView(m_view.selectedNode().Id);
}

void CardsController::importCardsClick()
{
    importCards(false);
}

void CardsController::replaceCardsClick()
{
    importCards(true);
}

void CardsController::importCards(bool replace)
{
    QWidget *window = m_view.commandWindow();
    // Only a Block node passes this check, because its Id is handed on directly as the block to
    // import into.
    if (m_view.selectedNode().type != NodeKind::Block) {
        m_view.prompt().message(window, SelectionText::SelectBlock);
        return;
    }
    const QString blockId = m_view.selectedNode().Id;
    const QString said =
        CardSheetCommands::importInto(window, m_view.prompt(), m_store, blockId, replace);
    // The refresh runs even when no file was chosen or the import stopped.
    m_view.RefreshTreeView(blockId); // the block table counts the cards anew
    if (!said.isEmpty())
        m_view.showCommandStatus(said);
}

void CardsController::exportCardsClick()
{
    const NodeRow &node = m_view.selectedNode();
    // An empty Id means nothing is selected; any other kind of node may export its cards.
    if (node.Id.isEmpty()) {
        m_view.prompt().message(m_view.commandWindow(), SelectionText::SelectBlock);
        return;
    }
    const QString said = CardSheetCommands::exportOf(m_view.commandWindow(), m_view.prompt(),
                                                     m_store, node.Id, node.cn_name);
    if (!said.isEmpty())
        m_view.showCommandStatus(said);
}
