#pragma once

#include "platform/store/OVManagedObject.h"
#include "platform/store/OVFetchRequest.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

class OVManagedObjectContext;
class ArincMappingSection;
class Briefing;
class BriefingDocument;

// Entity BriefingSection: one section of a briefing.
class BriefingSection : public OVManagedObject
{
public:
    static QString entityName() { return QStringLiteral("BriefingSection"); }
    // A new BriefingSection in the context (null when the context's model has no such class).
    static BriefingSection *insertNewObjectInContext(OVManagedObjectContext *context);
    static OVFetchRequest fetchRequest() { return OVFetchRequest(entityName()); }

    QVariant openedPage() const; // boxed number; no value: invalid
    void setOpenedPage(const QVariant &value);
    QVariant verticalScrollPosition() const; // boxed number; no value: invalid
    void setVerticalScrollPosition(const QVariant &value);
    QString searchResult() const;
    void setSearchResult(const QString &value);
    Briefing *briefing() const;
    void setBriefing(Briefing *value);
    QList<BriefingDocument *> documents() const;
    void setDocuments(const QList<BriefingDocument *> &value);
    void addDocumentsObject(BriefingDocument *value);
    void removeDocumentsObject(BriefingDocument *value);
    ArincMappingSection *mappingSection() const;
    void setMappingSection(ArincMappingSection *value);
};
