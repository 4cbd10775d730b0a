// A TCP stream from another device, cut into reads at the places the first bytes choose. A
// message that starts with "1" switches raw mode on for the size that follows, as the protocol
// handler does for a file's status-1 message, so payloads, overshoots and limits are all met. A
// message's top-level "Data" text is decoded aside, and files beyond a small size go to disk: all
// of them are gone once the framer and its deliveries are.
#include "support/FuzzSupport.h"

#include "transfer/devices/OVTCPFramer.h"

#include <QDir>

namespace {

// Feeds the stream; returns whether what came out stayed within what went in.
bool tcpFramingRun(const QByteArray &stream, int readSize, const QString &spool)
{
    OVTCPFramer::Limits limits;
    limits.maximumMessageBytes = 4096;
    limits.maximumFileBytes = 8192;
    limits.spoolMemoryBytes = 512;
    limits.spoolFolder = spool;
    OVTCPFramer framer(limits);
    qint64 delivered = 0;
    bool whole = true;
    framer.onMessage = [&](const QByteArray &message, std::optional<OVTCPPayload> data) {
        // A "Data" text of two characters or more reads null: at most two bytes more per message.
        delivered += message.size() - 2;
        if (data) {
            whole = whole && data->readAll().size() == data->size;
            delivered += data->size;
            data->discard();
        }
        if (message.startsWith('1')) {
            framer.setRequestID(QStringLiteral("R"));
            framer.setReceivingRawTransferData(true, message.mid(1).toLongLong());
        }
    };
    framer.onFile = [&](const QString &, const OVTCPPayload &payload) {
        whole = whole && payload.readAll().size() == payload.size;
        delivered += payload.size;
        payload.discard();
    };
    for (qsizetype at = 0; at < stream.size(); at += readSize) {
        if (!framer.feed(stream.mid(at, readSize)))
            break;
    }
    // A "Data" text still open holds "null" for its opening quote: three bytes more.
    return whole && delivered + framer.bufferedBytes() <= stream.size() + 3;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::initialize();
    if (size < 2)
        return 0;
    static const QString spool = FuzzSupport::path(QStringLiteral("tcp-spool"));
    const int readSize = 1 + (data[0] % 64);
    if (!tcpFramingRun(FuzzSupport::bytes(data + 1, size - 1), readSize, spool))
        __builtin_trap();
    // Nothing half-written stays once the framer is gone.
    if (!QDir(spool).entryList(QDir::Files | QDir::Hidden).isEmpty())
        __builtin_trap();
    return 0;
}
