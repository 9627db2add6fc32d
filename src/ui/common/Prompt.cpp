#include "common/Prompt.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace {

class MessageBoxPrompt : public Prompt
{
public:
    void message(QWidget *parent, const QString &text) override
    {
        QMessageBox::information(parent, QApplication::applicationDisplayName(), text);
    }
    void warning(QWidget *parent, const QString &text) override
    {
        QMessageBox::warning(parent, WarningCaption, text);
    }
    bool question(QWidget *parent, const QString &text) override
    {
        return QMessageBox::warning(parent, WarningCaption, text,
                                    QMessageBox::Ok | QMessageBox::Cancel,
                                    QMessageBox::Ok) == QMessageBox::Ok;
    }
    void errorReport(QWidget *parent, const QString &text) override
    {
        QMessageBox::critical(parent, QApplication::applicationDisplayName(), text);
    }
    QString openFileName(QWidget *parent, const QString &caption, const QString &filter) override
    {
        return QFileDialog::getOpenFileName(parent, caption, {}, filter);
    }
    QString saveFileName(QWidget *parent, const QString &caption, const QString &filter) override
    {
        return QFileDialog::getSaveFileName(parent, caption, {}, filter);
    }
    QString folderName(QWidget *parent, const QString &caption) override
    {
        return QFileDialog::getExistingDirectory(parent, caption);
    }
};

MessageBoxPrompt messageBoxes;
Prompt *current = &messageBoxes;

} // namespace

Prompt &prompt()
{
    return *current;
}

void setPrompt(Prompt *replacement)
{
    current = replacement ? replacement : &messageBoxes;
}
