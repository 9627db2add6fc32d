#pragma once

// The door-station dialog of a card transfer: which door station registers the cards.

#include "core/transfer/TransferPacing.h"

#include <QDialog>

class Prompt;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class Tfrm_Selcardzjbh : public QDialog
{
    Q_OBJECT

public:
    // pace: the pace the "Fast transfer" box offers (the one chosen last).
    explicit Tfrm_Selcardzjbh(Prompt &prompt, QWidget *parent = nullptr,
                              PaceMode pace = PaceMode::Standard);

    // The door-station number, four digits; valid once the dialog was confirmed.
    QString stationNumber() const { return m_stationNumber; }
    PaceMode pace() const;

    QLabel *Label1 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QCheckBox *CheckBoxFast = nullptr; // "Fast transfer"
    QPushButton *Button1 = nullptr;    // Confirm

public slots:
    // Confirms a door-station number of 1 to 4 digits; otherwise says what is wrong and stays.
    void Button1Click();

private:
    Prompt &m_prompt;
    QString m_stationNumber;
};
