#include "ui/cards/CardsController.h"

#include "ui/cards/Unit_CardManage.h"

CardsController::CardsController(DirectoryStore &store, const TransferLine &line,
                                 CardLoginState &loginState, QWidget *window)
    : QObject(window), m_store(store), m_line(line), m_loginState(loginState), m_window(window)
{}

void CardsController::cardmanage1Click()
{
    Tfrm_Cardmanage frm_Cardmanage(m_store, m_line, m_loginState, m_window);
    frm_Cardmanage.exec();
}
