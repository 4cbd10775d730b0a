/*
 * Builds the long-press menu for one eForm row and carries out the chosen item. The form is looked
 * up from the base handler's target item at each use, so no form is stored here. Its state decides
 * which items appear, and an action id not defined here goes on to the default handler. Editing a
 * remark is passed to the list through the menu delegate, while the export runs here in three
 * steps: zip the working folder to a temporary file, copy that to the target, remove the
 * temporary.
 */
#include "eforms/screens/OVPContextMenuEFormsHandler.h"

#include "core/OVLocalized.h"
#include "core/OVPathUtilities.h"
#include "eforms/record/EReportState.h"
#include "eforms/record/OVFormsHelper.h"
#include "model/EReport.h"
#include "platform/foundation/OVSafePath.h"
#include "platform/logging/OVLog.h"
#include "ui/OVContextMenuItem.h"
#include "ui/OVKitIcons.h"
#include "ui/OVUIUtilities.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// Null when the target item is missing or is not an eForm; the callers below test for that.
EReport *OVPContextMenuEFormsHandler::eReport() const { return dynamic_cast<EReport *>(targetItem()); }

OVContextMenuItemList OVPContextMenuEFormsHandler::contextMenuItems()
{
    OVContextMenuItemList items = eFormsMenuItems();
    items.append(OVContextMenuDefaultHandler::contextMenuItems());
    return items;
}

OVContextMenuItemList OVPContextMenuEFormsHandler::eFormsMenuItems()
{
    OVContextMenuItemList items;
    EReport *report = eReport();
    if (!report)
        return items;
    const QString state = EReportState::stateWithEReportState(report->state()).eReportState();
    if (state != EReport::stateDefinition()) {
        const QString title = report->userRemark().isEmpty() ? OVLocalizedString("Add remark") : OVLocalizedString("Edit remark");
        items.append(OVContextMenuItem::contextMenuItemWithItemId(cEditEFormRemark, title));
    }
    if (state == EReport::stateSaved() || state == EReport::stateSubmitted() || state == EReport::stateSent())
        items.append(OVContextMenuItem::contextMenuItemWithItemId(cEditEFormExportToTransfer,
                                                                  OVLocalizedString("Copy into Transfer for troubleshooting")));
    return items;
}

void OVPContextMenuEFormsHandler::handleAction(const QString &actionId)
{
    if (actionId == cEditEFormRemark)
        editEFormRemark(eReport());
    else if (actionId == cEditEFormExportToTransfer)
        exportEForm(eReport());
    else
        OVContextMenuDefaultHandler::handleAction(actionId);
}

void OVPContextMenuEFormsHandler::editEFormRemark(EReport *report)
{
    // The base class holds the delegate under its general interface. A delegate without the eForms
    // interface, or a null report, makes this do nothing.
    if (auto *delegate = dynamic_cast<OVContextMenuEFormsHandlerDelegate *>(menuHandlerDelegate()); delegate && report)
        delegate->editRemarkForEForm(report);
}

QString OVPContextMenuEFormsHandler::exportTargetPath(const EReport *report)
{
    // serverPath comes from the server: only its last component names the copy, and only when
    // that is a plain file name.
    const QFileInfo serverFile(report->serverPath());
    // Only the last suffix is dropped: "in/form.v2.zip" gives "form.v2" and so the target
    // "form.v2.zip". A name like ".zip" has an empty base and is refused.
    const QString baseName = serverFile.completeBaseName();
    if (!OVSafePath::isSafeComponent(serverFile.fileName()) || baseName.isEmpty())
        return {};
    return OVSafePath::childPath(OVPathUtilities::applicationDocumentsFolderPath(), baseName + QStringLiteral(".zip"));
}

bool OVPContextMenuEFormsHandler::exportEForm(EReport *report)
{
    if (!report)
        return false;
    const QString target = exportTargetPath(report);
    if (target.isEmpty()) {
        showExportErrorWithEForm(report, QStringLiteral("The form's server path gives no file name."));
        return false;
    }
    const QString temporary = QDir(OVPathUtilities::orvantaTmpEReportsFolderPath()).filePath(report->ovUIID() + QStringLiteral(".zip"));
    // Neither zip target nor copy target can be created in a folder that does not exist, so each
    // folder is made first.
    QDir().mkpath(QFileInfo(temporary).absolutePath());
    if (!OVFormsHelper::compressFolder(report->workingFolderPath(), temporary)) {
        // The empty reason means the message is shown but nothing is logged.
        showExportErrorWithEForm(report, QString());
        return false;
    }
    // QFile::copy does not overwrite, so an export left from before has to go first.
    QFile::remove(target);
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile source(temporary);
    const bool copied = source.copy(target);
    if (copied)
        OVUIUtilities::showSnackbarOnViewController(
            nullptr, OVLocalizedString("EForm %@ has been successfully exported into Transfer").replace(QLatin1String("%@"), report->displayName()),
            OVKitIcons::iconImageWithName(QStringLiteral("checkmark.circle")));
    else
        showExportErrorWithEForm(report, source.errorString());
    // Reached after a good and a failed copy alike, so the temporary archive goes in both cases.
    QFile::remove(temporary);
    return copied;
}

void OVPContextMenuEFormsHandler::showExportErrorWithEForm(EReport *report, const QString &reason)
{
    const QString message = OVLocalizedString("EForm %@ could not be exported").replace(QLatin1String("%@"), report->displayName());
    if (!reason.isEmpty())
        OVLog::error(QStringLiteral("%1\n%2").arg(message, reason));
    OVUIUtilities::showSnackbarOnViewController(nullptr, message, OVKitIcons::iconImageWithName(QStringLiteral("xmark.circle")));
}
