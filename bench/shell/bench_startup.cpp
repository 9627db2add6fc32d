// Start-up benchmark of the desktop program: time from start to the first painted tree,
// and peak memory, on a directory prepared beforehand.
//
//   bench_startup HOME     HOME holds database/indoorphone.mdb (see scripts/bench-startup)
//
// Prints one line: phones, milliseconds to the first painted tree, peak resident memory; then
// the longest a keystroke in the Find field took to filter the tree and paint it.

#include "ui/app/AppContext.h"
#include "ui/app/Startup.h"
#include "ui/app/Unit_main.h"
#include "ui/common/Prompt.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTextStream>
#include <QTimer>
#include <QTreeWidget>

namespace {

// Peak resident set size of this process in MiB, from the kernel's own accounting.
double peakResidentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

// The port that cannot open would otherwise stop the start at its message box.
class SilentPrompt : public Prompt
{
public:
    void message(QWidget *, const QString &) override {}
    void warning(QWidget *, const QString &) override {}
    bool question(QWidget *, const QString &) override { return true; }
    void errorReport(QWidget *, const QString &text) override
    {
        QTextStream(stderr) << text << '\n';
    }
    QString openFileName(QWidget *, const QString &, const QString &) override { return {}; }
    QString saveFileName(QWidget *, const QString &, const QString &, const QString &) override
    {
        return {};
    }
    QString folderName(QWidget *, const QString &) override { return {}; }
};

class FirstPaint : public QObject
{
public:
    bool painted = false;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

int countPhones(QTreeWidget *tree)
{
    int phones = 0;
    for (int c = 0; c < tree->topLevelItemCount(); ++c)
        for (int b = 0; b < tree->topLevelItem(c)->childCount(); ++b)
            phones += tree->topLevelItem(c)->child(b)->childCount();
    return phones;
}

} // namespace

int main(int argc, char *argv[])
{
    QElapsedTimer clock;
    clock.start();
    QApplication app(argc, argv);
    if (app.arguments().size() != 2) {
        QTextStream(stderr) << "usage: bench_startup HOME\n";
        return 2;
    }

    // The port is one that cannot open: the benchmark measures the directory, not the line.
    AppContext context(app.arguments().at(1));
    SilentPrompt silent;
    context.prompt.use(&silent);
    Program program(context, {QStringLiteral("/dev/intercom-bench-none"),
                              {QStringLiteral("/dev/intercom-bench-none")}});
    if (!program.start())
        return 1;
    FirstPaint firstPaint;
    Tfrm_main &window = program.mainWindow();
    window.directoryTree()->viewport()->installEventFilter(&firstPaint);
    window.show();
    while (!firstPaint.painted)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const qint64 elapsed = clock.elapsed();

    QTextStream(stdout) << QStringLiteral(
                               "%1 phones: first painted tree after %2 ms, peak memory %3 MiB\n")
                               .arg(countPhones(window.directoryTree()))
                               .arg(elapsed)
                               .arg(peakResidentMiB(), 0, 'f', 1);

    // Typing into Find, a key at a time: a room, then a host name, then clearing it.
    auto *find = window.findChild<QLineEdit *>(QStringLiteral("FindEdit"));
    if (!find)
        return 1;
    qint64 longest = 0;
    QString longestText;
    for (const QString &typed :
         {QStringLiteral("0"), QStringLiteral("01"), QStringLiteral("010"), QStringLiteral("0101"),
          QStringLiteral("010"), QStringLiteral("R"), QStringLiteral("Ro"), QStringLiteral("Roo"),
          QStringLiteral("Room"), QString(), QStringLiteral("10000"), QStringLiteral("100001"),
          QString()}) {
        QElapsedTimer key;
        key.start();
        find->setText(typed);
        const qint64 filtered = key.elapsed();
        window.directoryTree()->viewport()->repaint();
        if (qEnvironmentVariableIsSet("BENCH_DETAIL"))
            QTextStream(stdout) << typed << ": filter " << filtered << " ms, paint "
                                << key.elapsed() - filtered << " ms\n";
        if (key.elapsed() > longest) {
            longest = key.elapsed();
            longestText = typed;
        }
    }
    QTextStream(stdout) << QStringLiteral("  Find: longest keystroke %1 ms (\"%2\")\n")
                               .arg(longest)
                               .arg(longestText);
    return 0;
}
