#pragma once

#include "platform/store/OVFetchRequest.h"
#include "platform/store/OVManagedObject.h"
#include "platform/xml/OVXMLElement.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

class OVManagedObjectContext;
class OVXMLStreamReader;
class OVXMLStreamWriter;
class ArincDocument;
class ArincEFF;
class ArincTopic;

// Entity ArincSubFolder: one sub-folder of a flight folder.
class ArincSubFolder : public OVManagedObject
{
public:
    static QString entityName() { return QStringLiteral("ArincSubFolder"); }
    // A new ArincSubFolder in the context (null when the context's model has no such class).
    static ArincSubFolder *insertNewObjectInContext(OVManagedObjectContext *context);
    static OVFetchRequest fetchRequest() { return OVFetchRequest(entityName()); }

    QString title() const;
    void setTitle(const QString &value);
    QVariant changed() const; // boxed number; no value: invalid
    void setChanged(const QVariant &value);
    // A changed text that is not one of the known values (changed() then has none).
    QString changedText_() const;
    void setChangedText_(const QString &value);
    QString activeDocument() const;
    void setActiveDocument(const QString &value);
    QVariant mandatory() const; // boxed number; no value: invalid
    void setMandatory(const QVariant &value);
    QString constraint() const;
    void setConstraint(const QString &value);
    QVariant documentActivatable() const; // boxed number; no value: invalid
    void setDocumentActivatable(const QVariant &value);
    QVariant resetContraint() const; // boxed number; no value: invalid
    void setResetContraint(const QVariant &value);
    QVariant resetReadStatus() const; // boxed number; no value: invalid
    void setResetReadStatus(const QVariant &value);
    QVariant transferPending() const; // boxed number; no value: invalid
    void setTransferPending(const QVariant &value);
    QList<ArincTopic *> topics() const; // in order
    void setTopics(const QList<ArincTopic *> &value);
    void addTopicsObject(ArincTopic *value);
    void removeTopicsObject(ArincTopic *value);
    void insertObjectInTopicsAtIndex(ArincTopic *value, int index);
    QList<ArincDocument *> documents() const; // in order
    void setDocuments(const QList<ArincDocument *> &value);
    void addDocumentsObject(ArincDocument *value);
    void removeDocumentsObject(ArincDocument *value);
    void insertObjectInDocumentsAtIndex(ArincDocument *value, int index);
    QList<ArincSubFolder *> subFolders() const; // in order
    void setSubFolders(const QList<ArincSubFolder *> &value);
    void addSubFoldersObject(ArincSubFolder *value);
    void removeSubFoldersObject(ArincSubFolder *value);
    void insertObjectInSubFoldersAtIndex(ArincSubFolder *value, int index);
    ArincSubFolder *parentFolder() const;
    void setParentFolder(ArincSubFolder *value);
    ArincEFF *eff() const;
    void setEff(ArincEFF *value);
    ArincEFF *eff_() const;
    void setEff_(ArincEFF *value);

    // Takes over the other folder's attributes and merges its topics in; its documents and
    // sub-folders stay where they are.
    void copyDataFromArincSubFolder(const ArincSubFolder *other);
    // Adds copies of the other folder's topics whose names this folder lacks, after its own.
    void mergeTopicsFromArincSubFolder(const ArincSubFolder *other);
    // Reading and writing flight-folder XML.
    static ArincSubFolder *insertNewObjectWithXMLElement(const OVXMLElement &element, OVManagedObjectContext *context);
    bool readAttributesFromXMLElement(const OVXMLElement &element);
    bool readRelationshipsFromXMLElement(const OVXMLElement &element);
    OVXMLElement xmlElementWithName(const QString &name) const;
    // Fills an element made by the caller (attributes, then children, each made in place);
    // false with the error when a part cannot be written.
    bool writeXMLIntoElement(OVXMLElement &element, OVError *error = nullptr) const;
    void writeAttributesIntoElement(OVXMLElement &element) const;

    // The same for a folder of any size: read from the reader standing on the folder's start tag
    // (up to and with its end tag), each document and topic read from a tree of its own; written
    // through the writer from the (empty) element made for it, each part written and freed
    // before the next is made. The folder's parts are those of the same name in its namespace.
    static ArincSubFolder *insertNewObjectFromXMLStream(OVXMLStreamReader &reader, OVManagedObjectContext *context);
    bool writeXMLToStream(OVXMLStreamWriter &writer, OVXMLElement &element, OVError *error = nullptr) const;
};
