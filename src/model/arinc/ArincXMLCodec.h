#pragma once

#include "platform/xml/OVXMLElement.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class OVICUDateFormat;
class OVManagedObject;

// Typed readers and writers of flight-folder XML values over the app's XML elements.
//
// Readers never fail: a missing attribute, an unknown enumeration text or a date that no form
// parses give no value (a null text, an invalid QVariant or an invalid date). Writers given no
// value write nothing, and never replace an attribute the element already carries.
class ArincXMLCodec
{
public:
    // While one lives on a thread, the attribute texts read there that repeat (parameter keys,
    // types, change marks, topic names) share one copy each: a folder of a hundred thousand
    // documents holds few distinct texts of them. An attribute whose texts keep changing (ids,
    // titles, values) is soon left alone.
    class SharedTextsScope
    {
    public:
        SharedTextsScope();
        ~SharedTextsScope();
        SharedTextsScope(const SharedTextsScope &) = delete;
        SharedTextsScope &operator=(const SharedTextsScope &) = delete;
        struct Pool;

    private:
        std::unique_ptr<Pool> m_pool;
        Pool *m_previous = nullptr;
    };

    // The enumeration tables; a stored enumeration value is the index of its text.
    static const QStringList &resetCommadsValues();
    static const QStringList &changeValueValues();

    // Shared, process-wide: UTC, "en_US_POSIX".
    static OVICUDateFormat &arincDateFormatter();
    static OVICUDateFormat &arincShortDateFormatter();
    // 2024-03-05T14:07:09+00:00 (a colon in the zone); null for an invalid date.
    static QString xmlStringFromDate(const QDateTime &date);
    // Accepts the zone with or without the colon, and a plain date.
    static QDateTime dateFromXMLString(const QString &text);

    // Attribute readers.
    static QString stringAttributeOrNilForName(const OVXMLElement &element, const QString &name);
    static QString idREFAttributeOrNilForName(const OVXMLElement &element, const QString &name);
    static QString anyURIAttributeOrNilForName(const OVXMLElement &element, const QString &name);
    static QVariant intAttributeOrNilForName(const OVXMLElement &element, const QString &name);
    static QVariant booleanAttributeOrNilForName(const OVXMLElement &element, const QString &name);
    static QVariant decimalAttributeOrNilForName(const OVXMLElement &element, const QString &name);
    // The exact decimal as its plain text ("1.10" gives "1.1"); "NaN" for a text that is no number.
    static QString decimalNumberAttributeOrNilForName(const OVXMLElement &element, const QString &name);
    static QVariant resetCommandsAttributeOrNilForName(const OVXMLElement &element, const QString &name);
    static QVariant changeValueAttributeOrNilForName(const OVXMLElement &element, const QString &name);
    static QDateTime dateTimeAttributeOrNilForName(const OVXMLElement &element, const QString &name);
    static QDateTime dateAttributeOrNilForName(const OVXMLElement &element, const QString &name);

    // Child-element readers (unprefixed names match unprefixed children in any default namespace).
    static OVXMLElement elementOrNilForName(const OVXMLElement &element, const QString &name);
    static QString stringElementOrNilForName(const OVXMLElement &element, const QString &name);
    static QVariant intElementOrNilForName(const OVXMLElement &element, const QString &name);
    static QVariant booleanElementOrNilForName(const OVXMLElement &element, const QString &name);
    static QDateTime dateElementOrNilForName(const OVXMLElement &element, const QString &name);

    // Attribute writers.
    static void addAttributeWithStringValue(OVXMLElement &element, const QString &name, const QString &value);
    static void addAttributeWithAnyURIValue(OVXMLElement &element, const QString &name, const QString &value);
    static void addAttributeWithIntValue(OVXMLElement &element, const QString &name, const QVariant &value);
    static void addAttributeWithBooleanValue(OVXMLElement &element, const QString &name, const QVariant &value);
    static void addAttributeWithResetCommandsValue(OVXMLElement &element, const QString &name, const QVariant &value);
    static void addAttributeWithChangeValueValue(OVXMLElement &element, const QString &name, const QVariant &value);
    static void addAttributeWithDateTimeValue(OVXMLElement &element, const QString &name, const QDateTime &value);
    static void addAttributeWithDateValue(OVXMLElement &element, const QString &name, const QDateTime &value);

    // Helpers of the entity writers: an attribute written even without a value (then empty).
    static void addAlwaysStringAttribute(OVXMLElement &element, const QString &name, const QString &value);
    static void addAlwaysDateTimeAttribute(OVXMLElement &element, const QString &name, const QDateTime &value);

    // Writers that skip the tree, for the bulk of a large folder: ` name="value"` appended as the
    // tree's serialiser writes that attribute (the same escapes, the text cut at a NUL as the
    // tree's C strings cut it); nothing for a null value, as the attribute writers above.
    static void appendAttributeBytes(QByteArray &out, QByteArrayView name, const QString &value);
    static void appendAlwaysAttributeBytes(QByteArray &out, QByteArrayView name, const QString &value);
    // The texts the attribute writers above write; null for no value.
    static QString intAttributeText(const QVariant &value);
    static QString booleanAttributeText(const QVariant &value);
    static QString dateTimeAttributeText(const QDateTime &value);

    // Conversions shared with the child-element readers.
    static int intFromText(const QString &text);
    static bool booleanFromText(const QString &text);
    static double decimalFromText(const QString &text);
    static QString decimalNumberFromText(const QString &text);

    // The child elements of that unprefixed name in the element's own namespace, in order.
    static QList<OVXMLElement> childElements(const OVXMLElement &element, const QString &name);

    // The element serialised on its own, trimmed: the namespaces its content uses declared on it,
    // its own default namespace left out (its elements read in no namespace, as they do in their
    // document), and no entity references (the document expanded its internal entities when it
    // was read; external ones are never read and stand for nothing). The text parses on its own.
    static QString nestedXMLStringOfElement(const OVXMLElement &element);
    // Carries content the app does not model back into a written element: the attributes of the
    // stored element other than those named in handled, and all its child nodes. Children in the
    // stored element's default namespace land in the target's default namespace. Nothing is
    // added for an empty text; a text that does not parse fails with the error.
    static bool appendNestedXML(OVXMLElement &target, const QString &nestedXml, const QStringList &handled,
                                OVError *error = nullptr);

    // Makes a child element of that name at the end of parent and lets the entity fill it.
    template <typename Entity>
    static bool appendChild(OVXMLElement &parent, const QString &name, const Entity *entity, OVError *error)
    {
        OVXMLElement child = parent.addChildElementWithName(name);
        if (child.isNull())
            return OVError::fail(error, OVError(OVError::appDomain(), 3, QStringLiteral("The flight folder cannot be written"),
                                                QStringLiteral("The element %1 could not be made.").arg(name)));
        return entity->writeXMLIntoElement(child, error);
    }

    // A diagnostic, XML-like text of any stored object: its attributes that have a value, then
    // each relationship as an element holding the objects of a to-many one, rendered the same
    // way. Values are not escaped; nothing reads this text back.
    static QString xmlString(const OVManagedObject *object);
};
