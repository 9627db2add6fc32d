#pragma once

// The main window's card commands: the card manager, opened on the directory and the line, and
// the card sheets of the block the tree's pop-up menu was opened on.

#include "ui/transfer/TransferLine.h"

#include <QObject>

class DirectoryStore;
class DirectoryView;
class QWidget;
struct CardLoginState;

class CardsController : public QObject
{
    Q_OBJECT

public:
    // view: the main window, the card manager's parent and the source of the selected node.
    CardsController(DirectoryStore &store, const TransferLine &line, CardLoginState &loginState,
                    DirectoryView &view, QObject *parent = nullptr);

public slots:
    // Shows the card manager modally; it is gone once closed.
    void cardmanage1Click();
    // The selected block's cards from a sheet: added, or in place of the block's cards.
    void importCardsClick();
    void replaceCardsClick();
    // The selected node's cards to a sheet.
    void exportCardsClick();

private:
    void importCards(bool replace);

    DirectoryStore &m_store;
    TransferLine m_line;
    CardLoginState &m_loginState;
    DirectoryView &m_view;
};
