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

const OVRelationshipDescription::Kind kKinds[] = {OVRelationshipDescription::Kind::ToOne,
                                                  OVRelationshipDescription::Kind::ToMany,
                                                  OVRelationshipDescription::Kind::OrderedToMany};
const OVRelationshipDescription::DeleteRule kRules[] = {
    OVRelationshipDescription::DeleteRule::Nullify, OVRelationshipDescription::DeleteRule::Cascade,
    OVRelationshipDescription::DeleteRule::Deny, OVRelationshipDescription::DeleteRule::NoAction};
}

OVManagedObjectModel::OVManagedObjectModel(QString versionIdentifier) : m_versionIdentifier(std::move(versionIdentifier)) {}

OVManagedObjectModel::~OVManagedObjectModel() = default;

OVEntityDescription &OVManagedObjectModel::addEntity(const QString &name, const QString &superentityName, bool isAbstract)
{
    m_entities.push_back(std::make_unique<OVEntityDescription>(name, superentityName, isAbstract));
    OVEntityDescription *e = m_entities.back().get();
    m_byName.insert(name, e);
    return *e;
}

OVEntityDescription *OVManagedObjectModel::entityNamed(const QString &name) const
{
    return m_byName.value(name, nullptr);
}

bool OVManagedObjectModel::finalize(OVError *error)
{
    if (m_finalized)
        return true;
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
                e->m_attributes = e->m_super->m_attributes;
                e->m_relationships = e->m_super->m_relationships;
            }
            for (const auto &a : e->m_ownAttributes)
                e->m_attributes.push_back(a);
            for (const auto &r : e->m_ownRelationships) {
                r->m_entity = e;
                e->m_relationships.push_back(r.get());
            }
            for (size_t i = 0; i < e->m_attributes.size(); ++i) {
                const QString &n = e->m_attributes[i].name();
                if (e->m_attributeIndex.contains(n))
                    return OVError::fail(error, modelError(QStringLiteral("Entity %1 declares %2 twice.").arg(e->m_name, n)));
                e->m_attributeIndex.insert(n, int(i));
            }
            for (size_t i = 0; i < e->m_relationships.size(); ++i) {
                const QString &n = e->m_relationships[i]->name();
                if (e->m_relationshipIndex.contains(n) || e->m_attributeIndex.contains(n))
                    return OVError::fail(error, modelError(QStringLiteral("Entity %1 declares %2 twice.").arg(e->m_name, n)));
                e->m_relationshipIndex.insert(n, int(i));
            }
            done.insert(e);
            it = pending.erase(it);
            progressed = true;
        }
        if (!progressed)
            return OVError::fail(error, modelError(QStringLiteral("The entity inheritance has a cycle.")));
    }
    for (auto &e : m_entities) {
        for (const QString &name : e->m_indexedAttributes) {
            const bool own = std::any_of(e->m_ownAttributes.cbegin(), e->m_ownAttributes.cend(),
                                         [&name](const OVAttributeDescription &a) { return a.name() == name; });
            if (!own)
                return OVError::fail(error, modelError(QStringLiteral("Entity %1 indexes %2, which is none of its own attributes.").arg(e->m_name, name)));
        }
        for (const auto &r : e->m_ownRelationships) {
            r->m_destination = entityNamed(r->m_destinationName);
            if (!r->m_destination)
                return OVError::fail(error, modelError(QStringLiteral("Relationship %1.%2 points to the unknown entity %3.")
                                                           .arg(e->m_name, r->m_name, r->m_destinationName)));
        }
    }
    for (auto &e : m_entities) {
        for (const auto &r : e->m_ownRelationships) {
            if (!r->m_inverseName.isEmpty()) {
                const OVRelationshipDescription *inv = r->m_destination->relationshipNamed(r->m_inverseName);
                if (!inv || inv->m_inverseName != r->m_name || (!e->isKindOfEntity(inv->m_destination) && !inv->m_destination->isKindOfEntity(e.get())))
                    return OVError::fail(error, modelError(QStringLiteral("Relationship %1.%2 has no matching inverse %3.")
                                                               .arg(e->m_name, r->m_name, r->m_inverseName)));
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
        if (e->m_super)
            continue;
        QHash<QString, bool> isAttribute;
        for (const QString &name : e->entityNamesIncludingSubentities()) {
            const OVEntityDescription *d = entityNamed(name);
            for (const auto &a : d->m_ownAttributes) {
                if (isAttribute.value(a.name(), true) == false)
                    return OVError::fail(error, modelError(QStringLiteral("%1 is both an attribute and a relationship in table %2.").arg(a.name(), e->m_name)));
                isAttribute.insert(a.name(), true);
            }
            for (const auto &r : d->m_ownRelationships) {
                if (!r->isToMany()) {
                    if (isAttribute.value(r->name(), false) == true)
                        return OVError::fail(error, modelError(QStringLiteral("%1 is both an attribute and a relationship in table %2.").arg(r->name(), e->m_name)));
                    isAttribute.insert(r->name(), false);
                }
            }
        }
    }
    m_finalized = true;
    // The version identifier names the model; the hash covers only its structure.
    m_versionHash = QCryptographicHash::hash(QJsonDocument(structureJson()).toJson(QJsonDocument::Compact),
                                             QCryptographicHash::Sha256).toHex();
    return true;
}

QByteArray OVManagedObjectModel::toJson() const
{
    QJsonObject root = structureJson();
    root.insert(QStringLiteral("version"), m_versionIdentifier);
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

QJsonObject OVManagedObjectModel::structureJson() const
{
    QJsonArray entities;
    for (const auto &e : m_entities) {
        QJsonObject eo;
        eo.insert(QStringLiteral("name"), e->name());
        if (!e->superentityName().isEmpty())
            eo.insert(QStringLiteral("super"), e->superentityName());
        if (e->isAbstract())
            eo.insert(QStringLiteral("abstract"), true);
        QJsonArray attrs;
        for (const auto &a : e->ownAttributes()) {
            QJsonObject ao{{QStringLiteral("name"), a.name()}, {QStringLiteral("type"), OVAttributeDescription::typeName(a.type())}};
            if (a.defaultValue().isValid())
                ao.insert(QStringLiteral("default"), QJsonValue::fromVariant(a.type() == OVAttributeDescription::Type::Date
                                                                                 ? QVariant(a.defaultValue().toDateTime().toMSecsSinceEpoch())
                                                                                 : a.defaultValue()));
            attrs.append(ao);
        }
        eo.insert(QStringLiteral("attributes"), attrs);
        QJsonArray rels;
        for (const auto &r : e->ownRelationships()) {
            QJsonObject ro{{QStringLiteral("name"), r->name()},
                           {QStringLiteral("kind"), OVRelationshipDescription::kindName(r->kind())},
                           {QStringLiteral("destination"), r->destinationEntityName()},
                           {QStringLiteral("deleteRule"), OVRelationshipDescription::deleteRuleName(r->deleteRule())}};
            if (!r->inverseName().isEmpty())
                ro.insert(QStringLiteral("inverse"), r->inverseName());
            rels.append(ro);
        }
        eo.insert(QStringLiteral("relationships"), rels);
        entities.append(eo);
    }
    return QJsonObject{{QStringLiteral("entities"), entities}};
}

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
        OVEntityDescription &e = model->addEntity(eo.value(QStringLiteral("name")).toString(),
                                                  eo.value(QStringLiteral("super")).toString(),
                                                  eo.value(QStringLiteral("abstract")).toBool());
        for (const QJsonValue &av : eo.value(QStringLiteral("attributes")).toArray()) {
            const QJsonObject ao = av.toObject();
            OVAttributeDescription::Type type;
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
    if (!model->finalize(error))
        return nullptr;
    return model;
}
