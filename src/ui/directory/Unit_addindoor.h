#pragma once

// The single-input dialog: host name, room number, floor, distributor port, password and ring
// type of one indoor phone, checked against the other phones of its block on Confirm.

#include "core/directory/NodeInput.h"

#include <QDialog>

class Prompt;
class DirectoryStore;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class Tfrm_phonefloot;
class UpDownEdit;

class Tfrm_addindoor : public QDialog
{
    Q_OBJECT

public:
    // blockId: the block whose phones the checks look at; editedId: the indoor phone being
    // edited, which does not clash with itself (empty when adding one).
    Tfrm_addindoor(DirectoryStore &store, Prompt &prompt, QString blockId, QString editedId = {},
                   QWidget *parent = nullptr);

    // The starting values; the opener sets them before the dialog is shown.
    void setFields(const IndoorPhoneFields &fields);
    IndoorPhoneFields fields() const;

    QLabel *Label1 = nullptr; // host name caption, set by the opener
    QLineEdit *Users_name = nullptr;
    QLabel *Label2 = nullptr; // room number caption, set by the opener
    QLineEdit *room_number = nullptr;
    QLineEdit *Edit_floot = nullptr; // read-only; a click opens the floor picker
    UpDownEdit *mode_up = nullptr;
    QLineEdit *mode_number = nullptr; // the text of mode_up
    QComboBox *mode_port = nullptr;
    QLineEdit *password = nullptr;
    QComboBox *eidt_ring = nullptr;
    QPushButton *phone_ok = nullptr;
    QPushButton *phone_cancel = nullptr;

    // The floor picker of the block, once the floor field has opened it.
    Tfrm_phonefloot *floorPicker() const { return m_floorPicker; }

public slots:
    void phone_okClick();
    void Edit_flootClick();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    DirectoryStore &m_store;
    Prompt &m_prompt;
    QString m_blockId;
    QString m_editedId;
    Tfrm_phonefloot *m_floorPicker = nullptr;
};
