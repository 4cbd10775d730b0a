/*
 * Moves the properties of a model to and from dictionaries, external representations and binary
 * archives, and builds copying, merging, comparing and hashing on the same list of property keys.
 * A subclass supplies the keys, the key paths and the transformers; the code here walks the keys
 * and reads or writes each value by name. An invalid QVariant means "no value" at a property, and
 * the null marker stands for it inside dictionaries. Keys and transformers are cached per class
 * and format for the whole process, behind one mutex. Reading an archive settles the class first,
 * then the version, and sets the values last.
 */
#include "pdf/Helper/PVModel.h"


#include "pdf/Helper/PVOrderedDictionary.h"
#include "platform/foundation/OVPropertyList.h"

#include <QMutex>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QUrl>

namespace {

// Per class and format: the keys and the transformers found so far (null: the class has none).
struct PVModelClassCaches
{
    // Guards both tables. It is not recursive and is released while a subclass is asked for its
    // keys or transformers, since such a method may itself come back to the cache.
    QMutex mutex;
    QHash<QPair<QString, QString>, QStringList> keys;
    QHash<QPair<QString, QString>, QHash<QString, std::shared_ptr<PVValueTransformer>>> transformers;
};

PVModelClassCaches &pvModelClassCaches()
{
    static PVModelClassCaches caches;
    return caches;
}

const QString pvModelArchiveClassKey = QStringLiteral("$class");
const QString pvModelArchiveNullKey = QStringLiteral("$null");

// Property lists hold no "none": archives write the null marker as a one-entry dictionary and
// read it back; a URL is written as its text and a nested model as its representation.
QVariant pvModelToPropertyList(const QVariant &value)
{
    // Tested first, so a missing value at any depth is written as the marker entry: a list of 1
    // and null becomes a list of 1 and a one-entry dictionary. A QStringList is not taken apart
    // and passes through as it is.
    if (PVModel::isNullMarker(value) || !value.isValid())
        return QVariantMap{{pvModelArchiveNullKey, true}};
    if (value.typeId() == QMetaType::QVariantMap) {
        QVariantMap map;
        const QVariantMap source = value.toMap();
        for (auto it = source.constBegin(); it != source.constEnd(); ++it)
            map.insert(it.key(), pvModelToPropertyList(it.value()));
        return map;
    }
    if (value.typeId() == QMetaType::QVariantList) {
        QVariantList list;
        for (const QVariant &element : value.toList())
            list.append(pvModelToPropertyList(element));
        return list;
    }
    if (value.typeId() == QMetaType::QUrl)
        return value.toUrl().toString();
    return value;
}

QVariant pvModelFromPropertyList(const QVariant &value)
{
    if (value.typeId() == QMetaType::QVariantMap) {
        const QVariantMap source = value.toMap();
        // Only a dictionary whose single entry has this key reads as null; with a second entry it
        // stays an ordinary dictionary. Text that was written from a URL stays text here.
        if (source.size() == 1 && source.contains(pvModelArchiveNullKey))
            return PVModel::nullMarker();
        QVariantMap map;
        for (auto it = source.constBegin(); it != source.constEnd(); ++it)
            map.insert(it.key(), pvModelFromPropertyList(it.value()));
        return map;
    }
    if (value.typeId() == QMetaType::QVariantList) {
        QVariantList list;
        for (const QVariant &element : value.toList())
            list.append(pvModelFromPropertyList(element));
        return list;
    }
    return value;
}

// Sets a value at a dotted key path; a path through a dictionary that does not exist sets nothing.
void pvModelSetValueForKeyPath(QVariantMap &map, const QStringList &path, const QVariant &value)
{
    if (path.size() == 1) {
        map.insert(path.first(), value);
        return;
    }
    auto it = map.find(path.first());
    if (it == map.end() || it->typeId() != QMetaType::QVariantMap)
        return;
    // Maps in a QVariant are values, so the nested one is copied out, changed and put back. For
    // "a.b" the entry "a" must already hold a dictionary, otherwise the value is dropped.
    QVariantMap nested = it->toMap();
    pvModelSetValueForKeyPath(nested, path.mid(1), value);
    *it = nested;
}

QString pvModelFormatName(const QString &format, const char *empty)
{
    return format.isEmpty() ? QString::fromLatin1(empty) : format;
}

QString pvModelValueText(const QVariant &value)
{
    if (PVModel::isNullMarker(value) || !value.isValid())
        return QStringLiteral("<null>");
    // A nested model is described through its own description, so the text goes down through the
    // whole tree of models.
    if (const auto model = value.value<std::shared_ptr<PVModel>>())
        return model->description();
    return value.toString();
}

} // namespace

// The base has no keys. A class that does not override this has nothing to write or merge, and any
// two instances of it compare equal.
QStringList PVModel::propertyKeysInFormat(const QString &) const
{
    return {};
}

QHash<QString, QString> PVModel::keyPathsByPropertyKeyForExternalRepresentationFormat(const QString &) const
{
    return {};
}

std::optional<QVariantMap> PVModel::migrateExternalRepresentation(const QVariantMap &representation, const QString &,
                                                                  quint64 fromVersion) const
{
    // The only call here is for an archive older than the model. An override that returns none
    // makes the decoding give up.
    PVAssert(fromVersion < modelVersion(), QStringLiteral("fromVersion < self.modelVersion"));
    return representation;
}

std::shared_ptr<PVValueTransformer> PVModel::transformerForKey(const QString &) const
{
    return nullptr;
}

bool PVModel::mergeValueForKeyFromModel(const QString &, const PVModel *)
{
    // False means "not handled" and lets mergeValueForKey copy the value; an override returns true
    // when it has merged the key itself.
    return false;
}

QStringList PVModel::cachedPropertyKeysInFormat(const QString &format) const
{
    // The first answer for a class and format is kept, so propertyKeysInFormat must not depend on
    // the state of one instance. An empty format shares its entry with "Default", but the subclass
    // is still passed the format as it came.
    const QPair<QString, QString> key{className(), pvModelFormatName(format, "Default")};
    PVModelClassCaches &caches = pvModelClassCaches();
    {
        QMutexLocker lock(&caches.mutex);
        const auto it = caches.keys.constFind(key);
        if (it != caches.keys.constEnd())
            return *it;
    }
    // Computed outside the lock: two first lookups may both compute, and the later store wins.
    const QStringList keys = propertyKeysInFormat(format);
    QMutexLocker lock(&caches.mutex);
    caches.keys.insert(key, keys);
    return keys;
}

std::shared_ptr<PVValueTransformer> PVModel::transformerForPropertyKey(const QString &key, const QString &format) const
{
    const QPair<QString, QString> cacheKey{className(), pvModelFormatName(format, "default")};
    PVModelClassCaches &caches = pvModelClassCaches();
    {
        QMutexLocker lock(&caches.mutex);
        const auto table = caches.transformers.constFind(cacheKey);
        // Asks whether the key is present, not whether the transformer is set: a stored null is a
        // valid answer and saves asking the class again.
        if (table != caches.transformers.constEnd() && table->contains(key))
            return table->value(key);
    }
    auto transformer = transformerForKey(key);
    QMutexLocker lock(&caches.mutex);
    caches.transformers[cacheKey].insert(key, transformer);
    return transformer;
}

void PVModel::setValuesFromDictionary(const QVariantMap &dictionary)
{
    // The marker turns back into an invalid QVariant before the setter sees it.
    // didLoadModelInstance runs once, after all values are in place, so an override can rely on
    // the complete set.
    for (auto it = dictionary.constBegin(); it != dictionary.constEnd(); ++it)
        setValueForKey(isNullMarker(it.value()) ? QVariant() : it.value(), it.key());
    didLoadModelInstance();
}

void PVModel::setValuesFromExternalRepresentation(const QVariantMap &representation, const QString &format)
{
    const QHash<QString, QString> keyPaths = keyPathsByPropertyKeyForExternalRepresentationFormat(format);
    PVOrderedVariantDictionary properties(representation.size());
    for (const QString &key : cachedPropertyKeysInFormat(format)) {
        const QString externalKey = keyPaths.value(key, key);
        const auto found = representation.constFind(externalKey);
        // A key missing from the representation is skipped and its property keeps the value it
        // had. A key present with the null marker does clear it.
        if (found == representation.constEnd())
            continue;
        QVariant value = *found;
        if (const auto transformer = transformerForPropertyKey(key, format)) {
            // Transformers are handed an invalid QVariant instead of the marker. If they return
            // one, it becomes the marker again, so the property is still set, to no value.
            value = transformer->transformedValue(isNullMarker(value) ? QVariant() : value);
            if (!value.isValid())
                value = nullMarker();
        }
        properties.setObject(value, key);
    }
    // Setting starts only after every transformer has run, so no transformer sees a half-filled
    // model.
    for (const QString &key : properties)
        setValueForKey(isNullMarker(properties.objectForKey(key)) ? QVariant() : properties.objectForKey(key), key);
    didLoadModelInstance();
}

QVariantMap PVModel::dictionaryValueInFormat(const QString &format) const
{
    QVariantMap dictionary;
    for (const QString &key : cachedPropertyKeysInFormat(format)) {
        const QVariant value = valueForKey(key);
        // Each key gets an entry, with the marker where the property has no value, so a model made
        // from this dictionary also takes over the empty ones.
        dictionary.insert(key, value.isValid() ? value : nullMarker());
    }
    return dictionary;
}

QVariantMap PVModel::externalRepresentationInFormat(const QString &format) const
{
    const QVariantMap dictionary = dictionaryValueInFormat(format);
    const QHash<QString, QString> keyPaths = keyPathsByPropertyKeyForExternalRepresentationFormat(format);
    QVariantMap result;
    for (auto it = dictionary.constBegin(); it != dictionary.constEnd(); ++it) {
        QVariant value = it.value();
        const auto transformer = transformerForPropertyKey(it.key(), format);
        // A transformer that works one way only is passed over, and the property's value goes out
        // as it is.
        if (transformer && transformer->allowsReverseTransformation()) {
            value = transformer->reverseTransformedValue(isNullMarker(value) ? QVariant() : value);
            if (!value.isValid())
                value = nullMarker();
        }
        // Properties are visited in the sorted order of their keys. One with the path "a.b"
        // therefore lands only if a property visited earlier has put a dictionary at "a".
        pvModelSetValueForKeyPath(result, keyPaths.value(it.key(), it.key()).split(QLatin1Char('.')), value);
    }
    return result;
}

void PVModel::mergeValueForKey(const QString &key, const PVModel *other)
{
    PVAssert(!key.isEmpty(), QStringLiteral("key != nil"));
    // The subclass is asked first, even when other is null; the plain copy needs a model to read
    // from. That copy also takes over an empty value, which clears the property.
    if (mergeValueForKeyFromModel(key, other))
        return;
    if (other)
        setValueForKey(other->valueForKey(key), key);
}

void PVModel::mergeValuesForKeysFromModel(const PVModel *other)
{
    // The keys are those of this model, not of the other one, which may have more or fewer.
    for (const QString &key : cachedPropertyKeysInFormat({}))
        mergeValueForKey(key, other);
}

std::unique_ptr<PVModel> PVModel::copy() const
{
    // The name comes from className(), so a copy made through a base pointer has the derived
    // class. The result is null when modelOfClass refuses the name.
    return modelWithDictionary(className(), dictionaryValue());
}

bool PVModel::isEqual(const PVModel &other) const
{
    if (this == &other)
        return true;
    if (className() != other.className())
        return false;
    for (const QString &key : cachedPropertyKeysInFormat({})) {
        const QVariant a = valueForKey(key);
        const QVariant b = other.valueForKey(key);
        const auto modelA = a.value<std::shared_ptr<PVModel>>();
        const auto modelB = b.value<std::shared_ptr<PVModel>>();
        // Nested models are compared by content: two variants holding different pointers would
        // count as different even with equal models behind them. A model on one side only makes
        // the two unequal.
        if (modelA || modelB) {
            if (!modelA || !modelB || !modelA->isEqual(*modelB))
                return false;
            continue;
        }
        // Two empty values are equal, and an empty value differs from any set one.
        if (a.isValid() != b.isValid() || (a.isValid() && a != b))
            return false;
    }
    return true;
}

size_t PVModel::hash() const
{
    // Built from the same keys as isEqual and combined with XOR, so the order of the keys has no
    // effect; empty values add nothing. The type id keeps values with the same text or numbers
    // apart, such as the number 1 and the text "1", or a QRect and a QRectF.
    size_t value = 0;
    for (const QString &key : cachedPropertyKeysInFormat({})) {
        const QVariant v = valueForKey(key);
        if (!v.isValid())
            continue;
        // Geometry has no text form: its numbers count instead.
        if (v.typeId() == QMetaType::QRectF || v.typeId() == QMetaType::QRect) {
            const QRectF rect = v.toRectF();
            value ^= qHashMulti(0, rect.x(), rect.y(), rect.width(), rect.height()) ^ size_t(v.typeId());
        } else if (v.typeId() == QMetaType::QPointF || v.typeId() == QMetaType::QPoint) {
            const QPointF point = v.toPointF();
            value ^= qHashMulti(0, point.x(), point.y()) ^ size_t(v.typeId());
        } else {
            value ^= qHash(v.toString()) ^ size_t(v.typeId());
        }
    }
    return value;
}

QString PVModel::description() const
{
    QStringList entries;
    const QVariantMap dictionary = dictionaryValue();
    for (auto it = dictionary.constBegin(); it != dictionary.constEnd(); ++it) {
        // Lists show their length only: three elements under "rects" read "#rects" = 3. Line
        // breaks are turned into spaces further down, so a description stays on one line even with
        // nested models in it.
        if (it.value().typeId() == QMetaType::QVariantList || it.value().typeId() == QMetaType::QStringList)
            entries.append(QStringLiteral("\"#%1\" = %2;").arg(it.key()).arg(it.value().toList().size()));
        else
            entries.append(QStringLiteral("%1 = \"%2\";").arg(it.key(), pvModelValueText(it.value())));
    }
    QString text = QStringLiteral("{ %1 }").arg(entries.join(QLatin1Char(' ')));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return QStringLiteral("<%1: 0x%2 %3>").arg(className(), QString::number(quintptr(this), 16), text);
}

QByteArray PVModel::archivedData(OVError *error) const
{
    // The class name lets the reader pick the type without being told, and the version tells it
    // whether the representation has to be migrated first.
    const QVariantMap archive{
        {pvModelArchiveClassKey, className()},
        {QStringLiteral("externalRepresentation"), pvModelToPropertyList(externalRepresentationInFormat(keyedArchiveFormat()))},
        {QStringLiteral("PVModelVersion"), qint64(modelVersion())},
    };
    return OVPropertyList::write(archive, OVPropertyList::Format::Binary, error);
}

std::unique_ptr<PVModel> PVModel::modelWithArchivedData(const QByteArray &data, const QString &expectedClass,
                                                        OVError *error, const PVOverrideClassNames &substitutes)
{
    const auto plist = OVPropertyList::read(data, error);
    if (!plist)
        return nullptr;
    if (plist->typeId() != QMetaType::QVariantMap) {
        OVError::fail(error, PVErrorWithUnderlyingError(-1, QStringLiteral("The archive holds no model."), nullptr, nullptr));
        return nullptr;
    }
    const QVariantMap archive = plist->toMap();
    const QString name = archive.value(pvModelArchiveClassKey).toString();
    // The name comes from the data, so it is checked against the class registry before any object
    // is made. An empty expectedClass admits every known model class.
    if (!PVClassRegistry::isSubclassOf(name, QStringLiteral("PVModel"))
        || (!expectedClass.isEmpty() && !PVClassRegistry::isSubclassOf(name, expectedClass))) {
        OVError::fail(error, PVErrorWithUnderlyingError(
                                 -1, QStringLiteral("The archive names a class that is not a known model."), nullptr, nullptr));
        return nullptr;
    }
    // A substitute decodes in place of the archived class only when it lies below it.
    QString madeName = PVClassForClassInDictionary(name, substitutes);
    if (madeName != name && !PVClassRegistry::isSubclassOf(madeName, name)) {
        PVLogError(QStringLiteral("Error! %1 isn't a subclass of %2. Using default %2 instead.").arg(madeName, name));
        madeName = name;
    }
    // Made before the version is looked at, because the version to compare with is the model's
    // own; with a substitute class, the substitute's version and migration apply.
    std::unique_ptr<PVModel> model = modelOfClass(madeName);
    if (!model)
        return nullptr;
    const auto representationEntry = archive.constFind(QStringLiteral("externalRepresentation"));
    if (representationEntry == archive.constEnd() || representationEntry->typeId() != QMetaType::QVariantMap) {
        // Archives of the earliest form carry no representation; the base reads none of them.
        return nullptr;
    }
    // The null markers are restored before migration, so an override works on the same form that
    // setValuesFromExternalRepresentation takes.
    QVariantMap representation = pvModelFromPropertyList(*representationEntry).toMap();
    const auto versionEntry = archive.constFind(QStringLiteral("PVModelVersion"));
    if (versionEntry != archive.constEnd()) {
        const quint64 stored = versionEntry->toULongLong();
        // For a model of version 2, an archive of version 3 is refused, one of version 1 is
        // migrated and one of version 2 is used as it is. A refusal here, or by the migration,
        // returns null without filling in the error, so callers must test the result.
        if (stored > model->modelVersion())
            return nullptr;
        if (stored < model->modelVersion()) {
            const auto migrated = model->migrateExternalRepresentation(representation, keyedArchiveFormat(), stored);
            if (!migrated)
                return nullptr;
            representation = *migrated;
        }
    } else {
        PVLogWarning(QStringLiteral("Warning: decoding an external representation without a version: %1")
                         .arg(QStringList(representation.keys()).join(QStringLiteral(", "))));
    }
    model->setValuesFromExternalRepresentation(representation, keyedArchiveFormat());
    return model;
}

std::unique_ptr<PVModel> PVModel::modelOfClass(const QString &className)
{
    if (!PVClassRegistry::isSubclassOf(className, QStringLiteral("PVModel")))
        return nullptr;
    // The registry hands out a plain pointer, and the unique_ptr takes ownership of it at once.
    // The class test above keeps the cast to PVModel valid.
    return std::unique_ptr<PVModel>(PVClassRegistry::create<PVModel>(className));
}

std::unique_ptr<PVModel> PVModel::modelWithDictionary(const QString &className, const QVariantMap &dictionary)
{
    std::unique_ptr<PVModel> model = modelOfClass(className);
    // An unknown class name gives null, not an empty model; callers such as copy() pass that on.
    if (model)
        model->setValuesFromDictionary(dictionary);
    return model;
}

std::unique_ptr<PVModel> PVModel::modelWithExternalRepresentation(const QString &className,
                                                                  const QVariantMap &representation,
                                                                  const QString &format)
{
    std::unique_ptr<PVModel> model = modelOfClass(className);
    // Same rule as for a dictionary, but keys are looked up by their external names and values go
    // through the transformers of the format.
    if (model)
        model->setValuesFromExternalRepresentation(representation, format);
    return model;
}
