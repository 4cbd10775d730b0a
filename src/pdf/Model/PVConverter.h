#pragma once

#include "platform/pdf/OVPDFObject.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>

// PDF objects as plain values, and a small key-path language over nested dictionaries and arrays
// ("AP.N", "Kids.#0.Type", "Widths.@count"). Results are QVariants:
// null → PVNullMarker() (a QVariant holding nullptr), boolean → quint8 0/1, integer → qint64,
// real → double, name → QString (its bytes as UTF-8), string → QString (its text string),
// array → QVariantList, dictionary → QVariantMap, stream → PVStream. An invalid QVariant is "no
// value".
//
// Every object is converted where it is met first only (the ignore set): a shared object or a
// back-pointer (/Parent) does not recurse. Nesting deeper than PVConverterMaxDepth becomes the
// null marker, so a hostile file cannot exhaust the stack. Any thread may call.

// The objects already entered during one conversion. Each is kept alive while the set lives, so
// the address of a converted temporary can never come back as another object's identity.
class PVIgnoreSet
{
public:
    bool contains(const OVPDFObject &object) const { return m_identities.contains(object.identity()); }
    void insert(const OVPDFObject &object)
    {
        m_identities.insert(object.identity());
        m_pinned.append(object);
    }

private:
    QSet<const void *> m_identities;
    QList<OVPDFObject> m_pinned;
};

constexpr int PVConverterMaxDepth = 64;
constexpr qint64 PVConverterCountFailed = 9223372036854775807LL;
extern const char *const PVConverterStoppedRecursion; // "<stopped recursion>"

QVariant PVNullMarker();
bool PVIsNullMarker(const QVariant &value);

QVariant PVConvertPDFArray(const OVPDFObject &array);
QVariant PVConvertPDFDictionary(const OVPDFObject &dictionary);
QVariant PVConvertPDFObject(const OVPDFObject &object, PVIgnoreSet &ignoreSet);
QVariant PVConvertPDFObjectOrNull(const OVPDFObject &object, PVIgnoreSet &ignoreSet);
QVariant PVConvertPDFArrayWithIgnoreSet(const OVPDFObject &array, PVIgnoreSet &ignoreSet);
QVariant PVConvertPDFDictionaryWithIgnoreSet(const OVPDFObject &dictionary, PVIgnoreSet &ignoreSet);

// The converted object at a key path, or no value. A null key path is a caller's error.
QVariant PVDictionaryGetObjectForPath(const OVPDFObject &dictionary, const QString &keyPath);
// The same, but no value unless the result has the given type id (QMetaType::QVariantList, ...;
// numbers: QMetaType::Double accepts every number).
QVariant PVDictionaryGetObjectForPathOfType(const OVPDFObject &dictionary, const QString &keyPath, int metaTypeId);
QVariant PVDictionaryGetStream(const OVPDFObject &dictionary, const QString &keyPath);
QVariant PVDictionaryGetString(const OVPDFObject &dictionary, const QString &keyPath);
QVariant PVDictionaryGetArray(const OVPDFObject &dictionary, const QString &keyPath);
QVariant PVDictionaryGetDictionary(const OVPDFObject &dictionary, const QString &keyPath);

// Single keys (no key path).
quint64 PVDictionaryGetInteger(const OVPDFObject &dictionary, const QByteArray &key);
QVariant PVDictionaryGetNumber(const OVPDFObject &dictionary, const QByteArray &key);
QVariant PVDictionaryGetTextString(const OVPDFObject &dictionary, const QByteArray &key);
QVariant PVArrayGetTextString(const OVPDFObject &array, qint64 index);
QDateTime PVDateFromDictionary(const OVPDFObject &dictionary, const QByteArray &key);
