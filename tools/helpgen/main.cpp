// Renders the user manual from Markdown to PDF: helpgen SOURCE.md OUTPUT.pdf
// Pictures are found relative to the source's folder.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>
#include <QUrl>

#include <cstdio>

// Expects exactly two arguments after the program name; it returns 2 for any other count and 1 if
// the source cannot be opened.
int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: helpgen SOURCE.md OUTPUT.pdf\n");
        return 2;
    }
    QFile source(args[1]);
    if (!source.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "helpgen: cannot read %s\n", qPrintable(args[1]));
        return 1;
    }
    // Creates the output's folder, including missing parents, so that the PDF file can be created
    // there.
    QDir().mkpath(QFileInfo(args[2]).absolutePath());

    QTextDocument document;
    document.setMetaInformation(
        QTextDocument::DocumentUrl,
        QUrl::fromLocalFile(QFileInfo(args[1]).absolutePath() + QLatin1Char('/')).toString());
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(10);
    document.setDefaultFont(font);
    document.setDefaultStyleSheet(QStringLiteral("h1 { color: #1E6FC8; } h2 { color: #1E6FC8; } "
                                                 "code { background: #ECEFF1; }"));
    document.setMarkdown(QString::fromUtf8(source.readAll()));

    QPdfWriter writer(args[2]);
    writer.setTitle(QStringLiteral("Intercom Tools - User manual"));
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(18, 18, 18, 18), QPageLayout::Millimeter);
    writer.setResolution(144);
    // Sizes the document's pages to the writer's page area in device pixels at 144 dpi, so print
    // lays the text out to fit that area.
    document.setPageSize(QSizeF(writer.width(), writer.height()));
    document.print(&writer);
    return 0;
}
