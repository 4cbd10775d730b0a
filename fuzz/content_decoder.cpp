// A reply body as it arrives with a content coding: the first byte picks the coding and the size
// of the pieces the body comes in, the rest is the coded body.
#include "support/FuzzSupport.h"

#include "platform/network/OVContentDecoder.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    static const OVContentDecoder::Coding codings[] = {OVContentDecoder::Coding::Gzip, OVContentDecoder::Coding::Deflate,
                                                       OVContentDecoder::Coding::Identity};
    const OVContentDecoder::Coding coding = codings[data[0] % 3];
    const qsizetype pieceSize = 1 + (data[0] / 3) * 61;
    const QByteArray body = FuzzSupport::bytes(data + 1, size - 1);

    OVContentDecoder decoder(coding);
    QByteArray decoded;
    for (qsizetype at = 0; at < body.size() && !decoder.hasFailed(); at += pieceSize) {
        decoder.decode(body.mid(at, std::min(pieceSize, body.size() - at)), &decoded);
        // What a reply keeps is bounded by the decoder's bomb limit, not by the fuzzer's memory.
        if (decoded.size() > 4 * 1024 * 1024)
            decoded.clear();
    }
    if (!decoder.hasFailed())
        decoder.finish();
    return 0;
}
