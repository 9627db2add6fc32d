#pragma once

#include <QDialog>

class QLabel;

class Tfrm_about : public QDialog
{
    Q_OBJECT

public:
    // dataFolder: the home in use, shown so that the user knows where the data lives.
    explicit Tfrm_about(const QString &dataFolder = {}, QWidget *parent = nullptr);

    QLabel *Label1 = nullptr; // date of the release
    QLabel *Label2 = nullptr;
    QLabel *DataFolder = nullptr; // version
};
