#include "eforms/record/OVEReportDeletion.h"

#include "core/OVPathUtilities.h"
#include "eforms/record/OVFormsHelper.h"
#include "model/CoreDataHelper.h"
#include "model/EReport.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVManagedObjectContext.h"

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QPair>

namespace {

QStringList eReportDeletionFilesOf(const EReport *report)
{
    QStringList paths;
    for (const QString &path : {report->workingFolderPath(), report->zipFilePath(), report->localURL_()}) {
        if (!path.isEmpty() && !paths.contains(path))
            paths.append(path);
    }
    return paths;
}

bool eReportDeletionExists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

bool OVEReportDeletion::deleteEReport(EReport *report, OVError *error)
{
    OVManagedObjectContext *context = report ? report->managedObjectContext() : nullptr;
    if (!context)
        return false;
    const QString displayName = report->displayName();
    QList<QPair<QString, QString>> setAside;
    for (const QString &path : eReportDeletionFilesOf(report)) {
        if (!eReportDeletionExists(path))
            continue;
        const QString aside = path + setAsideSuffix();
        if (eReportDeletionExists(aside))
            OVFormsHelper::removeDirectory(aside);
        if (QDir().rename(path, aside))
            setAside.append({path, aside});
        else
            OVLog::error(QStringLiteral("The file %1 of eForm %2 could not be set aside for its deletion.").arg(path, displayName));
    }
    OVError saveError;
    if (context->deleteObject(report, &saveError) && context->save(&saveError)) {
        for (const auto &moved : std::as_const(setAside))
            OVFormsHelper::removeDirectory(moved.second);
        return true;
    }
    context->rollback();
    for (const auto &moved : std::as_const(setAside)) {
        if (!QDir().rename(moved.second, moved.first))
            OVLog::error(QStringLiteral("The file %1 of eForm %2 could not be put back.").arg(moved.first, displayName));
    }
    return OVError::fail(error, saveError);
}

void OVEReportDeletion::settleInterruptedDeletions(OVManagedObjectContext *context)
{
    if (!context)
        return;
    for (EReport *report : CoreDataHelper::allEReportsInManagedObjectContext(context)) {
        for (const QString &path : eReportDeletionFilesOf(report)) {
            const QString aside = path + setAsideSuffix();
            if (!eReportDeletionExists(path) && eReportDeletionExists(aside)) {
                if (QDir().rename(aside, path))
                    OVLog::info(QStringLiteral("eForms: the files of %1, set aside by a delete that did not end, are back.").arg(report->displayName()));
            }
        }
    }
    for (const QString &folder : {OVPathUtilities::orvantaEReportsFolderPath(), OVPathUtilities::orvantaTmpEReportsFolderPath()}) {
        const QDir dir(folder);
        if (folder.isEmpty() || !dir.exists())
            continue;
        for (const QFileInfo &left : dir.entryInfoList({QLatin1Char('*') + setAsideSuffix()}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            OVFormsHelper::removeDirectory(left.filePath());
    }
}
