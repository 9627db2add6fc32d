#pragma once

// Delivery of received payloads to those who wait for them. A payload goes by its command code
// to roles in a fixed order; the front end registers a receiver for each role it fills while it
// waits (a window while it is open, a command line run while it runs).

#include <QByteArray>
#include <QList>

#include <initializer_list>
#include <utility>

// Receives a payload routed to it: code is the first payload byte, the payload holds
// it at offset 0. The bytes are valid for the call only; keep a copy.
class PayloadReceiver
{
public:
    virtual ~PayloadReceiver() = default;
    virtual void receivePayload(quint32 code, const QByteArray &payload) = 0;
};

// Who waits for what comes in from the door stations.
enum class ReceiverRole
{
    TransferRun,      // a run against one door station: directory and registration replies
    DirectoryReplies, // a Clear going on in the background: directory replies
    CardReplies,      // a single card registration: registration replies
    CardReports,      // the card reader of a door station: its reports
};

// The roles a payload with this code goes to, in delivery order; empty for codes routed nowhere.
// The run in progress always sees a reply first.
QList<ReceiverRole> routeFor(quint8 code);

// The receivers registered for each role. A role filled twice goes to the latest registration.
class ReceiverRegistry
{
public:
    void registerReceiver(ReceiverRole role, PayloadReceiver *receiver);
    void unregisterReceiver(PayloadReceiver *receiver);
    PayloadReceiver *findReceiver(ReceiverRole role) const;

private:
    QList<std::pair<ReceiverRole, PayloadReceiver *>> m_receivers; // oldest first
};

// Holds a receiver's roles for as long as it lives: a window that has one is a receiver while it
// exists. Without a registry it registers nothing.
class ReceiverRegistration
{
public:
    ReceiverRegistration(ReceiverRegistry *registry, PayloadReceiver *receiver,
                         std::initializer_list<ReceiverRole> roles);
    ~ReceiverRegistration();
    ReceiverRegistration(const ReceiverRegistration &) = delete;
    ReceiverRegistration &operator=(const ReceiverRegistration &) = delete;

private:
    ReceiverRegistry *m_registry;
    PayloadReceiver *m_receiver;
};
