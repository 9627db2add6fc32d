#pragma once

// The main window's card command: the card manager, opened on the directory and the line.

#include "ui/transfer/TransferLine.h"

#include <QObject>

class DirectoryStore;
class QWidget;
struct CardLoginState;

class CardsController : public QObject
{
    Q_OBJECT

public:
    // window: the card manager's parent.
    CardsController(DirectoryStore &store, const TransferLine &line, CardLoginState &loginState,
                    QWidget *window);

public slots:
    // Shows the card manager modally; it is gone once closed.
    void cardmanage1Click();

private:
    DirectoryStore &m_store;
    TransferLine m_line;
    CardLoginState &m_loginState;
    QWidget *m_window;
};
