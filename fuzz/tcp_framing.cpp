// A TCP stream from another device, cut into reads at the places the first bytes choose. A
// message that starts with "1" switches raw mode on for the size that follows, as the protocol
// handler does for a file's status-1 message, so payloads, overshoots and limits are all met.
#include "support/FuzzSupport.h"

#include "transfer/devices/OVTCPFramer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::initialize();
    if (size < 2)
        return 0;
    const int readSize = 1 + (data[0] % 64);
    const QByteArray stream = FuzzSupport::bytes(data + 1, size - 1);
    OVTCPFramer::Limits limits;
    limits.maximumMessageBytes = 4096;
    limits.maximumFileBytes = 8192;
    OVTCPFramer framer(limits);
    qint64 delivered = 0;
    framer.onMessage = [&framer, &delivered](const QByteArray &message) {
        delivered += message.size();
        if (message.startsWith('1')) {
            framer.setRequestID(QStringLiteral("R"));
            framer.setReceivingRawTransferData(true, message.mid(1).toLongLong());
        }
    };
    framer.onFile = [&delivered](const QString &, const QByteArray &payload) { delivered += payload.size(); };
    for (qsizetype at = 0; at < stream.size(); at += readSize) {
        if (!framer.feed(stream.mid(at, readSize)))
            break;
    }
    if (delivered + framer.bufferedBytes() > stream.size())
        __builtin_trap();
    return 0;
}
