#pragma once

// The text of a PDF as pdftotext (poppler-utils, installed by scripts/setup) reads it, with its
// pages apart: what a reader of the file would find in it.

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTest>

// The pages' texts, or nothing (with a failed check) when pdftotext is missing or fails.
inline QStringList pdfPages(const QString &file)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty()) {
        qWarning("pdftotext is missing: scripts/setup installs poppler-utils");
        return {};
    }
    QProcess process;
    process.start(tool, {QStringLiteral("-layout"), file, QStringLiteral("-")});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    QStringList pages = QString::fromUtf8(process.readAllStandardOutput()).split(u'\f');
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}
