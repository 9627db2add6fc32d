#include "core/link/Routing.h"

#include "core/link/CardCommands.h"
#include "core/link/DoorCommands.h"

QStringList routeFor(quint8 code)
{
    using namespace ReceiverName;
    switch (code) {
    case DoorCode::Directory:
    case DoorCode::ClearPhonesReply:
    case DoorCode::ShortRecordReply:
        return {Transfer, Main};
    case CardCode::RegistrationReply:
        return {Transfer, CardManager};
    default:
        break;
    }
    if (isCardReport(code))
        return {CardManager};
    return {};
}

void ReceiverRegistry::registerReceiver(const QString &className, PayloadReceiver *receiver)
{
    m_receivers.insert(className.toLower(), receiver);
}

void ReceiverRegistry::unregisterReceiver(PayloadReceiver *receiver)
{
    for (auto it = m_receivers.begin(); it != m_receivers.end();) {
        if (it.value() == receiver)
            it = m_receivers.erase(it);
        else
            ++it;
    }
}

PayloadReceiver *ReceiverRegistry::findReceiver(const QString &className) const
{
    return m_receivers.value(className.toLower(), nullptr);
}
