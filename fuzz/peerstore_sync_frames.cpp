// Bytes a peer sends in a sync session: cut into frames (lengths and sequence numbers checked),
// each frame read as its message, and the records of a changes frame merged into a store.
#include "support/FuzzSupport.h"

#include "platform/peerstore/OVPeerStoreDocumentStore.h"
#include "platform/peerstore/OVPeerStoreFrame.h"
#include "platform/peerstore/OVPeerStoreSyncMessage.h"

#include <QDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::initialize();
    static OVPeerStoreDocumentStore *store = [] {
        auto *documents = new OVPeerStoreDocumentStore;
        QDir().mkpath(FuzzSupport::path(QStringLiteral("peerstore")));
        documents->open(FuzzSupport::path(QStringLiteral("peerstore/fuzz.sqlite")));
        return documents;
    }();
    const QByteArray bytes = FuzzSupport::bytes(data, size);
    OVPeerStoreFrameReader reader(64 * 1024);
    // Fed in two pieces, as a socket would deliver them.
    reader.append(bytes.left(bytes.size() / 3));
    reader.append(bytes.mid(bytes.size() / 3));
    OVPeerStoreFrame frame;
    while (reader.next(&frame) == OVPeerStoreFrameReader::Status::Frame) {
        const std::optional<OVPeerStoreSyncMessage> message = OVPeerStoreSyncMessage::parse(frame, 16 * 1024);
        if (!message)
            break;
        if (message->type == OVPeerStoreFrame::Changes)
            store->mergeRecords(message->records);
        OVPeerStoreFrame again{frame.sequence, frame.type, message->payload()};
        OVPeerStoreSyncMessage::parse(again, 16 * 1024);
    }
    return 0;
}
