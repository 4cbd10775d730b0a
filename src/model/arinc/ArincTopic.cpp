/*
 * Holds a topic as two strings: the name from the XML and a display text looked up for it when the
 * name is read. The lookup table comes from a property list, loaded on first use and shared by all
 * topics. Only the name is written back to XML, so the text is worked out anew at each reading.
 */
#include "model/arinc/ArincTopic.h"

#include "model/arinc/ArincXMLCodec.h"

#include "core/OVPathUtilities.h"
#include "model/OVModelIdentifiers.h"
#include "platform/foundation/OVPropertyList.h"
#include "platform/icu/OVRegularExpression.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVManagedObjectContext.h"

ArincTopic *ArincTopic::insertNewObjectInContext(OVManagedObjectContext *context)
{
    if (!context)
        return nullptr;
    auto *object = dynamic_cast<ArincTopic *>(context->insertNewObjectForEntityForName(entityName()));
    return object;
}

QString ArincTopic::name() const { return stringValue(QStringLiteral("name")); }
void ArincTopic::setName(const QString &value) { setValueForKey(value, QStringLiteral("name")); }
QString ArincTopic::text_() const { return stringValue(QStringLiteral("text_")); }
void ArincTopic::setText_(const QString &value) { setValueForKey(value, QStringLiteral("text_")); }

ArincTopic *ArincTopic::insertNewObjectWithXMLElement(const OVXMLElement &element, OVManagedObjectContext *context)
{
    ArincTopic *object = insertNewObjectInContext(context);
    if (!object)
        return nullptr;
    object->readAttributesFromXMLElement(element);
    object->readRelationshipsFromXMLElement(element);
    return object;
}

// Filled inside a static initialiser, which C++ runs once even with several threads. A missing or
// unreadable file leaves an empty table for the rest of the process, and a topic read then shows
// its own name.
const QVariantMap &ArincTopic::sharedARICNCTopicDictionary()
{
    static const QVariantMap table = [] {
        const QUrl url = OVPathUtilities::arincTopicsPlistURL();
        if (url.isEmpty())
            return QVariantMap();
        const std::optional<QVariant> value = OVPropertyList::readFile(url.toLocalFile());
        return value ? value->toMap() : QVariantMap();
    }();
    return table;
}

bool ArincTopic::isArincTopicKey(const QString &key) { return sharedARICNCTopicDictionary().contains(key); }

bool ArincTopic::readAttributesFromXMLElement(const OVXMLElement &element)
{
    const QString topicName = ArincXMLCodec::stringAttributeOrNilForName(element, QStringLiteral("name"));
    setName(topicName);
    // A name without an entry in the table serves as its own display text.
    const QVariant text = sharedARICNCTopicDictionary().value(topicName);
    setText_(text.isValid() ? text.toString() : topicName);
    return true;
}

// A topic has no children.
bool ArincTopic::readRelationshipsFromXMLElement(const OVXMLElement &) { return true; }

OVXMLElement ArincTopic::xmlElementWithName(const QString &elementName) const
{
    OVXMLElement element = OVXMLElement::elementWithName(elementName);
    return writeXMLIntoElement(element) ? element : OVXMLElement();
}

// Succeeds in every case and leaves the error untouched; a topic without a name still gets an
// empty name attribute.
bool ArincTopic::writeXMLIntoElement(OVXMLElement &element, OVError *error) const
{
    ArincXMLCodec::addAlwaysStringAttribute(element, QStringLiteral("name"), name());
    return true;
}

bool ArincTopic::matchesTopicMask(const QString &mask) const
{
    const QString topicName = name();
    if (topicName.isNull())
        return false;
    // False has two causes. The error text tells a mask that could not be used, which is logged,
    // from a plain mismatch, which is not.
    OVError error;
    const bool matches = OVRegularExpression::patternMatchesAnywhere(mask, topicName, &error);
    if (!matches && !error.text().isEmpty())
        OVLog::warning(QStringLiteral("Topic mask not used: %1").arg(error.description()));
    return matches;
}

void ArincTopic::copyDataFromArincTopic(const ArincTopic *other)
{
    if (!other)
        return;
    setName(other->name());
    // Taken over as it stands, without another lookup.
    setText_(other->text_());
}

QString ArincTopic::description() const
{
    // Keeps a missing value apart from an empty one in the log.
    const auto shown = [](const QString &text) { return text.isNull() ? QStringLiteral("(null)") : text; };
    return QStringLiteral("name:") + shown(name()) + QLatin1Char(' ') + QStringLiteral("text_:") + shown(text_());
}
