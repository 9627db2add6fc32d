#include "app/intercomctl/EngineRun.h"

#include "core/common/ProgramFolder.h"
#include "core/link/SerialLink.h"
#include "core/store/DirectoryStore.h"
#include "core/transfer/TransferEngine.h"
#include "core/transfer/TransferLog.h"
#include "core/transfer/TransferPresenter.h"
#include "core/transfer/TransferSession.h"
#include "core/transfer/Verification.h"

#include <QDateTime>
#include <QSocketNotifier>

#include <QEventLoop>

#include <algorithm>
#include <memory>

#include <csignal>
#include <unistd.h>

namespace {
// How long the end of a command waits for its last frames to leave.
constexpr int DrainMs = 2000;
} // namespace

bool openLine(CtlContext &context, SerialLink &link)
{
    PortSettings settings =
        loadPortSettings(ProgramFolder(context.options.home).portSettingsFile());
    if (!context.options.port.isEmpty())
        settings.port = context.options.port;
    if (Status opened = link.open(settings); !opened) {
        failWith(context, QStringLiteral("cannot open the serial port: %1").arg(opened.error()),
                 ExitCode::BadArguments);
        return false;
    }
    return true;
}

std::optional<NodeRow> findNode(CtlContext &context, DirectoryStore &store, const QString &id)
{
    const auto node = store.nodeById(id);
    if (!node) {
        failWith(context, node.error(), ExitCode::BadArguments);
        return std::nullopt;
    }
    if (!node->has_value()) {
        failWith(context, QStringLiteral("no node has the Id %1").arg(id), ExitCode::BadArguments);
        return std::nullopt;
    }
    return **node;
}

namespace {

// Ctrl+C while a run goes on: the signal handler only writes a byte to a pipe, and the event
// loop hears it, so that the run is stopped as the Stop button stops it.
class Interruption
{
public:
    explicit Interruption(std::function<void()> interrupted)
    {
        if (::pipe(s_pipe) != 0)
            return;
        m_notifier = std::make_unique<QSocketNotifier>(s_pipe[0], QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(),
                         [interrupted = std::move(interrupted)] {
                             char byte = 0;
                             if (::read(s_pipe[0], &byte, 1) == 1)
                                 interrupted();
                         });
        struct sigaction action = {};
        action.sa_handler = [](int) {
            const char byte = 1;
            [[maybe_unused]] const auto written = ::write(s_pipe[1], &byte, 1);
        };
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGINT, &action, &m_previous);
    }
    ~Interruption()
    {
        if (!m_notifier)
            return;
        ::sigaction(SIGINT, &m_previous, nullptr);
        m_notifier.reset();
        ::close(s_pipe[0]);
        ::close(s_pipe[1]);
    }
    Interruption(const Interruption &) = delete;
    Interruption &operator=(const Interruption &) = delete;

private:
    static inline int s_pipe[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> m_notifier;
    struct sigaction m_previous = {};
};

// Runs what was set up on the engine to its end; see runOnLine.
// ended tells how the run ended: a run stopped by the user or a lost line ends the command.
int runToEnd(CtlContext &context, TransferSession &session, const LineRun &run,
             std::optional<RunEnd> &ended, QString &lastStatus)
{
    TransferEngine &engine = *session.engine();
    QTextStream &out = context.out;
    const TransferPresenter presenter(engine);
    std::optional<RunEnd> end;
    bool redone = false;
    const bool redown = run.redown;
    QEventLoop loop;

    // A verify's result is its room lines; how it goes is told on standard error.
    QTextStream &progress = run.verify ? context.err : context.out;
    QObject::connect(&presenter, &TransferPresenter::statusTextChanged, &loop,
                     [&progress, &lastStatus](const QString &text) {
                         progress << text << Qt::endl;
                         lastStatus = text;
                     });
    QObject::connect(&engine, &TransferEngine::lineError, &loop,
                     [&context](const QString &text, const QString &reason) {
                         context.err << "intercomctl: " << text << ' ' << reason << Qt::endl;
                     });
    QObject::connect(&engine, &TransferEngine::jobEnded, &loop, [&](int job) {
        if (!run.verify)
            out << presenter.jobLine(job) << Qt::endl;
        if (const QString &problem = engine.jobs().at(job).problem; !problem.isEmpty())
            context.err << "intercomctl: " << presenter.jobName(job) << ": " << problem << Qt::endl;
    });
    QObject::connect(&engine, &TransferEngine::runEnded, &loop, [&](RunEnd ended) {
        if (ended == RunEnd::PassFinished && redown && !redone && engine.redownOffered()) {
            redone = true;
            engine.redownFailed();
            return;
        }
        end = ended;
        loop.quit();
    });
    const Interruption interruption([&engine] { engine.stop(); });

    session.start();
    if (!end)
        loop.exec();
    ended = end;

    const bool normal = end == RunEnd::PassFinished || end == RunEnd::Cleared;
    if (run.verify && end == RunEnd::PassFinished) {
        const QList<RoomVerdict> verdicts = presenter.verdicts();
        for (const RoomVerdict &verdict : verdicts)
            out << verdict.line() << Qt::endl;
        const VerdictCounts counts = countVerdicts(verdicts);
        out << counts.summary() << Qt::endl;
        return counts.allSame() ? ExitCode::Success : ExitCode::Failure;
    }
    // A verify that could not read the door station has no verdicts: its status said why.
    if (end != RunEnd::Interrupted && !run.verify)
        out << presenter.summary() << Qt::endl;
    return normal && presenter.failed() == 0 ? ExitCode::Success : ExitCode::Failure;
}

// A run ended so that the command goes no further: stopped by the user, or the line is gone.
bool endsCommand(RunEnd end)
{
    return end == RunEnd::Interrupted || end == RunEnd::LineFailed;
}

// One run on the open line; stopped tells whether the command must end there.
int runOne(CtlContext &context, SerialLink &link, TransferSession &session, const LineRun &run,
           bool &stopped)
{
    TransferEngine &engine = session.next(context.options.pace);
    if (Status set = run.setUp(engine); !set) {
        stopped = true;
        return failWith(context, set.error(), run.refusedStatus);
    }
    QObject::connect(&link, &SerialLink::portErrorOccurred, &engine, &TransferEngine::lineFailed);

    TransferLogFile log;
    openRunLog(context, log, engine.stationCode());
    QObject::connect(&engine, &TransferEngine::logged, &engine,
                     [&log](const TransferLogLine &line) { log.write(line); });

    std::optional<RunEnd> end;
    QString lastStatus;
    const int status = runToEnd(context, session, run, end, lastStatus);
    stopped = end && endsCommand(*end);
    return run.ended ? run.ended(engine, {status, end, lastStatus}) : status;
}

} // namespace

int runOnLine(CtlContext &context, const std::function<Status(TransferEngine &)> &setUp,
              int refusedStatus, bool redown)
{
    LineRun run;
    run.setUp = setUp;
    run.refusedStatus = refusedStatus;
    run.redown = redown;
    return runAllOnLine(context, {run});
}

int runAllOnLine(CtlContext &context, const QList<LineRun> &runs)
{
    ReceiverRegistry receivers;
    SerialLink link(&receivers);
    if (!openLine(context, link))
        return ExitCode::BadArguments;
    // The runs one after another, each going on from what the one before learnt of the door
    // station.
    TransferSession session([&link](const QByteArray &frame) { return link.write(frame); },
                            TransferPacing(context.options.pacingScale));
    const ReceiverRegistration registration(&receivers, &session, {ReceiverRole::TransferRun});
    int worst = ExitCode::Success;
    for (const LineRun &run : runs) {
        bool stopped = false;
        worst = std::max(worst, runOne(context, link, session, run, stopped));
        if (stopped)
            break;
    }
    // The door station's last reply is acknowledged like every other.
    link.drain(DrainMs);
    return worst;
}

void openRunLog(CtlContext &context, TransferLogFile &log, const QString &name)
{
    const QString file =
        context.options.log.isEmpty()
            ? TransferLog::newFileName(ProgramFolder(context.options.home).logFolder(),
                                       QDateTime::currentDateTime(), name)
            : context.options.log;
    if (Status opened = log.open(file); !opened)
        context.err << "intercomctl: " << opened.error() << Qt::endl;
}

void execInterruptible(QEventLoop &loop, const std::function<void()> &interrupted)
{
    const Interruption interruption(interrupted);
    loop.exec();
}

bool takePaceOption(QStringList &args, GlobalOptions &options, QString &problem)
{
    if (args.isEmpty() || args.first() != QStringLiteral("--pace"))
        return false;
    args.removeFirst();
    const QString value = args.isEmpty() ? QString() : args.takeFirst();
    const auto mode = paceModeNamed(value);
    if (!mode)
        problem = QStringLiteral("--pace takes standard or fast");
    else
        options.pace = *mode;
    options.paceGiven = true;
    return true;
}
