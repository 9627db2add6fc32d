// Directory check benchmark: a directory of a million rows in which every indoor phone breaks
// two rules (a password that is not four digits, a ring type beyond 3), so that the check
// finds two million problems. intercomctl check lists them (to /dev/null), and intercomctl
// restore puts the same directory in place, checking it first; each runs as a program of its
// own and its peak resident memory is read when it ends.
//
//   bench_check [--keep DIR]   prints the figures; exit status 1 when a target is missed:
//                              peak memory under 200 MB for each
//
// The directory is generated once into DIR (default: a temporary folder) and kept there for
// the next run.

#include "core/store/DirectoryStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr qint64 PeakTargetMb = 200;
constexpr int Communities = 10;
constexpr int BlocksPerCommunity = 400;
constexpr int PhonesPerBlock = 249; // 1,000,010 rows with the blocks and communities

QString group(int n)
{
    return QString::number(n).rightJustified(4, u'0');
}

// Writes the rows with one prepared statement in one transaction: the program's own checks
// would refuse the broken phones.
void generate(const QString &file)
{
    QFile::remove(file);
    {
        DirectoryStore store;
        if (!store.open(file))
            qFatal("cannot create %s", qPrintable(file));
    }
    {
        auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
        db.setDatabaseName(file);
        if (!db.open())
            qFatal("cannot open %s", qPrintable(file));
        db.transaction();
        QSqlQuery insert(db);
        insert.prepare(QStringLiteral("INSERT INTO Tusers VALUES (?,?,?,?,?,?,?,?,?,?,?)"));
        auto row = [&insert](const QString &id, int type, const QString &name, int distributor,
                             int port, const QString &pwd, int ring, int up) {
            const QVariantList values = {id,   id.right(4), type, name, name, distributor,
                                         port, pwd,         ring, up,   0};
            for (int i = 0; i < values.size(); ++i)
                insert.bindValue(i, values[i]);
            if (!insert.exec())
                qFatal("cannot insert %s: %s", qPrintable(id),
                       qPrintable(insert.lastError().text()));
        };
        for (int c = 1; c <= Communities; ++c) {
            const QString community = group(c);
            row(community, NodeKind::Community, QStringLiteral("Community ") + community, 1, 1,
                QStringLiteral("6824"), 1, 0);
            for (int b = 1; b <= BlocksPerCommunity; ++b) {
                const QString block = community + group(b);
                row(block, NodeKind::Block, QStringLiteral("Block ") + group(b), 1, 1,
                    QStringLiteral("6824"), 1, 64);
                for (int p = 0; p < PhonesPerBlock; ++p)
                    row(block + group(101 + p), NodeKind::IndoorPhone,
                        QChar(u'A' + p % 25) + QString::number(p), 1 + p / 4, 1 + p % 4,
                        QStringLiteral("12a"), 7, 1);
            }
        }
        db.commit();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fill"));
}

struct Measured
{
    int exitCode = -1;
    qint64 peakMb = 0;
    qint64 ms = 0;
};

// Runs intercomctl with its standard output to /dev/null; its peak resident memory comes from
// the kernel's account of the ended child.
Measured measure(const QStringList &args)
{
    QElapsedTimer timer;
    timer.start();
    const pid_t child = ::fork();
    if (child == 0) {
        if (!::freopen("/dev/null", "w", stdout))
            ::_exit(127);
        QList<QByteArray> owned;
        std::vector<char *> argv;
        owned << QByteArray(INTERCOMCTL_PATH);
        for (const QString &arg : args)
            owned << arg.toLocal8Bit();
        for (QByteArray &arg : owned)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    Measured measured;
    int status = 0;
    struct rusage usage = {};
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child)
        return measured;
    measured.ms = timer.elapsed();
    measured.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    measured.peakMb = usage.ru_maxrss / 1024; // kilobytes on Linux
    return measured;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QStringList args = app.arguments().mid(1);
    QTemporaryDir temporary;
    QString folder = temporary.path();
    if (args.size() == 2 && args[0] == QStringLiteral("--keep"))
        folder = args[1];
    else if (!args.isEmpty())
        qFatal("usage: bench_check [--keep DIR]");

    const QString directory = QDir(folder).filePath(QStringLiteral("million.mdb"));
    QDir().mkpath(folder);
    if (!QFile::exists(directory)) {
        out << "generating " << directory << " ..." << Qt::endl;
        generate(directory);
    }
    // A home of its own, whose database is the directory; the restore puts it back each run.
    const QString home = QDir(folder).filePath(QStringLiteral("home"));
    QDir(home).removeRecursively();
    QDir().mkpath(home + QStringLiteral("/database"));
    if (!QFile::copy(directory, home + QStringLiteral("/database/indoorphone.mdb")))
        qFatal("cannot copy the directory into %s", qPrintable(home));

    const Measured check = measure({QStringLiteral("--home"), home, QStringLiteral("check")});
    const Measured restore =
        measure({QStringLiteral("--home"), home, QStringLiteral("restore"), directory});
    QDir(home).removeRecursively();

    out << "check of 1,000,010 rows, 1,992,000 problems: peak " << check.peakMb << " MB, "
        << check.ms << " ms (target " << PeakTargetMb << " MB)\n";
    out << "restore of the same directory: peak " << restore.peakMb << " MB, " << restore.ms
        << " ms (target " << PeakTargetMb << " MB)\n";
    // check fails (1) when it finds problems, as it must here; restore succeeds.
    const bool ran = check.exitCode == 1 && restore.exitCode == 0;
    const bool met = ran && check.peakMb < PeakTargetMb && restore.peakMb < PeakTargetMb;
    out << (!ran  ? "a command did not end as expected"
            : met ? "targets met"
                  : "a target was missed")
        << Qt::endl;
    return met ? 0 : 1;
}
