#pragma once

// The one serial line to the door stations: opening it with the settings, writing
// frames, and the receive path that cuts frames, acknowledges and routes them.

#include "core/common/Result.h"
#include "core/link/PortSettings.h"
#include "core/link/Routing.h"
#include "core/link/Unit_funcs.h"

#include <QObject>
#include <QSerialPort>

#include <functional>

// The acknowledgement frame for a received frame with the given code.
QByteArray acknowledgementFrame(quint8 code, quint16 counter);

// Why a port could not be opened, in words a user can act on: a port refused for lack of
// permission says how to get it on Linux; anything else gives the port's own reason.
QString portOpenFailure(const QString &port, QSerialPort::SerialPortError error,
                        const QString &reason);
// Refused for lack of permission on the device itself (not for a port another program holds).
bool isAccessDenied(QSerialPort::SerialPortError error, const QString &reason);
inline const QString PortPermissionHint =
    QStringLiteral("on Linux the user must be in the dialout group: sudo usermod -aG dialout "
                   "$USER, then log out and in again.");

// Received bytes to payloads: every complete frame of a chunk is acknowledged and
// routed in order. Codes 0xF0 and above are neither acknowledged nor routed.
class InboundPath
{
public:
    using Writer = std::function<Status(const QByteArray &)>;

    InboundPath(Writer writer, const ReceiverRegistry *receivers);

    void ComDataPacketPacket(const QByteArray &chunk);
    void MsgDataProcess(const QByteArray &payload);

    quint16 AckCounter() const { return m_ackCounter; }
    void setAckCounter(quint16 value) { m_ackCounter = value; }
    const FrameReceiver &receiver() const { return m_frames; }

private:
    Writer m_write;
    const ReceiverRegistry *m_receivers;
    FrameReceiver m_frames;
    quint16 m_ackCounter = 0;
};

class SerialLink : public QObject
{
    Q_OBJECT

public:
    explicit SerialLink(const ReceiverRegistry *receivers, QObject *parent = nullptr);

    // Opens the port with the settings. DTR/RTS that the port refuses (a virtual port)
    // is not a failure.
    Status open(const PortSettings &settings);
    // The last open was refused for lack of permission on the port.
    bool permissionDenied() const { return m_permissionDenied; }
    void close();
    bool isOpen() const;
    QString portName() const;
    const PortSettings &settings() const { return m_settings; }

    // Queues all bytes for sending; fails when the port is closed or refuses them.
    Status write(const QByteArray &bytes);
    // Waits until every queued byte is on the line, at most timeoutMs: a program about to end
    // calls it so that its last frames (the last acknowledgement above all) are sent.
    bool drain(int timeoutMs);

    InboundPath &inbound() { return m_inbound; }

signals:
    // Bytes were handed to the port (after a successful write).
    void bytesSent(const QByteArray &bytes);
    // The port reported an error after a write was accepted.
    void portErrorOccurred(const QString &message);

private:
    void handleReadyRead();
    void handleError(QSerialPort::SerialPortError error);

    QSerialPort m_port;
    bool m_permissionDenied = false;
    PortSettings m_settings;
    InboundPath m_inbound;
};
