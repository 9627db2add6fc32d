#pragma once

// The door-station dialog: which door station and gate port a transfer command addresses,
// and how (clear the old data first, with or without the host information, at which pace).

#include "core/transfer/TransferPacing.h"

#include <QDialog>

class Prompt;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// What the user confirmed.
struct SelzjbhChoice
{
    QString stationCode; // door-station number (4 digits) and gate port (2 digits)
    bool clearOldData = true;
    bool withHostInfo = false;
    PaceMode pace = PaceMode::Standard;
};

class Tfrm_Selzjbh : public QDialog
{
    Q_OBJECT

public:
    // The command the dialog serves: Read has no host-information choice, Clear no "Clear the
    // old data" box and no pace, Verify neither host information nor clearing.
    enum Variant
    {
        Down,
        Read,
        Clear,
        Verify,
    };

    // pace: the pace the "Fast transfer" box offers (the one chosen last).
    explicit Tfrm_Selzjbh(Variant variant, Prompt &prompt, QWidget *parent = nullptr,
                          PaceMode pace = PaceMode::Standard);

    // Fills in a door station (number and gate port, 6 digits), as the user chose it before.
    void presetStation(const QString &stationCode);

    // Valid once the dialog was confirmed.
    SelzjbhChoice choice() const { return m_choice; }

    QGroupBox *GroupBox1 = nullptr;
    QRadioButton *RadioButton1 = nullptr; // with the host information
    QRadioButton *RadioButton2 = nullptr; // without
    QWidget *Panel1 = nullptr;
    QLabel *Label1 = nullptr;
    QLineEdit *Edit1 = nullptr; // door-station number
    QLabel *Label2 = nullptr;
    QLineEdit *Edit2 = nullptr; // gate port
    QCheckBox *CheckBox1 = nullptr;
    QCheckBox *CheckBoxFast = nullptr; // "Fast transfer"
    QPushButton *Button1 = nullptr;    // Confirm
    QPushButton *Button2 = nullptr;    // Cancel

public slots:
    // Confirms when the door-station number and the gate port are valid; otherwise says what is
    // wrong and stays open.
    void Button1Click();

private:
    Prompt &m_prompt;
    SelzjbhChoice m_choice;
};
