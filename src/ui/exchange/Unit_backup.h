#pragma once

// Backup of the database file into a chosen folder, and restore from a chosen backup.

#include <QDialog>
#include <QString>

class Prompt;
class DirectoryStore;
class ProgramFolder;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class Tfrm_backup : public QDialog
{
    Q_OBJECT

public:
    // Backs up and restores the directory database of the program folder; store is that
    // database, opened.
    Tfrm_backup(DirectoryStore &store, Prompt &prompt, const ProgramFolder &folder,
                QWidget *parent = nullptr);

    bool BackupMode = true; // true: back up; false: recover
    QString DatabaseFolder; // the folder of indoorphone.mdb, with its separator

    // Between removing an older backup of the same name and copying.
    static constexpr int BackupDelayMs = 1000;

    QLineEdit *Edit1 = nullptr; // the chosen folder (backup) or file (recover)
    QPushButton *button1 = nullptr;
    QPushButton *Button2 = nullptr;
    QPushButton *Button3 = nullptr;
    // Recover: the automatic backups, newest first; choosing one puts it in Edit1.
    QLabel *AutoBackupCaption = nullptr;
    QListWidget *AutoBackupList = nullptr;

    // True while a backup waits to copy.
    bool busy() const { return m_busy; }

public slots:
    void button1Click();
    void Button2Click();

signals:
    // A restore was tried: the database may hold another directory now.
    void directoryReplaced(const QString &outcome);
    // A backup was tried; outcome says where it went or why it failed.
    void backupTried(const QString &outcome);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormCreate(const ProgramFolder &folder);
    void FormShow();
    void backup();
    void recover();
    // The problems of a restored directory listed by line; the count says how many more.
    static constexpr int ReportedProblems = 100;
    void setBusy(bool busy);
    void listAutoBackups();

    DirectoryStore &m_store;
    Prompt &m_prompt;
    bool m_busy = false;
};
