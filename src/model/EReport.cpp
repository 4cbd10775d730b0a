#include "model/EReport.h"

#include "core/OVPathUtilities.h"
#include "model/OVModelIdentifiers.h"
#include "platform/files/OVSafePath.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVManagedObjectContext.h"

#include <QFileInfo>
#include <QStringList>

EReport *EReport::insertNewObjectInContext(OVManagedObjectContext *context)
{
    if (!context)
        return nullptr;
    auto *object = dynamic_cast<EReport *>(context->insertNewObjectForEntityForName(entityName()));
    return object;
}

QString EReport::guid() const { return stringValue(QStringLiteral("guid")); }
void EReport::setGuid(const QString &value) { setValueForKey(value, QStringLiteral("guid")); }
QString EReport::serverPath() const { return stringValue(QStringLiteral("serverPath")); }
void EReport::setServerPath(const QString &value) { setValueForKey(value, QStringLiteral("serverPath")); }
QString EReport::state() const { return stringValue(QStringLiteral("state")); }
void EReport::setState(const QString &value) { setValueForKey(value, QStringLiteral("state")); }
QDateTime EReport::submittedDate() const { return dateValue(QStringLiteral("submittedDate")); }
void EReport::setSubmittedDate(const QDateTime &value) { setValueForKey(value, QStringLiteral("submittedDate")); }
QString EReport::fileHash() const { return stringValue(QStringLiteral("fileHash")); }
void EReport::setFileHash(const QString &value) { setValueForKey(value, QStringLiteral("fileHash")); }
QString EReport::fileGuid() const { return stringValue(QStringLiteral("fileGuid")); }
void EReport::setFileGuid(const QString &value) { setValueForKey(value, QStringLiteral("fileGuid")); }
QString EReport::fileName() const { return stringValue(QStringLiteral("fileName")); }
void EReport::setFileName(const QString &value) { setValueForKey(value, QStringLiteral("fileName")); }
QVariant EReport::fileSize() const { return valueForKey(QStringLiteral("fileSize")); }
void EReport::setFileSize(const QVariant &value) { setValueForKey(value, QStringLiteral("fileSize")); }
QString EReport::lastVersionId() const { return stringValue(QStringLiteral("lastVersionId")); }
void EReport::setLastVersionId(const QString &value) { setValueForKey(value, QStringLiteral("lastVersionId")); }
QString EReport::userRemark() const { return stringValue(QStringLiteral("userRemark")); }
void EReport::setUserRemark(const QString &value) { setValueForKey(value, QStringLiteral("userRemark")); }
QVariant EReport::verticalScrollPosition_() const { return valueForKey(QStringLiteral("verticalScrollPosition_")); }
void EReport::setVerticalScrollPosition_(const QVariant &value) { setValueForKey(value, QStringLiteral("verticalScrollPosition_")); }
qint64 EReport::transferredBytes_() const { return int64Value(QStringLiteral("transferredBytes_")); }
void EReport::setTransferredBytes_(qint64 value) { setValueForKey(value, QStringLiteral("transferredBytes_")); }
QDateTime EReport::updateDate_() const { return dateValue(QStringLiteral("updateDate_")); }
void EReport::setUpdateDate_(const QDateTime &value) { setValueForKey(value, QStringLiteral("updateDate_")); }
bool EReport::isIndexed() const { return boolValue(QStringLiteral("isIndexed")); }
void EReport::setIsIndexed(bool value) { setValueForKey(value, QStringLiteral("isIndexed")); }
QString EReport::searchResult() const { return stringValue(QStringLiteral("searchResult")); }
void EReport::setSearchResult(const QString &value) { setValueForKey(value, QStringLiteral("searchResult")); }
EReport *EReport::parent() const { return relatedObject<EReport>(QStringLiteral("parent")); }
void EReport::setParent(EReport *value) { setObjectForKey(value, QStringLiteral("parent")); }
QList<EReport *> EReport::children() const { return relatedObjects<EReport>(QStringLiteral("children")); }
void EReport::setChildren(const QList<EReport *> &value) { setRelatedObjects(value, QStringLiteral("children")); }
void EReport::addChildrenObject(EReport *value) { addObjectForKey(value, QStringLiteral("children")); }
void EReport::removeChildrenObject(EReport *value) { removeObjectForKey(value, QStringLiteral("children")); }

// ---------------------------------------------------------------------------------------------
// Behaviour

namespace {
QString reportArchivePath(const QString &stem)
{
    if (stem.isEmpty())
        return {};
    OVError error;
    const QString path = OVSafePath::childPath(OVPathUtilities::orvantaEReportsFolderPath(), stem + QStringLiteral(".zip"), &error);
    if (path.isEmpty())
        OVLog::error(QStringLiteral("Refused the archive name \"%1.zip\" of an eReport: %2").arg(stem, error.description()));
    return path;
}
}

QString EReport::localURL_() const { return reportArchivePath(fileHash()); }
QString EReport::zipFilePath() const { return reportArchivePath(ovUIID()); }

QString EReport::workingFolderPath() const
{
    const QString id = ovUIID();
    if (id.isEmpty())
        return {};
    OVError error;
    const QString path = OVSafePath::childPath(OVPathUtilities::orvantaTmpEReportsFolderPath(), id, &error);
    if (path.isEmpty())
        OVLog::error(QStringLiteral("Refused the working folder name \"%1\" of an eReport: %2").arg(id, error.description()));
    return path;
}

QString EReport::templateFilePath() const
{
    const QString folder = workingFolderPath();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/template.xml");
}

bool EReport::isDownloaded() const
{
    const QString downloaded = localURL_();
    if (!downloaded.isEmpty() && QFileInfo::exists(downloaded))
        return true;
    const QString saved = zipFilePath();
    return !saved.isEmpty() && QFileInfo::exists(saved);
}

QString EReport::indexMetadata() const
{
    // Missing parts contribute nothing, so that the index holds no placeholder words.
    QStringList parts;
    if (!displayName().isEmpty())
        parts.append(displayName());
    if (!userRemark().isEmpty())
        parts.append(userRemark());
    return parts.join(QLatin1Char(' '));
}
