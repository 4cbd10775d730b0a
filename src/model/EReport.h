#pragma once

#include "model/BaseItem.h"
#include "model/OVIndexItem.h"
#include "platform/store/OVFetchRequest.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariant>

class OVManagedObjectContext;
class OVXMLElement;

// Entity EReport: an electronic form or report.
class EReport : public BaseItem, public OVIndexItem
{
public:
    static QString entityName() { return QStringLiteral("EReport"); }
    // A new EReport in the context (null when the context's model has no such class).
    static EReport *insertNewObjectInContext(OVManagedObjectContext *context);
    static OVFetchRequest fetchRequest() { return OVFetchRequest(entityName()); }
    // A new EReport filled from a first-generation "Definition" element.
    static EReport *insertNewObjectWithXMLElement(const OVXMLElement &element, OVManagedObjectContext *context);

    // The six state texts, stored whole in `state`.
    static QString stateDefinition() { return QStringLiteral("0 definition"); }
    static QString stateSaved() { return QStringLiteral("1 saved"); }
    static QString stateSubmitted() { return QStringLiteral("2 submitted"); }
    static QString stateSent() { return QStringLiteral("3 sent"); }
    static QString stateReceived() { return QStringLiteral("4 received"); }
    static QString stateTrashed() { return QStringLiteral("5 trashed"); }

    // A hash names a file only when it is 32 hexadecimal digits.
    static bool isUsableFileHash(const QString &hash);
    // MD5 of a file's bytes as 32 upper-case hexadecimal digits; empty when it cannot be read.
    static QString md5OfFile(const QString &path);

    void updateEntityWithXMLElement(const OVXMLElement &element);
    // The children "GUID", "Name", "FileServerPath" and "FileHash"; the record becomes a template.
    bool readAttributesFromXMLElement(const OVXMLElement &element);
    bool readRelationshipsFromXMLElement(const OVXMLElement &) { return true; }
    // A second-generation template: "id", "displayName", "fileHash", "fileGuid",
    // "sourceFileName", "fileSize", "createdAt", "lastVersionId"; an absent key stores no value.
    void updateEReportWithDictionary(const QJsonObject &dictionary);

    QString guid() const;
    void setGuid(const QString &value);
    QString serverPath() const;
    void setServerPath(const QString &value);
    QString state() const;
    void setState(const QString &value);
    QDateTime submittedDate() const;
    void setSubmittedDate(const QDateTime &value);
    QString fileHash() const;
    void setFileHash(const QString &value);
    QString fileGuid() const;
    void setFileGuid(const QString &value);
    QString fileName() const;
    void setFileName(const QString &value);
    QVariant fileSize() const; // boxed number; no value: invalid
    void setFileSize(const QVariant &value);
    QString lastVersionId() const;
    void setLastVersionId(const QString &value);
    QString userRemark() const;
    void setUserRemark(const QString &value);
    QVariant verticalScrollPosition_() const; // boxed number; no value: invalid
    void setVerticalScrollPosition_(const QVariant &value);
    qint64 transferredBytes_() const;
    void setTransferredBytes_(qint64 value);
    QDateTime updateDate_() const;
    void setUpdateDate_(const QDateTime &value);
    QString ovUIID() const override { return BaseItem::ovUIID(); }
    bool isIndexed() const override;
    void setIsIndexed(bool value) override;
    QString searchResult() const override;
    void setSearchResult(const QString &value) override;
    // The name and the user's remark, as the index stores them beside the report.
    QString indexMetadata() const override;
    QString indexType() const override { return QStringLiteral("EReport"); }
    EReport *parent() const;
    void setParent(EReport *value);
    QList<EReport *> children() const;
    void setChildren(const QList<EReport *> &value);
    void addChildrenObject(EReport *value);
    void removeChildrenObject(EReport *value);

    // The archive as downloaded (eReports folder / fileHash.zip); empty unless the hash is 32
    // hexadecimal digits.
    QString localURL_() const;
    // The archive that saving writes (eReports folder / ovUIID.zip).
    QString zipFilePath() const;
    bool isDownloaded() const;
    // The form's extracted folder (temporary eReports folder / ovUIID) and its "template.xml";
    // empty without an ovUIID.
    QString workingFolderPath() const;
    QString templateFilePath() const;
    QString templateHTMLFilePath() const;

    // fileSize when it is not 0, else the size of the downloaded archive (0 without one).
    quint64 realFileSize() const;
    bool isExpanded() const;
    // Deletes both archives where they exist; false when a deletion failed.
    bool removeArchive();
    // Deletes the working folder; false when there is none to delete or the deletion failed.
    bool removeWorkingFolder();
    // Packs the working folder beside it and moves the archive to the eReports folder under its
    // MD5; fileHash and fileSize follow only when all of that worked.
    bool compressWorkingFolder();
    // Packs the working folder into zipFilePath(), unpacking the downloaded archive first (with
    // the page scripts and `css` as its stylesheet, the caller's theme) when there is no working
    // folder. The archive is replaced only by a complete new one; fileHash and fileSize change only
    // then. The record is not saved.
    bool saveEReportZipArchive(const QString &css);
    void prepareForDeletion() override;
};
