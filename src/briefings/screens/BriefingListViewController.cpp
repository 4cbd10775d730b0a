/*
 * Shows the stored briefings as a grouped list and carries out what the crew chooses on a row. A
 * fetched-results controller supplies the objects; a change rebuilds the rows, and every row keeps
 * its object's index, through which a click finds the briefing again. Finalising runs as a chain
 * of validation, signing, state change and upload, and a step that fails or is cancelled ends it.
 * Completions take two values: whether the action succeeded, and whether it was cancelled. Work
 * that waits for a dialog or the network holds the list through a QPointer, since the list may be
 * gone by then.
 */
#include "briefings/screens/BriefingListViewController.h"

#include "briefings/OVBriefingSigning.h"
#include "briefings/OVBriefingValidation.h"
#include "briefings/model/BriefingOperations.h"
#include "briefings/model/BriefingPackage.h"
#include "briefings/model/BriefingDescriptionOperations.h"
#include "briefings/model/BriefingStateOperations.h"
#include "briefings/model/OVBriefingStates.h"
#include "briefings/model/OVBriefingUtilities.h"
#include "briefings/screens/OVBriefingPassphraseDialog.h"
#include "briefings/screens/OVBriefingSectionsViewController.h"
#include "briefings/screens/OVBriefingSplitViewController.h"
#include "briefings/sync/OVBriefingSynchronizerUpload.h"
#include "briefings/sync/OVSynchronizeBriefingsUpload.h"
#include "core/OVLocalized.h"
#include "model/Briefing.h"
#include "model/BriefingDescription.h"
#include "model/CoreDataHelper.h"
#include "model/OVPersistency.h"
#include "network/OVBriefingDebugUploadObject.h"
#include "network/OVUploadOperation.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/foundation/OVOperationQueue.h"
#include "platform/foundation/OVSeams.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVFetchedResultsController.h"
#include "platform/store/OVManagedObjectContext.h"
#include "platform/store/OVSortDescriptor.h"
#include "platform/store/OVStoredObjectRef.h"
#include "preferences/OVPreferences.h"
#include "ui/OVActivityIndicatorView.h"
#include "ui/OVAlertAction.h"
#include "ui/OVNavigationController.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"
#include "ui/OVUIUtilities.h"

#include <QContextMenuEvent>
#include <QFileInfo>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QVBoxLayout>

namespace {

// Holds a row's index in the fetched objects, or -1 for a group title. The index means something
// only for the fetch it was made from, so the rows are rebuilt whenever the content changes.
constexpr int kBriefingListRowRole = Qt::UserRole + 1;

// One set of hooks shared by every list. As a function-local static it is built on first use, so
// it can be filled whatever the order of static initialisation.
BriefingListViewController::Hooks &briefingListHooks()
{
    static BriefingListViewController::Hooks hooks;
    return hooks;
}

} // namespace

BriefingListViewController::BriefingListViewController(QWidget *parent) : QWidget(parent)
{
    OV_ASSERT_MAIN_THREAD();
    setObjectName(QStringLiteral("BriefingListViewController"));
    setWindowTitle(OVLocalizedString("Briefings"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tableView = new QListWidget(this);
    m_tableView->setObjectName(QStringLiteral("tableView"));
    m_tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tableView->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(m_tableView);
    // A click on a group title finds no briefing and does nothing.
    connect(m_tableView, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        if (Briefing *briefing = briefingForItem(item))
            openBriefing(briefing);
    });
    // For a scroll area this position is already in the viewport's coordinates, so itemAt takes it
    // as it is and the mapping to the screen goes through the viewport.
    connect(m_tableView, &QWidget::customContextMenuRequested, this, [this](const QPoint &position) {
        if (QListWidgetItem *item = m_tableView->itemAt(position))
            showRowMenu(item, m_tableView->viewport()->mapToGlobal(position));
    });
    // Briefings merged into another one are left out. The latest departure comes first, and of two
    // with the same departure the one created last.
    OVFetchRequest request(Briefing::entityName());
    request.setPredicate(OVPredicate::predicateWithFormat(QStringLiteral("mergedBriefing == nil")));
    request.setSortDescriptors({OVSortDescriptor(QStringLiteral("scheduledTimeOfDeparture"), false),
                                OVSortDescriptor(QStringLiteral("creationDate"), false)});
    m_fetched = std::make_unique<OVFetchedResultsController>(request, OVPersistency::sharedPersistency()->managedObjectContext());
    m_fetched->performFetch();
    m_fetched->setDelegate(this);
    OVNotificationCenter::defaultCenter()->addMainQueueObserver(this, OVThemeManager::colorSchemaChangedNotification(),
                                                                [this](const OVNotification &) { customizeAppearance(); });
    // The first fill is made by hand; later ones come through controllerDidChangeContent.
    reloadData();
}

// The notification centre and the controller both hold a plain pointer to this list, so both are
// detached before the members go.
BriefingListViewController::~BriefingListViewController()
{
    OVNotificationCenter::defaultCenter()->removeObserver(this);
    m_fetched->setDelegate(nullptr);
}

// Replaces the whole set at once; a default-constructed Hooks empties it again.
void BriefingListViewController::setHooks(Hooks hooks)
{
    briefingListHooks() = std::move(hooks);
}

// The hand-over screens above the list, from the app's root.
OV_SEAM(BriefingListViewController::setHooks,
        briefingListHooks().menuItems && briefingListHooks().perform && briefingListHooks().briefingActivated && briefingListHooks().barItems,
        BriefingListViewController::setHooks({}));

// With no hook filled in, the screen simply gets no extra buttons.
QList<QAction *> BriefingListViewController::handOverBarItems(QWidget *screen)
{
    return OVSeams::filled(briefingListHooks().barItems, "BriefingListViewController::setHooks") ? briefingListHooks().barItems(screen)
                                                                                                    : QList<QAction *>();
}

// Null for a missing item, for a group title (its -1 fails the range check) and for an index
// beyond the fetched objects. Callers rely on that null to ignore such rows.
Briefing *BriefingListViewController::briefingForItem(const QListWidgetItem *item) const
{
    const int row = item ? item->data(kBriefingListRowRole).toInt() : -1;
    const QList<OVManagedObject *> objects = m_fetched->fetchedObjects();
    return row >= 0 && row < objects.size() ? dynamic_cast<Briefing *>(objects.at(row)) : nullptr;
}

// Walks the rows and compares object pointers, because a row's position in the list differs from
// its fetch index once titles and groups come between. Null when the briefing has no row.
QListWidgetItem *BriefingListViewController::itemForBriefing(const Briefing *briefing) const
{
    for (int i = 0; i < m_tableView->count(); ++i) {
        if (briefingForItem(m_tableView->item(i)) == briefing)
            return m_tableView->item(i);
    }
    return nullptr;
}

// Rebuilds the list from scratch in two passes: the first sorts fetch indexes into groups, the
// second writes a title and the rows of each group. QListWidgetItem pointers taken before the call
// are dangling after it, and the selection is lost.
void BriefingListViewController::reloadData()
{
    m_tableView->clear();
    const QList<OVManagedObject *> objects = m_fetched->fetchedObjects();
    // Rows by the states' order, each group under its title; the fetch's order inside a group.
    QMap<BriefingListGroup, QList<int>> groups;
    // With objects 0 and 2 in one group and 1 in a later one, the list becomes title, 0, 2, title,
    // 1. Objects that are not briefings get no index here and so no row.
    for (int row = 0; row < objects.size(); ++row) {
        if (auto *briefing = dynamic_cast<Briefing *>(objects.at(row)))
            groups[OVBriefingStates::groupForState(briefing->state())].append(row);
    }
    // A row's lines all show in the list's narrow pane: the name, the departure, the flight and state.
    const int rowHeight = 3 * m_tableView->fontMetrics().lineSpacing() + 12;
    // QMap iterates in ascending key order, so the order of the group values decides the order on
    // screen. A group without briefings has no entry and therefore no title.
    for (auto group = groups.cbegin(); group != groups.cend(); ++group) {
        auto *title = new QListWidgetItem(OVBriefingStates::titleForGroup(group.key()), m_tableView);
        title->setData(kBriefingListRowRole, -1);
        // Enabled but not selectable, so a title is drawn normally yet cannot become the chosen
        // row.
        title->setFlags(Qt::ItemIsEnabled);
        QFont font = title->font();
        font.setBold(true);
        title->setFont(font);
        for (int row : group.value()) {
            // The static cast holds because the first pass took in only indexes whose object
            // passed the dynamic cast.
            auto *briefing = static_cast<Briefing *>(objects.at(row));
            auto *item = new QListWidgetItem(rowTextOfBriefing(briefing), m_tableView);
            item->setData(kBriefingListRowRole, row);
            // With a line spacing of 16 pixels the height is 3 × 16 + 12 = 60. It is the same for
            // rows with fewer lines, so rows keep an even height.
            item->setSizeHint(QSize(0, rowHeight));
        }
    }
    // The ink is set on each item, so it has to be applied again to the rows just made, before
    // listeners hear of the reload.
    customizeAppearance();
    Q_EMIT briefingsReloaded();
}

QString BriefingListViewController::rowTextOfBriefing(const Briefing *briefing)
{
    // The departure has a line of its own: beside the flight, its time would not fit the pane.
    QStringList lines{briefing->displayName(), departureTextOfBriefing(briefing)};
    // Flight "XY12" with state "Active" gives "XY12 · Active"; without a state word it gives
    // "XY12", with no dangling separator.
    QStringList flightAndState{briefing->flightID(), OVBriefingUtilities::stateTitleForBriefing(briefing)};
    flightAndState.removeAll(QString());
    lines << flightAndState.join(QStringLiteral(" · "));
    // QString() compares equal to any empty string, so this drops a missing name or departure and
    // also the joined line when both its parts were empty.
    lines.removeAll(QString());
    return lines.join(QLatin1Char('\n'));
}

// Converted to UTC before formatting: 14:05 at two hours ahead of UTC is shown as 12:05 UTC. The C
// locale keeps the month names the same whatever the device's language, and an invalid time gives
// an empty string that callers filter out.
QString BriefingListViewController::departureTextOfBriefing(const Briefing *briefing)
{
    const QDateTime departure = briefing->scheduledTimeOfDeparture();
    return departure.isValid() ? QLocale::c().toString(departure.toUTC(), QStringLiteral("dd MMM yyyy HH:mm")) + QStringLiteral(" UTC") : QString();
}

// The same facts as a row's text but as separate strings and without the name; since empty ones
// are dropped, a fixed position in the result does not stand for a fixed fact.
QStringList BriefingListViewController::detailsOfBriefing(const Briefing *briefing)
{
    QStringList details{briefing->flightID(), departureTextOfBriefing(briefing), OVBriefingUtilities::stateTitleForBriefing(briefing)};
    details.removeAll(QString());
    return details;
}

// The rows are rebuilt rather than patched, since one changed state can move a briefing to another
// group and shift the indexes of the rest. The opened briefing's buttons depend on its state too,
// so they are refreshed as well.
void BriefingListViewController::controllerDidChangeContent(OVFetchedResultsController *)
{
    reloadData();
    updateOpenedBriefingActions();
}

// Prepares the briefing step by step, each step needing the one before: package present, archive
// expanded, sections generated, temporary folder ready. True only when the screen was shown; each
// refusal tells the crew why, except for a null briefing.
bool BriefingListViewController::openBriefing(Briefing *briefing)
{
    OV_ASSERT_MAIN_THREAD();
    if (!briefing)
        return false;
    if (BriefingOperations::isDownloading(briefing) || !BriefingOperations::isDownloaded(briefing)) {
        // The packages of a flight finalised on the server are not downloaded: waiting would not help.
        const bool serverOnly = !BriefingOperations::isDownloading(briefing) && briefing->briefingDescription()
            && BriefingDescriptionOperations::isFinalizedOnServer(briefing->briefingDescription());
        OVUIUtilities::showAlertWithTitle(
            OVLocalizedString("Briefing"),
            serverOnly ? OVLocalizedString("This briefing was finalised on the server and is held there only: its package is not downloaded to this device.")
                       : OVLocalizedString("The briefing has not been downloaded yet."));
        return false;
    }
    // The archive is unpacked only when the working folder is missing, so an existing folder is
    // used as it stands, with whatever was changed in it.
    if (!QFileInfo::exists(BriefingPackage::effWorkingFolderPath(briefing))) {
        OVError error;
        if (!BriefingPackage::expandArchiveWithError(briefing, &error)) {
            OVUIUtilities::showAlertWithTitle(OVLocalizedString("Error"), error.title().isEmpty() ? OVLocalizedString("The briefing could not be opened.") : error.title());
            return false;
        }
    }
    // Sections are generated only when the briefing has none, so reopening keeps the stored ones.
    // Generating needs the definition, which is first looked up from the briefing's id if it is
    // not linked yet.
    if (briefing->sections().isEmpty()) {
        if (!briefing->briefingDefinition())
            BriefingOperations::assignBriefingDefinitionFromID(briefing);
        if (briefing->briefingDefinition())
            BriefingOperations::generateSectionsWithBriefingDefinition(briefing, briefing->briefingDefinition());
    }
    if (briefing->sections().isEmpty()) {
        OVUIUtilities::showAlertWithTitle(OVLocalizedString("Briefing"), OVLocalizedString("The briefing has no sections to show."));
        return false;
    }
    // Comes after the unpacking, because the temporary folder is filled from the working folder.
    OVBriefingUtilities::updateTemporaryFolderForBriefing(briefing);
    // The steps above may have changed stored objects, such as the sections. A failed save is only
    // logged: the briefing can still be read from memory, so opening goes on.
    if (OVManagedObjectContext *context = briefing->managedObjectContext(); context && context->hasChanges()) {
        OVError error;
        if (!context->save(&error))
            OVLog::error(QStringLiteral("The opened briefing could not be saved: ") + error.description());
    }
    OVNavigationController *navigation = OVNavigationController::navigationControllerOf(this);
    auto *contents = new OVBriefingSectionsViewController(briefing);
    auto *details = new QWidget;
    auto *split = new OVBriefingSplitViewController(contents, details);
    split->setObjectName(QStringLiteral("OVBriefingSplitViewController"));
    split->setTitle(briefing->displayName());
    split->setBriefingSplitViewControllerDelegate(this);
    split->setBriefing(briefing);
    split->setExtraRightBarButtons(handOverBarItems(split));
    contents->setSplitViewController(split);
    // Remembered so that later state changes can refresh this screen's action buttons.
    m_opened = split;
    if (navigation)
        navigation->pushViewController(split, true);
    else
        split->show();
    // constFirst needs a non-empty list, which the check above guarantees. The section is opened
    // last, when the split view is complete and on screen.
    contents->openSection(briefing->sections().constFirst());
    return true;
}

// The titles are also the keys by which showRowMenu picks the action, so a title added here needs
// its own branch there. Open is offered in any state, since openBriefing explains itself when it
// cannot go on.
QStringList BriefingListViewController::rowActionTitles(Briefing *briefing) const
{
    QStringList titles{OVLocalizedString("Open")};
    if (CoreDataHelper::canActivateBriefing(briefing))
        titles << OVLocalizedString("Activate");
    if (CoreDataHelper::canFinalizeBriefing(briefing))
        titles << OVLocalizedString("Finalize");
    if (canUploadBriefingForTroubleshooting(briefing))
        titles << OVLocalizedString("Send to server for troubleshooting");
    return titles;
}

// Builds the menu from the list's own actions and the hooks' items. The menu is shown without
// waiting, so the handlers run after this method has returned and must not use the item or the
// briefing pointer from here.
void BriefingListViewController::showRowMenu(QListWidgetItem *item, const QPoint &globalPosition)
{
    Briefing *briefing = briefingForItem(item);
    if (!briefing)
        return;
    const Hooks &hooks = briefingListHooks();
    auto *menu = new QMenu(this);
    // Nothing keeps a pointer to the menu; it deletes itself once it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<BriefingListViewController> self = this;
    // The row may be gone (a synchronisation) before the crew chooses: the briefing is looked up
    // again by its object id.
    OVManagedObjectContext *context = briefing->managedObjectContext();
    const OVManagedObjectID id = briefing->objectID();
    // Null when the object no longer exists in the context, which the list's own actions take as a
    // reason to do nothing.
    const auto briefingNow = [context, id]() -> Briefing * {
        return context ? dynamic_cast<Briefing *>(context->existingObjectWithID(id)) : nullptr;
    };
    const QStringList titles = rowActionTitles(briefing);
    for (const QString &title : titles) {
        menu->addAction(title, this, [self, title, briefingNow] {
            Briefing *chosen = briefingNow();
            if (!self || !chosen)
                return;
            if (title == OVLocalizedString("Open")) {
                self->openBriefing(chosen);
            } else if (title == OVLocalizedString("Activate")) {
                BriefingDescription *description = chosen->briefingDescription();
                // Only an explicit false makes this a secondary copy. A briefing without a
                // description, or whose master flag was never set, is activated as master.
                if (description && description->isMaster().isValid() && !description->isMaster().toBool())
                    self->activateSecondaryBriefing(chosen, {});
                else
                    self->activateMasterBriefing(chosen, {});
            } else if (title == OVLocalizedString("Finalize")) {
                self->finalizeBriefing(chosen, {});
            } else {
                // The last branch takes every title not matched above, which today is the
                // troubleshooting upload.
                self->uploadBriefing(chosen);
            }
        });
    }
    // Without this hook the menu holds just the list's own actions.
    const OVMenuItemList items = hooks.menuItems ? hooks.menuItems(briefing) : OVMenuItemList();
    for (const std::shared_ptr<OVMenuItem> &item : items) {
        menu->addAction(item->title(), this, [self, item, briefingNow] {
            // The briefing is looked up at the moment of the choice, and perform receives null
            // when it has gone meanwhile.
            if (self && OVSeams::filled(briefingListHooks().perform, "BriefingListViewController::setHooks"))
                briefingListHooks().perform(*item, briefingNow(), self);
        });
    }
    menu->popup(globalPosition);
}

// Common path of both kinds of activation, which differ in the title and the target state. Nothing
// changes until the crew confirms; Cancel reports (false, true), a failed save (false, false) and
// a saved activation (true, false).
void BriefingListViewController::activate(Briefing *briefing, const QString &title, BriefingState state, Completion completion)
{
    QPointer<BriefingListViewController> self = this;
    OVUIUtilities::showAlertWithTitle(
        title, QString(),
        {OVAlertAction::actionWithTitle(OVLocalizedString("Cancel"), OVAlertAction::Style::Cancel,
                                        [completion] {
                                            if (completion)
                                                completion(false, true);
                                        }),
         OVAlertAction::actionWithTitle(OVLocalizedString("Activate"), OVAlertAction::Style::Default, [self, briefing, state, completion] {
             if (!self || !briefing) {
                 if (completion)
                     completion(false, false);
                 return;
             }
             // Read before the change, because the usage log records both the old and the new
             // state.
             const std::optional<BriefingState> oldState = briefing->state();
             BriefingStateOperations::changeBriefingState(briefing, state);
             briefing->setStateChangedByUser(OVPreferences::sharedInstance()->deviceName());
             OVBriefingUtilities::logBriefing(briefing, oldState, state);
             OVLog::info(QStringLiteral("Briefing %1 activated (state %2)").arg(briefing->displayName(), briefingStateText(state)));
             // The state file the server reads with the next synchronisation.
             BriefingStateOperations::saveBriefingState(briefing);
             OVError error;
             OVManagedObjectContext *context = briefing->managedObjectContext();
             // A briefing without a context counts as not saved, in the same way as a failed save.
             const bool saved = context && context->save(&error);
             if (!saved)
                 OVUIUtilities::showAlertWithTitle(OVLocalizedString("Error"), error.title());
             // The server and the hook hear of the activation only once it is stored, so neither
             // acts on a state that the device could lose.
             if (saved) {
                 self->informServerOfActivation(briefing);
                 if (OVSeams::filled(briefingListHooks().briefingActivated, "BriefingListViewController::setHooks"))
                     briefingListHooks().briefingActivated(briefing);
             }
             self->updateOpenedBriefingActions();
             if (completion)
                 completion(saved, false);
         })});
}

void BriefingListViewController::informServerOfActivation(Briefing *briefing)
{
    // The first generation learns the state from the state file at the next synchronisation; the
    // second is told at once.
    if (!OVPreferences::sharedInstance()->isOrvanta20())
        return;
    // Held in a member because the answer comes after this method returns; a local object would be
    // destroyed before it.
    m_activationUpload = std::make_unique<OVBriefingSynchronizerUpload>();
    // The name is copied, as the briefing itself may no longer exist when the answer arrives.
    const QString name = briefing->displayName();
    QPointer<BriefingListViewController> self = this;
    // A refusal by the server does not undo the activation, which is already saved here. The
    // result is logged even when the list is gone; only the alert needs the list.
    m_activationUpload->activateBriefingWithBriefing(briefing, [self, name](const std::optional<OVError> &error) {
        OVDispatch::async([self, name, error] {
            if (!error) {
                OVLog::info(QStringLiteral("The server took the activation of %1").arg(name));
                return;
            }
            OVLog::error(QStringLiteral("The server was not told of the activation of %1: %2").arg(name, error->description()));
            if (self)
                OVUIUtilities::showAlertWithTitle(OVLocalizedString("Error"),
                                                  OVLocalizedString("The server could not be told of the activation: %1").arg(error->text()));
        });
    });
}

void BriefingListViewController::activateMasterBriefing(Briefing *briefing, Completion completion)
{
    activate(briefing, OVLocalizedString("Activate Briefing"), BriefingState::ActiveMaster, std::move(completion));
}

// The title names the role from the preferences, and the state is the non-master one, so the two
// kinds of activation stay apart in the list and the log.
void BriefingListViewController::activateSecondaryBriefing(Briefing *briefing, Completion completion)
{
    const QString user = OVPreferences::sharedInstance()->nonMasterUserTitle();
    activate(briefing, OVLocalizedString("Activate %1 copy").arg(user), BriefingState::ActiveNotMaster, std::move(completion));
}

// Picks the most specific text available: the page that could not be prepared, then the error's
// own text, then the section to look in, and last the general wording. With the section "Fuel" the
// crew reads "Missing Inputs, refer to Fuel for Details".
void BriefingListViewController::showValidationFailure(const std::optional<OVError> &error, const QString &validationSection)
{
    QString text;
    if (error && error->code() == OVBriefingValidation::ErrorNoPage)
        text = OVLocalizedString("The briefing cannot be finalised: its validation page could not be prepared.");
    else if (error && error->code() != OVBriefingValidation::ErrorCancelled && !error->text().isEmpty())
        text = error->text();
    else if (validationSection.isEmpty())
        text = OVLocalizedString("Missing Inputs, not all the required fields are set");
    else
        text = OVLocalizedString("Missing Inputs, refer to %1 for Details").arg(validationSection);
    OVUIUtilities::showAlertWithTitle(OVLocalizedString("Error"), text);
}

// Starts the chain of validation, signing, state change and upload. The state is left alone until
// the last step, so a validation that fails or is cancelled leaves the briefing unfinalised.
void BriefingListViewController::finalizeBriefing(Briefing *briefing, Completion completion)
{
    if (!briefing) {
        if (completion)
            completion(false, false);
        return;
    }
    // The app's validation page and the definition's scripts, renewed in the folder the page runs in.
    OVBriefingUtilities::updateTemporaryFolderForBriefing(briefing);
    // Shared ownership lets the completion handler below keep the validation alive after this
    // method returns.
    std::shared_ptr<OVBriefingValidation> validation(OVBriefingValidation::validationtWithBriefing(briefing).release());
    QPointer<BriefingListViewController> self = this;
    // Read now and copied into the closure, so the failure text does not depend on the validation
    // still being there.
    const QString section = validation ? validation->validationSection().value_or(QString()) : QString();
    // By identity across the page's run: a synchronisation may replace the briefing meanwhile.
    const OVStoredObjectRef<Briefing> held(briefing);
    const auto finish = [self, held, completion, section](bool valid, const std::optional<OVError> &error) {
        Briefing *live = held.get();
        // The list or the briefing went while the page ran: this is reported as a failure, not as
        // a cancellation, and no alert is shown.
        if (!self || !live) {
            if (completion)
                completion(false, false);
            return;
        }
        if (!valid) {
            // Closing the page is the crew's own choice, so it ends quietly and reaches the
            // completion as cancelled.
            const bool cancelled = error && error->code() == OVBriefingValidation::ErrorCancelled;
            if (!cancelled)
                self->showValidationFailure(error, section);
            if (completion)
                completion(false, cancelled);
            return;
        }
        self->signThenFinalize(live, completion);
    };
    // A briefing with no validation counts as valid and goes straight on to signing, within this
    // call.
    if (!validation) {
        finish(true, std::nullopt);
        return;
    }
    validation->validateWithCompletionHandler([validation, finish](bool valid, std::optional<OVError> error) {
        // The validation goes once its page is closed, after this call.
        OVDispatch::async([validation] {});
        finish(valid, error);
    });
}

// Three ways on: signing switched off goes straight to the upload, a missing certificate asks
// whether to send unsigned, and otherwise the pass phrase is asked for. The state changes only in
// finalizeAndUpload, so stopping here leaves the briefing unfinalised.
void BriefingListViewController::signThenFinalize(Briefing *briefing, Completion completion)
{
    // Shared because the pass-phrase callback uses it after this method has returned.
    auto signing = std::make_shared<OVBriefingSigning>();
    if (!OVPreferences::sharedInstance()->briefingSigningEnabled()) {
        finalizeAndUpload(briefing, std::move(completion));
        return;
    }
    if (!signing->certificateFileURL()) {
        // Signing is asked for but there is nothing to sign with (a sign-out removes the
        // certificates): nothing goes before the crew chooses to send it unsigned.
        QPointer<BriefingListViewController> self = this;
        const OVStoredObjectRef<Briefing> held(briefing);
        OVUIUtilities::showAlertWithTitle(
            OVLocalizedString("No Signing Certificate"),
            OVLocalizedString("No signing certificate is installed on this device, so the flight plan cannot be signed. "
                              "Send the finalised briefing unsigned?"),
            {OVAlertAction::actionWithTitle(OVLocalizedString("Cancel"), OVAlertAction::Style::Cancel,
                                            [completion] {
                                                if (completion)
                                                    completion(false, true);
                                            }),
             OVAlertAction::actionWithTitle(OVLocalizedString("Send Unsigned"), OVAlertAction::Style::Default, [self, held, completion] {
                 // Looked up again through the held reference, since the briefing may have been
                 // replaced while the question was open.
                 Briefing *live = held.get();
                 if (!self || !live) {
                     if (completion)
                         completion(false, false);
                     return;
                 }
                 OVLog::info(QStringLiteral("Briefing %1 is sent unsigned: no signing certificate is installed").arg(live->displayName()));
                 // The flag affects only the closing message. With signing switched off it stays
                 // false, and the crew sees the ordinary wording.
                 self->finalizeAndUpload(live, completion, true);
             })});
        return;
    }
    // The crew's pass phrase opens the certificate for this signature only; it is never kept.
    QPointer<BriefingListViewController> self = this;
    OVManagedObjectContext *context = briefing->managedObjectContext();
    const OVManagedObjectID id = briefing->objectID();
    OVBriefingPassphraseDialog::ask(this, [self, signing, context, id, completion](const std::optional<QString> &passphrase) {
        // Fetched again by its id, as the dialog may have stood open through a synchronisation.
        Briefing *signed_ = context ? dynamic_cast<Briefing *>(context->existingObjectWithID(id)) : nullptr;
        // A dismissed dialog gives no pass phrase and counts as cancelled; a list or briefing that
        // has gone is reported the same way here.
        if (!self || !signed_ || !passphrase) {
            if (completion)
                completion(false, true);
            return;
        }
        // An empty result means the certificate was opened. Otherwise it holds one of two error
        // types, each with its own way to a readable text.
        if (const std::optional<OVBriefingSigning::LoadError> failure = signing->loadCertificate(*passphrase)) {
            const QString text = std::holds_alternative<OVError>(*failure)
                ? std::get<OVError>(*failure).text()
                : OVBriefingPassphraseDialog::textOfSigningError(std::get<OVSigningErrors>(*failure));
            OVUIUtilities::showAlertWithTitle(OVLocalizedString("Error"), text);
            if (completion)
                completion(false, false);
            return;
        }
        // A briefing without an operational flight plan has nothing to sign.
        BriefingDocument *plan = OVBriefingSigning::flightPlanDocumentWithBriefing(signed_);
        if (!plan)
            OVLog::info(QStringLiteral("Briefing %1 has no operational flight plan to sign").arg(signed_->displayName()));
        // A missing plan skips the signing and goes on to the upload, whereas a plan that cannot
        // be signed stops the chain.
        if (plan && !signing->signDocument(plan)) {
            OVUIUtilities::showAlertWithTitle(OVLocalizedString("Error"), OVLocalizedString("The flight plan could not be signed."));
            if (completion)
                completion(false, false);
            return;
        }
        // The signature is stored before the briefing is finalised; if that fails, the state has
        // not been touched.
        OVError error;
        if (!signed_->managedObjectContext()->save(&error)) {
            OVUIUtilities::showAlertWithTitle(OVLocalizedString("Error"), error.title());
            if (completion)
                completion(false, false);
            return;
        }
        self->finalizeAndUpload(signed_, completion);
    });
}

// Last step of the chain: changes the state, writes the state file, saves, then uploads. The
// completion's first value tells whether the upload succeeded, so false can also mean a briefing
// that is finalised and stored but not yet sent.
void BriefingListViewController::finalizeAndUpload(Briefing *briefing, Completion completion, bool sentUnsigned)
{
    const std::optional<BriefingState> oldState = briefing->state();
    BriefingStateOperations::finalize(briefing);
    OVBriefingUtilities::logBriefing(briefing, oldState, briefing->state());
    BriefingStateOperations::saveBriefingState(briefing);
    OVError error;
    OVManagedObjectContext *context = briefing->managedObjectContext();
    // Nothing is uploaded until the finalised state is stored, so the server cannot receive a
    // state that the device has not kept.
    if (!context || !context->save(&error)) {
        OVUIUtilities::showAlertWithTitle(OVLocalizedString("Error"), error.title());
        if (completion)
            completion(false, false);
        return;
    }
    updateOpenedBriefingActions();
    // Sent at once, the crew watching; a failed upload leaves it finalised for the next run.
    if (!m_uploadOverlay)
        m_uploadOverlay = std::make_unique<OVActivityIndicatorView>();
    // The overlay is created at the first upload and reused afterwards; the callback hides it on
    // success and failure alike.
    m_uploadOverlay->showLoaderWithText(OVLocalizedString("Sending the finalised briefing to the server…"), this);
    auto *upload = new OVSynchronizeBriefingsUpload(this);
    upload->setManagedObjectContext(context);
    QPointer<BriefingListViewController> self = this;
    const QString name = briefing->displayName();
    upload->uploadBriefingNow(briefing, [self, upload, completion, name, sentUnsigned](const std::optional<OVError> &failure) {
        // Deleted through the event loop, because this callback is called by the upload object
        // itself.
        upload->deleteLater();
        // Without the list there is no overlay to hide and no place for an alert, but the caller
        // still learns the result.
        if (!self) {
            if (completion)
                completion(!failure, false);
            return;
        }
        self->m_uploadOverlay->hideLoader();
        self->updateOpenedBriefingActions();
        // The failure text promises another attempt, so nothing is rolled back here: the briefing
        // stays finalised.
        if (failure) {
            OVLog::error(QStringLiteral("The finalised briefing %1 was not sent: %2").arg(name, failure->description()));
            OVUIUtilities::showAlertWithTitle(
                OVLocalizedString("Error"),
                OVLocalizedString("The finalised briefing could not be sent to the server: %1\nIt is sent again with the next synchronisation.")
                    .arg(failure->text()));
        } else {
            OVUIUtilities::showAlertWithTitle(OVLocalizedString("Briefing"),
                                              sentUnsigned
                                                  ? OVLocalizedString("The finalised briefing %1 was sent to the server unsigned.").arg(name)
                                                  : OVLocalizedString("The finalised briefing %1 was sent to the server.").arg(name));
        }
        if (completion)
            completion(!failure, false);
    });
}

// Decides whether the menu offers the upload: first-generation servers only, and a briefing that
// can be opened. Null gives false.
bool BriefingListViewController::canUploadBriefingForTroubleshooting(const Briefing *briefing)
{
    return briefing && !OVPreferences::sharedInstance()->isOrvanta20() && briefing->canBeOpened();
}

// Packs the working folder and queues it for sending. True means queued, not delivered; the
// outcome comes later in an alert. False means that nothing was queued and the crew has been told.
bool BriefingListViewController::uploadBriefing(Briefing *briefing)
{
    // The menu already hides the action in this case; the check covers callers that come here
    // directly.
    if (briefing && OVPreferences::sharedInstance()->isOrvanta20()) {
        OVUIUtilities::showAlertWithTitle(OVLocalizedString("Error"),
                                          OVLocalizedString("The troubleshooting upload needs a first-generation server."));
        return false;
    }
    const QString archive = briefing ? BriefingPackage::compressWorkingFolderSimple(briefing) : QString();
    const QUrl url = OVPreferences::sharedInstance()->putDataAbsoluteUrl();
    // A null briefing gives an empty archive path and stops here too, so the code below can use
    // the briefing without another check. A URL without a host is refused before anything is
    // queued.
    if (archive.isEmpty() || !url.isValid() || url.host().isEmpty()) {
        OVUIUtilities::showAlertWithTitle(OVLocalizedString("Error"), OVLocalizedString("The briefing could not be uploaded."));
        return false;
    }
    auto object = std::make_shared<OVBriefingDebugUploadObject>();
    // The name comes from the regular upload object, so the archive is sent under the name an
    // ordinary upload of this briefing would have.
    object->setFileName(OVBriefingUploadObject(briefing).fileName());
    object->setFilePath(archive);
    // The queue is made at the first upload and kept in a member, so it lasts beyond this call.
    if (!m_uploads)
        m_uploads = std::make_shared<OVOperationQueue>();
    auto operation = std::make_shared<OVUploadOperation>(url, object);
    // The operation stores its completion block, so a strong pointer inside the block would make
    // the operation own itself and never be freed.
    std::weak_ptr<OVUploadOperation> weak = operation;
    QPointer<BriefingListViewController> self = this;
    const QString name = briefing->displayName();
    operation->setCompletionBlock([weak, self, name] {
        const std::shared_ptr<OVUploadOperation> finished = weak.lock();
        // If the operation is already gone its result cannot be read, and the upload is reported
        // as failed with the general upload error.
        const std::optional<OVError> error = finished ? finished->error() : std::optional<OVError>(OVSynchronizeBriefingsUpload::uploadErrorObject());
        // The alert is not shown from the completion block itself but handed on, with the name and
        // the error copied, so it needs neither the operation nor the briefing.
        OVDispatch::async([self, name, error] {
            if (!self)
                return;
            if (error) {
                OVLog::error(QStringLiteral("The troubleshooting upload of %1 failed: %2").arg(name, error->description()));
                OVUIUtilities::showAlertWithTitle(OVLocalizedString("Error"),
                                                  OVLocalizedString("The briefing could not be uploaded: %1").arg(error->text()));
            } else {
                OVUIUtilities::showAlertWithTitle(OVLocalizedString("Briefing"),
                                                  OVLocalizedString("The briefing %1 was sent to the server for troubleshooting.").arg(name));
            }
        });
    });
    m_uploads->addOperation(operation);
    OVLog::info(QStringLiteral("Uploading the working folder of briefing %1").arg(name));
    return true;
}

// Does nothing while no briefing is open.
void BriefingListViewController::updateOpenedBriefingActions()
{
    if (m_opened)
        m_opened->updateBriefingActions();
}

// The theme's general pass comes first and the list's own colours second, so that the latter
// prevail on the list.
void BriefingListViewController::customizeAppearance()
{
    if (OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme())
        theme->customizeView(this);
    customizeListAppearance(m_tableView);
}

// Colours the list from the current theme. The ink is stored in each item, so the method has to
// run again after rows are added as well as after a theme change.
void BriefingListViewController::customizeListAppearance(QListWidget *list)
{
    OVThemeManager *themes = OVThemeManager::sharedThemeManager();
    OVUITheme *theme = themes->currentTheme();
    // Having no theme counts as day, which gives black ink.
    const bool day = !theme || theme == themes->dayTheme();
    const QColor ink = day ? QColor(Qt::black) : QColor(Qt::white);
    // Stays invalid without a theme or when the theme has no such colour; the palette's own
    // background is then left alone.
    const QColor background = theme ? theme->colorForName(QStringLiteral("newsTickerBackgroundColor")) : QColor();
    // The rows are painted on the viewport, a widget with a palette of its own, so colouring the
    // list alone would not be enough.
    for (QWidget *widget : {static_cast<QWidget *>(list), list->viewport()}) {
        QPalette palette = widget->palette();
        if (background.isValid()) {
            palette.setColor(QPalette::Base, background);
            palette.setColor(QPalette::Window, background);
        }
        palette.setColor(QPalette::Text, ink);
        // A chosen row stays readable in both themes: the ink on a faint wash of itself.
        QColor wash = ink;
        // 48 of 255 is about 19 percent: black ink over a white background gives a light grey of
        // level 207, on which the black text still stands out.
        wash.setAlpha(48);
        // The inactive group is set too, so the chosen row looks the same when the window loses
        // the focus.
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            palette.setColor(group, QPalette::Highlight, wash);
            palette.setColor(group, QPalette::HighlightedText, ink);
        }
        widget->setPalette(palette);
    }
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setForeground(ink);
}
