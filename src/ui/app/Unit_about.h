#pragma once

#include <QDialog>

class QLabel;

class Tfrm_about : public QDialog
{
    Q_OBJECT

public:
    explicit Tfrm_about(QWidget *parent = nullptr);

    QLabel *Label1 = nullptr; // date of the release
    QLabel *Label2 = nullptr; // version
};
