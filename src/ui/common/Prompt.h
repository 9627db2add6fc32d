#pragma once

// Every message, question and file choice shown to the user goes through here, so that
// tests can read the exact texts and answer questions. A text's first line is the message;
// further lines (the reason, what a question takes along) are shown beneath it.

#include <QString>
#include <QStringList>

#include <memory>

class QWidget;

class Prompt
{
public:
    virtual ~Prompt() = default;

    // A result or refusal with an OK button.
    virtual void message(QWidget *parent, const QString &text) = 0;
    // A refusal captioned "warning", OK only.
    virtual void warning(QWidget *parent, const QString &text) = 0;
    // A question captioned "warning" with OK and Cancel; true for OK.
    virtual bool question(QWidget *parent, const QString &text) = 0;
    // The report of an unexpected failure: its own text, OK only.
    virtual void errorReport(QWidget *parent, const QString &text) = 0;

    // File and folder choices; an empty text when the user cancels.
    virtual QString openFileName(QWidget *parent, const QString &caption,
                                 const QString &filter) = 0;
    // proposed: the name the dialog offers to begin with.
    virtual QString saveFileName(QWidget *parent, const QString &caption, const QString &filter,
                                 const QString &proposed) = 0;
    virtual QString folderName(QWidget *parent, const QString &caption) = 0;

    // What a command is about to do, one line per item, the summary above them, before anything
    // is written: true for OK. Without canProceed only Cancel is offered.
    virtual bool review(QWidget *parent, const QString &title, const QString &summary,
                        const QStringList &lines, bool canProceed);
};

inline const QString WarningCaption = QStringLiteral("warning");

// The prompt the program hands its windows through the application context: message boxes and
// file dialogs, unless another prompt is put in their place (a test that answers questions).
class PromptSlot : public Prompt
{
public:
    PromptSlot();
    ~PromptSlot() override;
    PromptSlot(const PromptSlot &) = delete;
    PromptSlot &operator=(const PromptSlot &) = delete;

    // nullptr: the message boxes again.
    void use(Prompt *replacement);

    void message(QWidget *parent, const QString &text) override;
    void warning(QWidget *parent, const QString &text) override;
    bool question(QWidget *parent, const QString &text) override;
    void errorReport(QWidget *parent, const QString &text) override;
    QString openFileName(QWidget *parent, const QString &caption, const QString &filter) override;
    QString saveFileName(QWidget *parent, const QString &caption, const QString &filter,
                         const QString &proposed) override;
    QString folderName(QWidget *parent, const QString &caption) override;
    bool review(QWidget *parent, const QString &title, const QString &summary,
                const QStringList &lines, bool canProceed) override;

private:
    std::unique_ptr<Prompt> m_boxes;
    Prompt *m_current = nullptr;
};
