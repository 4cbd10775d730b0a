/*
 * Builds a set of entity descriptions, links and checks them once, and turns their structure into
 * JSON and back. addEntity only collects names; finalize resolves them to pointers in passes that
 * depend on each other: bases, flattened members, destinations, inverses, then the name check per
 * table. After that it hashes the text from writeStructure, which toJson also uses with the
 * version added. fromJson takes the same road as code does, adding entities and then calling
 * finalize, so a stored model passes the same checks and gets its hash computed afresh.
 */
#include "platform/store/OVManagedObjectModel.h"

#include <algorithm>

#include <QCryptographicHash>
#include <QSet>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
OVError modelError(const QString &text)
{
    return OVError(OVError::appDomain(), 134000, QStringLiteral("The object model is not valid."), text);
}

// fromJson walks these two tables to turn a stored name back into its enumerator. A value missing
// here would be written by writeStructure but read back as the fallback, ToOne or Nullify.
const OVRelationshipDescription::Kind kKinds[] = {OVRelationshipDescription::Kind::ToOne,
                                                  OVRelationshipDescription::Kind::ToMany,
                                                  OVRelationshipDescription::Kind::OrderedToMany};
const OVRelationshipDescription::DeleteRule kRules[] = {
    OVRelationshipDescription::DeleteRule::Nullify, OVRelationshipDescription::DeleteRule::Cascade,
    OVRelationshipDescription::DeleteRule::Deny, OVRelationshipDescription::DeleteRule::NoAction};
}

OVManagedObjectModel::OVManagedObjectModel(QString versionIdentifier) : m_versionIdentifier(std::move(versionIdentifier)) {}

OVManagedObjectModel::~OVManagedObjectModel() = default;

// The model owns the entity through a unique_ptr, so the returned reference stays valid while
// further entities are added and the vector grows. The base is kept as a name until finalize, so
// it may be added later than the entities that derive from it.
OVEntityDescription &OVManagedObjectModel::addEntity(const QString &name, const QString &superentityName, bool isAbstract)
{
    m_entities.push_back(std::make_unique<OVEntityDescription>(name, superentityName, isAbstract));
    OVEntityDescription *e = m_entities.back().get();
    // A second entity of the same name replaces the first in this hash while both stay in
    // m_entities; finalize detects the duplicate by that difference.
    m_byName.insert(name, e);
    return *e;
}

OVEntityDescription *OVManagedObjectModel::entityNamed(const QString &name) const
{
    return m_byName.value(name, nullptr);
}

bool OVManagedObjectModel::finalize(OVError *error)
{
    // Running the passes again would enter entities in their base's m_subentities twice and find
    // their own names already indexed, so a finished model returns at once.
    if (m_finalized)
        return true;
    // Two entities called Note give two elements in the vector but one key in the hash, so the
    // sizes are 2 and 1.
    if (m_byName.size() != int(m_entities.size()))
        return OVError::fail(error, modelError(QStringLiteral("Two entities have the same name.")));
    for (auto &e : m_entities) {
        e->m_model = this;
        if (!e->m_superName.isEmpty()) {
            e->m_super = entityNamed(e->m_superName);
            if (!e->m_super)
                return OVError::fail(error, modelError(QStringLiteral("Entity %1 derives from the unknown entity %2.")
                                                           .arg(e->m_name, e->m_superName)));
            e->m_super->m_subentities.push_back(e.get());
        }
    }
    // Flatten in dependency order: an entity after its base.
    std::vector<OVEntityDescription *> pending;
    // Each pass flattens the entities whose base is done. Added in the order C (from B), B (from
    // A), A, the first pass finishes A only, the second B and the third C.
    for (auto &e : m_entities)
        pending.push_back(e.get());
    QSet<OVEntityDescription *> done;
    while (!pending.empty()) {
        bool progressed = false;
        for (auto it = pending.begin(); it != pending.end();) {
            OVEntityDescription *e = *it;
            if (e->m_super && !done.contains(e->m_super)) {
                ++it;
                continue;
            }
            if (e->m_super) {
                // The base's members come first, so an inherited attribute has the same index in
                // the derived entity as in the base: with two in the base, the first own one gets
                // index 2. Attributes are copied, while relationships are pointers to the base's
                // descriptions, so a destination or inverse resolved later shows in the derived
                // entities too.
                e->m_attributes = e->m_super->m_attributes;
                e->m_relationships = e->m_super->m_relationships;
            }
            for (const auto &a : e->m_ownAttributes)
                e->m_attributes.push_back(a);
            for (const auto &r : e->m_ownRelationships) {
                // The entity recorded is the one that declares the relationship; derived entities
                // that inherit the pointer don't change it.
                r->m_entity = e;
                e->m_relationships.push_back(r.get());
            }
            for (size_t i = 0; i < e->m_attributes.size(); ++i) {
                const QString &n = e->m_attributes[i].name();
                // The list already holds the inherited attributes, so redeclaring a base's
                // attribute is refused as well as naming one twice in the same entity.
                if (e->m_attributeIndex.contains(n))
                    return OVError::fail(error, modelError(QStringLiteral("Entity %1 declares %2 twice.").arg(e->m_name, n)));
                e->m_attributeIndex.insert(n, int(i));
            }
            for (size_t i = 0; i < e->m_relationships.size(); ++i) {
                const QString &n = e->m_relationships[i]->name();
                // Attributes and relationships of an entity share one set of names. This test
                // needs the attribute index filled first, by the loop above.
                if (e->m_relationshipIndex.contains(n) || e->m_attributeIndex.contains(n))
                    return OVError::fail(error, modelError(QStringLiteral("Entity %1 declares %2 twice.").arg(e->m_name, n)));
                e->m_relationshipIndex.insert(n, int(i));
            }
            done.insert(e);
            it = pending.erase(it);
            progressed = true;
        }
        // Unknown bases were refused earlier, so a pass that finishes nothing means the rest wait
        // for each other, as when A derives from B and B from A. Without this test the outer loop
        // would never end.
        if (!progressed)
            return OVError::fail(error, modelError(QStringLiteral("The entity inheritance has a cycle.")));
    }
    for (auto &e : m_entities) {
        for (const QString &name : e->m_indexedAttributes) {
            // An index is accepted only on the entity that declares the attribute; naming an
            // inherited one fails here.
            const bool own = std::any_of(e->m_ownAttributes.cbegin(), e->m_ownAttributes.cend(),
                                         [&name](const OVAttributeDescription &a) { return a.name() == name; });
            if (!own)
                return OVError::fail(error, modelError(QStringLiteral("Entity %1 indexes %2, which is none of its own attributes.").arg(e->m_name, name)));
        }
        for (const auto &r : e->m_ownRelationships) {
            // Only own relationships need resolving, because inherited ones are the same objects
            // and are reached through the entity that declares them.
            r->m_destination = entityNamed(r->m_destinationName);
            if (!r->m_destination)
                return OVError::fail(error, modelError(QStringLiteral("Relationship %1.%2 points to the unknown entity %3.")
                                                           .arg(e->m_name, r->m_name, r->m_destinationName)));
        }
    }
    // This is a loop of its own because checking an inverse reads the destination of a
    // relationship that may belong to an entity further down the list. All destinations must be
    // set first.
    for (auto &e : m_entities) {
        for (const auto &r : e->m_ownRelationships) {
            if (!r->m_inverseName.isEmpty()) {
                const OVRelationshipDescription *inv = r->m_destination->relationshipNamed(r->m_inverseName);
                // Both sides have to agree. If Note.folder names the inverse notes, then Folder
                // must have notes, own or inherited, its inverse must be called folder, and it
                // must point to Note or to an entity above or below Note in the hierarchy.
                if (!inv || inv->m_inverseName != r->m_name || (!e->isKindOfEntity(inv->m_destination) && !inv->m_destination->isKindOfEntity(e.get())))
                    return OVError::fail(error, modelError(QStringLiteral("Relationship %1.%2 has no matching inverse %3.")
                                                               .arg(e->m_name, r->m_name, r->m_inverseName)));
                // Reached only for a relationship with an inverse; a to-many without one is
                // accepted and keeps no inverse pointer.
                if (r->isToMany() && inv->isToMany())
                    return OVError::fail(error, modelError(QStringLiteral("Relationship %1.%2: to-many on both sides is not supported.")
                                                               .arg(e->m_name, r->m_name)));
                r->m_inverse = inv;
            }
        }
    }
    // Sibling entities share their hierarchy's table: a name may not be an attribute in one
    // and a relationship in another.
    for (auto &e : m_entities) {
        // Starting from the roots covers each hierarchy once, with one map of names for its table.
        if (e->m_super)
            continue;
        // Maps a name to true for an attribute and false for a to-one relationship. The lookups
        // below pass their own kind as the default, so a name not seen yet raises no conflict. If
        // one sibling has the attribute owner and another a to-one owner, the second lookup finds
        // true where it needs false, and the model is refused.
        QHash<QString, bool> isAttribute;
        for (const QString &name : e->entityNamesIncludingSubentities()) {
            const OVEntityDescription *d = entityNamed(name);
            for (const auto &a : d->m_ownAttributes) {
                if (isAttribute.value(a.name(), true) == false)
                    return OVError::fail(error, modelError(QStringLiteral("%1 is both an attribute and a relationship in table %2.").arg(a.name(), e->m_name)));
                isAttribute.insert(a.name(), true);
            }
            for (const auto &r : d->m_ownRelationships) {
                // To-many relationships are not entered, so one may share its name with an
                // attribute of a sibling entity.
                if (!r->isToMany()) {
                    if (isAttribute.value(r->name(), false) == true)
                        return OVError::fail(error, modelError(QStringLiteral("%1 is both an attribute and a relationship in table %2.").arg(r->name(), e->m_name)));
                    isAttribute.insert(r->name(), false);
                }
            }
        }
    }
    // Set only after every check has passed; the failing returns above leave the model unfinalised
    // and without a hash.
    m_finalized = true;
    // The version identifier names the model; the hash covers only its structure.
    QByteArray structure;
    // The null version keeps the identifier out, so models that differ only in it hash alike. The
    // text follows the order of the lists, so moving an entity or an attribute changes the hash.
    // Indexed attributes are not part of the text, and changing them leaves the hash as it was.
    writeStructure(structure, nullptr);
    m_versionHash = QCryptographicHash::hash(structure, QCryptographicHash::Sha256).toHex();
    return true;
}

QByteArray OVManagedObjectModel::toJson() const
{
    QByteArray json;
    writeStructure(json, &m_versionIdentifier);
    return json;
}

namespace {

// A value as QJsonDocument's compact writer writes it, by that writer.
void appendWrittenByQt(QByteArray &json, const QJsonValue &value)
{
    // A QJsonDocument holds an array or an object, not a bare value, so the value is wrapped in an
    // array and the brackets are cut off again: 1.5 becomes [1.5], five bytes, of which the middle
    // three are kept.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    json += QByteArrayView(array).sliced(1, array.size() - 2);
}

// A JSON string as the compact JSON writer of QJsonDocument writes it. Names are plain ASCII and
// take the short road; anything else is written by QJsonDocument itself.
void appendJsonString(QByteArray &json, const QString &text)
{
    // Control characters, quotes and backslashes need escaping in JSON, and characters beyond
    // ASCII take several bytes in UTF-8. What passes this test is one unescaped byte per
    // character, so toLatin1 below loses nothing. An empty string passes and gives just the two
    // quotes.
    const bool plain = std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return c.unicode() >= 0x20 && c.unicode() < 0x7f && c != u'"' && c != u'\\';
    });
    if (!plain) {
        appendWrittenByQt(json, text);
        return;
    }
    json += '"';
    json += text.toLatin1();
    json += '"';
}

void appendJsonValue(QByteArray &json, const QJsonValue &value)
{
    // Numbers and null go to Qt's writer, so that the digits and exponents of a double come out
    // exactly as it formats them.
    if (value.isBool())
        json += value.toBool() ? "true" : "false";
    else if (value.isString())
        appendJsonString(json, value.toString());
    else
        appendWrittenByQt(json, value);
}

}

void OVManagedObjectModel::writeStructure(QByteArray &json, const QString *versionIdentifier) const
{
    // Byte for byte what QJsonDocument writes in its compact form (every object's keys in order),
    // without building the document: the digest of this text names the store layout of every store
    // file, and a start computes it.
    json.reserve(json.size() + 64 * 1024);
    // Keys are written by hand in sorted order at each level, here entities before version. A new
    // key has to go in its sorted place, and should be left out when it has its default value, or
    // the digests of existing models change.
    json += "{\"entities\":[";
    bool firstEntity = true;
    for (const auto &e : m_entities) {
        if (!firstEntity)
            json += ',';
        firstEntity = false;
        json += '{';
        // Written only when true; fromJson reads a missing key as false. The inverse and super
        // keys work the same way, with an empty string for a missing one.
        if (e->isAbstract())
            json += "\"abstract\":true,";
        json += "\"attributes\":[";
        bool firstAttribute = true;
        for (const auto &a : e->ownAttributes()) {
            if (!firstAttribute)
                json += ',';
            firstAttribute = false;
            json += '{';
            // An invalid variant means there is no default, and the key is left out. A date is
            // written as a number of milliseconds, so one second after the epoch gives 1000, where
            // fromVariant alone would give a text.
            if (a.defaultValue().isValid()) {
                json += "\"default\":";
                appendJsonValue(json, QJsonValue::fromVariant(a.type() == OVAttributeDescription::Type::Date
                                                                  ? QVariant(a.defaultValue().toDateTime().toMSecsSinceEpoch())
                                                                  : a.defaultValue()));
                json += ',';
            }
            json += "\"name\":";
            appendJsonString(json, a.name());
            json += ",\"type\":";
            appendJsonString(json, OVAttributeDescription::typeName(a.type()));
            json += '}';
        }
        json += "],\"name\":";
        appendJsonString(json, e->name());
        json += ",\"relationships\":[";
        bool firstRelationship = true;
        for (const auto &r : e->ownRelationships()) {
            if (!firstRelationship)
                json += ',';
            firstRelationship = false;
            json += "{\"deleteRule\":";
            appendJsonString(json, OVRelationshipDescription::deleteRuleName(r->deleteRule()));
            json += ",\"destination\":";
            appendJsonString(json, r->destinationEntityName());
            if (!r->inverseName().isEmpty()) {
                json += ",\"inverse\":";
                appendJsonString(json, r->inverseName());
            }
            json += ",\"kind\":";
            appendJsonString(json, OVRelationshipDescription::kindName(r->kind()));
            json += ",\"name\":";
            appendJsonString(json, r->name());
            json += '}';
        }
        json += ']';
        if (!e->superentityName().isEmpty()) {
            json += ",\"super\":";
            appendJsonString(json, e->superentityName());
        }
        json += '}';
    }
    json += ']';
    if (versionIdentifier) {
        json += ",\"version\":";
        appendJsonString(json, *versionIdentifier);
    }
    json += '}';
}

// Returns null with the error set if the text is no JSON object, an attribute type is unknown or
// finalize refuses the model. The partly built model is then freed with its last shared pointer.
std::shared_ptr<OVManagedObjectModel> OVManagedObjectModel::fromJson(const QByteArray &json, OVError *error)
{
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &pe);
    if (!doc.isObject()) {
        OVError::fail(error, modelError(QStringLiteral("The stored model can't be read: %1").arg(pe.errorString())));
        return nullptr;
    }
    const QJsonObject root = doc.object();
    auto model = std::make_shared<OVManagedObjectModel>(root.value(QStringLiteral("version")).toString());
    for (const QJsonValue &ev : root.value(QStringLiteral("entities")).toArray()) {
        const QJsonObject eo = ev.toObject();
        // The base may come later in the array than this entity, since finalize looks it up by
        // name.
        OVEntityDescription &e = model->addEntity(eo.value(QStringLiteral("name")).toString(),
                                                  eo.value(QStringLiteral("super")).toString(),
                                                  eo.value(QStringLiteral("abstract")).toBool());
        for (const QJsonValue &av : eo.value(QStringLiteral("attributes")).toArray()) {
            const QJsonObject ao = av.toObject();
            OVAttributeDescription::Type type;
            // A type has no fallback, unlike the kind and the delete rule below, which stay ToOne
            // and Nullify when no name matches.
            if (!OVAttributeDescription::typeFromName(ao.value(QStringLiteral("type")).toString(), &type)) {
                OVError::fail(error, modelError(QStringLiteral("The stored model has an unknown attribute type.")));
                return nullptr;
            }
            e.addAttribute(ao.value(QStringLiteral("name")).toString(), type, ao.value(QStringLiteral("default")).toVariant());
        }
        for (const QJsonValue &rv : eo.value(QStringLiteral("relationships")).toArray()) {
            const QJsonObject ro = rv.toObject();
            OVRelationshipDescription::Kind kind = OVRelationshipDescription::Kind::ToOne;
            for (auto k : kKinds)
                if (OVRelationshipDescription::kindName(k) == ro.value(QStringLiteral("kind")).toString())
                    kind = k;
            OVRelationshipDescription::DeleteRule rule = OVRelationshipDescription::DeleteRule::Nullify;
            for (auto d : kRules)
                if (OVRelationshipDescription::deleteRuleName(d) == ro.value(QStringLiteral("deleteRule")).toString())
                    rule = d;
            e.addRelationship(ro.value(QStringLiteral("name")).toString(), kind, ro.value(QStringLiteral("destination")).toString(),
                              ro.value(QStringLiteral("inverse")).toString(), rule);
        }
    }
    // Resolves the names read above and computes the hash, which is not stored in the JSON.
    if (!model->finalize(error))
        return nullptr;
    return model;
}
