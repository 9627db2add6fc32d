/*
 * Compares the indoor phones of a block with the records a door station answered, and turns each
 * room into a verdict. verifyStation keys the directory by four-digit, upper-case room and walks
 * the station's records in reading order. The first record of a room takes that room's verdict;
 * later records of the same room become extra. Rooms that no record named become missing, or not
 * read when some record went unanswered. differences brings each field to the form the station
 * writes before comparing it. countVerdicts, VerdictCounts::summary and RoomVerdict::line turn the
 * list into the texts the windows show.
 */
#include "core/transfer/Verification.h"

#include <QMap>

#include <algorithm>

namespace {

// Pairs each verdict with the word the lines print; verdictWord searches the table in order.
struct VerdictWord
{
    Verdict verdict;
    const char *word;
};

constexpr VerdictWord VerdictWords[] = {
    {Verdict::Same, "same"},
    {Verdict::Differs, "differs"},
    {Verdict::Missing, "missing"},
    {Verdict::Extra, "extra"},
    {Verdict::Unanswered, "not answered"},
    {Verdict::NotRead, "not read"},
};

// How a door station that holds no host name is shown.
const QString NoHostName = QStringLiteral("(none)");

// A number as the directory or the door station writes it ("01" and "1" are one ring type);
// a text that is not a number stands as it is.
QString asNumber(const QString &text)
{
    // "01" and " 1 " both become "1"; "A1" fails toInt and comes back trimmed, so it is still
    // compared as text.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    return ok ? QString::number(value) : text.trimmed();
}

// A door station keeps the first letter of a host name in capitals.
QString asStationHolds(const QString &hostName)
{
    // An empty directory name stays empty, so a phone without a host name matches a station that
    // holds none.
    if (hostName.isEmpty())
        return hostName;
    return hostName.left(1).toUpper() + hostName.mid(1);
}

// Pads on the left to four characters after trimming: "12" becomes "0012"; four characters or more
// stay as they are.
QString fourDigits(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.size() < 4 ? QString(4 - trimmed.size(), u'0') + trimmed : trimmed;
}

// Lists the fields where the station's record does not match the phone, in a fixed order. The
// directory's value is shown as typed, while the test uses the forms each side writes.
QList<FieldDifference> differences(const TIndoorPhoneItem &phone, const ReadBackRecord &held)
{
    QList<FieldDifference> found;
    auto compare = [&found](const char *field, const QString &directory, const QString &station,
                            bool same) {
        if (!same)
            found << FieldDifference{QString::fromLatin1(field), directory, station};
    };
    // A door station downloaded without host information holds none: that differs too, or a
    // station that lost every name would pass for one that holds them.
    compare("hostname", phone.UserName, held.hostName.isEmpty() ? NoHostName : held.hostName,
            asStationHolds(phone.UserName) == held.hostName);
    compare("distributor", QString::number(phone.MacNo), asNumber(held.distributor),
            QString::number(phone.MacNo) == asNumber(held.distributor));
    compare("port", QString::number(phone.MacPort), asNumber(held.port),
            QString::number(phone.MacPort) == asNumber(held.port));
    // The directory's password is padded and compared without regard to case, so "824" matches the
    // station's "0824".
    compare("pwd", phone.pwd, held.password,
            fourDigits(phone.pwd).compare(held.password, Qt::CaseInsensitive) == 0);
    // The ring is compared as a number on both sides, but the directory's value is shown as typed.
    compare("ring", phone.ring, asNumber(held.ring), asNumber(phone.ring) == asNumber(held.ring));
    compare("floor", QString::number(phone.upfloor), QString::number(held.floor),
            phone.upfloor == held.floor);
    return found;
}

} // namespace

// A verdict missing from the table gives an empty word.
QString verdictWord(Verdict verdict)
{
    for (const VerdictWord &entry : VerdictWords) {
        if (entry.verdict == verdict)
            return QString::fromLatin1(entry.word);
    }
    return {};
}

QString RoomVerdict::differencesText() const
{
    // Each difference becomes "field directory=x station=y", and they are joined with ", ".
    QStringList parts;
    for (const FieldDifference &difference : differences)
        parts << QStringLiteral("%1 directory=%2 station=%3")
                     .arg(difference.field, difference.directory, difference.station);
    return parts.join(QStringLiteral(", "));
}

QString RoomVerdict::line() const
{
    // An unanswered record has no room, so the line names its index instead: "record 7  not
    // answered".
    const QString where = room.isEmpty() ? QStringLiteral("record %1").arg(record) : room;
    QString text = where + QStringLiteral("  ") + verdictWord(verdict);
    if (!differences.isEmpty())
        text += QStringLiteral("  ") + differencesText();
    return text;
}

QList<RoomVerdict> verifyStation(const QList<TIndoorPhoneItem> &directory,
                                 const QList<StationRecord> &station)
{
    // Keyed so that "102" and "0102" both meet the station's "0102". When two phones share one
    // key, insert keeps only the later one.
    QMap<QString, const TIndoorPhoneItem *> rooms; // in room order
    for (const TIndoorPhoneItem &phone : directory)
        rooms.insert(fourDigits(phone.EquipNum).toUpper(), &phone);

    // One verdict per room: the map's key order gives the result its room order.
    QMap<QString, RoomVerdict> found;
    QList<RoomVerdict> again; // a room the door station holds twice: the later records
    QList<RoomVerdict> unanswered;
    for (const StationRecord &held : station) {
        // A record that never answered has no room to key on; it is kept for the end of the list.
        if (!held.record) {
            RoomVerdict verdict;
            verdict.record = held.index;
            verdict.verdict = Verdict::Unanswered;
            unanswered << verdict;
            continue;
        }
        RoomVerdict verdict;
        // Upper-cased so that it can match the keys built from the directory.
        verdict.room = held.record->room.toUpper();
        verdict.record = held.index;
        verdict.hostName = held.record->hostName;
        // The first record of a room wins; a later record of the same room is extra even when it
        // matches the directory.
        if (found.contains(verdict.room)) {
            verdict.verdict = Verdict::Extra;
            again << verdict;
            continue;
        }
        // value() gives nullptr for a room the directory lacks. That room is extra and keeps the
        // station's host name.
        if (const TIndoorPhoneItem *phone = rooms.value(verdict.room)) {
            verdict.hostName = phone->UserName;
            verdict.differences = differences(*phone, *held.record);
            verdict.verdict = verdict.differences.isEmpty() ? Verdict::Same : Verdict::Differs;
        } else {
            verdict.verdict = Verdict::Extra;
        }
        found.insert(verdict.room, verdict);
    }
    for (auto it = rooms.cbegin(); it != rooms.cend(); ++it) {
        if (found.contains(it.key()))
            continue;
        RoomVerdict verdict;
        verdict.room = it.key();
        verdict.hostName = it.value()->UserName;
        // Not among the records answered: it may be in one that was not.
        verdict.verdict = unanswered.isEmpty() ? Verdict::Missing : Verdict::NotRead;
        found.insert(verdict.room, verdict);
    }

    // values() comes in key order. upper_bound finds the first room greater than the duplicate's,
    // so each later record lands after its room's verdict and after earlier duplicates, in reading
    // order.
    QList<RoomVerdict> verdicts = found.values();
    for (const RoomVerdict &extra : again) {
        const auto at = std::upper_bound(
            verdicts.begin(), verdicts.end(), extra,
            [](const RoomVerdict &a, const RoomVerdict &b) { return a.room < b.room; });
        verdicts.insert(at, extra);
    }
    // The unanswered records follow every room, in the order they were read.
    return verdicts + unanswered;
}

// True when any verdict has a hostname difference, including a station that holds none (shown as
// "(none)").
bool downloadNeedsHostInfo(const QList<RoomVerdict> &verdicts)
{
    return std::any_of(verdicts.cbegin(), verdicts.cend(), [](const RoomVerdict &verdict) {
        return std::any_of(
            verdict.differences.cbegin(), verdict.differences.cend(),
            [](const FieldDifference &d) { return d.field == QLatin1String("hostname"); });
    });
}

VerdictCounts countVerdicts(const QList<RoomVerdict> &verdicts)
{
    VerdictCounts counts;
    for (const RoomVerdict &verdict : verdicts) {
        switch (verdict.verdict) {
        case Verdict::Same:
            ++counts.same;
            break;
        case Verdict::Differs:
            ++counts.differ;
            break;
        case Verdict::Missing:
            ++counts.missing;
            break;
        case Verdict::Extra:
            ++counts.extra;
            break;
        case Verdict::Unanswered:
            ++counts.unanswered;
            break;
        case Verdict::NotRead:
            ++counts.notRead;
            break;
        }
    }
    return counts;
}

QString VerdictCounts::summary() const
{
    // The four main counts always appear, even at zero; the other two appear only when above zero:
    // "3 same, 0 differ, 0 missing, 1 extra, 2 not answered".
    QString text = QStringLiteral("%1 same, %2 differ, %3 missing, %4 extra")
                       .arg(same)
                       .arg(differ)
                       .arg(missing)
                       .arg(extra);
    if (unanswered > 0)
        text += QStringLiteral(", %1 not answered").arg(unanswered);
    if (notRead > 0)
        text += QStringLiteral(", %1 not read").arg(notRead);
    return text;
}
