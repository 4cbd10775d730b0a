#pragma once

#include "platform/store/OVEntityDescription.h"
#include "platform/foundation/OVError.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

// A set of entities with a version. Built in code (addEntity, then the entity's addAttribute and
// addRelationship), then finalised, which resolves base entities and inverses and checks the
// whole model. A store file remembers the model it was written with (toJson) so that an older
// file can be recognised and migrated.
class OVManagedObjectModel
{
public:
    explicit OVManagedObjectModel(QString versionIdentifier = {});
    ~OVManagedObjectModel();
    OVManagedObjectModel(const OVManagedObjectModel &) = delete;
    OVManagedObjectModel &operator=(const OVManagedObjectModel &) = delete;

    OVEntityDescription &addEntity(const QString &name, const QString &superentityName = {}, bool isAbstract = false);
    bool finalize(OVError *error = nullptr);
    bool isFinalized() const { return m_finalized; }

    const QString &versionIdentifier() const { return m_versionIdentifier; }
    // A digest of the model's structure (entities, attribute types, relationships); two models
    // with the same hash read and write the same store layout.
    QByteArray versionHash() const { return m_versionHash; }

    OVEntityDescription *entityNamed(const QString &name) const;
    const std::vector<std::unique_ptr<OVEntityDescription>> &entities() const { return m_entities; }

    // The model's structure as JSON, and a model made from it (without entity classes).
    QByteArray toJson() const;
    static std::shared_ptr<OVManagedObjectModel> fromJson(const QByteArray &json, OVError *error = nullptr);

private:
    // The structure as compact JSON, with the version identifier where one is given.
    void writeStructure(QByteArray &json, const QString *versionIdentifier) const;

    QString m_versionIdentifier;
    std::vector<std::unique_ptr<OVEntityDescription>> m_entities;
    QHash<QString, OVEntityDescription *> m_byName;
    QByteArray m_versionHash;
    bool m_finalized = false;
};
