/*
 * Owns the serial port and the inbound path from received bytes to registered receivers. Each
 * chunk from readyRead is split into frames. Each payload with a code below 0xF0 is acknowledged
 * through SerialLink::write and then passed to the receivers its code routes to. open applies
 * PortSettings before opening the port and sets the modem lines after.
 */
#include "core/link/SerialLink.h"

#include <QElapsedTimer>

namespace {
constexpr quint8 AckCode = 0xFE;
constexpr quint8 FirstUnacknowledgedCode = 0xF0;
} // namespace

// The frame is two header bytes, 0x00, 0x06, the acknowledgement code, 0x00, the echoed code, 0x00
// and the counter high byte first (counter 0x0102 gives 0x01 0x02). The CRC covers those ten bytes
// and is added as the eleventh.
QByteArray acknowledgementFrame(quint8 code, quint16 counter)
{
    QByteArray frame;
    frame.append(char(FrameLayout::Header1));
    frame.append(char(FrameLayout::Header2));
    frame.append(char(0x00));
    frame.append(char(0x06));
    frame.append(char(AckCode));
    frame.append(char(0x00));
    frame.append(char(code));
    frame.append(char(0x00));
    frame.append(char(counter >> 8));
    frame.append(char(counter & 0xFF));
    frame.append(char(FrameCrc(frame, frame.size())));
    return frame;
}

InboundPath::InboundPath(Writer writer, const ReceiverRegistry *receivers)
    : m_write(std::move(writer)), m_receivers(receivers)
{}

void InboundPath::ComDataPacketPacket(const QByteArray &chunk)
{
    // Every frame of the chunk, so that a reply behind another is not left waiting.
    for (const QByteArray &payload : m_frames.ExtractAllFrames(chunk)) {
        // Empty payloads are skipped because MsgDataProcess reads byte 0.
        if (!payload.isEmpty())
            MsgDataProcess(payload);
    }
}

void InboundPath::MsgDataProcess(const QByteArray &payload)
{
    const quint8 code = static_cast<quint8>(payload.at(0));
    // Codes 0xF0 and above, the acknowledgement code 0xFE among them, are neither acknowledged nor
    // routed, so acknowledgements never answer one another.
    if (code >= FirstUnacknowledgedCode)
        return;

    // The counter advances for every acknowledged frame, a resent frame included.
    ++m_ackCounter;
    // A lost acknowledgement is not fatal: the door station sends its frame again.
    if (m_write)
        (void)m_write(acknowledgementFrame(code, m_ackCounter));

    if (!m_receivers)
        return;
    // Roles are tried in routeFor's order, and a role with no receiver is skipped; the frame has
    // already been acknowledged even if nobody takes it.
    for (ReceiverRole role : routeFor(code)) {
        if (PayloadReceiver *receiver = m_receivers->findReceiver(role))
            receiver->receivePayload(code, payload);
    }
}

SerialLink::SerialLink(const ReceiverRegistry *receivers, QObject *parent)
    : QObject(parent),
      m_inbound([this](const QByteArray &bytes) { return write(bytes); }, receivers)
{
    connect(&m_port, &QSerialPort::readyRead, this, &SerialLink::handleReadyRead);
    connect(&m_port, &QSerialPort::errorOccurred, this, &SerialLink::handleError);
}

bool isAccessDenied(QSerialPort::SerialPortError error, const QString &reason)
{
    // A port another program holds is refused with the same error, but for its lock file.
    return error == QSerialPort::PermissionError &&
           !reason.contains(QStringLiteral("lock"), Qt::CaseInsensitive);
}

QString portOpenFailure(const QString &port, QSerialPort::SerialPortError error,
                        const QString &reason)
{
    if (isAccessDenied(error, reason))
        return QStringLiteral("%1: permission denied; %2").arg(port, PortPermissionHint);
    return QStringLiteral("%1: %2").arg(port, reason);
}

Status SerialLink::open(const PortSettings &settings)
{
    // A reopen always starts from a closed port; the line parameters are set before open.
    close();
    m_settings = settings;
    m_port.setPortName(settings.port);
    m_port.setBaudRate(settings.effectiveBaudRate());
    m_port.setDataBits(settings.serialDataBits());
    m_port.setParity(settings.serialParity());
    m_port.setStopBits(settings.serialStopBits());
    m_permissionDenied = false;
    if (!m_port.open(QIODevice::ReadWrite)) {
        // Reset before each attempt and set only when the refusal is not about a lock file, so
        // callers can tell a refused permission from a port another program holds.
        m_permissionDenied = isAccessDenied(m_port.error(), m_port.errorString());
        return Error{portOpenFailure(settings.port, m_port.error(), m_port.errorString())};
    }

    // Flow control as the file says; "Custom" keeps DTR and RTS held on.
    const QString flow = settings.flowControl;
    if (flow == QStringLiteral("Hardware")) {
        m_port.setFlowControl(QSerialPort::HardwareControl);
    } else if (flow == QStringLiteral("Software")) {
        m_port.setFlowControl(QSerialPort::SoftwareControl);
    } else {
        // "Custom" and any other text mean no flow control at the port level.
        m_port.setFlowControl(QSerialPort::NoFlowControl);
    }
    // Virtual ports refuse modem lines; that does not make the port unusable.
    m_port.setDataTerminalReady(true);
    if (flow == QStringLiteral("Custom"))
        m_port.setRequestToSend(true);
    // Clears any error a refused modem line left behind, so a usable port does not report a
    // failure after open succeeds.
    m_port.clearError();
    return Status::success();
}

void SerialLink::close()
{
    if (m_port.isOpen())
        m_port.close();
}

bool SerialLink::isOpen() const
{
    return m_port.isOpen();
}

QString SerialLink::portName() const
{
    return m_port.portName();
}

Status SerialLink::write(const QByteArray &bytes)
{
    if (!m_port.isOpen())
        return Error{QStringLiteral("The serial port is not open")};
    // QSerialPort::write queues the bytes, and anything short of the full size counts as failure;
    // bytesSent is emitted only on success.
    if (m_port.write(bytes) != bytes.size())
        return Error{QStringLiteral("Writing to %1 failed: %2")
                         .arg(m_port.portName(), m_port.errorString())};
    emit bytesSent(bytes);
    return Status::success();
}

bool SerialLink::drain(int timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    // Each wait uses only the time left: with timeoutMs 500 and 480 ms passed, it waits at most 20
    // ms. A failed wait ends the loop.
    while (m_port.isOpen() && m_port.bytesToWrite() > 0) {
        const qint64 left = timeoutMs - waited.elapsed();
        if (left <= 0 || !m_port.waitForBytesWritten(int(left)))
            break;
    }
    // A closed port counts as drained.
    return !m_port.isOpen() || m_port.bytesToWrite() == 0;
}

void SerialLink::handleReadyRead()
{
    m_inbound.ComDataPacketPacket(m_port.readAll());
}

void SerialLink::handleError(QSerialPort::SerialPortError error)
{
    // Modem-line refusals of virtual ports and open failures are reported elsewhere.
    if (error == QSerialPort::NoError || error == QSerialPort::UnsupportedOperationError ||
        error == QSerialPort::OpenError || error == QSerialPort::DeviceNotFoundError ||
        error == QSerialPort::PermissionError)
        return;
    emit portErrorOccurred(m_port.errorString());
}
