/*
 * Maps a payload's command code to the roles that should see it and keeps the table of receivers
 * per role that the inbound path consults.
 */
#include "core/link/Routing.h"

#include "core/link/CardCommands.h"
#include "core/link/DoorCommands.h"

#include <algorithm>

QList<ReceiverRole> routeFor(quint8 code)
{
    using enum ReceiverRole;
    switch (code) {
    case DoorCode::Directory:
    case DoorCode::ClearPhonesReply:
    case DoorCode::ShortRecordReply:
        // A directory reply goes to the run against the station first, then to a Clear running in
        // the background.
        return {TransferRun, DirectoryReplies};
    case CardCode::RegistrationReply:
        return {TransferRun, CardReplies};
    default:
        break;
    }
    // Codes not listed above go to isCardReport; anything else has no route.
    if (isCardReport(code))
        return {CardReports};
    return {};
}

void ReceiverRegistry::registerReceiver(ReceiverRole role, PayloadReceiver *receiver)
{
    // A null receiver is ignored, so findReceiver never returns one from the table.
    if (receiver)
        m_receivers.append({role, receiver});
}

void ReceiverRegistry::unregisterReceiver(PayloadReceiver *receiver)
{
    // Removes every role the receiver holds in one call.
    m_receivers.removeIf([receiver](const auto &entry) { return entry.second == receiver; });
}

PayloadReceiver *ReceiverRegistry::findReceiver(ReceiverRole role) const
{
    // Searching from the newest entry lets the latest registration for a role win; once it is
    // removed, the older one answers again.
    const auto latest = std::find_if(m_receivers.crbegin(), m_receivers.crend(),
                                     [role](const auto &entry) { return entry.first == role; });
    return latest == m_receivers.crend() ? nullptr : latest->second;
}

ReceiverRegistration::ReceiverRegistration(ReceiverRegistry *registry, PayloadReceiver *receiver,
                                           std::initializer_list<ReceiverRole> roles)
    : m_registry(registry), m_receiver(receiver)
{
    // Without a registry the destructor also does nothing.
    if (!m_registry)
        return;
    for (ReceiverRole role : roles)
        m_registry->registerReceiver(role, receiver);
}

ReceiverRegistration::~ReceiverRegistration()
{
    if (m_registry)
        m_registry->unregisterReceiver(m_receiver);
}
