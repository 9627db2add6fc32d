#pragma once

// A prompt for window tests: records every text shown and answers questions from a script.

#include "ui/common/Prompt.h"

#include <QQueue>
#include <QStringList>

class ScriptedPrompt : public Prompt
{
public:
    ScriptedPrompt() { setPrompt(this); }
    ~ScriptedPrompt() override { setPrompt(nullptr); }

    QStringList shown;           // "kind: text", in order
    QQueue<bool> answers;        // OK (true) or Cancel for the next questions; OK when empty
    QQueue<QString> fileChoices; // for file and folder choices; empty text when empty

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
    QString saveFileName(QWidget *, const QString &, const QString &) override
    {
        return nextFile();
    }
    QString folderName(QWidget *, const QString &) override { return nextFile(); }

private:
    QString nextFile() { return fileChoices.isEmpty() ? QString() : fileChoices.dequeue(); }
};
