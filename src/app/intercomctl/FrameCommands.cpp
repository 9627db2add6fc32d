// frame and decode: the codec on its own, for reading line captures on site.

#include "app/intercomctl/CtlCommand.h"

#include "core/link/Unit_funcs.h"

#include <QRegularExpression>

namespace {

// Takes exactly one argument. The pattern accepts only pairs of hex digits, so "0A1" is refused
// here, before BuildFrame sees it; case is free, so "0a" and "0A" both pass.
int frameCommand(CtlContext &context)
{
    if (context.args.size() != 1)
        return badArguments(context, QStringLiteral("usage: intercomctl frame HEX"));
    const QString hex = context.args.first();
    static const QRegularExpression hexText(QStringLiteral("^([0-9A-Fa-f]{2})*$"));
    if (!hexText.match(hex).hasMatch())
        return badArguments(context,
                            QStringLiteral("'%1' is not hex text of whole bytes").arg(hex));
    // BuildFrame can still refuse a payload that is well-formed hex, and that refusal is reported
    // as a bad argument too.
    auto frame = BuildFrame(hex);
    if (!frame)
        return badArguments(context, frame.error());
    context.out << toSpacedHex(*frame) << Qt::endl;
    return ExitCode::Success;
}

int decodeCommand(CtlContext &context)
{
    if (context.args.isEmpty())
        return badArguments(context, QStringLiteral("usage: intercomctl decode HEXBYTES"));
    // A capture may be pasted as several words, such as "AA 01 02", so the words are joined and
    // all whitespace is removed before the hex check.
    QString hex = context.args.join(QString());
    hex.remove(QRegularExpression(QStringLiteral("\\s")));
    static const QRegularExpression hexText(QStringLiteral("^([0-9A-Fa-f]{2})*$"));
    if (!hexText.match(hex).hasMatch())
        return badArguments(context, QStringLiteral("the capture is not hex bytes"));
    auto bytes = fromHexText(hex);
    if (!bytes)
        return badArguments(context, bytes.error());

    // The receive path's own cutter, so that what is printed is what the program sees.
    FrameReceiver receiver;
    qsizetype consumed = 0;
    // Each payload handed back by the cutter stood on the wire with FrameLayout::Overhead bytes
    // around it. With payloads of 3 and 5 bytes, consumed is 8 plus twice the overhead.
    for (const QByteArray &payload : receiver.ExtractAllFrames(*bytes)) {
        consumed += payload.size() + FrameLayout::Overhead;
        context.out << toHexText(payload) << Qt::endl;
    }
    // Whatever the frames did not account for is counted as dropped: bytes between frames that
    // were skipped, plus any unfinished tail still held in RxBuffer.
    const qsizetype dropped = bytes->size() - consumed;
    if (dropped > 0) {
        context.err << QStringLiteral("intercomctl: %1 byte(s) formed no valid frame").arg(dropped);
        if (!receiver.RxBuffer().isEmpty())
            context.err
                << QStringLiteral(" (left incomplete: %1)").arg(toSpacedHex(receiver.RxBuffer()));
        context.err << Qt::endl;
    }
    // Dropped bytes are reported on standard error but still end in success, because the payloads
    // that were found have been printed.
    return ExitCode::Success;
}

} // namespace

QList<CtlCommand> frameCommands()
{
    return {
        {QStringLiteral("frame"),
         QStringLiteral("frame HEX            print the frame of a payload"), frameCommand},
        {QStringLiteral("decode"),
         QStringLiteral("decode HEXBYTES      cut a captured byte stream into payloads"),
         decodeCommand},
    };
}
