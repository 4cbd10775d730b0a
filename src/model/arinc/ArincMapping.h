#pragma once

#include "platform/foundation/OVError.h"
#include "platform/xml/OVXMLDocument.h"

#include <QByteArray>
#include <QList>
#include <QUrl>

#include <memory>

class ArincMappingGroup;
class OVManagedObjectContext;

// The reader of a briefing definition's mapping.xml: the groups of sections, with their files
// and topic masks, inserted into an object context. The file has no namespace.
class ArincMapping
{
public:
    // A reader over the file; null (and the error) when it cannot be read or is not XML.
    static std::unique_ptr<ArincMapping> arincMappingWithContentsOfURL(const QUrl &url, OVManagedObjectContext *context,
                                                                       OVError *error = nullptr);
    static std::unique_ptr<ArincMapping> initWithContentsOfURL(const QUrl &url, OVManagedObjectContext *context,
                                                               OVError *error = nullptr);
    static std::unique_ptr<ArincMapping> initWithData(const QByteArray &data, OVManagedObjectContext *context,
                                                      OVError *error = nullptr);
    static std::unique_ptr<ArincMapping> initWithXMLDocument(const OVXMLDocument &document, OVManagedObjectContext *context);

    // Inserts one group per Group element under any Groups element, in document order.
    QList<ArincMappingGroup *> readXMLDocument(const OVXMLDocument &document, OVManagedObjectContext *context);

    QList<ArincMappingGroup *> mappingGroups() const { return m_mappingGroups; }
    void setMappingGroups(const QList<ArincMappingGroup *> &groups) { m_mappingGroups = groups; }

private:
    QList<ArincMappingGroup *> m_mappingGroups;
};
