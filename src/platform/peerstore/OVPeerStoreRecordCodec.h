#pragma once

#include "OVPeerStoreRecord.h"

#include <QJsonObject>
#include <optional>

// The one text form of a record, in the store file and on the wire between devices:
// {"c": collection, "id": document id, "f": {field: value}, "t": {field: clock}, "d": clock,
// "k": {map field: {key: clock}} and "b": {field: clock of the value its last write replaced}
// (both optional: records of earlier versions have neither).
// Reading checks everything a peer could get wrong: names, ids, clocks, sizes and that every
// live field has its clock.
namespace OVPeerStoreRecordCodec {

QJsonObject toJson(const OVPeerStoreRecord &record);
// why: what was wrong, for the log. maximumDocumentBytes bounds the fields' JSON size.
std::optional<OVPeerStoreRecord> fromJson(const QJsonObject &object, qint64 maximumDocumentBytes, QString *why = nullptr);

// Whether the text may name a collection: a plain identifier of at most 128 characters.
bool isCollectionName(const QString &name);
// The size in bytes of the fields as compact JSON.
qint64 documentSize(const QVariantMap &fields);
// The size in bytes of the whole record as it travels (fields and their clocks): what the
// document size limit bounds, so that any document a device accepts fits in a frame.
qint64 recordSize(const OVPeerStoreRecord &record);

}
