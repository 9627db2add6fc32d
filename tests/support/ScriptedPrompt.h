#pragma once

// A prompt for window tests: records every text shown and answers questions from a script. It
// stands in the slot the windows were handed (the application context's) while it lives.

#include "ui/common/Prompt.h"

#include <functional>
#include <QQueue>
#include <QStringList>

class ScriptedPrompt : public Prompt
{
public:
    explicit ScriptedPrompt(PromptSlot &slot) : m_slot(slot) { slot.use(this); }
    ~ScriptedPrompt() override { m_slot.use(nullptr); }
    ScriptedPrompt(const ScriptedPrompt &) = delete;
    ScriptedPrompt &operator=(const ScriptedPrompt &) = delete;

    QStringList shown;           // "kind: text", in order
    QQueue<bool> answers;        // OK (true) or Cancel for the next questions; OK when empty
    QQueue<QString> fileChoices; // for file and folder choices; empty text when empty
    // Reviews shown: "summary" then one entry per line; answered from reviewAnswers (OK when
    // empty, if OK is offered).
    QList<QStringList> reviews;
    QQueue<bool> reviewAnswers;
    // Runs while a question is open, as a user who takes their time (the event loop goes on).
    std::function<void()> whileAsking;

    void message(QWidget *, const QString &text) override
    {
        shown << QStringLiteral("message: ") + text;
    }
    void warning(QWidget *, const QString &text) override
    {
        shown << QStringLiteral("warning: ") + text;
    }
    bool question(QWidget *, const QString &text) override
    {
        shown << QStringLiteral("question: ") + text;
        if (whileAsking)
            whileAsking();
        return answers.isEmpty() ? true : answers.dequeue();
    }
    void errorReport(QWidget *, const QString &text) override
    {
        shown << QStringLiteral("error: ") + text;
    }
    QString openFileName(QWidget *, const QString &, const QString &) override
    {
        return nextFile();
    }
    QString saveFileName(QWidget *, const QString &, const QString &filter,
                         const QString &proposed) override
    {
        shown << QStringLiteral("save as: ") + proposed + QStringLiteral(" (") + filter +
                     QStringLiteral(")");
        return nextFile();
    }
    QString folderName(QWidget *, const QString &) override { return nextFile(); }
    bool review(QWidget *, const QString &, const QString &summary, const QStringList &lines,
                bool canProceed) override
    {
        reviews << (QStringList{summary} + lines);
        const bool answer = reviewAnswers.isEmpty() ? true : reviewAnswers.dequeue();
        return canProceed && answer;
    }

private:
    PromptSlot &m_slot;
    QString nextFile() { return fileChoices.isEmpty() ? QString() : fileChoices.dequeue(); }
};
