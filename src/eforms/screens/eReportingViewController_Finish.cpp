// Opening a form in its page screen and storing what the page reports when it ends.
#include "eforms/screens/eReportingViewController.h"

#include "core/OVLocalized.h"
#include "core/OVUtilities.h"
#include "documentation/search/OVIndexManager.h"
#include "eforms/bridge/OVEFormAction.h"
#include "eforms/bridge/OVEFormsOrvantaHandlerJS.h"
#include "eforms/record/EReportState.h"
#include "eforms/screens/OVEFormEditViewController.h"
#include "eforms/screens/OVEFormsWebFormViewController.h"
#include "model/EReport.h"
#include "model/Favorite.h"
#include "platform/foundation/OVError.h"
#include "platform/foundation/OVSeams.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"
#include "ui/OVKitIcons.h"
#include "ui/OVNavigationController.h"
#include "ui/OVResourceHelper.h"
#include "ui/OVTableCell.h"
#include "ui/OVTableView.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUIUtilities.h"

#include <QDateTime>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

namespace {
// The key is looked up before the value goes in, because the translated text carries the
// placeholder: "Could not save eForm %@" with the name "Leave" becomes "Could not save eForm
// Leave" when the lookup returns the key itself.
QString eReportingFormat(const char *key, const QString &value)
{
    return OVLocalizedString(key).replace(QLatin1String("%@"), value);
}
} // namespace

// Prepares the page at once but shows it on the next turn of the event loop. A null report, or one
// whose state cannot be selected, is ignored without a message.
void eReportingViewController::openEReport(EReport *report)
{
    if (!report || !EReportState(report->state()).canSelect())
        return;
    // Generating a page overwrites m_eFormsWebViewController and m_openEFormID, so a second form
    // has to be refused before that point.
    if (webFormViewControllerIsAlreadyShown()) {
        OVUIUtilities::showAlertWithTitle(
            OVLocalizedString("Cannot open eForm"),
            OVLocalizedString("There is already an opened eForm. You should first finish editing it to open the other eForm"));
        return;
    }
    QPointer<eReportingViewController> guard(this);
    generateWebFormViewControllerForEForm(report, [guard, report](OVEFormsWebFormViewController *page, const EReportState &state) {
        // For a template, generateWebFormViewControllerForEForm has already updated the history of
        // both the template and its draft, so only an existing form is recorded here.
        if (!state.isTemplate())
            changeHistoryEntryForObject(report);
        QPointer<OVEFormsWebFormViewController> pageGuard(page);
        // The list or the page may be destroyed before the queued call runs. The guards turn the
        // call into nothing in that case.
        QTimer::singleShot(0, guard, [guard, pageGuard] {
            if (guard && pageGuard)
                guard->showWebFormViewController(pageGuard);
        });
    });
}

// Builds the page for a form. An existing form is edited in place, while a template is never
// edited itself: a new draft is made from it and the page works on that. The completion runs
// before this method returns, so a caller may use the report pointer inside it.
void eReportingViewController::generateWebFormViewControllerForEForm(
    EReport *report, const std::function<void(OVEFormsWebFormViewController *, const EReportState &)> &completion)
{
    const EReportState state(report->state());
    auto *page = new OVEFormsWebFormViewController();
    // The page is created without a parent and deletes itself when closed, so whoever removes it
    // must close it or hand it to a container.
    page->setAttribute(Qt::WA_DeleteOnClose);
    m_eFormsWebViewController = page;
    page->setDelegate(this);
    if (state.isTemplate()) {
        changeHistoryEntryForObject(report);
        EReport *draft = createCopyForEReport(report);
        // The saved state together with an invalid update date marks a draft the user has not
        // saved yet. Cancel deletes a form by that missing date, and saveEReport ends the
        // condition by setting one.
        draft->setState(EReport::stateSaved());
        draft->setUpdateDate_(QDateTime());
        page->orvantaEFormsHandlerJS()->setEForm(draft);
        // The draft starts with little more than the template's guid, server path and name. The
        // template's archive is therefore unpacked before the draft's own archive is written.
        page->orvantaEFormsHandlerJS()->unzipEReportWithTemplateFilePath(report->localURL_());
        draft->saveEReportZipArchive(OVThemeManager::sharedThemeManager()->cssThemesString());
        changeHistoryEntryForObject(draft);
        // The open form is the draft, not the template that was chosen.
        m_openEFormID = draft->objectID();
    } else {
        page->orvantaEFormsHandlerJS()->setEForm(report);
        m_openEFormID = report->objectID();
    }
    completion(page, state);
}

// Climbs the parent chain and pushes the page on the nearest navigation controller. Without one,
// the signal leaves the showing to whoever embeds this list.
void eReportingViewController::showWebFormViewController(OVEFormsWebFormViewController *controller)
{
    for (QWidget *ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (auto *navigation = qobject_cast<OVNavigationController *>(ancestor)) {
            navigation->pushViewController(controller, true);
            return;
        }
    }
    Q_EMIT webFormViewControllerRequested(controller);
}

// Takes the page off the screen, popping the nearest navigation controller if there is one.
// Otherwise the page is closed only when it has no parent, and an embedded page is left to its
// host.
void eReportingViewController::dismissEForm(OVEFormsWebFormViewController *finished)
{
    // The argument matters when the member is already empty, as it is when eFormsWebForm leads
    // here, because that method clears it first.
    QPointer<OVEFormsWebFormViewController> page = m_eFormsWebViewController ? m_eFormsWebViewController.data() : finished;
    m_eFormsWebViewController = nullptr;
    for (QWidget *ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (auto *navigation = qobject_cast<OVNavigationController *>(ancestor)) {
            navigation->popViewControllerAnimated(true);
            return;
        }
    }
    if (page && !page->parentWidget())
        page->close();
}

// Makes a new record with the source's guid, so a guid alone does not identify one form. Content,
// state and update date are not copied: the caller sets them, and the caller also has to get the
// record saved.
EReport *eReportingViewController::createCopyForEReport(EReport *report)
{
    EReport *copy = EReport::insertNewObjectInContext(managedObjectContext());
    copy->setGuid(report->guid());
    copy->setServerPath(report->serverPath());
    copy->setDisplayName(report->displayName());
    copy->setSubmittedDate(QDateTime::currentDateTimeUtc());
    return copy;
}

// Stamps the form's history entry with the current time, adding the entry if the form has none.
// The save covers all pending changes of the context, so a draft or copy that was just inserted is
// stored here as well.
void eReportingViewController::changeHistoryEntryForObject(EReport *report)
{
    if (!report)
        return;
    Favorite *favorite = report->favorite() ? report->favorite() : report->insertFavorite();
    if (favorite)
        favorite->setLastOpened(QDateTime::currentDateTimeUtc());
    OVManagedObjectContext *context = report->managedObjectContext();
    if (context && context->hasChanges())
        context->save(); // the history date is a convenience; a failed save loses only that
}

// Drops the search entry and stores the form as not indexed before the reindex handler runs, so
// the handler can find it as one still to be done.
void eReportingViewController::updateIndexEntryForEReport(EReport *report)
{
    OVIndexManager::sharedIndexManager()->removeIndexEntryForObjectID(report->ovUIID());
    report->setIsIndexed(false);
    report->setSearchResult(QString());
    OVManagedObjectContext *context = report->managedObjectContext();
    if (context && context->hasChanges())
        context->save();
    // The handler waits for the next event loop turn because saveEReport calls this method before
    // it sets the new state and update date.
    QTimer::singleShot(0, this, [] {
        if (OVSeams::filled(eReportingReindexHandlerFor(), "eReportingViewController::setReindexHandler"))
            eReportingReindexHandlerFor()();
    });
}

// Stores a form under a new state and returns false, with a reason in errorText, when packing or
// the final save fails. A caller passing the submitted state must have packed the archive itself.
bool eReportingViewController::saveEReport(EReport *report, const EReportState &stateObject, const QString &newState, QString *errorText)
{
    OVManagedObjectContext *context = report->managedObjectContext();
    // The send path packs before calling; any other save packs here. Without a packed archive
    // the form keeps its state: the archive is what the server gets.
    if (newState != EReport::stateSubmitted() && !report->saveEReportZipArchive(OVThemeManager::sharedThemeManager()->cssThemesString())) {
        if (errorText)
            *errorText = QStringLiteral("The eForm archive could not be written.");
        return false;
    }
    report->setSubmittedDate(QDateTime::currentDateTimeUtc());
    // This call and the next one save the context themselves. Once those saves succeed, the
    // rollback further down undoes only the state and update date set after them.
    changeHistoryEntryForObject(report);
    updateIndexEntryForEReport(report);
    // A form already submitted or sent keeps its state: saving a sent form with the saved state
    // leaves it sent, while a saved form being sent becomes submitted. A template state passed in
    // lifts this restriction.
    const QString current = report->state();
    if (stateObject.isTemplate() || (current != EReport::stateSubmitted() && current != EReport::stateSent()))
        report->setState(newState);
    // A valid update date means the form has been saved once, so a later Cancel no longer deletes
    // it.
    report->setUpdateDate_(QDateTime::currentDateTimeUtc());
    OVError error;
    if (context && !context->save(&error)) {
        context->rollback();
        if (errorText)
            *errorText = error.description();
        return false;
    }
    return true;
}

// Removes the finished page on the next event loop turn, when the page's delegate call has
// returned.
void eReportingViewController::closePage(OVEFormsWebFormViewController *page)
{
    QPointer<eReportingViewController> guard(this);
    QPointer<OVEFormsWebFormViewController> finished(page);
    QTimer::singleShot(0, this, [guard, finished] {
        if (!guard)
            return;
        // Another form may have been opened in the meantime: only the finished page goes.
        if (guard->m_eFormsWebViewController && guard->m_eFormsWebViewController != finished) {
            if (finished && !finished->parentWidget())
                finished->close();
        } else {
            guard->dismissEForm(finished);
        }
        // Scrolling comes after the page has been dealt with, whichever branch did it.
        guard->scrollToLatestEditedCell();
    });
}

void eReportingViewController::showSaveError(const QString &displayName)
{
    OVUIUtilities::showAlertWithTitle(OVLocalizedString("eForm error"), eReportingFormat("Could not save eForm %@", displayName));
}

// Receives the page's final action. The member is cleared first, so the page no longer counts as
// the current one while its result is stored. A page without a form has nothing to store and is
// just closed.
void eReportingViewController::eFormsWebForm(OVEFormsWebFormViewController *controller, unsigned action)
{
    m_eFormsWebViewController = nullptr;
    EReport *report = controller ? controller->orvantaEFormsHandlerJS()->eForm() : nullptr;
    if (!report) {
        closePage(controller);
        return;
    }
    // The name is read before anything is saved, so an error message can still show it after a
    // rollback.
    const QString displayName = report->displayName();
    switch (action) {
    case OVEFormActionSave:
        finishWithSave(report, displayName);
        closePage(controller);
        break;
    case OVEFormActionSend:
        finishWithSend(report, displayName);
        closePage(controller);
        break;
    case OVEFormActionCancel:
        // A draft made from a template has no update date and is removed. A form that was saved
        // earlier has one and stays, with its record untouched by the cancel.
        if (!report->updateDate_().isValid())
            deleteEReport(report); // a new draft that was never saved
        closePage(controller);
        break;
    // The page goes at once here instead of through closePage. A queued close would find the
    // copy's page in the member by then, and would leave a finished page that has a parent where
    // it is.
    case OVEFormActionMakeCopy:
        dismissEForm(controller);
        finishWithMakeCopy(report);
        break;
    default:
        break;
    }
}

// Saves under the saved state, which makes saveEReport pack the archive. A failure is shown and
// logged, and the caller closes the page either way.
void eReportingViewController::finishWithSave(EReport *report, const QString &displayName)
{
    QString errorText;
    if (!saveEReport(report, EReportState(report->state()), EReport::stateSaved(), &errorText)) {
        showSaveError(displayName);
        OVLog::info(QStringLiteral("Error: Could not compress eForm %1 (%2)").arg(displayName, errorText));
    }
}

void eReportingViewController::finishWithSend(EReport *report, const QString &displayName)
{
    QString errorText;
    const EReportState stateObject(report->state());
    // Packing happens here because saveEReport skips it for the submitted state.
    const bool packed = report->saveEReportZipArchive(OVThemeManager::sharedThemeManager()->cssThemesString());
    if (!packed || !saveEReport(report, stateObject, EReport::stateSubmitted(), &errorText)) {
        // If packing failed, saveEReport was not called, so pending changes are discarded here. A
        // failed final save has already been rolled back inside saveEReport.
        if (!packed)
            managedObjectContext()->rollback();
        showSaveError(displayName);
        return;
    }
    OVUIUtilities::showSnackbarOnViewController(nullptr, OVLocalizedString("eForm has been added to the outbox"),
                                                OVKitIcons::iconImageWithName(QStringLiteral("checkmark.circle")));
    OVPreferences *preferences = OVPreferences::sharedInstance();
    // Without a provider the synchronisation counts as ready, which suppresses the warning below.
    const OVCanSyncState canSyncState = OVSeams::filled(eReportingCanSyncProviderFor(), "eReportingViewController::setCanSynchronizeStateProvider")
        ? eReportingCanSyncProviderFor()()
        : OVCanSyncStateReady;
    // The warning needs all three: immediate upload on, warnings on and a synchronisation that is
    // not ready. With both settings on and no internet the user is told; with warnings off nothing
    // more appears.
    if (!preferences->uploadEFormsImmediately() || !preferences->automatedSyncWarningsEnabled() || canSyncState == OVCanSyncStateReady)
        return;
    QString message;
    if (canSyncState == OVCanSyncStateRunning)
        message = OVLocalizedString("The eForm cannot be sent right now, because Synchronisation is already running. It will be sent during next synchronisation");
    else if (canSyncState == OVCanSyncStateNoInternet)
        message = OVLocalizedString("The eForm cannot be sent right now. It will be sent when next connected to the internet");
    // Any other state leaves the message empty and shows nothing. The alert is queued so that it
    // does not hold up the page's delegate call.
    if (!message.isEmpty())
        QTimer::singleShot(0, this, [message] { OVUIUtilities::showAlertWithTitle(OVLocalizedString("Sending eForm"), message); });
}

void eReportingViewController::finishWithMakeCopy(EReport *report)
{
    const QString sourceFolder = report->workingFolderPath();
    // The source folder is checked before a record is inserted, so a failed copy leaves no empty
    // form in the list.
    if (sourceFolder.isEmpty() || !QFileInfo::exists(sourceFolder)) {
        QTimer::singleShot(0, this, [] {
            OVUIUtilities::showAlertWithTitle(OVLocalizedString("Error"), OVLocalizedString("Could not copy item"));
        });
        return;
    }
    EReport *copy = createCopyForEReport(report);
    copy->setState(EReport::stateSaved());
    // As with a draft from a template, the missing update date lets Cancel delete a copy that was
    // never saved.
    copy->setUpdateDate_(QDateTime());
    const QString folder = copy->workingFolderPath();
    OVUtilities::copyAllFilesFromFolder(sourceFolder, folder, true);
    // The scripts and style sheet are put in after the folder copy and before packing, so they are
    // in place when the archive is written.
    OVResourceHelper::copyOrvantaJSHandlerToFolder(folder);
    OVResourceHelper::copyOrvantaJSToFolder(folder);
    OVResourceHelper::generateOrvantaCSSInFolder(folder);
    copy->saveEReportZipArchive(OVThemeManager::sharedThemeManager()->cssThemesString());
    changeHistoryEntryForObject(copy);
    openEReport(copy);
}

// Works once per change: the remembered index path is cleared even when no cell exists for it, so
// a later call does not jump back to an old row.
void eReportingViewController::scrollToLatestEditedCell()
{
    if (!m_changedIndexPath.isValid())
        return;
    if (OVTableCell *cell = m_tableView->cellForRowAtIndexPath(m_changedIndexPath))
        m_tableView->scrollToItem(m_tableView->itemAt(cell->pos()), QAbstractItemView::PositionAtBottom);
    m_changedIndexPath = OVIndexPath();
}

// Returns true only when the remark changed and was stored. A null remark differs from an empty
// one here: entering "" over a null remark is saved, while entering "" over "" is not.
bool eReportingViewController::applyEditedRemark(EReport *report, const QString &text)
{
    if (!report || (!report->userRemark().isNull() && report->userRemark() == text))
        return false;
    report->setUserRemark(text);
    OVManagedObjectContext *context = report->managedObjectContext();
    OVError error;
    if (context && !context->save(&error)) {
        // The rollback brings back the previous remark, and the search entry is left alone because
        // the stored text did not change.
        context->rollback();
        OVUIUtilities::showAlertWithTitle(OVLocalizedString("eForm error"), eReportingFormat("Could not save eForm %@", report->displayName()));
        return false;
    }
    updateIndexEntryForEReport(report);
    return true;
}

void eReportingViewController::editRemarkForEForm(EReport *report)
{
    if (!report)
        return;
    auto *editor = new OVEFormEditViewController();
    editor->setAttribute(Qt::WA_DeleteOnClose);
    editor->setRemarkText(report->userRemark());
    editor->setWindowTitle(report->displayName());
    QPointer<eReportingViewController> guard(this);
    // The form may be gone by the time the editor is saved: look it up again then.
    const OVManagedObjectID id = report->objectID();
    editor->setCompletionHandler([guard, id](const QString &text) {
        if (!guard)
            return;
        // A form deleted while the editor was open is not found, and the text is then dropped
        // without a message.
        if (auto *record = dynamic_cast<EReport *>(guard->managedObjectContext()->existingObjectWithID(id)))
            guard->applyEditedRemark(record, text);
    });
    OVUIUtilities::showControllerAsFormSheet(editor, this);
}
