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

#include <functional>

class QIODevice;

class OVManagedObjectContext;
class ArincM633Header;
class ArincM633SupplementaryHeader;
class ArincSubFolder;
class ArincDocument;
class Briefing;

// Entity ArincEFF: the root of one flight folder (eff.xml).
class ArincEFF : public OVManagedObject
{
public:
    static QString entityName() { return QStringLiteral("ArincEFF"); }
    // A new ArincEFF in the context (null when the context's model has no such class).
    static ArincEFF *insertNewObjectInContext(OVManagedObjectContext *context);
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
    QList<ArincSubFolder *> subFolders_() const;
    void setSubFolders_(const QList<ArincSubFolder *> &value);
    void addSubFolders_Object(ArincSubFolder *value);
    void removeSubFolders_Object(ArincSubFolder *value);
    // The namespace written on EFUSUB.
    static QString arincNamespaceURI() { return QStringLiteral("http://aeec.aviation-ia.net/633"); }

    // Reads eff.xml into a new flight folder in the context. The file is read as a stream, twice:
    // first to see that it is well-formed and holds every part a folder needs, then into the
    // context, each document from a tree of its own, so memory follows the folder's objects and
    // not the file's tree. A file with a document type declaration (entities) is read whole, its
    // entities expanded within the budget of OVXMLDocument. A failure leaves the context as it
    // was. Null and the error when the file cannot be read, is not XML or lacks a required element.
    static ArincEFF *arincEFFWithContentsOfURL(const QUrl &url, OVManagedObjectContext *context, OVError *error = nullptr);
    // Writes the folder as eff.xml, atomically and as a stream (the tree of one part at a time):
    // true when the whole file was written. The bytes are those of xmlElementWithName("EFUSUB")
    // in a document of version "1.0" and encoding "UTF-8".
    bool writeToURL(const QUrl &url, OVError *error = nullptr) const;
    // What goes into EFUSUB after the folder's own parts, written straight into the file (bytes
    // that keep it well-formed); false, with the error, fails the whole file.
    using TrailingContent = std::function<bool(QIODevice *file, OVError *error)>;
    // The same file with the trailing content before EFUSUB's end tag.
    bool writeToURL(const QUrl &url, const TrailingContent &trailing, OVError *error = nullptr) const;
    // Reads the parts of a folder that lies in the store in a few queries (documents, their
    // topics, parameters, comments and signatures), instead of one query per part on first use
    // while the folder is written. Parts already read stay as they are; once done for this
    // object the walk is not made again (a part that became a fault since is read on first use).
    void prefetchPartsForWriting() const;

    // Documents of the folders below the root (eff_), sorted by file, unsaved changes included.
    QList<ArincDocument *> allArincDocuments() const;
    // The root folder and every folder below it.
    QList<ArincSubFolder *> allArincSubFolders() const;

    // Reading and writing flight-folder XML.
    static ArincEFF *insertNewObjectWithXMLElement(const OVXMLElement &element, OVManagedObjectContext *context);
    bool readAttributesFromXMLElement(const OVXMLElement &element);
    bool readRelationshipsFromXMLElement(const OVXMLElement &element);
    OVXMLElement xmlElementWithName(const QString &name) const;
    // Fills an element made by the caller (attributes, then children, each made in place);
    // false with the error when a part cannot be written.
    bool writeXMLIntoElement(OVXMLElement &element, OVError *error = nullptr) const;
    void writeAttributesIntoElement(OVXMLElement &element) const;

private:
    mutable bool m_partsPrefetched = false;
};
