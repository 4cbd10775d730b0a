#include "pdf/Model/PVConverter.h"

#include "pdf/Helper/PVDate.h"
#include "pdf/Model/PVStream.h"
#include "pdf/PVGlobals.h"

#include <QHash>
#include <QMutex>

const char *const PVConverterStoppedRecursion = "<stopped recursion>";

namespace {

QVariant pvConvertObjectAtDepth(const OVPDFObject &object, PVIgnoreSet &ignoreSet, int depth);

QVariant pvConvertOrNullAtDepth(const OVPDFObject &object, PVIgnoreSet &ignoreSet, int depth)
{
    if (ignoreSet.contains(object))
        return {};
    const QVariant value = pvConvertObjectAtDepth(object, ignoreSet, depth);
    return value.isValid() ? value : PVNullMarker();
}

QVariant pvConvertArrayAtDepth(const OVPDFObject &array, PVIgnoreSet &ignoreSet, int depth)
{
    QVariantList result;
    const qint64 count = array.count().value_or(0);
    for (qint64 i = 0; i < count; ++i) {
        const OVPDFObject item = array.arrayItem(i);
        if (!item.isValid())
            continue;
        const QVariant value = pvConvertOrNullAtDepth(item, ignoreSet, depth + 1);
        if (value.isValid())
            result.append(value);
    }
    return result;
}

QVariant pvConvertDictionaryAtDepth(const OVPDFObject &dictionary, PVIgnoreSet &ignoreSet, int depth)
{
    QVariantMap result;
    for (const QByteArray &key : dictionary.dictionaryKeys()) {
        const QString name = QString::fromUtf8(key);
        if (name.isEmpty() || name == QLatin1String("PVIgnoreObjectsSet"))
            continue;
        const OVPDFObject value = dictionary.dictionaryValue(key);
        if (ignoreSet.contains(value))
            result.insert(name, QString::fromLatin1(PVConverterStoppedRecursion));
        else
            result.insert(name, pvConvertOrNullAtDepth(value, ignoreSet, depth + 1));
    }
    return result;
}

QVariant pvConvertObjectAtDepth(const OVPDFObject &object, PVIgnoreSet &ignoreSet, int depth)
{
    if (!object.isValid())
        return {};
    if (!object.identity() || ignoreSet.contains(object))
        return {};
    // Beyond the depth limit the value is dropped; a file nested that deep is hostile or broken.
    if (depth > PVConverterMaxDepth)
        return PVNullMarker();
    ignoreSet.insert(object);
    switch (object.type()) {
    case OVPDFObjectType::Null:
        return PVNullMarker();
    case OVPDFObjectType::Boolean: {
        const std::optional<bool> value = object.boolValue();
        return value ? QVariant::fromValue<quint8>(*value ? 1 : 0) : QVariant();
    }
    case OVPDFObjectType::Integer: {
        const std::optional<qint64> value = object.integerValue();
        return value ? QVariant::fromValue<qint64>(*value) : QVariant();
    }
    case OVPDFObjectType::Real: {
        const std::optional<double> value = object.numberValue();
        return value ? QVariant(*value) : QVariant();
    }
    case OVPDFObjectType::Name: {
        const std::optional<QByteArray> value = object.nameValue();
        return value ? QVariant(QString::fromUtf8(*value)) : QVariant();
    }
    case OVPDFObjectType::String: {
        const std::optional<QString> value = object.textString();
        return value ? QVariant(*value) : QVariant();
    }
    case OVPDFObjectType::Array:
        return pvConvertArrayAtDepth(object, ignoreSet, depth);
    case OVPDFObjectType::Dictionary:
        return pvConvertDictionaryAtDepth(object, ignoreSet, depth);
    case OVPDFObjectType::Stream:
        return QVariant::fromValue(PVStream(object));
    case OVPDFObjectType::Invalid:
        break;
    }
    return {};
}

QStringList pvKeyPathComponents(const QString &keyPath)
{
    static QMutex mutex;
    static QHash<QString, QStringList> cache;
    QMutexLocker locker(&mutex);
    auto it = cache.constFind(keyPath);
    if (it != cache.constEnd())
        return it.value();
    const QStringList components = keyPath.split(QLatin1Char('.'));
    cache.insert(keyPath, components);
    return components;
}

bool pvIsContainer(OVPDFObjectType type)
{
    return type == OVPDFObjectType::Array || type == OVPDFObjectType::Dictionary || type == OVPDFObjectType::Stream;
}

QVariant pvConvertFresh(const OVPDFObject &object)
{
    PVIgnoreSet ignoreSet;
    return pvConvertObjectAtDepth(object, ignoreSet, 0);
}

}

QVariant PVNullMarker()
{
    return QVariant::fromValue(nullptr);
}

bool PVIsNullMarker(const QVariant &value)
{
    return value.metaType() == QMetaType::fromType<std::nullptr_t>();
}

// The top container is entered first, so a back-pointer to it (a page's /Parent up to the tree
// handed in) stops there instead of converting the whole tree once more inside itself.
QVariant PVConvertPDFArray(const OVPDFObject &array)
{
    PVIgnoreSet ignoreSet;
    ignoreSet.insert(array);
    return PVConvertPDFArrayWithIgnoreSet(array, ignoreSet);
}

QVariant PVConvertPDFDictionary(const OVPDFObject &dictionary)
{
    PVIgnoreSet ignoreSet;
    ignoreSet.insert(dictionary);
    return PVConvertPDFDictionaryWithIgnoreSet(dictionary, ignoreSet);
}

QVariant PVConvertPDFObject(const OVPDFObject &object, PVIgnoreSet &ignoreSet)
{
    return pvConvertObjectAtDepth(object, ignoreSet, 0);
}

QVariant PVConvertPDFObjectOrNull(const OVPDFObject &object, PVIgnoreSet &ignoreSet)
{
    return pvConvertOrNullAtDepth(object, ignoreSet, 0);
}

QVariant PVConvertPDFArrayWithIgnoreSet(const OVPDFObject &array, PVIgnoreSet &ignoreSet)
{
    if (array.type() != OVPDFObjectType::Array)
        return {};
    return pvConvertArrayAtDepth(array, ignoreSet, 0);
}

QVariant PVConvertPDFDictionaryWithIgnoreSet(const OVPDFObject &dictionary, PVIgnoreSet &ignoreSet)
{
    if (dictionary.type() != OVPDFObjectType::Dictionary)
        return {};
    return pvConvertDictionaryAtDepth(dictionary, ignoreSet, 0);
}

QVariant PVDictionaryGetObjectForPath(const OVPDFObject &dictionary, const QString &keyPath)
{
    PVAssert(!keyPath.isNull(), QStringLiteral("Invalid parameter not satisfying: keyPath"));
    if (!dictionary.isValid())
        return {};
    OVPDFObject container = dictionary;
    OVPDFObject current;
    bool endedOnStreamIndex = false;
    for (const QString &component : pvKeyPathComponents(keyPath)) {
        endedOnStreamIndex = false;
        const OVPDFObjectType currentType = current.type();
        OVPDFObject fetched;
        if (component.startsWith(QLatin1Char('#'))) {
            if (currentType == OVPDFObjectType::Array) {
                fetched = current.arrayItem(component.mid(1).toLongLong());
            } else if (currentType == OVPDFObjectType::Stream) {
                container = current.streamDictionary();
                endedOnStreamIndex = true;
                continue;
            } else {
                return pvConvertFresh(current);
            }
        } else if (component.startsWith(QLatin1String("@count"))) {
            const OVPDFObject counted = current.isValid() ? current : container;
            const OVPDFObjectType type = counted.type();
            if (type == OVPDFObjectType::Array || type == OVPDFObjectType::Dictionary) {
                if (const std::optional<qint64> count = counted.count())
                    return QVariant::fromValue<quint64>(quint64(*count));
                PVLogWarning(QStringLiteral("Failed to get @count."));
            } else {
                PVLogWarning(QStringLiteral("Cannot get @count for type: %1").arg(int(type)));
            }
            return QVariant::fromValue<quint64>(quint64(PVConverterCountFailed));
        } else if (currentType == OVPDFObjectType::Array) {
            fetched = current.arrayItem(std::max<qint64>(0, component.toLongLong()));
        } else if (currentType == OVPDFObjectType::Stream) {
            fetched = current.dictionaryValue(component.toUtf8());
        } else if (currentType == OVPDFObjectType::Dictionary || !current.isValid()) {
            fetched = container.dictionaryValue(component.toUtf8());
        } else {
            PVLogWarning(QStringLiteral("Invalid container type: %1").arg(int(currentType)));
            return pvConvertFresh(current);
        }
        if (!fetched.isValid())
            return pvConvertFresh(current);
        if (!pvIsContainer(fetched.type()))
            return pvConvertFresh(fetched);
        current = fetched;
        container = fetched;
    }
    if (endedOnStreamIndex) {
        PVIgnoreSet ignoreSet;
        ignoreSet.insert(container);
        return PVConvertPDFDictionaryWithIgnoreSet(container, ignoreSet);
    }
    return pvConvertFresh(current);
}

QVariant PVDictionaryGetObjectForPathOfType(const OVPDFObject &dictionary, const QString &keyPath, int metaTypeId)
{
    const QVariant value = PVDictionaryGetObjectForPath(dictionary, keyPath);
    if (!value.isValid() || PVIsNullMarker(value))
        return {};
    const int id = value.metaType().id();
    if (id == metaTypeId)
        return value;
    const bool isNumber = id == QMetaType::LongLong || id == QMetaType::ULongLong || id == QMetaType::Double
                          || id == QMetaType::UChar;
    if (metaTypeId == QMetaType::Double && isNumber)
        return value;
    return {};
}

QVariant PVDictionaryGetStream(const OVPDFObject &dictionary, const QString &keyPath)
{
    return PVDictionaryGetObjectForPathOfType(dictionary, keyPath, qMetaTypeId<PVStream>());
}

QVariant PVDictionaryGetString(const OVPDFObject &dictionary, const QString &keyPath)
{
    return PVDictionaryGetObjectForPathOfType(dictionary, keyPath, QMetaType::QString);
}

QVariant PVDictionaryGetArray(const OVPDFObject &dictionary, const QString &keyPath)
{
    return PVDictionaryGetObjectForPathOfType(dictionary, keyPath, QMetaType::QVariantList);
}

QVariant PVDictionaryGetDictionary(const OVPDFObject &dictionary, const QString &keyPath)
{
    return PVDictionaryGetObjectForPathOfType(dictionary, keyPath, QMetaType::QVariantMap);
}

quint64 PVDictionaryGetInteger(const OVPDFObject &dictionary, const QByteArray &key)
{
    const OVPDFObject value = dictionary.dictionaryValue(key);
    if (value.type() == OVPDFObjectType::Integer)
        return quint64(value.integerValue().value_or(0));
    if (value.type() == OVPDFObjectType::Real) {
        const double real = value.numberValue().value_or(0);
        return real <= 0 ? 0 : quint64(real);
    }
    return 0;
}

QVariant PVDictionaryGetNumber(const OVPDFObject &dictionary, const QByteArray &key)
{
    const OVPDFObject value = dictionary.dictionaryValue(key);
    if (value.type() == OVPDFObjectType::Integer)
        return QVariant::fromValue<qint64>(value.integerValue().value_or(0));
    if (value.type() == OVPDFObjectType::Real)
        return QVariant(value.numberValue().value_or(0));
    return {};
}

namespace {

QVariant pvTextStringOf(const OVPDFObject &value)
{
    if (value.type() == OVPDFObjectType::Name)
        return QString::fromUtf8(value.nameValue().value_or(QByteArray()));
    if (value.type() == OVPDFObjectType::String)
        return value.textString().value_or(QString());
    return {};
}

}

QVariant PVDictionaryGetTextString(const OVPDFObject &dictionary, const QByteArray &key)
{
    return pvTextStringOf(dictionary.dictionaryValue(key));
}

QVariant PVArrayGetTextString(const OVPDFObject &array, qint64 index)
{
    return pvTextStringOf(array.arrayItem(index));
}

QDateTime PVDateFromDictionary(const OVPDFObject &dictionary, const QByteArray &key)
{
    const OVPDFObject value = dictionary.dictionaryValue(key);
    if (value.type() != OVPDFObjectType::String)
        return {};
    return PVDate::pv_dateFromPDFDateCString(value.stringBytes().value_or(QByteArray())).value_or(QDateTime());
}
