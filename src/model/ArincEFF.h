/*
 * Declares the typed face of the flight-folder root record, whose values live behind the
 * managed-object base class and are reached by key in the implementation.
 */
#pragma once

#include "platform/store/OVManagedObject.h"
#include "platform/store/OVFetchRequest.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

// Forward declarations are enough for the pointers used below, and they keep headers that refer to
// each other from including each other.
class OVManagedObjectContext;
class ArincM633Header;
class ArincM633SupplementaryHeader;
class ArincSubFolder;
class Briefing;

// Entity ArincEFF: the root of one flight folder (eff.xml).
class ArincEFF : public OVManagedObject
{
public:
    // Both creation and fetching take the entity name from here, so they cannot drift apart.
    static QString entityName() { return QStringLiteral("ArincEFF"); }
    // A new ArincEFF in the context (null when the context's model has no such class).
    static ArincEFF *insertNewObjectInContext(OVManagedObjectContext *context);
    // Carries just the entity name; no filter or sorting is set here.
    static OVFetchRequest fetchRequest() { return OVFetchRequest(entityName()); }

    QVariant fullPackage() const; // boxed number; no value: invalid
    void setFullPackage(const QVariant &value);
    QDateTime previousTimestamp() const;
    void setPreviousTimestamp(const QDateTime &value);
    QString state() const;
    void setState(const QString &value);
    QString templateReference() const;
    void setTemplateReference(const QString &value);
    ArincM633Header *m633Header() const;
    void setM633Header(ArincM633Header *value);
    ArincM633SupplementaryHeader *m633SupplementaryHeader() const;
    void setM633SupplementaryHeader(ArincM633SupplementaryHeader *value);
    ArincSubFolder *subFolder() const;
    void setSubFolder(ArincSubFolder *value);
    Briefing *briefing_() const;
    void setBriefing_(Briefing *value);
    // A to-many link, independent of the single subFolder() above.
    QList<ArincSubFolder *> subFolders_() const;
    void setSubFolders_(const QList<ArincSubFolder *> &value);
    void addSubFolders_Object(ArincSubFolder *value);
    void removeSubFolders_Object(ArincSubFolder *value);
};
