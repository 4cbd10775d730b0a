/*
 * Writes a briefing's working folder into a package file and reports the result three ways: as an
 * alert, as the return value and in the caller's error. The destination is computed first, and an
 * empty one skips the packing but still reaches the shared failure report. The briefing's context
 * is saved between packing and reporting.
 */
#include "briefings/OVBriefingExporter.h"

#include "briefings/model/BriefingPackage.h"
#include "core/OVAlertPresenter.h"
#include "core/OVLocalized.h"
#include "core/OVPathUtilities.h"
#include "model/Briefing.h"
#include "platform/foundation/OVSafePath.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVManagedObjectContext.h"

#include <QDir>

QString OVBriefingExporter::exportPathForBriefing(const Briefing *briefing)
{
    if (!briefing)
        return {};
    // The server path comes from the server or the imported file's name: one component only.
    return OVSafePath::childPath(OVPathUtilities::applicationDocumentsFolderPath(), briefing->serverPath());
}

bool OVBriefingExporter::exportBriefingIntoTransfer(Briefing *briefing, OVError *error)
{
    OV_ASSERT_MAIN_THREAD();
    // A null briefing ends here without an alert and leaves error untouched.
    if (!briefing)
        return false;
    const QString destination = exportPathForBriefing(briefing);
    OVError packError;
    bool packed = false;
    if (destination.isEmpty()) {
        packError = OVError(OVError::appDomain(), -1, OVLocalizedString("Error"),
                            QStringLiteral("The briefing's server path is no file name"));
    } else {
        // Creates the folder with its parents when missing and does nothing when it exists.
        QDir().mkpath(OVPathUtilities::applicationDocumentsFolderPath());
        packed = BriefingPackage::compressWorkingFolderAtPath(briefing, destination, &packError);
    }
    OVManagedObjectContext *context = briefing->managedObjectContext();
    // Saved whether or not the packing succeeded. A failed save is only logged: the outcome
    // reported is that of the package.
    if (context && context->hasChanges()) {
        OVError saveError;
        if (!context->save(&saveError))
            OVLog::warning(QStringLiteral("Saving after the export of briefing %1 failed: %2")
                               .arg(briefing->displayName(), saveError.description()));
    }
    if (packed) {
        OVAlertPresenter::presentAlert(OVLocalizedString("Success"),
                                       OVLocalizedString("Briefing %1 has been successfully exported into file %2")
                                           .arg(briefing->displayName(), briefing->serverPath()));
        return true;
    }
    // The cause goes to the log and the caller, while the alert names only the briefing.
    OVLog::error(QStringLiteral("Export of briefing %1 failed: %2").arg(briefing->displayName(), packError.description()));
    OVAlertPresenter::presentAlert(OVLocalizedString("Error"),
                                   OVLocalizedString("Briefing %1 could not be exported").arg(briefing->displayName()));
    return OVError::fail(error, packError);
}
