/*
 * Reads a card number typed as decimal digits, as hexadecimal, or as a 26-bit facility code and
 * number, and produces one 32-bit value. It writes that value as ten zero-padded decimal digits
 * and as the other forms. readCardNumber tries the three forms in a fixed order. Every refusal
 * uses the same message, which ends with the help text.
 */
#include "core/cards/CardNumber.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

constexpr int DecimalDigits = 10;
constexpr int HexDigits = 8;
constexpr quint64 TwentySixBitLimit = Facilities * NumbersPerFacility; // 2^24

bool allOf(const QString &text, bool (*test)(QChar))
{
    // Empty text passes no test, so a bare "0x" or "h" is never read as a hex number.
    return !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), test);
}

bool isDecimalDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isHexDigit(QChar c)
{
    return isDecimalDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

bool isHexLetter(QChar c)
{
    return isHexDigit(c) && !isDecimalDigit(c);
}

Error refused(const QString &typed, const QString &reason)
{
    return Error{
        QStringLiteral("The card number \"%1\" %2. %3").arg(typed, reason, cardNumberFormsHelp())};
}

Error aboveTheLargest(const QString &typed)
{
    return refused(typed, QStringLiteral("is above 4294967295, the largest a door station holds"));
}

// Digits of base 10 or 16 without their leading zeros; nothing when they cannot be a number
// that a door station holds.
Result<quint32> valueOfDigits(const QString &typed, QString digits, int base, int maxDigits)
{
    // Leading zeros are dropped before the length check, so "0087654321" counts as eight digits. A
    // lone "0" is kept.
    while (digits.size() > 1 && digits.front() == u'0')
        digits.remove(0, 1);
    // Digit strings that are too long are refused before conversion.
    if (digits.size() > maxDigits)
        return aboveTheLargest(typed);
    bool ok = false;
    const quint64 value = digits.toULongLong(&ok, base);
    if (!ok || value > LargestCardNumber)
        return aboveTheLargest(typed);
    return static_cast<quint32>(value);
}

} // namespace

QString cardNumberFormsHelp()
{
    return QStringLiteral("A card number is up to ten decimal digits (0087654321), eight "
                          "hexadecimal digits (05397FB1, 0x5397FB1 or 5397FB1h) or a 26-bit "
                          "card's facility code and number (123,45678).");
}

Result<quint32> readCardNumber(const QString &typed)
{
    const QString text = typed.trimmed();
    // Text made only of decimal digits is always read as decimal. "12345678" is a decimal number;
    // only markers or a letter make text hexadecimal.
    if (allOf(text, isDecimalDigit))
        return valueOfDigits(text, text, 10, DecimalDigits);

    // Hexadecimal, marked or eight plain digits of which one is a letter.
    QString hex;
    // Hex text is recognised by a "0x" prefix, an "h" suffix, or exactly eight hex digits that
    // include at least one letter.
    if (text.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive))
        hex = text.mid(2);
    else if (text.endsWith(u'h', Qt::CaseInsensitive))
        hex = text.chopped(1);
    else if (text.size() == HexDigits && allOf(text, isHexDigit) &&
             std::any_of(text.cbegin(), text.cend(), isHexLetter))
        hex = text;
    if (allOf(hex, isHexDigit))
        return valueOfDigits(text, hex, 16, HexDigits);

    static const QRegularExpression facilityAndNumber(
        QStringLiteral("^([0-9]+)\\s*[,:/]\\s*([0-9]+)$"));
    // The facility code and number may be separated by a comma, colon or slash.
    if (const auto match = facilityAndNumber.match(text); match.hasMatch()) {
        bool facilityOk = false;
        bool numberOk = false;
        const quint64 facility = match.captured(1).toULongLong(&facilityOk);
        const quint64 number = match.captured(2).toULongLong(&numberOk);
        if (!facilityOk || facility >= Facilities)
            return refused(text, QStringLiteral("has a facility code above 255"));
        if (!numberOk || number >= NumbersPerFacility)
            return refused(text, QStringLiteral("has a card number above 65535 for its facility"));
        // For example, "123,45678" gives 123 × 65536 + 45678 = 8106606.
        return static_cast<quint32>(facility * NumbersPerFacility + number);
    }
    return refused(text, QStringLiteral("is not a card number"));
}

Result<QString> cardNumberOf(const QString &typed)
{
    const Result<quint32> value = readCardNumber(typed);
    if (!value)
        return value.failure();
    return cardNumberDigits(*value);
}

QString cardNumberDigits(quint32 value)
{
    // The value 87654321 gives "0087654321", the form in which numbers are stored.
    return QString::number(value).rightJustified(DecimalDigits, u'0');
}

QString otherCardForms(quint32 value)
{
    QString forms = QStringLiteral("hex %1").arg(
        QString::number(value, 16).toUpper().rightJustified(HexDigits, u'0'));
    // The 26-bit form is shown only below 2^24. 8106606 appears as "123,45678", with the facility
    // padded to three digits and the number to five.
    if (value < TwentySixBitLimit)
        forms += QStringLiteral(" \u00B7 26-bit %1,%2")
                     .arg(value / NumbersPerFacility, 3, 10, QChar(u'0'))
                     .arg(value % NumbersPerFacility, 5, 10, QChar(u'0'));
    return forms;
}
