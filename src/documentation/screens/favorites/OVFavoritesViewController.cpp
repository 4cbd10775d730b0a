/*
 * Builds the favourites and history list on demand: the selected segment decides the fetch, the
 * fetch fills the table, and each row asks the module that owns the favourite for its text, icon
 * and whether it can be opened. Every change to the stored data goes through saveChanges, which
 * drops the fetched list and reloads, so the table is read afresh from the store. Reloading ends
 * in updateViews, which brings buttons and empty-list texts in line with the tab, the edit mode
 * and the active item. The widgets exist only after viewDidLoad, so methods that can run earlier
 * test for them first.
 */
#include "documentation/screens/favorites/OVFavoritesViewController.h"

#include "core/OVAlertPresenter.h"
#include "core/OVAppCoreServices.h"
#include "core/OVLocalized.h"
#include "model/BaseItem.h"
#include "model/Favorite.h"
#include "model/OVPersistency.h"
#include "module/OVModule.h"
#include "module/OVModuleFavoritesHandlerProtocol.h"
#include "platform/foundation/OVClock.h"
#include "platform/foundation/OVSeams.h"
#include "platform/foundation/OVUserDefaults.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVFetchRequest.h"
#include "platform/store/OVFetchedResultsController.h"
#include "platform/store/OVManagedObjectContext.h"
#include "platform/store/OVPredicate.h"
#include "platform/store/OVSortDescriptor.h"
#include "ui/OVCustomSplitViewController.h"
#include "ui/OVKitIcons.h"
#include "ui/OVSegmentedControl.h"
#include "ui/OVTableCell.h"
#include "ui/OVTableView.h"
#include "ui/OVTemplateImage.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"

#include <QEvent>
#include <algorithm>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Holds the segment index: 0 for favourites, 1 for history.
const QString cFavoritesTabKey = QStringLiteral("FavoritesViewControllerTabIndex");

// Null when the favourite has lost the item it refers to, when no lookup is installed, or when no
// module claims it. Callers take null as "cannot be opened".
OVModule *favoritesOwner(Favorite *favorite)
{
    const auto &lookUp = OVAppCoreServices::current().moduleForFavorite;
    return favorite && favorite->refEntity() && lookUp ? lookUp(favorite) : nullptr;
}

// Fades one view of a row. The alpha is also kept as a property, so that it can be read without
// looking into the effect.
void favoritesRowAlpha(QWidget *view, qreal alpha)
{
    view->setProperty("ovAlpha", alpha);
    // Full opacity needs no effect, and setting null removes one left from before. Qt gives the
    // view ownership of an effect, so nothing is deleted here.
    if (qFuzzyCompare(alpha, 1.0)) {
        view->setGraphicsEffect(nullptr);
        return;
    }
    auto *effect = new QGraphicsOpacityEffect(view);
    effect->setOpacity(alpha);
    view->setGraphicsEffect(effect);
}

} // namespace

// Makes no widgets; that waits for viewDidLoad. Until then the widget pointers are null and the
// tab counts as 0.
OVFavoritesViewController::OVFavoritesViewController(QWidget *parent) : OVPopoverContentViewController(parent)
{
    setObjectName(QStringLiteral("OVFavoritesViewController"));
    setPreferredContentSize(contentSizeForPopover());
}

// Defined here because the header only forward-declares the fetched results controller, and the
// unique_ptr needs the complete type to delete it.
OVFavoritesViewController::~OVFavoritesViewController() = default;

// The controller has no parent, so the caller takes it over. The dismiss button is hidden by flag;
// updateViews applies the flag once the widgets exist.
OVFavoritesViewController *OVFavoritesViewController::createFavoritesViewController()
{
    auto *controller = new OVFavoritesViewController;
    controller->setHideDismissButton(true);
    return controller;
}

// Builds the widgets first, then restores the stored tab, then loads and colours the list. The
// later steps use nearly all the widgets, so they have to stay at the end.
void OVFavoritesViewController::viewDidLoad()
{
    OVPopoverContentViewController::viewDidLoad();
    resize(contentSizeForPopover());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 0, 16, 0);
    m_editButton = new QToolButton(this);
    m_editButton->setObjectName(QStringLiteral("editButton"));
    m_editButton->setMinimumSize(44, 44);
    connect(m_editButton, &QToolButton::clicked, this, &OVFavoritesViewController::editAction);
    m_segmentedControl = new OVSegmentedControl({OVLocalizedString("Favorites"), OVLocalizedString("History")}, this);
    m_segmentedControl->setMinimumHeight(44);
    connect(m_segmentedControl, &OVSegmentedControl::valueChanged, this, &OVFavoritesViewController::segmentedControlChangedValue);
    m_deleteButton = new QToolButton(this);
    m_deleteButton->setObjectName(QStringLiteral("deleteButton"));
    m_deleteButton->setMinimumSize(44, 44);
    connect(m_deleteButton, &QToolButton::clicked, this, &OVFavoritesViewController::deleteAction);
    m_dismissButton = new QToolButton(this);
    m_dismissButton->setObjectName(QStringLiteral("dismissButton"));
    m_dismissButton->setMinimumSize(44, 44);
    connect(m_dismissButton, &QToolButton::clicked, this, &OVFavoritesViewController::dismissPopover);
    header->addWidget(m_editButton);
    header->addWidget(m_segmentedControl, 1);
    header->addWidget(m_deleteButton);
    header->addWidget(m_dismissButton);
    layout->addLayout(header);
    m_addFavoriteButton = new QToolButton(this);
    m_addFavoriteButton->setObjectName(QStringLiteral("addFavoriteButton"));
    m_addFavoriteButton->setMinimumHeight(44);
    connect(m_addFavoriteButton, &QToolButton::clicked, this, &OVFavoritesViewController::addFavoriteButtonAction);
    layout->addWidget(m_addFavoriteButton, 0, Qt::AlignHCenter);
    m_tableView = new OVTableView(this);
    m_tableView->setObjectName(QStringLiteral("favoritesTableView"));
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    layout->addWidget(m_tableView, 1);
    // Children of the table, so picture and text lie over the empty list instead of taking room in
    // the layout.
    m_emptyImageView = new QLabel(m_tableView);
    m_emptyLabel = new QLabel(m_tableView);
    m_emptyLabel->setObjectName(QStringLiteral("emptyLabel"));
    m_emptyLabel->setAlignment(Qt::AlignCenter);
    // Starting places for the 380 wide popover: the picture's left edge is (380 - 60) / 2 = 160.
    // The event filter moves both when the table is resized.
    m_emptyLabel->setGeometry(0, 140, 380, 40);
    m_emptyImageView->setGeometry(160, 80, 60, 60);
    m_tableView->installEventFilter(this);
    // The header's buttons take their look (and icons) when they first show, unless the theme
    // gives it to them on show before.
    for (QToolButton *button : {m_editButton, m_deleteButton, m_dismissButton, m_addFavoriteButton})
        applyButtonLookWhenShown(button);

    // A stored index is held to 0..1, so a stored 5 opens the history. Without a stored value the
    // favourites tab is chosen and nothing is written back.
    const QVariant stored = OVUserDefaults::standardUserDefaults()->objectForKey(cFavoritesTabKey);
    m_segmentedControl->setSelectedSegmentIndex(stored.isValid() ? qBound(0, stored.toInt(), 1) : 0);
    if (stored.isValid())
        segmentedControlChangedValue(m_segmentedControl->selectedSegmentIndex());
    // Needed when no tab was stored, since the branch above is then skipped and nothing else would
    // have filled the list and the button texts.
    reload();
    updateColorScheme();
}

int OVFavoritesViewController::selectedTab() const { return m_segmentedControl ? m_segmentedControl->selectedSegmentIndex() : 0; }

// Built at the first call and then kept. Predicate and sorting are taken from the tab at that
// moment, so whoever changes the tab must reset the controller first. Without a context it returns
// null and keeps nothing, so the next call tries again.
OVFetchedResultsController *OVFavoritesViewController::fetchedResultsController()
{
    if (m_fetchedResultsController)
        return m_fetchedResultsController.get();
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    if (!context)
        return nullptr;
    OVFetchRequest request = Favorite::fetchRequest();
    request.setFetchBatchSize(30);
    QString sectionKey;
    if (selectedTab() == 1) {
        request.setPredicate(OVPredicate::predicateWithFormat(QStringLiteral("lastOpened != nil")));
        // Descending: the item opened last comes first.
        request.setSortDescriptors({OVSortDescriptor(QStringLiteral("lastOpened"), false)});
    } else {
        request.setPredicate(OVPredicate::predicateWithFormat(QStringLiteral("isFavorite == %@"), {true}));
        // Sorted by type first, because type is also the section key: entries of one section have
        // to stand together. Within a type the item's display name decides.
        request.setSortDescriptors({OVSortDescriptor(QStringLiteral("type"), true), OVSortDescriptor(QStringLiteral("refEntity.displayName"), true)});
        sectionKey = QStringLiteral("type");
    }
    m_fetchedResultsController = std::make_unique<OVFetchedResultsController>(request, context, sectionKey);
    m_fetchedResultsController->setDelegate(this);
    OVError error;
    // A failed fetch is logged and the controller is kept and returned all the same; it is not
    // fetched again until something resets it.
    if (!m_fetchedResultsController->performFetch(&error))
        OVLog::error(QStringLiteral("Favourites: the list could not be fetched: ") + error.description());
    return m_fetchedResultsController.get();
}

// Counts over all sections, and builds the controller when there is none yet.
int OVFavoritesViewController::rowCount()
{
    OVFetchedResultsController *controller = fetchedResultsController();
    return controller ? int(controller->fetchedObjects().size()) : 0;
}

// Unlike rowCount this does not build the controller: before the first fetch, or right after a
// reset, the answer is null. Callers have to expect that.
Favorite *OVFavoritesViewController::favoriteAt(const OVIndexPath &indexPath) const
{
    return m_fetchedResultsController ? dynamic_cast<Favorite *>(m_fetchedResultsController->objectAtIndexPath(indexPath)) : nullptr;
}

int OVFavoritesViewController::numberOfSectionsInTableView(OVTableView *)
{
    OVFetchedResultsController *controller = fetchedResultsController();
    return controller ? int(controller->sections().size()) : 0;
}

int OVFavoritesViewController::numberOfRowsInSection(OVTableView *, int section)
{
    OVFetchedResultsController *controller = fetchedResultsController();
    return controller ? controller->numberOfObjectsInSection(section) : 0;
}

// Empty for history, for an empty list and for a type no module handles; heightForHeaderInSection
// then shrinks the header. A handler that knows no title for the type leaves the raw type as
// title.
QString OVFavoritesViewController::titleForHeaderInSection(OVTableView *, int section)
{
    // The row count does double duty: it is 0 when there is no controller, so past this line
    // m_fetchedResultsController can be used without a test.
    if (selectedTab() == 1 || rowCount() == 0)
        return {};
    const QString type = m_fetchedResultsController->nameOfSection(section);
    const auto &lookUp = OVAppCoreServices::current().moduleForFavoriteType;
    OVModule *module = lookUp ? lookUp(type) : nullptr;
    OVModuleFavoritesHandlerProtocol *handler = module ? module->moduleFavoritesHandler() : nullptr;
    if (!handler)
        return {};
    const QString title = handler->titleForFavoriteType(type);
    return title.isEmpty() ? type : title;
}

int OVFavoritesViewController::heightForHeaderInSection(OVTableView *tableView, int section)
{
    return titleForHeaderInSection(tableView, section).isEmpty() ? 1 : 30;
}

int OVFavoritesViewController::heightForRowAtIndexPath(OVTableView *, const OVIndexPath &) { return 60; }

// Makes a new cell at each call and has the owning module describe it. Without an owner or handler
// the cell stays blank, faded and closed to taps.
OVTableCell *OVFavoritesViewController::cellForRowAtIndexPath(OVTableView *, const OVIndexPath &indexPath)
{
    auto *cell = new OVTableCell(QStringLiteral("FavoritesCell"));
    cell->setObjectName(QStringLiteral("FavoritesCell"));
    cell->setMinimumHeight(60);
    Favorite *favorite = favoriteAt(indexPath);
    OVModule *owner = favoritesOwner(favorite);
    OVModuleFavoritesHandlerProtocol *handler = owner ? owner->moduleFavoritesHandler() : nullptr;
    bool enabled = false;
    if (handler) {
        if (const std::optional<OVFavoritesCellDescriptor> descriptor = handler->cellDescriptorForFavorite(favorite)) {
            cell->setText(descriptor->title);
            // Joined from the parts that are present, so a row with only a revision text gets no
            // leading gap.
            QStringList detail;
            if (!descriptor->lastOpenedText.isEmpty())
                detail << descriptor->lastOpenedText;
            if (!descriptor->revisionText.isEmpty())
                detail << descriptor->revisionText;
            cell->detailTextLabel()->setText(detail.join(QStringLiteral("   ")));
            if (!descriptor->icon.isNull())
                cell->setImage(QIcon(QPixmap::fromImage(descriptor->icon)));
        }
        // Asked apart from the descriptor: a row may be described and still not be openable.
        enabled = handler->canOpenFavorite(favorite);
    }
    // didSelectRowAtIndexPath reads this property back, so a tap is judged by the state the row
    // was drawn with.
    cell->setProperty("ovEnabled", enabled);
    for (QWidget *view : std::initializer_list<QWidget *>{cell->textLabel(), cell->detailTextLabel(), cell->imageView()})
        favoritesRowAlpha(view, enabled ? 1.0 : 0.5);
    if (OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme()) {
        cell->setBackgroundColor(theme->colorForName(QStringLiteral("tableDocumentBackgroundColor")));
        theme->customizeLabel(cell->textLabel());
    }
    // A reload makes new cells, so a row picked for removal has to be marked again from
    // m_editSelection.
    if (m_editing && m_editSelection.contains(indexPath))
        cell->setSelected(true, false);
    return cell;
}

OVIndexPath OVFavoritesViewController::willSelectRowAtIndexPath(OVTableView *, const OVIndexPath &indexPath) { return indexPath; }

// While editing, a tap only adds the row to the removal selection or takes it out, and the delete
// button is enabled as long as something is picked. Otherwise the tap opens the favourite.
void OVFavoritesViewController::didSelectRowAtIndexPath(OVTableView *, const OVIndexPath &indexPath)
{
    if (m_editing) {
        if (m_editSelection.contains(indexPath))
            m_editSelection.removeAll(indexPath);
        else
            m_editSelection << indexPath;
        m_deleteButton->setEnabled(!m_editSelection.isEmpty());
        return;
    }
    OVTableCell *cell = m_tableView->cellForRowAtIndexPath(indexPath);
    const bool enabled = cell && cell->property("ovEnabled").toBool();
    // Deselected before the test, so a row that cannot be opened does not stay highlighted either.
    m_tableView->deselectRowAtIndexPath(indexPath, true);
    if (!enabled)
        return;
    openFavorite(favoriteAt(indexPath));
    // Queued, so the popover closes after the table's tap handling has returned. With this as
    // context the call is dropped if the controller is destroyed first.
    QMetaObject::invokeMethod(this, [this] { dismissPopover(); }, Qt::QueuedConnection);
}

// The delegate hears first, even when no module owns the favourite. Then the owner's tab is
// brought forward and its handler opens the item there. After the delegate call no member of this
// object is read.
void OVFavoritesViewController::openFavorite(Favorite *favorite)
{
    if (m_delegate)
        m_delegate->favoritesViewControllerDidSelectFavorite(this, favorite);
    OVModule *owner = favoritesOwner(favorite);
    if (!owner)
        return;
    // An unset function skips only the change of tab; the handler below still opens the favourite.
    if (const auto &switchTab = OVAppCoreServices::current().switchToModuleTab; OVSeams::filled(switchTab, "OVAppCoreServices::switchToModuleTab"))
        switchTab(owner);
    if (OVModuleFavoritesHandlerProtocol *handler = owner->moduleFavoritesHandler())
        handler->openFavorite(favorite);
}

// Takes the mark away but keeps the record, so a favourite with a last-opened date still appears
// in the history. It does not save; callers do that once they have made all their changes.
void OVFavoritesViewController::resetFavorite(Favorite *favorite)
{
    if (!favorite)
        return;
    favorite->setIsFavorite(false);
    if (BaseItem *item = favorite->refEntity())
        item->setLastChange(OVClock::now());
}

// Removes one row. History clears the date its predicate asks for, Favorites clears the mark;
// neither touches the other tab's value, so an item on both lists stays on the other.
void OVFavoritesViewController::commitDeletion(const OVIndexPath &indexPath)
{
    Favorite *favorite = favoriteAt(indexPath);
    if (!favorite)
        return;
    if (selectedTab() == 1)
        favorite->setLastOpened(QDateTime());
    else
        resetFavorite(favorite);
    saveChanges();
}

// Without a context or without changes it returns early, and the list is not reloaded. Callers
// that need a reload in any case do it themselves, as deleteAction does.
void OVFavoritesViewController::saveChanges()
{
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    if (!context || !context->hasChanges())
        return;
    OVError error;
    if (!context->save(&error)) {
        // What the list shows must be what is stored: the change goes, and the user hears why.
        context->rollback();
        OVAlertPresenter::presentAlert(OVLocalizedString("Error"), error.text().isEmpty() ? error.title() : error.text());
    }
    // Reached after a failed save too: dropping the controller forces a new fetch, so the rows
    // show the stored state.
    m_fetchedResultsController.reset();
    reload();
}

void OVFavoritesViewController::controllerDidChangeContent(OVFetchedResultsController *)
{
    // Queued, so the table is not rebuilt from inside the controller's own callback. By then the
    // controller may have been replaced; reload uses whichever is current.
    QMetaObject::invokeMethod(this, [this] { reload(); }, Qt::QueuedConnection);
}

// The list follows the control's own selection through selectedTab; the index is only what gets
// stored. The controller is reset before the reload, or the rows of the other tab would stay.
void OVFavoritesViewController::segmentedControlChangedValue(int index)
{
    m_fetchedResultsController.reset();
    switchGUIToEditMode(false);
    reload();
    OVUserDefaults::standardUserDefaults()->setInteger(index, cFavoritesTabKey);
}

void OVFavoritesViewController::editAction()
{
    switchGUIToEditMode(!m_editing);
    reload();
}

// Entering and leaving both start with an empty selection, so the delete button is off until a row
// is picked. Before the widgets exist only the state is recorded.
void OVFavoritesViewController::switchGUIToEditMode(bool editing)
{
    m_editing = editing;
    m_editSelection.clear();
    if (!m_editButton)
        return;
    m_editButton->setText(editing ? OVLocalizedString("Done") : OVLocalizedString("Edit"));
    m_deleteButton->setVisible(editing);
    m_deleteButton->setEnabled(false);
    m_addFavoriteButton->setVisible(m_activeItem && !editing && selectedTab() == 0);
}

// Changes all picked rows and saves once, so a failed save undoes the whole removal instead of
// leaving half of it.
void OVFavoritesViewController::deleteAction()
{
    const QList<OVIndexPath> selection = m_editSelection;
    QList<Favorite *> favorites;
    // Index paths are turned into favourites before anything changes. Were row 0 removed first,
    // row 1 could by then name what used to be row 2.
    for (const OVIndexPath &indexPath : selection)
        favorites << favoriteAt(indexPath);
    for (Favorite *favorite : favorites) {
        if (!favorite)
            continue;
        if (selectedTab() == 1)
            favorite->setLastOpened(QDateTime());
        else
            resetFavorite(favorite);
    }
    saveChanges();
    switchGUIToEditMode(false);
    // saveChanges reloads only when there was something to save, and it ran while edit mode was
    // still on; this reload draws the rows without their selection.
    reload();
}

// Flips the mark of the active item. It needs an existing favourite record and makes none. An
// unset mark reads as false, so the first tap sets it.
void OVFavoritesViewController::addFavoriteButtonAction()
{
    if (!m_activeItem || !m_activeItem->favorite())
        return;
    Favorite *favorite = m_activeItem->favorite();
    favorite->setIsFavorite(!favorite->isFavorite().toBool());
    m_activeItem->setLastChange(OVClock::now());
    saveChanges();
}

// The table goes first, then the surrounding views, whose state depends on the row count.
void OVFavoritesViewController::reload()
{
    if (!m_tableView)
        return;
    m_tableView->reloadData();
    updateViews();
}

// Serves the buttons waiting for their look and the resizing of the table. It only watches: events
// go on to their receivers.
bool OVFavoritesViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show) {
        if (auto *button = qobject_cast<QToolButton *>(watched); button && m_buttonsAwaitingLook.contains(button))
            applyButtonLook(button);
    }
    if (watched == m_tableView && event->type() == QEvent::Resize && m_emptyLabel && m_emptyImageView) {
        const int width = m_tableView->width();
        const int height = m_tableView->height();
        // The picture ends at half height and the text starts 4 below it. In a table 300 high the
        // picture is at min(90, 196) = 90 and the text at 154. A table 100 high gives negative
        // values, so the picture goes to 0 and the text to min(64, 60) = 60.
        const int imageTop = std::max(0, std::min(height / 2 - 60, height - 60 - 4 - 40));
        m_emptyImageView->setGeometry((width - 60) / 2, imageTop, 60, 60);
        m_emptyLabel->setGeometry(0, std::min(imageTop + 64, std::max(0, height - 40)), width, 40);
    }
    return QWidget::eventFilter(watched, event);
}

// Brings the views around the table in line with tab, edit mode and active item. setActiveItem
// does not call it, so an item set later shows its button only after the next update.
void OVFavoritesViewController::updateViews()
{
    if (!m_emptyLabel)
        return;
    const bool history = selectedTab() == 1;
    const bool empty = rowCount() == 0;
    m_emptyLabel->setText(history ? OVLocalizedString("No history entries") : OVLocalizedString("No favourites entries"));
    const QIcon emptyIcon = OVKitIcons::iconImageWithName(history ? QStringLiteral("historyEmptyFolder") : QStringLiteral("favoriteEmptyFolder"));
    m_emptyImageView->setPixmap(emptyIcon.isNull() ? QPixmap() : emptyIcon.pixmap(60, 60));
    m_emptyImageView->setVisible(empty);
    m_emptyLabel->setVisible(empty);
    m_deleteButtonTrailing = m_hideDismissButton ? 16 : 60;
    m_dismissButton->setVisible(!m_hideDismissButton);
    if (!m_editing)
        m_editButton->setText(OVLocalizedString("Edit"));
    m_deleteButton->setVisible(m_editing);
    m_editButton->setEnabled(!empty);
    const bool favorite = m_activeItem && m_activeItem->favorite() && m_activeItem->favorite()->isFavorite().toBool();
    m_addFavoriteButton->setText(favorite ? QStringLiteral("  −  ") + OVLocalizedString("Remove favorite") : QStringLiteral("  +  ") + OVLocalizedString("Add favorite"));
    // The same condition stands in switchGUIToEditMode; the two must change together.
    m_addFavoriteButton->setVisible(m_activeItem && !m_editing && selectedTab() == 0);
}

// Does nothing beyond the base class until there is a theme and a table. Rows are made again only
// if a fetch has already happened, so colouring does not cause the first one.
void OVFavoritesViewController::updateColorScheme()
{
    OVPopoverContentViewController::updateColorScheme();
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    if (!theme || !m_tableView)
        return;
    theme->customizeDocumentTableView(m_tableView);
    theme->customizeSegmentedControl(m_segmentedControl);
    theme->customizeLabel(m_emptyLabel);
    // A button not on show (the embedded list hides them all) takes the look when it shows.
    for (QToolButton *button : {m_editButton, m_deleteButton, m_dismissButton, m_addFavoriteButton}) {
        if (!button->isVisible())
            applyButtonLookWhenShown(button);
        else
            applyButtonLook(button);
    }
    // Rows take their colours when configured: a theme change while shown configures them again.
    if (m_fetchedResultsController)
        m_tableView->reloadData();
}

// The list keeps each button waiting once, however often the theme changes while it is hidden.
void OVFavoritesViewController::applyButtonLookWhenShown(QToolButton *button)
{
    if (m_buttonsAwaitingLook.contains(button))
        return;
    m_buttonsAwaitingLook.append(button);
    button->installEventFilter(this);
}

// Leaves the waiting list and drops the filter first, so the look is applied once per wait and not
// at each later show.
void OVFavoritesViewController::applyButtonLook(QToolButton *button)
{
    m_buttonsAwaitingLook.removeAll(button);
    button->removeEventFilter(this);
    if (button == m_deleteButton) {
        const QIcon deleteIcon = OVKitIcons::iconImageWithName(QStringLiteral("deleteIconAlt"));
        // Without the icon the button falls back to a text, so it is never left blank.
        if (deleteIcon.isNull())
            m_deleteButton->setText(OVLocalizedString("Remove"));
        else
            m_deleteButton->setIcon(deleteIcon);
    }
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    const QIcon close = button == m_dismissButton ? OVKitIcons::iconImageWithName(QStringLiteral("closeIcon")) : QIcon();
    // Without a theme there is no text colour to tint with: the close icon is set as it is and the
    // style is left alone.
    if (!theme) {
        if (button == m_dismissButton)
            m_dismissButton->setIcon(close);
        return;
    }
    // Plain text buttons in the theme's text colour, as the bar buttons of the popovers.
    const QColor text = theme->colorForName(QStringLiteral("textColor"));
    button->setAutoRaise(true);
    button->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; background: transparent; }").arg(text.name()));
    if (button == m_dismissButton)
        m_dismissButton->setIcon(OVTemplateImage::tinted(close, text));
}
