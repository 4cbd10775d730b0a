#pragma once

#include "platform/store/OVManagedObject.h"
#include "platform/store/OVFetchRequest.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

class OVManagedObjectContext;
class ArincBaseDocument;

// Entity ArincParameterFile: the parameter file of a flight-folder document.
class ArincParameterFile : public OVManagedObject
{
public:
    static QString entityName() { return QStringLiteral("ArincParameterFile"); }
    // A new ArincParameterFile in the context (null when the context's model has no such class).
    static ArincParameterFile *insertNewObjectInContext(OVManagedObjectContext *context);
    static OVFetchRequest fetchRequest() { return OVFetchRequest(entityName()); }

    QString file() const;
    void setFile(const QString &value);
    ArincBaseDocument *document() const;
    void setDocument(ArincBaseDocument *value);
};
