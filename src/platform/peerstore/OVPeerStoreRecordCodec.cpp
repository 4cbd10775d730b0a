/*
 * Turns a record into a JSON object and back, and measures documents and records in that form.
 * toJson leaves out empty or stale optional parts, because fromJson checks whatever is present and
 * gives up at the first fault. fromJson fills a fresh record step by step: names and size first,
 * then fields with their clocks, and then the deletion, key clocks and bases, which are checked
 * against those fields. The caller gets a complete record or nothing.
 */
#include "OVPeerStoreRecordCodec.h"

#include "OVPeerStoreHybridClock.h"

#include <QJsonDocument>

namespace {
// Compared with QString::size(), so it counts UTF-16 units, not bytes.
constexpr qsizetype OVPeerStoreRecordCodec_maximumIDLength = 1024;
}

QJsonObject OVPeerStoreRecordCodec::toJson(const OVPeerStoreRecord &record)
{
    QJsonObject clocks;
    for (auto it = record.clocks.constBegin(); it != record.clocks.constEnd(); ++it)
        clocks.insert(it.key(), it.value());
    QJsonObject object{{QStringLiteral("c"), record.collection},
                       {QStringLiteral("id"), record.documentID},
                       {QStringLiteral("f"), QJsonObject::fromVariantMap(record.fields)},
                       {QStringLiteral("t"), clocks}};
    // A document never deleted has no "d" at all; an empty text would be checked as a clock on
    // reading.
    if (!record.deletedClock.isEmpty())
        object.insert(QStringLiteral("d"), record.deletedClock);
    QJsonObject keys;
    for (auto it = record.keyClocks.constBegin(); it != record.keyClocks.constEnd(); ++it) {
        // Key clocks whose field is gone are dropped, since reading accepts them only beside a map
        // field.
        if (!record.fields.contains(it.key()))
            continue;
        QJsonObject one;
        for (auto key = it.value().constBegin(); key != it.value().constEnd(); ++key)
            one.insert(key.key(), key.value());
        keys.insert(it.key(), one);
    }
    if (!keys.isEmpty())
        object.insert(QStringLiteral("k"), keys);
    QJsonObject bases;
    // The first write of a field stores an empty base. It is left out here and reads back as a
    // missing one, which merging treats the same.
    for (auto it = record.bases.constBegin(); it != record.bases.constEnd(); ++it)
        if (record.fields.contains(it.key()) && !it.value().isEmpty())
            bases.insert(it.key(), it.value());
    if (!bases.isEmpty())
        object.insert(QStringLiteral("b"), bases);
    return object;
}

std::optional<OVPeerStoreRecord> OVPeerStoreRecordCodec::fromJson(const QJsonObject &object, qint64 maximumDocumentBytes,
                                                                  QString *why)
{
    // Lets each check below return in one statement; the reason is stored only if the caller asked
    // for it.
    auto fail = [why](const QString &text) -> std::optional<OVPeerStoreRecord> {
        if (why)
            *why = text;
        return std::nullopt;
    };
    OVPeerStoreRecord record;
    record.collection = object.value(QStringLiteral("c")).toString();
    // A missing or non-text "c" became an empty string above and is refused here as an empty name.
    if (!isCollectionName(record.collection))
        return fail(QStringLiteral("bad collection name"));
    const QJsonValue id = object.value(QStringLiteral("id"));
    record.documentID = id.toString();
    // toString() gives an empty text for a number, so the type is checked as well as the length.
    if (!id.isString() || record.documentID.isEmpty() || record.documentID.size() > OVPeerStoreRecordCodec_maximumIDLength)
        return fail(QStringLiteral("bad document id"));
    const QJsonValue fields = object.value(QStringLiteral("f"));
    const QJsonValue clocks = object.value(QStringLiteral("t"));
    if (!fields.isObject() || !clocks.isObject())
        return fail(QStringLiteral("fields or clocks missing"));
    const QJsonObject fieldObject = fields.toObject();
    const QJsonObject clockObject = clocks.toObject();
    // Measures the fields alone, without clocks and the other parts; a size equal to the limit
    // passes.
    if (QJsonDocument(fieldObject).toJson(QJsonDocument::Compact).size() > maximumDocumentBytes)
        return fail(QStringLiteral("document too large"));
    // This loop and the next require the same names on both sides: {"a","b"} in "f" with only
    // {"a"} in "t" fails in the second loop, and the reverse fails here. Merging walks the clocks,
    // so a field without one would never be passed on.
    for (auto it = clockObject.constBegin(); it != clockObject.constEnd(); ++it) {
        if (!it.value().isString() || !OVPeerStoreHybridClock::isValid(it.value().toString()))
            return fail(QStringLiteral("bad clock"));
        if (!fieldObject.contains(it.key()))
            return fail(QStringLiteral("clock without field"));
        record.clocks.insert(it.key(), it.value().toString());
    }
    for (auto it = fieldObject.constBegin(); it != fieldObject.constEnd(); ++it) {
        if (!clockObject.contains(it.key()))
            return fail(QStringLiteral("field without clock"));
        record.fields.insert(it.key(), it.value().toVariant());
    }
    const auto idField = record.fields.constFind(QStringLiteral("_id"));
    // "_id" may be absent, as in a deleted document, but when present it must agree with the id
    // the record is filed under.
    if (idField != record.fields.constEnd() && idField->toString() != record.documentID)
        return fail(QStringLiteral("_id differs from the document id"));
    const QJsonValue deleted = object.value(QStringLiteral("d"));
    if (!deleted.isUndefined()) {
        if (!deleted.isString() || !OVPeerStoreHybridClock::isValid(deleted.toString()))
            return fail(QStringLiteral("bad deletion clock"));
        record.deletedClock = deleted.toString();
        for (const QString &clock : std::as_const(record.clocks)) {
            // Keeps the rule of deleteAt: a field at the deletion's own clock counts as deleted,
            // so with "d" at "5:a" a field at "5:a" is refused and one at "6:a" passes.
            if (clock <= record.deletedClock)
                return fail(QStringLiteral("field older than its deletion"));
        }
    }
    // The keys' times of map fields and the times the writes replaced: optional, checked alike.
    const QJsonValue keys = object.value(QStringLiteral("k"));
    if (!keys.isUndefined()) {
        if (!keys.isObject())
            return fail(QStringLiteral("bad key clocks"));
        const QJsonObject keyObject = keys.toObject();
        for (auto it = keyObject.constBegin(); it != keyObject.constEnd(); ++it) {
            // A field that is missing yields an invalid QVariant, so the type check covers both an
            // unknown field and one that holds no map.
            if (!it.value().isObject() || record.fields.value(it.key()).typeId() != QMetaType::QVariantMap)
                return fail(QStringLiteral("key clocks without a map field"));
            const QJsonObject one = it.value().toObject();
            if (one.size() > 4096)
                return fail(QStringLiteral("too many key clocks"));
            QHash<QString, QString> clocksOfKeys;
            for (auto key = one.constBegin(); key != one.constEnd(); ++key) {
                // A key can't be written later than its field: with the field at "5:a", a key at
                // "6:b" is refused. setField and mergeMapField keep the same order.
                if (!key.value().isString() || !OVPeerStoreHybridClock::isValid(key.value().toString())
                    || key.value().toString() > record.clocks.value(it.key()))
                    return fail(QStringLiteral("bad key clock"));
                clocksOfKeys.insert(key.key(), key.value().toString());
            }
            record.keyClocks.insert(it.key(), clocksOfKeys);
        }
    }
    const QJsonValue bases = object.value(QStringLiteral("b"));
    if (!bases.isUndefined()) {
        if (!bases.isObject())
            return fail(QStringLiteral("bad bases"));
        const QJsonObject baseObject = bases.toObject();
        for (auto it = baseObject.constBegin(); it != baseObject.constEnd(); ++it) {
            // A base is accepted only for a live field, which matches what toJson writes.
            if (!record.fields.contains(it.key()) || !it.value().isString() || !OVPeerStoreHybridClock::isValid(it.value().toString()))
                return fail(QStringLiteral("bad base"));
            record.bases.insert(it.key(), it.value().toString());
        }
    }
    return record;
}

// Accepts ASCII letters, digits and underscores, with no digit in front: "a1" passes, "1a" and
// "a-b" do not. Letters with accents are refused too.
bool OVPeerStoreRecordCodec::isCollectionName(const QString &name)
{
    if (name.isEmpty() || name.size() > 128)
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
        if (!letter && !(i > 0 && c >= u'0' && c <= u'9'))
            return false;
    }
    return true;
}

qint64 OVPeerStoreRecordCodec::documentSize(const QVariantMap &fields)
{
    // Counts UTF-8 bytes by building the whole text, so the cost grows with the document.
    return QJsonDocument(QJsonObject::fromVariantMap(fields)).toJson(QJsonDocument::Compact).size();
}

qint64 OVPeerStoreRecordCodec::recordSize(const OVPeerStoreRecord &record)
{
    // Goes through toJson, so clocks, key clocks and bases count as well and the result is larger
    // than documentSize for the same fields.
    return QJsonDocument(toJson(record)).toJson(QJsonDocument::Compact).size();
}
