#pragma once

#include "pdf/Helper/PVValueTransformer.h"
#include "pdf/PVGlobals.h"
#include "platform/foundation/OVError.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

// The base of the PDF framework's value-like models (actions, bookmarks, view states, outline
// elements, search results, annotations). A subclass names the property keys of each
// representation format and reads and writes them by key; the base derives from that a
// dictionary form, an external representation (values converted by per-property transformers),
// archives with a model version and migration of older archives, copying, merging, equality,
// hashing and a description.
//
// A subclass registers itself (PVRegisterModelClass) so that copies and archives can make it by
// name: an archive is decoded only into a registered model, and one that names any other class
// decodes to nothing. Models have no locks: one thread at a time. The per-class caches of keys and
// transformers may be filled from any thread.
class PVModel
{
public:
    // The formats in use: the plain model state (empty), archives and the clipboard's JSON.
    static QString keyedArchiveFormat() { return QStringLiteral("PVModelKeyedArchiveFormat"); }
    static QString jsonFormat() { return QStringLiteral("PVModelJSONFormat"); }
    // What a dictionary holds for a property whose value is none.
    static QVariant nullMarker() { return QVariant::fromValue(nullptr); }
    static bool isNullMarker(const QVariant &value) { return value.typeId() == QMetaType::Nullptr; }

    virtual ~PVModel() = default;

    // The registered name of the model's class.
    virtual QString className() const = 0;
    virtual QStringList propertyKeysInFormat(const QString &format) const;
    // Property key → key path in the external representation; missing keys keep their names.
    virtual QHash<QString, QString> keyPathsByPropertyKeyForExternalRepresentationFormat(const QString &format) const;
    virtual quint64 modelVersion() const { return 0; }
    // An archive of an older version, made fit for this one; none refuses it.
    virtual std::optional<QVariantMap> migrateExternalRepresentation(const QVariantMap &representation,
                                                                     const QString &format, quint64 fromVersion) const;
    // The transformer of a property (one serves every format); null for none.
    virtual std::shared_ptr<PVValueTransformer> transformerForKey(const QString &key) const;
    virtual QVariant valueForKey(const QString &key) const = 0;
    virtual void setValueForKey(const QVariant &value, const QString &key) = 0;
    // Runs after a model has been loaded from a dictionary, representation or archive.
    virtual void didLoadModelInstance() {}
    // A merge of its own for a key; false leaves the plain merge (taking the other's value).
    virtual bool mergeValueForKeyFromModel(const QString &key, const PVModel *other);

    QStringList cachedPropertyKeysInFormat(const QString &format) const;
    std::shared_ptr<PVValueTransformer> transformerForPropertyKey(const QString &key, const QString &format) const;

    // Sets every entry by key (null markers set none), then didLoadModelInstance().
    void setValuesFromDictionary(const QVariantMap &dictionary);
    // Loads the properties of the format from an external representation (see the .cpp).
    void setValuesFromExternalRepresentation(const QVariantMap &representation, const QString &format);
    QVariantMap dictionaryValueInFormat(const QString &format) const;
    QVariantMap dictionaryValue() const { return dictionaryValueInFormat({}); }
    QVariantMap externalRepresentationInFormat(const QString &format) const;

    void mergeValueForKey(const QString &key, const PVModel *other);
    void mergeValuesForKeysFromModel(const PVModel *other);

    // A new model of the same class with the same values; null when the class is not registered.
    std::unique_ptr<PVModel> copy() const;
    // Same class exactly and every property equal.
    bool isEqual(const PVModel &other) const;
    size_t hash() const;
    QString description() const;

    // A binary property list of the class name, the model version and the external representation
    // in the archive format.
    QByteArray archivedData(OVError *error = nullptr) const;
    // The model of an archive: none for data that is no archive, a class that is not a registered
    // model (or not one of expectedClass), an archive newer than the class or a refused migration.
    // A class the substitutes replace by one of its registered subclasses is decoded as that one.
    static std::unique_ptr<PVModel> modelWithArchivedData(const QByteArray &data, const QString &expectedClass = {},
                                                          OVError *error = nullptr,
                                                          const PVOverrideClassNames &substitutes = {});
    // A new model of a registered class.
    static std::unique_ptr<PVModel> modelOfClass(const QString &className);
    static std::unique_ptr<PVModel> modelWithDictionary(const QString &className, const QVariantMap &dictionary);
    static std::unique_ptr<PVModel> modelWithExternalRepresentation(const QString &className,
                                                                    const QVariantMap &representation,
                                                                    const QString &format);
};

// Registers a model class (with its superclass, "PVModel" for direct subclasses) so it can be made
// by name.
template <typename Model>
void PVRegisterModelClass(const QString &name, const QString &superclassName = QStringLiteral("PVModel"))
{
    PVClassRegistry::registerClass(QStringLiteral("PVModel"));
    PVRegisterClass<PVModel, Model>(name, superclassName);
}
