#pragma once

// The cards of the directory (Tcard) as the card manager and the card runs use them: the card
// number as it is kept, saving a card to its indoor phone, and the jobs of a card run.

#include "core/common/Result.h"
#include "core/store/NodeRow.h"
#include "core/transfer/TransferState.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

class DirectoryStore;

inline constexpr int CardNumberDigits = 10;

// Said when a card transfer finds no card below the node.
inline const QString NoCardsMessage = QStringLiteral("No data, please re-try before you add");

// The card number as it is stored and shown: ten digits, zero-filled on the left.
QString cardNumberText(const QString &typed);

// Refuses a card number that a door station cannot hold: its registration carries the number
// in four bytes, so nothing above 4294967295.
Status checkCardNumber(const QString &cardNumber);

// Whether a card with exactly this number is stored; a directory that cannot be read fails
// with the reason, never answers no.
Result<bool> CardExists(const DirectoryStore &store, const QString &cardNumber);

// The indoor phone as the card manager names it: the block's name, "->" and the room
// ("Block A->0101"); a block or community by its name; the Id itself when the node or its block
// cannot be read.
QString ownerName(const DirectoryStore &store, const QString &ownerId);

// Whether saving card would change the stored card with its number: another indoor phone or
// other floors. A card that is not stored changes nothing.
bool changesStoredCard(const std::optional<CardRow> &stored, const CardRow &card);

// The question before a stored card takes another owner or other floors: where it is stored
// and with which floors, then where it would go.
QString cardChangeQuestion(const DirectoryStore &store, const CardRow &stored, const CardRow &card);

// The job of a stored card in a card run: its number, floors and the room of its indoor phone.
TCardItem cardItemOf(const CardRow &card);

// The jobs of every card whose indoor phone lies below the node (one phone, a block, a
// community), in the order they were first saved.
Result<QList<TCardItem>> cardJobsBelow(const DirectoryStore &store, const QString &nodeId);

// The indoor phones whose cards a text typed into Find names. Digits up to a room number's
// length are a whole card number (one look-up); more digits, a part of one; a card number in
// another written form (05397FB1, 0x5397fb1, 123,45678) is that card; anything else names no
// card.
Result<QSet<QString>> cardOwnersFound(const DirectoryStore &store, const QString &typed);
