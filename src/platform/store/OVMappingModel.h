#pragma once

#include <QHash>
#include <QString>
#include <QVariant>
#include <functional>

// How the values of an older store become those of a newer model: per entity attribute, a
// transform of the stored value. Attributes without one are copied (converted when their type
// changed); entities or attributes the newer model lacks are left behind.
class OVMappingModel
{
public:
    using Transform = std::function<QVariant(const QVariant &)>;

    explicit OVMappingModel(QString name = {}) : m_name(std::move(name)) {}
    const QString &name() const { return m_name; }

    void setAttributeTransform(const QString &entityName, const QString &attributeName, Transform transform);
    Transform attributeTransform(const QString &entityName, const QString &attributeName) const;
    bool hasTransformsForAttribute(const QString &attributeName) const;

private:
    QString m_name;
    QHash<QString, Transform> m_transforms; // "Entity.attribute"
};
