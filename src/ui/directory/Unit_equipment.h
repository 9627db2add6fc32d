#pragma once

// The community dialog: the name of a community; its number is carried along unseen.

#include "core/directory/NodeInput.h"

#include <QDialog>

class Prompt;
class DirectoryStore;
class QLabel;
class QLineEdit;
class QPushButton;

class Tfrm_equipment : public QDialog
{
    Q_OBJECT

public:
    explicit Tfrm_equipment(DirectoryStore &store, Prompt &prompt, QWidget *parent = nullptr);

    void setFields(const CommunityFields &fields);
    CommunityFields fields() const;

    QLabel *Label1 = nullptr;
    QLineEdit *Edit_name = nullptr;
    QLabel *Label2 = nullptr;
    QLineEdit *Edit_No = nullptr;   // hidden: a community keeps its number
    QPushButton *Button1 = nullptr; // Confirm
    QPushButton *Button2 = nullptr; // Cancel

public slots:
    void Button1Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    DirectoryStore &m_store;
    Prompt &m_prompt;
    QString m_initialNumber;
};
