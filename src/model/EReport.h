#pragma once

#include "model/BaseItem.h"
#include "model/OVIndexItem.h"
#include "platform/store/OVFetchRequest.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

class OVManagedObjectContext;

// Entity EReport: an electronic form or report.
class EReport : public BaseItem, public OVIndexItem
{
public:
    static QString entityName() { return QStringLiteral("EReport"); }
    // A new EReport in the context (null when the context's model has no such class).
    static EReport *insertNewObjectInContext(OVManagedObjectContext *context);
    static OVFetchRequest fetchRequest() { return OVFetchRequest(entityName()); }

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

    // The archive as downloaded (eReports folder / fileHash.zip); empty without a usable hash.
    QString localURL_() const;
    // The archive that saving writes (eReports folder / ovUIID.zip).
    QString zipFilePath() const;
    bool isDownloaded() const;
    // The form's extracted folder (temporary eReports folder / ovUIID) and its "template.xml";
    // empty without an ovUIID.
    QString workingFolderPath() const;
    QString templateFilePath() const;
};
