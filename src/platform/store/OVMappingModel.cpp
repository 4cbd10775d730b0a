/*
 * Keeps the transforms in one hash under the key "Entity.attribute"; looking up a pair without one
 * gives an empty function, which callers test before calling.
 */
#include "platform/store/OVMappingModel.h"

void OVMappingModel::setAttributeTransform(const QString &entityName, const QString &attributeName, Transform transform)
{
    m_transforms.insert(entityName + QLatin1Char('.') + attributeName, std::move(transform));
}

OVMappingModel::Transform OVMappingModel::attributeTransform(const QString &entityName, const QString &attributeName) const
{
    return m_transforms.value(entityName + QLatin1Char('.') + attributeName);
}

bool OVMappingModel::hasTransformsForAttribute(const QString &attributeName) const
{
    // The dot makes the whole attribute name match: ".title" fits "Note.title" but not
    // "Note.subtitle".
    const QString suffix = QLatin1Char('.') + attributeName;
    for (auto it = m_transforms.cbegin(); it != m_transforms.cend(); ++it)
        if (it.key().endsWith(suffix))
            return true;
    return false;
}
