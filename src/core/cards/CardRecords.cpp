/*
 * Helpers between the directory store and the card screens: they pad and check typed card numbers,
 * read stored cards through DirectoryStore, name an owner node for messages, and turn stored card
 * rows into card-run jobs. A failed store read is passed up with its message, never taken as no
 * card; only ownerName falls back to the raw Id. The functions keep no state of their own.
 */
#include "core/cards/CardRecords.h"

#include "core/cards/CardFloors.h"
#include "core/cards/CardNumber.h"

#include "core/link/CardCommands.h"
#include "core/link/Unit_funcs.h"
#include "core/store/DirectoryStore.h"
#include "core/store/NodeId.h"

#include <QRegularExpression>

#include <algorithm>

QString cardNumberText(const QString &typed)
{
    return PadLeft(typed, CardNumberDigits);
}

// Digits are checked before the value. An empty text, or one with any non-digit, is refused as not
// a number, and only then is the size tested. An all-digit text too long for toULongLong fails
// with ok false and gets the same too-large message as a value above MaxCardNumber.
Status checkCardNumber(const QString &cardNumber)
{
    bool ok = false;
    const quint64 number = cardNumber.toULongLong(&ok);
    const bool digits =
        !cardNumber.isEmpty() && std::all_of(cardNumber.cbegin(), cardNumber.cend(),
                                             [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (!digits)
        return Error{QStringLiteral("The card number \"%1\" is not a number !").arg(cardNumber)};
    if (!ok || number > MaxCardNumber)
        return Error{QStringLiteral("The card number %1 is too large: door stations take card "
                                    "numbers up to 4294967295 !")
                         .arg(cardNumber)};
    return Status::success();
}

Result<bool> CardExists(const DirectoryStore &store, const QString &cardNumber)
{
    const auto card = store.cardByNumber(cardNumber);
    if (!card)
        return card.failure();
    return card->has_value();
}

QString ownerName(const DirectoryStore &store, const QString &ownerId)
{
    // Any node that is not an indoor phone is named by its own cn_name. An indoor phone also needs
    // its block, found through NodeId::blockOf.
    if (NodeId::kindOf(ownerId) != NodeKind::IndoorPhone) {
        const auto node = store.nodeById(ownerId);
        return node && node->has_value() ? (*node)->cn_name : ownerId;
    }
    const auto phone = store.nodeById(ownerId);
    const auto block = store.nodeById(NodeId::blockOf(ownerId));
    if (!phone || !block || !phone->has_value() || !block->has_value())
        return ownerId;
    return (*block)->cn_name + QStringLiteral("->") + (*phone)->cn_name;
}

bool changesStoredCard(const std::optional<CardRow> &stored, const CardRow &card)
{
    // Owner and floors are compared without regard to case, so a change of case alone is no
    // change.
    return stored && (stored->owner.compare(card.owner, Qt::CaseInsensitive) != 0 ||
                      stored->lift.compare(card.lift, Qt::CaseInsensitive) != 0);
}

QString cardChangeQuestion(const DirectoryStore &store, const CardRow &stored, const CardRow &card)
{
    return QStringLiteral("The card %1 is stored for %2 with the floors %3.\n"
                          "Save it for %4 with the floors %5?")
        .arg(stored.cardnumber, ownerName(store, stored.owner), liftInWords(stored.lift),
             ownerName(store, card.owner), liftInWords(card.lift));
}

TCardItem cardItemOf(const CardRow &card)
{
    return {card.cardnumber, card.lift, roomOfOwner(card.owner)};
}

Result<QList<TCardItem>> cardJobsBelow(const DirectoryStore &store, const QString &nodeId)
{
    const auto cards = store.cardsBelow(nodeId);
    if (!cards)
        return cards.failure();
    QList<TCardItem> jobs;
    jobs.reserve(cards->size());
    for (const CardRow &card : *cards)
        jobs.append(cardItemOf(card));
    return jobs;
}

Result<QSet<QString>> cardOwnersFound(const DirectoryStore &store, const QString &typed)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    // Text holding anything but digits is read as another written form. If cardNumberOf refuses
    // it, the answer is an empty set, not an error.
    if (!digits.match(typed).hasMatch()) {
        // Another written form names one whole card.
        const Result<QString> number = cardNumberOf(typed);
        if (!number)
            return QSet<QString>();
        const auto card = store.cardByNumber(*number);
        if (!card)
            return card.failure();
        return card->has_value() ? QSet<QString>{(*card)->owner} : QSet<QString>();
    }
    // More digits than a card number holds can match no card.
    if (typed.size() > CardNumberDigits)
        return QSet<QString>();
    // Up to four digits would scan every card for what is more likely a room.
    if (typed.size() > NodeId::GroupLength)
        return store.ownersOfCardsContaining(typed);
    // A short number is a whole card: "123" is looked up as "0000000123".
    const auto card = store.cardByNumber(typed.rightJustified(CardNumberDigits, u'0'));
    if (!card)
        return card.failure();
    QSet<QString> owners;
    if (card->has_value())
        owners.insert((*card)->owner);
    return owners;
}
