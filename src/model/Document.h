#pragma once

#include "model/BaseItem.h"
#include "platform/store/OVFetchRequest.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QJsonObject>
#include <QStringList>
#include <QUrl>
#include <QVariant>

class OVManagedObjectContext;
class DocumentVersion;
class Folder;

// Entity Document: a documentation document with its versions.
class Document : public BaseItem
{
public:
    // The documentation posts these (documentation/) when folders or documents came or went, or a version was confirmed.
    static QString structureDidChangeNotification() { return QStringLiteral("DocumentStructureDidChange"); }
    static QString versionDidConfirmNotification() { return QStringLiteral("DocumentVersionDidConfirmNotification"); }
    // The transfer area posts this one (transfer/area/OVFolderManager) when its folders or files changed.
    static QString transferStructureDidChangeNotification() { return QStringLiteral("TransferDocumentStructureDidChange"); }
    static QString entityName() { return QStringLiteral("Document"); }
    // A new Document in the context (null when the context's model has no such class).
    static Document *insertNewObjectInContext(OVManagedObjectContext *context);
    static OVFetchRequest fetchRequest() { return OVFetchRequest(entityName()); }

    QString fileID() const;
    void setFileID(const QString &value);
    QString folderID() const;
    void setFolderID(const QString &value);
    QString appType() const;
    void setAppType(const QString &value);
    QString fileName() const;
    void setFileName(const QString &value);
    QVariant fileSize() const; // boxed number; no value: invalid
    void setFileSize(const QVariant &value);
    QVariant confirmationRequired() const; // boxed number; no value: invalid
    void setConfirmationRequired(const QVariant &value);
    QVariant needsConfirm() const; // boxed number; no value: invalid
    void setNeedsConfirm(const QVariant &value);
    QVariant needsUpdate() const; // boxed number; no value: invalid
    void setNeedsUpdate(const QVariant &value);
    QVariant showInMenu() const; // boxed number; no value: invalid
    void setShowInMenu(const QVariant &value);
    QDateTime validityDate() const;
    void setValidityDate(const QDateTime &value);
    QDateTime expirationDate() const;
    void setExpirationDate(const QDateTime &value);
    QDateTime confirmBy() const;
    void setConfirmBy(const QDateTime &value);
    QVariant displayInNews() const; // boxed number; no value: invalid
    void setDisplayInNews(const QVariant &value);
    QVariant displayInReports() const; // boxed number; no value: invalid
    void setDisplayInReports(const QVariant &value);
    QVariant docBrowser() const; // boxed number; no value: invalid
    void setDocBrowser(const QVariant &value);
    QVariant downloadedBytes_() const; // boxed number; no value: invalid
    void setDownloadedBytes_(const QVariant &value);
    QVariant isDownloading() const; // boxed number; no value: invalid
    void setIsDownloading(const QVariant &value);
    QVariant downloadOrder() const; // boxed number; no value: invalid
    void setDownloadOrder(const QVariant &value);
    QVariant customDownloadOrder() const; // boxed number; no value: invalid
    void setCustomDownloadOrder(const QVariant &value);
    QString indexDocument() const;
    void setIndexDocument(const QString &value);
    QString transformType() const;
    void setTransformType(const QString &value);
    QString transformStylesheet() const;
    void setTransformStylesheet(const QString &value);
    QString tocDocument() const;
    void setTocDocument(const QString &value);
    QString tocStylesheet() const;
    void setTocStylesheet(const QString &value);
    QVariant showToc() const; // boxed number; no value: invalid
    void setShowToc(const QVariant &value);
    QVariant isFavourite() const; // boxed number; no value: invalid
    void setIsFavourite(const QVariant &value);
    QVariant isExportable() const; // boxed number; no value: invalid
    void setIsExportable(const QVariant &value);
    QVariant isSearchable() const; // boxed number; no value: invalid
    void setIsSearchable(const QVariant &value);
    QString cdnUri() const;
    void setCdnUri(const QString &value);
    QVariant viewMode() const; // boxed number; no value: invalid
    void setViewMode(const QVariant &value);
    QVariant markedByUserAsOld() const; // boxed number; no value: invalid
    void setMarkedByUserAsOld(const QVariant &value);
    QVariant priority() const; // boxed number; no value: invalid
    void setPriority(const QVariant &value);
    QVariant isWiFiOnlySync() const; // boxed number; no value: invalid
    void setIsWiFiOnlySync(const QVariant &value);
    QString openAt() const;
    void setOpenAt(const QString &value);
    QList<DocumentVersion *> versions() const;
    void setVersions(const QList<DocumentVersion *> &value);
    void addVersionsObject(DocumentVersion *value);
    void removeVersionsObject(DocumentVersion *value);
    DocumentVersion *lastVersion() const;
    void setLastVersion(DocumentVersion *value);
    Folder *parentFolder() const;
    void setParentFolder(Folder *value);

    // ---- Files and places
    // The stored file of latestVersion; an empty URL without one.
    QUrl localURL() const;
    QString totalPath() const;
    QString totalParentPath() const;
    QString fileExtension() const;
    bool isPDF() const;
    bool isMatchingUTIs(const QStringList &utis) const;
    // The nearest enclosing document group, or null.
    Folder *groupFolder() const;
    // The folders from the document up to the top, cut at the topmost document group; top first
    // when sortedFromRoot is set.
    QList<Folder *> totalPathAsFolderArraySortedFromRoot(bool sortedFromRoot) const;
    QString fileHashForLastVersion() const;

    // ---- Download and confirmation
    void triggerChanges();
    void setVersionDownloaded(bool downloaded);
    bool versionDownloaded() const;
    // Takes the current version's file date as its last sync date.
    void lastSyncDate();
    void confirm();
    bool isConfirmed() const;
    QVariant needsToBeConfirmed() const; // Boolean number
    bool isNoticesDocument() const;
    bool isMemoDocument() const;

    // ---- Versions
    DocumentVersion *latestVersion() const;
    DocumentVersion *latestValidVersion() const;
    DocumentVersion *lastValidVersion() const;
    unsigned distinctRevisionNumberCount() const;
    QList<DocumentVersion *> versionsSortedByVersion() const;
    DocumentVersion *firstVersionWithCurrentRevision() const;
    bool revisionChanged() const;

    // ---- New and opened
    bool isOnceOpenedSinceLastSync() const;
    bool documentWithCurrentRevisionOnceOpened() const;
    bool isNew() const;
    bool checkDownloadedDaysForVersion(const DocumentVersion *version) const;
    static double secondsPerDay() { return 86400.0; }

    // Gives the newest version the bookmarks of the newest older version with another file.
    void copyBookmarksFromPreviouseVersion();
    // One document record of the second-generation server.
    void updateDocumentWithDictionary(const QJsonObject &dictionary);

private:
    bool wasOpenedAfter(const DocumentVersion *version) const;
};
