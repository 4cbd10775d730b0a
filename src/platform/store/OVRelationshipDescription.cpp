/*
 * Holds what a model declares about a relationship and turns its kind and delete rule into fixed
 * text names; the constructor leaves the entity, destination and inverse pointers null.
 */
#include "platform/store/OVRelationshipDescription.h"

OVRelationshipDescription::OVRelationshipDescription(QString name, Kind kind, QString destinationEntityName,
                                                     QString inverseName, DeleteRule deleteRule)
    : m_name(std::move(name)), m_kind(kind), m_destinationName(std::move(destinationEntityName)),
      m_inverseName(std::move(inverseName)), m_deleteRule(deleteRule)
{
}

QString OVRelationshipDescription::kindName(Kind kind)
{
    switch (kind) {
    case Kind::ToOne: return QStringLiteral("toOne");
    case Kind::ToMany: return QStringLiteral("toMany");
    case Kind::OrderedToMany: return QStringLiteral("orderedToMany");
    }
    // The switch has no default, so a compiler can warn when a new enumerator lacks a name; a
    // value outside the enum gives a null string.
    return {};
}

QString OVRelationshipDescription::deleteRuleName(DeleteRule rule)
{
    switch (rule) {
    case DeleteRule::Nullify: return QStringLiteral("nullify");
    case DeleteRule::Cascade: return QStringLiteral("cascade");
    case DeleteRule::Deny: return QStringLiteral("deny");
    case DeleteRule::NoAction: return QStringLiteral("noAction");
    }
    return {};
}
