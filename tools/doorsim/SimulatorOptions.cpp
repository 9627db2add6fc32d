/*
 * Turns command-line arguments into SimulatorOptions, prints their help, and applies them to a
 * DoorStationSimulator. One table of Option entries drives all three tasks. Parsing looks an
 * option up by name, takes its value inline or from the next argument, and hands it to the entry's
 * take function, which checks and stores it. The help text is built from the same entries in table
 * order. applySimulatorOptions copies the parsed values into the simulator's faults and stations.
 */
#include "SimulatorOptions.h"

#include <QRegularExpression>

#include <array>
#include <functional>

namespace {

// One command-line option: a non-null value both names the argument shown in help and makes the
// parser demand one, and take stores a parsed value or returns false to reject it.
struct Option
{
    const char *name;
    const char *value; // nullptr for a switch
    const char *help;
    std::function<bool(SimulatorOptions &, const QString &)> take;
};

// Accepts text only if it parses as an int within from..to inclusive, and leaves into untouched on
// failure; e.g. "700000" for --delay fails the 600000 limit.
bool wholeNumber(const QString &text, int from, int to, int &into)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < from || value > to)
        return false;
    into = value;
    return true;
}

const std::array<Option, 10> Options{{
    {"ack", nullptr, "acknowledge every frame, as a real door station does",
     [](SimulatorOptions &o, const QString &) {
         // The assignment yields true, so a switch always succeeds and ignores any value given
         // with =.
         return o.acknowledge = true;
     }},
    {"delay", "MS", "answer each request MS milliseconds late",
     [](SimulatorOptions &o, const QString &v) {
         return wholeNumber(v, 0, 600000, o.delayMs);
     }},
    {"station", "CODE[:N]",
     "door station (number and gate port, 6 digits) that --records fills; CODE:N, given for "
     "several, puts door stations with N indoor phones each on one line, and only they answer",
     [](SimulatorOptions &o, const QString &v) {
         // Six digits, optionally followed by a colon and one to three digits: "000101" only sets
         // stationCode, while "000101:5" adds a station with five phones to line, and repeating
         // this form builds up several stations.
         const auto match =
             QRegularExpression(QStringLiteral("^([0-9]{6})(?::([0-9]{1,3}))?$")).match(v);
         if (!match.hasMatch())
             return false;
         if (match.captured(2).isEmpty()) {
             o.stationCode = match.captured(1);
             return true;
         }
         int records = 0;
         // Three digits allow values up to 999, so this range check still rejects e.g.
         // "000101:700".
         if (!wholeNumber(match.captured(2), 0, 640, records))
             return false;
         o.line.append({match.captured(1), records});
         return true;
     }},
    {"records", "N", "indoor phones held from the start (0 to 640)",
     [](SimulatorOptions &o, const QString &v) {
         return wholeNumber(v, 0, 640, o.records);
     }},
    {"verbose", nullptr, "one line per request on standard error",
     [](SimulatorOptions &o, const QString &) {
         return o.verbose = true;
     }},
    {"baud", "N", "frames take their time on a line at N baud, 8N1 (default: no time)",
     [](SimulatorOptions &o, const QString &v) {
         return wholeNumber(v, 1, 4000000, o.baud);
     }},
    {"busy-ms", "N", "after storing a record, ignore every frame for N ms",
     [](SimulatorOptions &o, const QString &v) {
         return wholeNumber(v, 0, 600000, o.busyMs);
     }},
    {"drop", "P", "lose a fraction P (0 to 1) of the replies, chosen at random",
     [](SimulatorOptions &o, const QString &v) {
         bool ok = false;
         const double value = v.toDouble(&ok);
         // The negated range test also rejects NaN, because NaN fails every comparison.
         if (!ok || !(value >= 0 && value <= 1))
             return false;
         o.drop = value;
         return true;
     }},
    {"seed", "N", "seed of the random choice of --drop (default: a new one each run)",
     [](SimulatorOptions &o, const QString &v) {
         bool ok = false;
         const uint value = v.toUInt(&ok);
         // The value is stored before ok is checked, but on false the parser returns an Error and
         // the options are not returned.
         o.seed = value;
         return ok;
     }},
    {"help", nullptr, "this help",
     [](SimulatorOptions &o, const QString &) {
         return o.help = true;
     }},
}};

// Linear search by exact, case-sensitive name; returns nullptr for an unknown name.
const Option *optionNamed(const QString &name)
{
    for (const Option &option : Options) {
        if (name == QLatin1String(option.name))
            return &option;
    }
    return nullptr;
}

} // namespace

// A later occurrence of a scalar option overwrites an earlier one, while --station CODE:N
// accumulates; the first bad argument stops parsing with an Error.
Result<SimulatorOptions> parseSimulatorOptions(const QStringList &args, SimulatorOptions defaults)
{
    SimulatorOptions options = defaults;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        // -h is the only short form and bypasses the table.
        if (arg == QStringLiteral("-h")) {
            options.help = true;
            continue;
        }
        if (!arg.startsWith(QStringLiteral("--")))
            return Error{QStringLiteral("unexpected argument %1").arg(arg)};
        // --name value, or --name=value
        QString name = arg.mid(2);
        QString value;
        // Splits at the first =, so "--station=000101:2" gives the name station and the value
        // 000101:2.
        const qsizetype equals = name.indexOf(u'=');
        const bool inline_ = equals >= 0;
        if (inline_) {
            value = name.mid(equals + 1);
            name = name.left(equals);
        }
        const Option *option = optionNamed(name);
        if (!option)
            return Error{QStringLiteral("unknown option --%1").arg(name)};
        // The next argument is consumed as-is even if it starts with --, so "--delay --ack" fails
        // as an invalid MS value rather than as a missing one.
        if (option->value && !inline_) {
            if (i + 1 >= args.size())
                return Error{QStringLiteral("--%1 needs a value %2").arg(name, option->value)};
            value = args.at(++i);
        }
        if (!option->take(options, value))
            return Error{QStringLiteral("--%1: \"%2\" is not valid (%3)")
                             .arg(name, value, QString::fromLatin1(option->help))};
    }
    return options;
}

QString simulatorOptionsHelp()
{
    QString text;
    for (const Option &option : Options) {
        QString left = QStringLiteral("  --") + QLatin1String(option.name);
        if (option.value)
            left += u' ' + QLatin1String(option.value);
        // leftJustified pads to 18 characters but does not cut, so the 20-character "  --station
        // CODE[:N]" pushes its help two columns further right.
        text += left.leftJustified(18) + u' ' + QLatin1String(option.help) + u'\n';
    }
    return text;
}

void applySimulatorOptions(DoorStationSimulator &simulator, const SimulatorOptions &options)
{
    simulator.setAcknowledge(options.acknowledge);
    SimulatorFaults &faults = simulator.faults();
    faults.replyDelayMs = options.delayMs;
    faults.baud = options.baud;
    faults.busyMs = options.busyMs;
    faults.dropFraction = options.drop;
    faults.dropSeed = options.seed;
    // Declared stations take precedence: stationCode and records are then ignored, and only the
    // listed stations answer.
    if (!options.line.isEmpty()) {
        simulator.setOnlyDeclaredStations(true);
        for (const auto &[code, records] : options.line) {
            simulator.addStation(code);
            simulator.setPhones(code, samplePhones(records));
        }
        return;
    }
    simulator.addStation(options.stationCode);
    // With zero records the station is added without calling setPhones.
    if (options.records > 0)
        simulator.setPhones(options.stationCode, samplePhones(options.records));
}
