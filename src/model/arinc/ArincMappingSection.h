#pragma once

#include "platform/foundation/OVError.h"
#include "platform/store/OVFetchRequest.h"
#include "platform/store/OVManagedObject.h"
#include "platform/xml/OVXMLElement.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>
#include <QVariant>

class OVManagedObjectContext;
class ArincTopic;
class BriefingDefinition;
class ArincMappingGroup;
class ArincMappingSectionFile;
class ArincMappingTopic;
class BriefingSection;

// Entity ArincMappingSection: a section of a briefing-definition mapping.
class ArincMappingSection : public OVManagedObject
{
public:
    static QString entityName() { return QStringLiteral("ArincMappingSection"); }
    // A new ArincMappingSection in the context (null when the context's model has no such class).
    static ArincMappingSection *insertNewObjectInContext(OVManagedObjectContext *context);
    static OVFetchRequest fetchRequest() { return OVFetchRequest(entityName()); }

    QVariant sectionID() const; // boxed number; no value: invalid
    void setSectionID(const QVariant &value);
    QString name() const;
    void setName(const QString &value);
    QString filename() const;
    void setFilename(const QString &value);
    QString type() const;
    void setType(const QString &value);
    QString ovViewer() const;
    void setOvViewer(const QString &value);
    QList<ArincMappingSectionFile *> files() const; // in order
    void setFiles(const QList<ArincMappingSectionFile *> &value);
    void addFilesObject(ArincMappingSectionFile *value);
    void removeFilesObject(ArincMappingSectionFile *value);
    void insertObjectInFilesAtIndex(ArincMappingSectionFile *value, int index);
    QList<ArincMappingTopic *> topics() const; // in order
    void setTopics(const QList<ArincMappingTopic *> &value);
    void addTopicsObject(ArincMappingTopic *value);
    void removeTopicsObject(ArincMappingTopic *value);
    void insertObjectInTopicsAtIndex(ArincMappingTopic *value, int index);
    ArincMappingGroup *group() const;
    void setGroup(ArincMappingGroup *value);
    QList<BriefingSection *> briefingSections() const;
    void setBriefingSections(const QList<BriefingSection *> &value);
    void addBriefingSectionsObject(BriefingSection *value);
    void removeBriefingSectionsObject(BriefingSection *value);
    BriefingDefinition *briefingDefinition() const;
    // Index of type in the MIME-type table; the largest signed integer when it is not there.
    qint64 mimeTypeIndex() const;
    QList<ArincMappingSectionFile *> mappingSectionFilesForMineType(const QString &mimeType) const;
    // The first file of type "xsl/application"; null when there is none.
    ArincMappingSectionFile *xslFile() const;
    // Whether the topic's name matches one of the section's topic masks.
    bool containsTopic(const ArincTopic *topic) const;
    // Rewrites the stylesheet in place so that its pages load the app's style sheet and scripts
    // (once, however often this runs) and carry the theme's name (the caller's theme in force) as
    // the body's class.
    static bool injectOrvantaIncludesIntoXSLFileURL(const QUrl &url, const QString &themeName, OVError *error = nullptr);
    // Reading mapping.xml.
    static ArincMappingSection *insertNewObjectWithXMLElement(const OVXMLElement &element, OVManagedObjectContext *context);
    bool readAttributesFromXMLElement(const OVXMLElement &element);
    bool readRelationshipsFromXMLElement(const OVXMLElement &element);
};
