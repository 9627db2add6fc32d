// Feeds arbitrary line bytes through the receive path and every reply and report decoder.
// The first input byte chooses how the rest is cut into chunks, as a serial line would.

#include "core/link/CardCommands.h"
#include "core/link/DoorCommands.h"
#include "core/link/Routing.h"
#include "core/link/SerialLink.h"
#include "core/link/Unit_funcs.h"

#include <cstdint>
#include <cstdlib>

namespace {

class Sink : public PayloadReceiver
{
public:
    void receivePayload(quint32 code, const QByteArray &payload) override
    {
        if (payload.isEmpty() || static_cast<quint8>(payload[0]) != code)
            std::abort();
        decodeAll(payload);
    }

    static void decodeAll(const QByteArray &payload)
    {
        const QString hex = toHexText(payload);
        (void)decodeRecordTotal(hex);
        (void)decodeRecordReply(hex);
        (void)decodeCardRegistrationReply(payload);
        (void)decodeCardReport(payload);
        (void)DecodeCardMessage(hex.mid(2));
        (void)UnpackFloorBits(hex);
        RequestInFlight request;
        request.stationCode = QStringLiteral("000101");
        request.recordIndex = 1;
        request.sentHex = hex;
        request.replyKey = QStringLiteral("0101");
        for (int kind = RequestInFlight::ReadTotal; kind <= RequestInFlight::DownloadShort;
             ++kind) {
            request.kind = static_cast<RequestInFlight::Kind>(kind);
            (void)isAwaitedReply(hex, request);
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const int chunkSize = 1 + data[0] % 40;
    const QByteArray stream(reinterpret_cast<const char *>(data + 1),
                            static_cast<qsizetype>(size - 1));

    Sink sink;
    ReceiverRegistry receivers;
    for (const ReceiverRole role : {ReceiverRole::TransferRun, ReceiverRole::DirectoryReplies,
                                    ReceiverRole::CardReplies, ReceiverRole::CardReports})
        receivers.registerReceiver(role, &sink);
    QByteArray acknowledgements;
    InboundPath path(
        [&](const QByteArray &frame) {
            acknowledgements += frame;
            return Status::success();
        },
        &receivers);

    for (qsizetype at = 0; at < stream.size(); at += chunkSize)
        path.ComDataPacketPacket(stream.mid(at, chunkSize));

    // Every acknowledgement must itself be a frame the codec takes back whole.
    FrameReceiver check;
    const auto frames = check.ExtractAllFrames(acknowledgements + QByteArray(9, '\0'));
    if (!check.RxBuffer().isEmpty() && check.RxBuffer() != QByteArray(9, '\0'))
        std::abort();
    for (const QByteArray &frame : frames) {
        if (frame.size() != 6 || static_cast<quint8>(frame[0]) != 0xFE)
            std::abort();
    }

    // The decoders also meet payloads that never came through a frame.
    Sink::decodeAll(stream);
    return 0;
}
