#pragma once

// Delivery of received payloads to the windows (or other receivers) that wait for them.
// Receivers are found by class name without regard to case, as the windows register.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

// Receives a payload routed to it: code is the first payload byte, the payload holds
// it at offset 0. The bytes are valid for the call only; keep a copy.
class PayloadReceiver
{
public:
    virtual ~PayloadReceiver() = default;
    virtual void receivePayload(quint32 code, const QByteArray &payload) = 0;
};

// Finds the receiver registered under a class name, or nothing when none exists now.
class ReceiverDirectory
{
public:
    virtual ~ReceiverDirectory() = default;
    virtual PayloadReceiver *findReceiver(const QString &className) const = 0;
};

namespace ReceiverName {
inline const QString Transfer = QStringLiteral("Tfrm_down");
inline const QString Main = QStringLiteral("Tfrm_main");
inline const QString CardManager = QStringLiteral("Tfrm_CardManage");
} // namespace ReceiverName

// The receivers of a command code, in delivery order; empty for codes routed nowhere.
QStringList routeFor(quint8 code);

// A directory of receivers registered by name, for front ends without windows and tests.
class ReceiverRegistry : public ReceiverDirectory
{
public:
    void registerReceiver(const QString &className, PayloadReceiver *receiver);
    void unregisterReceiver(PayloadReceiver *receiver);
    PayloadReceiver *findReceiver(const QString &className) const override;

private:
    QHash<QString, PayloadReceiver *> m_receivers; // keys lower-cased
};
