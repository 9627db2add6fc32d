#pragma once

// Matrix input: the rectangle of room numbers, first distributor, last port, password, ring type
// and phones per floor from which a whole block of indoor phones is generated.

#include "core/directory/MatrixInput.h"

#include <QDialog>

class Prompt;
class DirectoryStore;
class QComboBox;
class QLineEdit;
class QPushButton;
class UpDownEdit;

class Tfrm_equipeach : public QDialog
{
    Q_OBJECT

public:
    // blockId: the block the phones are for; its floors limit what Confirm accepts.
    Tfrm_equipeach(DirectoryStore &store, Prompt &prompt, QString blockId,
                   QWidget *parent = nullptr);

    MatrixFields fields() const;

    QLineEdit *phone_number1 = nullptr;
    QLineEdit *phone_number2 = nullptr;
    UpDownEdit *mode_number1 = nullptr; // first distributor
    UpDownEdit *mode_number2 = nullptr; // shown only
    QLineEdit *mode_port1 = nullptr;    // ports always start at 1
    UpDownEdit *mode_port2 = nullptr;   // last port
    QLineEdit *pwd1 = nullptr;
    QComboBox *ring1 = nullptr;
    QLineEdit *floornum = nullptr;
    QPushButton *Madd_ok = nullptr;
    QPushButton *Madd_cancel = nullptr;

public slots:
    void Madd_okClick();

private:
    DirectoryStore &m_store;
    Prompt &m_prompt;
    QString m_blockId;
};
