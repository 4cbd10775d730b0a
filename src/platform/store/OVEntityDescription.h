#pragma once

#include "platform/store/OVAttributeDescription.h"
#include "platform/store/OVRelationshipDescription.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class OVManagedObject;
class OVManagedObjectModel;

// One entity of a model: its name, its base entity, its attributes and relationships (inherited
// ones first, in the order of declaration) and the factory that makes objects of its class.
class OVEntityDescription
{
public:
    using Factory = std::function<OVManagedObject *()>;

    OVEntityDescription(QString name, QString superentityName, bool isAbstract);
    ~OVEntityDescription();

    const QString &name() const { return m_name; }
    const QString &superentityName() const { return m_superName; }
    bool isAbstract() const { return m_abstract; }

    // Declaring (before the model is finalised).
    OVEntityDescription &addAttribute(const QString &name, OVAttributeDescription::Type type, const QVariant &defaultValue = {});
    OVEntityDescription &addRelationship(const QString &name, OVRelationshipDescription::Kind kind, const QString &destination,
                                         const QString &inverse = {},
                                         OVRelationshipDescription::DeleteRule rule = OVRelationshipDescription::DeleteRule::Nullify);
    // The store keeps an index on the attribute's column (one of the entity's own attributes), for
    // the lookups and prefix searches that go by it. Indexes change no stored value, so they are
    // no part of the model's version: a store file gets the ones it lacks when it is opened.
    OVEntityDescription &addIndex(const QString &attributeName);
    const QStringList &indexedAttributes() const { return m_indexedAttributes; }
    // Objects of the entity are made by this factory; without one they are plain OVManagedObject.
    void setFactory(Factory factory) { m_factory = std::move(factory); }

    // Resolved by the model.
    OVManagedObjectModel *model() const { return m_model; }
    OVEntityDescription *superentity() const { return m_super; }
    OVEntityDescription *rootEntity() const;
    const std::vector<OVEntityDescription *> &subentities() const { return m_subentities; }
    // This entity and every entity derived from it, at any depth.
    QStringList entityNamesIncludingSubentities() const;
    bool isKindOfEntity(const OVEntityDescription *other) const;

    const std::vector<OVAttributeDescription> &attributes() const { return m_attributes; }
    const std::vector<const OVRelationshipDescription *> &relationships() const { return m_relationships; }
    const std::vector<std::unique_ptr<OVRelationshipDescription>> &ownRelationships() const { return m_ownRelationships; }
    const std::vector<OVAttributeDescription> &ownAttributes() const { return m_ownAttributes; }
    int attributeIndex(const QString &name) const { return m_attributeIndex.value(name, -1); }
    int relationshipIndex(const QString &name) const { return m_relationshipIndex.value(name, -1); }
    const OVAttributeDescription *attributeNamed(const QString &name) const;
    const OVRelationshipDescription *relationshipNamed(const QString &name) const;

    // The table that holds the rows of the entity's whole hierarchy.
    QString tableName() const;

    OVManagedObject *createObject() const;

private:
    friend class OVManagedObjectModel;
    QString m_name;
    QString m_superName;
    bool m_abstract = false;
    std::vector<OVAttributeDescription> m_ownAttributes;
    std::vector<std::unique_ptr<OVRelationshipDescription>> m_ownRelationships;
    QStringList m_indexedAttributes;
    Factory m_factory;

    OVManagedObjectModel *m_model = nullptr;
    OVEntityDescription *m_super = nullptr;
    std::vector<OVEntityDescription *> m_subentities;
    std::vector<OVAttributeDescription> m_attributes;
    std::vector<const OVRelationshipDescription *> m_relationships;
    QHash<QString, int> m_attributeIndex;
    QHash<QString, int> m_relationshipIndex;
};
