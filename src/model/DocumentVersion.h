#pragma once

#include "model/OVIndexItem.h"
#include "platform/store/OVManagedObject.h"
#include "platform/store/OVFetchRequest.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QJsonObject>
#include <QUrl>
#include <QVariant>

class OVManagedObjectContext;
class Document;

// Entity DocumentVersion: one version of a document.
class DocumentVersion : public OVManagedObject, public OVIndexItem
{
public:
    static QString entityName() { return QStringLiteral("DocumentVersion"); }
    // A new DocumentVersion in the context (null when the context's model has no such class).
    static DocumentVersion *insertNewObjectInContext(OVManagedObjectContext *context);
    static OVFetchRequest fetchRequest() { return OVFetchRequest(entityName()); }

    QString ovUIID() const override;
    void setOvUIID(const QString &value);
    QString version() const;
    void setVersion(const QString &value);
    QString revisionNumber() const;
    void setRevisionNumber(const QString &value);
    QString versionInfoText() const;
    void setVersionInfoText(const QString &value);
    QString fileHash() const;
    void setFileHash(const QString &value);
    QString fileGuid() const;
    void setFileGuid(const QString &value);
    QString fileName() const;
    void setFileName(const QString &value);
    QVariant fileSize() const; // boxed number; no value: invalid
    void setFileSize(const QVariant &value);
    QString modified() const;
    void setModified(const QString &value);
    QDateTime modifiedDate() const;
    void setModifiedDate(const QDateTime &value);
    QDateTime validityDate() const;
    void setValidityDate(const QDateTime &value);
    QDateTime expirationDate() const;
    void setExpirationDate(const QDateTime &value);
    QVariant isDownloaded() const; // boxed number; no value: invalid
    void setIsDownloaded(const QVariant &value);
    QDateTime lastSyncDate() const;
    void setLastSyncDate(const QDateTime &value);
    QString lastSyncStatus() const;
    void setLastSyncStatus(const QString &value);
    QString state() const;
    void setState(const QString &value);
    QVariant needsDeletion() const; // boxed number; no value: invalid
    void setNeedsDeletion(const QVariant &value);
    bool isIndexed() const override;
    void setIsIndexed(bool value) override;
    QVariant indexingStarted() const; // boxed number; no value: invalid
    void setIndexingStarted(const QVariant &value);
    QString searchResult() const override;
    void setSearchResult(const QString &value) override;
    bool watermarksAlreadyRemoved() const;
    void setWatermarksAlreadyRemoved(bool value);
    QDateTime confirmationDate() const;
    void setConfirmationDate(const QDateTime &value);
    QDateTime localConfirmationDate() const;
    void setLocalConfirmationDate(const QDateTime &value);
    QVariant confirmationPending() const; // boxed number; no value: invalid
    void setConfirmationPending(const QVariant &value);
    bool isConfirmationRequired() const;
    void setIsConfirmationRequired(bool value);
    QDateTime confirmationRequiredUntil() const;
    void setConfirmationRequiredUntil(const QDateTime &value);
    QString htmlZipUtilityJSScriptName() const;
    void setHtmlZipUtilityJSScriptName(const QString &value);
    QString htmlZipDayNightStylesheetPath() const;
    void setHtmlZipDayNightStylesheetPath(const QString &value);
    Document *document() const;
    void setDocument(Document *value);

    void awakeFromInsert() override;
    // Removes the expanded archive of an HTML-zip or ePub version; the stored file stays.
    void prepareForDeletion() override;
    QString generateOVUIID() const;

    // ---- Files. A version without a usable fileHash has neither a stored file nor a working
    // folder; a hash or extension that would leave its folder is refused and logged.
    QString filePath() const;
    QUrl localURL() const;
    QUrl workingFolder() const;
    bool expandArchiveToFolder(const QString &folderPath);
    bool expandArchive();
    bool removeArchive();
    // The stored file's date as the version's last sync date (none when the file is missing).
    void didDownload();
    // The same with the stored file's path already at hand (filePath()).
    void didDownloadFile(const QString &path);

    // ---- Validity and confirmation
    bool isValid() const;
    bool isConfirmed() const;
    void confirm();
    float floatVersion() const;
    bool showRevisionNumber() const;

    // ---- Full-text index
    QString indexMetadata() const override;
    QString indexType() const override { return QStringLiteral("Version"); }

    // One version record of the second-generation server.
    void updateVersionWithDictionary(const QJsonObject &dictionary);
};
