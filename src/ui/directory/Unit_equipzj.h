#pragma once

// The block dialog: name, door-station number and floor counts of a block.

#include "core/directory/NodeInput.h"

#include <QDialog>

class Prompt;
class DirectoryStore;
class QLabel;
class QLineEdit;
class QPushButton;

class Tfrm_equipzj : public QDialog
{
    Q_OBJECT

public:
    // communityId: the community the block belongs to, among whose blocks its number must be
    // free; editedId: the block being edited, whose indoor phones must keep their floors (empty
    // when adding one).
    Tfrm_equipzj(DirectoryStore &store, Prompt &prompt, QString communityId, QString editedId = {},
                 QWidget *parent = nullptr);

    void setFields(const BlockFields &fields);
    BlockFields fields() const;

    QLabel *Label1 = nullptr;
    QLineEdit *Edit_name = nullptr;
    QLabel *Label2 = nullptr;
    QLineEdit *Edit_No = nullptr;
    QLabel *Label3 = nullptr;
    QLineEdit *Edit_up = nullptr; // floors above ground
    QLabel *Label4 = nullptr;
    QLineEdit *Edit_down = nullptr; // floors below ground
    QLabel *Label5 = nullptr;       // the supported range, in red
    QPushButton *Button1 = nullptr; // confirm
    QPushButton *Button2 = nullptr; // cancel

public slots:
    void Button1Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    DirectoryStore &m_store;
    Prompt &m_prompt;
    QString m_communityId;
    QString m_editedId;
    QString m_initialNumber;
};
