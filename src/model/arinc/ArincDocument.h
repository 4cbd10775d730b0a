#pragma once

#include "model/arinc/ArincBaseDocument.h"
#include "platform/store/OVFetchRequest.h"
#include "platform/xml/OVXMLElement.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

class OVEntityDescription;
class OVManagedObjectContext;
class ArincBaseDocument;
class ArincSubFolder;
class BriefingDocument;

// Entity ArincDocument: a document of a flight-folder sub-folder.
class ArincDocument : public ArincBaseDocument
{
public:
    static QString entityName() { return QStringLiteral("ArincDocument"); }
    // A new ArincDocument in the context (null when the context's model has no such class).
    static ArincDocument *insertNewObjectInContext(OVManagedObjectContext *context);
    static OVFetchRequest fetchRequest() { return OVFetchRequest(entityName()); }

    QString title() const;
    void setTitle(const QString &value);
    QVariant priority() const; // boxed number; no value: invalid
    void setPriority(const QVariant &value);
    QString application() const;
    void setApplication(const QString &value);
    QVariant mandatory() const; // boxed number; no value: invalid
    void setMandatory(const QVariant &value);
    QString constraint() const;
    void setConstraint(const QString &value);
    QVariant captainOnly() const; // boxed number; no value: invalid
    void setCaptainOnly(const QVariant &value);
    QDateTime originalDateTime() const;
    void setOriginalDateTime(const QDateTime &value);
    QDateTime updateDateTime() const;
    void setUpdateDateTime(const QDateTime &value);
    QDateTime expectedUpdateAt() const;
    void setExpectedUpdateAt(const QDateTime &value);
    QDateTime timeToLive() const;
    void setTimeToLive(const QDateTime &value);
    QString status() const;
    void setStatus(const QString &value);
    QVariant preliminary() const; // boxed number; no value: invalid
    void setPreliminary(const QVariant &value);
    QString changed() const;
    void setChanged(const QString &value);
    QString authorProfile() const;
    void setAuthorProfile(const QString &value);
    QString authorName() const;
    void setAuthorName(const QString &value);
    QString displayModel() const;
    void setDisplayModel(const QString &value);
    QVariant transferPending() const; // boxed number; no value: invalid
    void setTransferPending(const QVariant &value);
    QDateTime fileModificationDate_() const;
    void setFileModificationDate_(const QDateTime &value);
    QDateTime syncModificationDate() const;
    void setSyncModificationDate(const QDateTime &value);
    QString peerStoreID() const;
    void setPeerStoreID(const QString &value);
    QList<ArincBaseDocument *> commentDocuments() const;
    void setCommentDocuments(const QList<ArincBaseDocument *> &value);
    void addCommentDocumentsObject(ArincBaseDocument *value);
    void removeCommentDocumentsObject(ArincBaseDocument *value);
    ArincSubFolder *subFolder() const;
    void setSubFolder(ArincSubFolder *value);
    QList<BriefingDocument *> briefingDocuments() const;
    void setBriefingDocuments(const QList<BriefingDocument *> &value);
    void addBriefingDocumentsObject(BriefingDocument *value);
    void removeBriefingDocumentsObject(BriefingDocument *value);

    // The top-most folder above this document's folder.
    ArincSubFolder *rootFolder() const;
    // The value of the parameter with that key; null when there is none.
    QString parameterForKey(const QString &key) const;
    // Whether the crew wrote notes to this document (a "notes" parameter).
    bool hasNotes() const;
    // The first comment document with that id.
    ArincBaseDocument *documentForFileId(const QString &fileId) const;
    // Adds a comment document for a note file, carrying this document's topic, unless one for
    // that file is there already. Gives the comment document for the file either way.
    ArincBaseDocument *insertCommentDocumentForFile(const QString &file, const QString &identifier, const QString &mimeType);
    // Takes over the other document's attributes and a copy of its topic; parameters,
    // signatures, comment documents and the folder are not copied.
    void copyDataFromArincDocument(const ArincDocument *other);
    // Takes over what an update package changes in a document; its identity (id, type, title,
    // topic) and its parts stay.
    void copyDataFromUPackageArincDocument(const ArincDocument *other);
    // Reading and writing flight-folder XML.
    static ArincDocument *insertNewObjectWithXMLElement(const OVXMLElement &element, OVManagedObjectContext *context);
    bool readAttributesFromXMLElement(const OVXMLElement &element);
    bool readRelationshipsFromXMLElement(const OVXMLElement &element);
    OVXMLElement xmlElementWithName(const QString &name) const;
    // Fills an element made by the caller (attributes, then children, each made in place);
    // false with the error when a part cannot be written.
    bool writeXMLIntoElement(OVXMLElement &element, OVError *error = nullptr) const;
    // The element named Document that writeXMLIntoElement fills, appended as the stream writer
    // writes it, without a tree: a large folder is mostly such documents. False, with nothing
    // appended, for a document with comments or signatures (those take the tree).
    // attributeIndexes: xmlAttributeIndexes of the document's entity, found once for many.
    bool appendXMLBytes(QByteArray &out, const QList<int> &attributeIndexes) const;
    static QList<int> xmlAttributeIndexes(const OVEntityDescription *entity);

private:
    // The attributes an update package carries, from priority to the pending transfer.
    void copyPackagedAttributes(const ArincDocument *other);
};
