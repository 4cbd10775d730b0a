#pragma once

#include "platform/foundation/OVError.h"
#include "platform/store/OVFetchRequest.h"
#include "platform/store/OVManagedObject.h"
#include "platform/xml/OVXMLElement.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>

class OVManagedObjectContext;
class ArincParameter;
class ArincParameterFile;
class ArincSignature;
class ArincTopic;

// Entity ArincBaseDocument: a document of a flight folder (a comment document as such).
class ArincBaseDocument : public OVManagedObject
{
public:
    static QString entityName() { return QStringLiteral("ArincBaseDocument"); }
    // A new ArincBaseDocument in the context (null when the context's model has no such class).
    static ArincBaseDocument *insertNewObjectInContext(OVManagedObjectContext *context);
    static OVFetchRequest fetchRequest() { return OVFetchRequest(entityName()); }

    QString id() const;
    void setId(const QString &value);
    QString type() const;
    void setType(const QString &value);
    QString file() const;
    void setFile(const QString &value);
    QList<ArincParameter *> parameters() const;
    void setParameters(const QList<ArincParameter *> &value);
    void addParametersObject(ArincParameter *value);
    void removeParametersObject(ArincParameter *value);
    ArincParameterFile *parameterFile() const;
    void setParameterFile(ArincParameterFile *value);
    QList<ArincSignature *> signatures() const;
    void setSignatures(const QList<ArincSignature *> &value);
    void addSignaturesObject(ArincSignature *value);
    void removeSignaturesObject(ArincSignature *value);
    ArincTopic *topic() const;
    void setTopic(ArincTopic *value);
    // The file inside the package folder; empty (and the error) when the name from eff.xml would
    // lead out of it.
    QUrl urlInFolder(const QString &packageFolder, OVError *error = nullptr) const;

    // "newFile:" and a number counted up from 1000 for the life of the process; the context is
    // not consulted.
    static QString nextDocumentIDInContext(OVManagedObjectContext *context);
    // The distinct ids of all documents and comment documents of the context, unsaved ones
    // included; empty and the error when the fetch fails.
    static QStringList allBaseDocumentIDsInContext(OVManagedObjectContext *context, OVError *error = nullptr);

    // Reading and writing flight-folder XML.
    static ArincBaseDocument *insertNewObjectWithXMLElement(const OVXMLElement &element, OVManagedObjectContext *context);
    bool readAttributesFromXMLElement(const OVXMLElement &element);
    bool readRelationshipsFromXMLElement(const OVXMLElement &element);
    OVXMLElement xmlElementWithName(const QString &name) const;
    // Fills an element made by the caller (attributes, then children, each made in place);
    // false with the error when a part cannot be written.
    bool writeXMLIntoElement(OVXMLElement &element, OVError *error = nullptr) const;
};
