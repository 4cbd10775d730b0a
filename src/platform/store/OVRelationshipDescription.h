#pragma once

#include <QString>

class OVEntityDescription;

// One relationship of an entity: its kind, target entity, inverse and what deleting the owner
// does to the objects on the other side.
class OVRelationshipDescription
{
public:
    enum class Kind { ToOne, ToMany, OrderedToMany };
    enum class DeleteRule {
        Nullify,   // the other side forgets the deleted object
        Cascade,   // the objects on the other side are deleted too
        Deny,      // the owner can't be deleted while the relationship holds objects
        NoAction   // nothing is done to the other side
    };

    OVRelationshipDescription() = default;
    OVRelationshipDescription(QString name, Kind kind, QString destinationEntityName, QString inverseName = {},
                              DeleteRule deleteRule = DeleteRule::Nullify);

    const QString &name() const { return m_name; }
    Kind kind() const { return m_kind; }
    bool isToMany() const { return m_kind != Kind::ToOne; }
    bool isOrdered() const { return m_kind == Kind::OrderedToMany; }
    const QString &destinationEntityName() const { return m_destinationName; }
    const QString &inverseName() const { return m_inverseName; }
    DeleteRule deleteRule() const { return m_deleteRule; }

    // Resolved when the model is finalised.
    OVEntityDescription *entity() const { return m_entity; }
    OVEntityDescription *destinationEntity() const { return m_destination; }
    const OVRelationshipDescription *inverseRelationship() const { return m_inverse; }

    static QString kindName(Kind kind);
    static QString deleteRuleName(DeleteRule rule);

private:
    friend class OVManagedObjectModel;
    QString m_name;
    Kind m_kind = Kind::ToOne;
    QString m_destinationName;
    QString m_inverseName;
    DeleteRule m_deleteRule = DeleteRule::Nullify;
    OVEntityDescription *m_entity = nullptr;
    OVEntityDescription *m_destination = nullptr;
    const OVRelationshipDescription *m_inverse = nullptr;
};
