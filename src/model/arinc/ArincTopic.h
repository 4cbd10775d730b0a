#pragma once

#include "platform/store/OVFetchRequest.h"
#include "platform/store/OVManagedObject.h"
#include "platform/xml/OVXMLElement.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

class OVManagedObjectContext;

// Entity ArincTopic: the topic of a flight-folder document or sub-folder.
class ArincTopic : public OVManagedObject
{
public:
    static QString entityName() { return QStringLiteral("ArincTopic"); }
    // A new ArincTopic in the context (null when the context's model has no such class).
    static ArincTopic *insertNewObjectInContext(OVManagedObjectContext *context);
    static OVFetchRequest fetchRequest() { return OVFetchRequest(entityName()); }

    QString name() const;
    void setName(const QString &value);
    QString text_() const;
    void setText_(const QString &value);
    // Topic name -> display text, from the shipped ARINCTopics.plist; loaded once.
    static const QVariantMap &sharedARICNCTopicDictionary();
    static bool isArincTopicKey(const QString &key);

    // Whether the mask, a regular expression from the server, matches anywhere in the name. A
    // topic without a name, an invalid mask and a mask that runs too long match nothing.
    bool matchesTopicMask(const QString &mask) const;
    void copyDataFromArincTopic(const ArincTopic *other);

    // One line of label:value pairs, for logs.
    QString description() const;

    // Reading and writing flight-folder XML.
    static ArincTopic *insertNewObjectWithXMLElement(const OVXMLElement &element, OVManagedObjectContext *context);
    bool readAttributesFromXMLElement(const OVXMLElement &element);
    bool readRelationshipsFromXMLElement(const OVXMLElement &element);
    OVXMLElement xmlElementWithName(const QString &name) const;
    // Fills an element made by the caller (attributes, then children, each made in place);
    // false with the error when a part cannot be written.
    bool writeXMLIntoElement(OVXMLElement &element, OVError *error = nullptr) const;
};
