#pragma once

// A card number as installers write it down: the ten decimal digits the directory keeps, the
// eight hexadecimal digits a reader or a supplier's list prints, or the facility code and number
// printed on a 26-bit card. Every way a card is typed (the card manager, the commands, a sheet)
// reads it here, and the directory keeps and shows it as ten decimal digits.

#include "core/common/Result.h"

#include <QString>

// The largest number a door station holds: its registration carries four bytes.
inline constexpr quint64 LargestCardNumber = 4294967295u;
// A 26-bit card carries a facility code of 0 to 255 and a number of 0 to 65535.
inline constexpr quint64 Facilities = 256;
inline constexpr quint64 NumbersPerFacility = 65536;

// Reads a typed card number, blanks around it trimmed:
// - up to ten decimal digits ("123", "0087654321");
// - hexadecimal digits marked by "0x" or a trailing "h" ("0x5397fb1", "5397FB1h"), or eight
//   plain ones holding a letter A to F ("05397FB1");
// - facility code and number of a 26-bit card, split by ",", ":" or "/" ("123,45678"):
//   facility * 65536 + number.
// Anything above 4294967295 or any other text is refused: the error names the text and the
// forms taken.
Result<quint32> readCardNumber(const QString &typed);

// readCardNumber, as the directory keeps the number: ten digits, zero-filled on the left.
Result<QString> cardNumberOf(const QString &typed);

// The ten digits of a value.
QString cardNumberDigits(quint32 value);

// The card's other written forms, for beside the card field: "hex 00537FB1 · 26-bit 083,32689";
// the 26-bit form only for a value below 2^24 (a facility code that fits its eight bits).
QString otherCardForms(quint32 value);

// The forms a card number may take, as the refusals name them.
QString cardNumberFormsHelp();
