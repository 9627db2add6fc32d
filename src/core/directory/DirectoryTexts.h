#pragma once

// The words of the directory's dialogs and commands, as the installers know them from the
// earlier tools, and the program's own words for what those tools never refused.

#include "core/store/NodeRow.h"

#include <QString>

namespace DirectoryTexts {
inline const QString AddFail = QStringLiteral("add fail!");
inline const QString SaveFail = QStringLiteral("save fail!");
inline const QString TooManyIndoorPhones =
    QStringLiteral("Indoor phone count can not be more than 250 !");
inline const QString FloorsOutOfRange = QStringLiteral("Number of floors out of range !");
inline const QString EmptyHostName = QStringLiteral("User name can not be empty !");
inline const QString HostNameBeginsWithDigit =
    QStringLiteral("User name's first letter is must Non-digital !");
inline const QString HostNameExists =
    QStringLiteral("Host Name already exists, please re-enter oter name ,For example ");
inline const QString TooManyWithInitial =
    QStringLiteral("Have exceeded the number of Host name's first letter is ");
inline const QString RoomExists =
    QStringLiteral("Indoor Phone already exists, please re-enter oter Number !");
inline const QString DeleteQuestion = QStringLiteral(" Are you sure want to delete it?");
inline const QString DeleteBlockQuestion = QStringLiteral(
    " Delete the Block will delete all the Indoor phone, are you sure you want to delete it?");
inline const QString SubNodesFirst =
    QStringLiteral(" Please delete the sub-nodes or sub-equipment first!");
inline const QString PortUsed = QStringLiteral("The Port No.  already Used, please change !");
QString communityExists(const QString &number);
QString doorStationExists(const QString &number);
// The engine's own words for a text that is not a whole number.
QString notAnInteger(const QString &text);
// What a deletion takes along below the node: "48 indoor phones and 12 cards are deleted with
// it."; empty when nothing goes along.
QString goingWith(const SubtreeCount &below);
// The same counts alone: "48 indoor phones and 12 cards"; empty for none.
QString countsInWords(const SubtreeCount &below);

// What a directory command did, for the status bar. A node by its name, an indoor phone as
// "Indoor phone 0102".
QString nodeTitle(const NodeRow &node);
QString added(const NodeRow &node, const NodeRow &parent); // "Indoor phone 0102 added to Block A"
QString saved(const NodeRow &node);                        // "Block A saved"
// "Block A deleted with 48 indoor phones and 12 cards"
QString deleted(const NodeRow &node, const SubtreeCount &below);
QString matrixAdded(int count, const NodeRow &block); // "48 indoor phones added to Block A"
// Cards stored for an indoor phone that no longer exists (left by an older directory), which a
// phone added or renumbered into its Id would own: "2 cards stored for room 0106 belong to no
// indoor phone: 0001234567, 0007654321." The question of the dialogs (adding a phone, or
// saving a changed node), and the refusal of the command line that names its option.
QString cardsAwaiting(const QString &place, const QList<CardRow> &cards);
QString cardsAwaitingQuestion(const QString &place, const QList<CardRow> &cards, bool adding);
QString cardsAwaitingRefusal(const QString &place, const QList<CardRow> &cards,
                             const QString &option);
// Where such cards are: "room 0106" for an indoor phone, "the Ids below 00010009" else.
QString awaitingPlace(const NodeRow &node);
// Shown in an empty directory's tree.
inline const QString EmptyDirectoryHint = QStringLiteral("Right-click here to create a community");
} // namespace DirectoryTexts
