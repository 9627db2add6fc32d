#include "cards/CardRecords.h"

#include "link/CardCommands.h"
#include "link/Unit_funcs.h"
#include "store/DirectoryStore.h"

#include <algorithm>

QString cardNumberText(const QString &typed)
{
    return PadLeft(typed, CardNumberDigits);
}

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

bool CardExists(const DirectoryStore &store, const QString &cardNumber)
{
    const auto card = store.cardByNumber(cardNumber);
    return card && card->has_value();
}

Result<CardSaved> saveCard(DirectoryStore &store, const CardRow &card)
{
    if (CardExists(store, card.cardnumber)) {
        if (Status updated = store.updateCard(card); !updated)
            return Error{updated.error()};
        return CardSaved::Updated;
    }
    if (Status inserted = store.insertCard(card); !inserted)
        return Error{inserted.error()};
    return CardSaved::Inserted;
}

TCardItem cardItemOf(const CardRow &card)
{
    return {card.cardnumber, card.lift, roomOfOwner(card.owner)};
}

Result<QList<TCardItem>> cardJobsBelow(const DirectoryStore &store, const QString &nodeId)
{
    const auto cards = store.cardsBelow(nodeId);
    if (!cards)
        return Error{cards.error()};
    QList<TCardItem> jobs;
    jobs.reserve(cards->size());
    for (const CardRow &card : *cards)
        jobs.append(cardItemOf(card));
    return jobs;
}
