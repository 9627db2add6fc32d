#pragma once

// Backup of the database file into a chosen folder, and restore from a chosen backup.

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;
class Tfrm_main;

class Tfrm_backup : public QDialog
{
    Q_OBJECT

public:
    // parent: the main window, whose database and tree the window works on.
    explicit Tfrm_backup(QWidget *parent = nullptr);

    bool BackupMode = true; // true: back up; false: recover
    QString DatabaseFolder; // the folder of indoorphone.mdb, with its separator

    // Between removing an older backup of the same name and copying.
    static constexpr int BackupDelayMs = 1000;

    QLineEdit *Edit1 = nullptr; // the chosen folder (backup) or file (recover)
    QPushButton *button1 = nullptr;
    QPushButton *Button2 = nullptr;
    QPushButton *Button3 = nullptr;

    // True while a backup waits to copy.
    bool busy() const { return m_busy; }

public slots:
    void button1Click();
    void Button2Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormCreate();
    void FormShow();
    void backup();
    void recover();
    // The problems of the restored directory, at most ReportedProblems of them listed.
    void reportProblems();
    static constexpr int ReportedProblems = 15;
    void setBusy(bool busy);

    Tfrm_main *m_main = nullptr;
    bool m_busy = false;
};
