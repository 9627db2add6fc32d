/*
 * One dialog both copies the directory database into a folder and restores it from a file;
 * BackupMode chooses which, and must be set before showing. Every show applies the mode to the
 * title, the action button, the visibility of the automatic-backup list and the fixed size. Backup
 * mode browses for a folder and copies after a timer delay. Recover mode browses for an .mdb file,
 * or takes one from the automatic-backup list, and restores at once. Outcomes appear in a message
 * and go out through backupTried or directoryReplaced.
 */
#include "ui/exchange/Unit_backup.h"

#include "core/common/ProgramFolder.h"
#include "core/directory/DirectoryAudit.h"
#include "core/exchange/AutoBackups.h"
#include "core/exchange/DatabaseBackup.h"
#include "core/exchange/ExchangeTexts.h"
#include "ui/common/Prompt.h"

#include <QDateTime>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

Tfrm_backup::Tfrm_backup(DirectoryStore &store, Prompt &prompt, const ProgramFolder &folder,
                         QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      m_store(store), m_prompt(prompt)
{
    setObjectName(QStringLiteral("frm_backup"));
    setWindowTitle(QStringLiteral("Backup"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    // The path comes only from browsing or from the automatic-backup list.
    Edit1->setReadOnly(true);
    button1 = new QPushButton(QStringLiteral("browse..."), this);
    button1->setObjectName(QStringLiteral("button1"));
    Button2 = new QPushButton(QStringLiteral("backup"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button3 = new QPushButton(QStringLiteral("cancel"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    for (QPushButton *button : {button1, Button2, Button3}) {
        // With auto-default off, focusing one of these buttons does not make Enter press it.
        button->setAutoDefault(false);
        button->setFixedWidth(75);
    }
    button1->setFixedWidth(70); // leaves the path its room
    AutoBackupCaption =
        new QLabel(QStringLiteral("Automatic backups, made before a command changed data:"), this);
    AutoBackupList = new QListWidget(this);
    AutoBackupList->setObjectName(QStringLiteral("AutoBackupList"));
    AutoBackupCaption->setBuddy(AutoBackupList);

    auto *choice = new QHBoxLayout;
    choice->addWidget(Edit1, 1);
    choice->addWidget(button1);
    auto *actions = new QHBoxLayout;
    actions->addStretch();
    actions->addWidget(Button2);
    actions->addSpacing(12);
    actions->addWidget(Button3);
    actions->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 20, 12, 16);
    layout->addLayout(choice);
    layout->addWidget(AutoBackupCaption);
    layout->addWidget(AutoBackupList, 1);
    layout->addStretch();
    layout->addLayout(actions);
    // Choosing comes first; the read-only field needs no focus.
    button1->setFocus();

    // A long path shows in full when the pointer rests on it.
    connect(Edit1, &QLineEdit::textChanged, Edit1, &QLineEdit::setToolTip);
    connect(button1, &QPushButton::clicked, this, &Tfrm_backup::button1Click);
    connect(Button2, &QPushButton::clicked, this, &Tfrm_backup::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &QDialog::reject);
    // Only entries that carry a file under UserRole set the path, so selecting the "(none yet)"
    // placeholder leaves the path unchanged.
    connect(AutoBackupList, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *item) {
        if (item && item->data(Qt::UserRole).isValid())
            Edit1->setText(item->data(Qt::UserRole).toString());
    });

    FormCreate(folder);
}

void Tfrm_backup::FormCreate(const ProgramFolder &folder)
{
    // The database path is built by appending the file name directly to this folder, so the folder
    // must end in a separator.
    DatabaseFolder = folder.databaseFolder();
}

void Tfrm_backup::showEvent(QShowEvent *event)
{
    // Runs on each show, so a mode changed between two showings takes effect the next time.
    FormShow();
    QDialog::showEvent(event);
}

void Tfrm_backup::FormShow()
{
    setWindowTitle(BackupMode ? QStringLiteral("Backup") : QStringLiteral("Recover data"));
    Button2->setText(BackupMode ? QStringLiteral("backup") : QStringLiteral("recover"));
    AutoBackupCaption->setVisible(!BackupMode);
    AutoBackupList->setVisible(!BackupMode);
    if (BackupMode) {
        // Backup mode needs only the path row and the buttons, and skips reading the automatic
        // backups, which only a restore offers.
        setFixedSize(299, 136);
        return;
    }
    listAutoBackups();
    // Wide enough for a copy's line with what its command put at stake.
    setFixedSize(600, 330);
}

void Tfrm_backup::listAutoBackups()
{
    AutoBackupList->clear();
    for (const AutoBackups::AutoBackup &copy :
         AutoBackups::list(DatabaseFolder + QStringLiteral("indoorphone.mdb"))) {
        auto *item = new QListWidgetItem(copy.description(), AutoBackupList);
        item->setData(Qt::UserRole, copy.file);
        item->setToolTip(copy.description() + u'\n' + copy.file);
    }
    // The placeholder carries no UserRole data.
    if (AutoBackupList->count() == 0)
        AutoBackupList->addItem(QStringLiteral("(none yet)"));
}

void Tfrm_backup::button1Click()
{
    if (BackupMode) {
        QString folder = m_prompt.folderName(this, QStringLiteral("select path"));
        if (folder.isEmpty())
            return; // the folder chosen before stays
        // A trailing slash is added when missing, so C:/Backups becomes C:/Backups/.
        if (!folder.endsWith(u'/'))
            folder += u'/';
        Edit1->setText(folder);
    } else {
        const QString file = m_prompt.openFileName(this, QStringLiteral("Recover data"),
                                                   QStringLiteral("mdb (*.mdb)"));
        if (!file.isEmpty())
            Edit1->setText(file);
    }
}

void Tfrm_backup::Button2Click()
{
    // m_busy stays set while a backup waits on its timer, so a second press cannot queue another
    // copy.
    if (m_busy)
        return;
    if (BackupMode)
        backup();
    else
        recover();
}

void Tfrm_backup::setBusy(bool busy)
{
    m_busy = busy;
    button1->setEnabled(!busy);
    Button2->setEnabled(!busy);
}

void Tfrm_backup::backup()
{
    // The file name comes from the current time. prepareTarget turns the folder in Edit1 and that
    // name into a target or an error, and an error ends the backup before the window turns busy.
    const QString name = DatabaseBackup::backupFileName(QDateTime::currentDateTime());
    const auto target = DatabaseBackup::prepareTarget(Edit1->text(), name);
    if (!target) {
        m_prompt.errorReport(this, target.error());
        return;
    }
    // The window stays responsive while it waits; closing it drops the backup.
    setBusy(true);
    const QString source = DatabaseFolder + QStringLiteral("indoorphone.mdb");
    // The copy runs after BackupDelayMs on the event loop. The dialog is the timer's context, so
    // if the dialog is destroyed first the lambda never runs. The target is captured by value, so
    // later edits of Edit1 do not change it.
    QTimer::singleShot(BackupDelayMs, this, [this, source, target = *target, name] {
        const Status copied = DatabaseBackup::copyDatabase(source, target);
        setBusy(false);
        // The message names only the file, while the emitted status names the full target path in
        // native separators.
        m_prompt.message(this, copied ? ExchangeText::BackupSuccess.arg(name)
                                      : ExchangeText::BackupFail + u'\n' + copied.error());
        emit backupTried(copied ? ExchangeText::BackupSuccess.arg(QDir::toNativeSeparators(target))
                                : ExchangeText::BackupFail + u' ' + copied.error());
    });
}

void Tfrm_backup::recover()
{
    // The backup is checked whole before anything is replaced; the directory being replaced is
    // then kept as an automatic backup, so that a restore can be undone from the same list.
    // Of the problems the backup's directory holds, the first are kept for the report.
    AuditExcerpt problems(ReportedProblems);
    DatabaseBackup::RestoreHooks hooks;
    hooks.problem = problems.sink();
    const auto restored =
        DatabaseBackup::restoreDatabase(m_store, DatabaseFolder + QStringLiteral("indoorphone.mdb"),
                                        Edit1->text(), QDateTime::currentDateTime(), hooks);
    // The program's words, and beneath them why.
    m_prompt.message(this, restored ? ExchangeText::RecoverSuccess
                                    : ExchangeText::RecoverFail + u'\n' + restored.error());
    // Emitted on failure as well, so that the tree refresh and status text connected to it follow
    // every attempt.
    emit directoryReplaced(restored ? ExchangeText::RecoverSuccess + u' ' +
                                          QDir::toNativeSeparators(Edit1->text())
                                    : ExchangeText::RecoverFail + u' ' + restored.error());
    // Relisted after every attempt, because a restore keeps the replaced directory as a new
    // automatic backup.
    listAutoBackups();
    // A backup made by an older version may hold what a door station refuses: say so now,
    // not at the next download.
    if (restored && restored->audit.problems > 0)
        m_prompt.warning(this, problems.report(restored->audit));
}
