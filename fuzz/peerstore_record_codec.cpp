// A record as a peer sends it or as the store file keeps it: the JSON text read into a record
// (names, ids, clocks and sizes checked), and an accepted record written back and read again,
// which must give the same record.
#include "support/FuzzSupport.h"

#include "platform/peerstore/OVPeerStoreRecordCodec.h"

#include <QJsonDocument>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::initialize();
    const QJsonDocument document = QJsonDocument::fromJson(FuzzSupport::bytes(data, size));
    if (!document.isObject())
        return 0;
    QString why;
    const std::optional<OVPeerStoreRecord> record =
        OVPeerStoreRecordCodec::fromJson(document.object(), 16 * 1024, &why);
    if (!record)
        return 0;
    OVPeerStoreRecordCodec::recordSize(*record);
    const std::optional<OVPeerStoreRecord> again =
        OVPeerStoreRecordCodec::fromJson(OVPeerStoreRecordCodec::toJson(*record), 16 * 1024, &why);
    if (!again || again->collection != record->collection || again->documentID != record->documentID
        || again->fields != record->fields || again->clocks != record->clocks || again->deletedClock != record->deletedClock)
        std::abort(); // what the store wrote, it must read back as it was
    return 0;
}
