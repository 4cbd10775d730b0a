/*
 * Shows folders as table sections and their sub-folders as rows, with a further screen of the same
 * class pushed for each deeper folder that has sub-folders. A tap does not navigate by itself: it
 * sets the active folder on the document manager, whose signal comes back to openFolder, and that
 * decides between opening sections, pushing a screen and rebuilding the stack. Changes of the
 * active folder made elsewhere take the same way. m_openFolderIsAlreadySelected is raised around a
 * tap so that the returning signal does not rebuild what the tap has just shown. Sections are
 * rebuilt from the fetch only when it has changed, which keeps their open state between reloads.
 */
#include "documentation/screens/folders/OVFolderViewController.h"

#include "core/OVAppCoreServices.h"
#include "core/OVLocalized.h"
#include "documentation/OVDocumentManager.h"
#include "documentation/OVDocumentViewControllerConfigurator.h"
#include "model/CoreDataHelper.h"
#include "model/Document.h"
#include "model/Folder.h"
#include "model/OVPersistency.h"
#include "module/OVModule.h"
#include "platform/logging/OVLog.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/store/OVFetchRequest.h"
#include "platform/store/OVFetchedResultsController.h"
#include "platform/store/OVManagedObjectContext.h"
#include "platform/store/OVPredicate.h"
#include "platform/store/OVSortDescriptor.h"
#include "preferences/OVPreferences.h"
#include "ui/FolderViewCell.h"
#include "ui/OVNavigationController.h"
#include "ui/OVSectionHeaderView.h"
#include "ui/OVTableView.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"

#include <QCollator>
#include <QSet>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Used for rows, headers and the heights kept in each section's info, so the three agree.
constexpr int cFolderRowHeight = 60;

// A missing lookup or an unknown module counts as disabled; fetchPredicate then leaves that
// module's filter out.
bool folderBrowserModuleEnabled(const QString &name)
{
    const auto &lookUp = OVAppCoreServices::current().moduleByName;
    OVModule *module = lookUp ? lookUp(name) : nullptr;
    return module && module->isEnabled();
}

Folder *asFolder(OVFolder *folder) { return dynamic_cast<Folder *>(folder); }

// Compares with isEqualToFolder, not by pointer, and passes over null entries of the path.
bool folderIsInPath(const Folder *folder, const QList<Folder *> &path)
{
    return std::any_of(path.cbegin(), path.cend(), [folder](const Folder *f) { return f && f->isEqualToFolder(folder); });
}

} // namespace

OVFolderViewController::OVFolderViewController(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("OVFolderViewController"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tableView = new OVTableView(this);
    m_tableView->setObjectName(QStringLiteral("folderTableView"));
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    m_tableView->registerCellFactory(QStringLiteral("FolderViewCell"), [](const QString &identifier) { return new FolderViewCell(identifier); });
    layout->addWidget(m_tableView);
    OVNotificationCenter *center = OVNotificationCenter::defaultCenter();
    // Both callbacks capture this, so their tokens are kept and given back in the destructor.
    m_colorObserverToken = center->addObserver(this, OVThemeManager::colorSchemaChangedNotification(), [this](const OVNotification &) { updateColorScheme(); });
    m_confirmObserverToken = center->addObserver(this, Document::versionDidConfirmNotification(), [this](const OVNotification &n) {
        if (n.object) {
            // The cache is emptied before the reload because the cells take their folders from it.
            // A notification without an object is ignored.
            m_subfoldersCache.clear();
            refreshCurrentFolder();
        }
    });
}

OVFolderViewController::~OVFolderViewController()
{
    OVNotificationCenter *center = OVNotificationCenter::defaultCenter();
    center->removeObserver(m_colorObserverToken);
    center->removeObserver(m_confirmObserverToken);
    for (const QMetaObject::Connection &connection : std::as_const(m_managerConnections))
        disconnect(connection);
}

// The same manager again changes nothing, which keeps the signals from being connected twice. A
// new manager's present folder is not opened here; the screen waits for the next change.
void OVFolderViewController::setDocumentManager(OVDocumentManager *documentManager)
{
    if (m_documentManager == documentManager)
        return;
    for (const QMetaObject::Connection &connection : std::as_const(m_managerConnections))
        disconnect(connection);
    m_managerConnections.clear();
    m_documentManager = documentManager;
    observeManager();
}

// The callbacks read the manager when the signal arrives. A cleared active folder is passed on as
// null, while a cleared document leaves the browser as it is.
void OVFolderViewController::observeManager()
{
    if (!m_documentManager)
        return;
    m_managerConnections << connect(m_documentManager.data(), &OVDocumentManager::activeFolderChanged, this,
                                    [this] { openFolder(m_documentManager ? m_documentManager->activeFolder() : nullptr); });
    m_managerConnections << connect(m_documentManager.data(), &OVDocumentManager::activeDocumentChanged, this, [this] {
        if (m_documentManager && m_documentManager->activeDocument())
            openContainingFolderForDocument(m_documentManager->activeDocument());
    });
}

// The kind of module also decides the fetch, and the predicate is built once, with the first
// fetch. The configurator therefore has to be set before the table asks for its sections.
void OVFolderViewController::setConfigurator(const std::shared_ptr<OVDocumentViewControllerConfigurator> &configurator)
{
    m_configurator = configurator;
    updateTitle();
}

void OVFolderViewController::updateTitle()
{
    // A screen that stands for a folder keeps its title; only a screen without a folder is named
    // after the module.
    if (m_currentFolder)
        return;
    const OVDocumentModuleKind kind = m_configurator ? m_configurator->moduleKind() : OVDocumentModuleKind::documentation;
    m_title = kind == OVDocumentModuleKind::notices ? OVLocalizedString("Notices")
              : kind == OVDocumentModuleKind::memo  ? OVLocalizedString("Crew memo")
                                                    : OVLocalizedString("Library");
    setWindowTitle(m_title);
}

void OVFolderViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Every change of the folders reloads the rows when it comes, shown or not: only a look
    // changed since they were made (a theme switched, another screen density) remakes them.
    if (!m_appliedLook.isCurrentFor(this))
        updateColorScheme();
}

// Joins all conditions with "and". With the notices module enabled, the notices browser takes only
// the flagged folders and the others exclude them; with it disabled there is no such condition,
// and flagged folders appear among the rest. The memo folder is treated alike, but only when its
// name is set.
OVPredicate OVFolderViewController::fetchPredicate() const
{
    // A folder stored without the flag is no document group.
    QList<OVPredicate> parts{OVPredicate::predicateWithFormat(QStringLiteral("(documentGroup == nil) || (documentGroup == NO)"))};
    const OVDocumentModuleKind kind = m_configurator ? m_configurator->moduleKind() : OVDocumentModuleKind::documentation;
    if (folderBrowserModuleEnabled(QStringLiteral("moduleNotices"))) {
        const OVPredicate notices = OVPredicate::predicateWithFormat(QStringLiteral("(isNoticesSubfolder != nil ) && (isNoticesSubfolder == %@)"), {true});
        parts << (kind == OVDocumentModuleKind::notices ? notices : OVPredicate::notPredicate(notices));
    }
    const QString memoName = OVPreferences::sharedInstance()->memoFolderName();
    if (folderBrowserModuleEnabled(QStringLiteral("moduleMemo")) && !memoName.isEmpty()) {
        const OVPredicate memo = OVPredicate::predicateWithFormat(QStringLiteral("(memoFolder != nil) && (memoFolder == %@)"), {memoName});
        parts << (kind == OVDocumentModuleKind::memo ? memo : OVPredicate::notPredicate(memo));
    }
    // A pushed screen fetches its own folder, not the children: that folder becomes the single
    // section and its sub-folders the rows. Without an ID the top-level folders are fetched.
    if (!m_currentFolderID.isEmpty())
        parts << OVPredicate::predicateWithFormat(QStringLiteral("(folderID == %@)"), {m_currentFolderID});
    else
        parts << OVPredicate::predicateWithFormat(QStringLiteral("(parentFolder == nil)"));
    return OVPredicate::andPredicate(parts);
}

// Fetched at first use and then kept for the life of the screen, so module, memo name and folder
// ID count as they are at that moment. Without a context nothing is kept and the next call tries
// again.
OVFetchedResultsController *OVFolderViewController::fetchedResultsController()
{
    if (m_fetchedResultsController)
        return m_fetchedResultsController.get();
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    if (!context)
        return nullptr;
    OVFetchRequest request = Folder::fetchRequest();
    request.setPredicate(fetchPredicate());
    request.setSortDescriptors({OVSortDescriptor(QStringLiteral("folderName"), true, true)});
    m_fetchedResultsController = std::make_unique<OVFetchedResultsController>(request, context, QStringLiteral("folderName"));
    m_fetchedResultsController->setDelegate(this);
    OVError error;
    if (!m_fetchedResultsController->performFetch(&error))
        OVLog::error(QStringLiteral("Folder browser: the folders could not be fetched: ") + error.description());
    return m_fetchedResultsController.get();
}

// Turns the fetched folders into the sections shown. It works from the objects and not from the
// controller's own sections, so two folders of the same name still get a section each.
void OVFolderViewController::ensureSectionInfo()
{
    OVFetchedResultsController *controller = fetchedResultsController();
    QList<Folder *> folders;
    if (controller) {
        for (OVManagedObject *object : controller->fetchedObjects()) {
            auto *folder = dynamic_cast<Folder *>(object);
            // Sub-folders of a document group are left out, which the predicate does not do: it
            // tests only the folder's own flag.
            if (folder && !(folder->parentFolder() && folder->parentFolder()->documentGroup()))
                folders << folder;
        }
    }
    // With no change reported and the same count, the present infos stay, and with them which
    // sections are open. A rebuild makes new infos, and their open state is lost.
    if (!m_sectionsChanged && m_sectionInfoArray.size() == folders.size())
        return;
    m_sectionsChanged = false;
    QCollator collator;
    // Numbers within names compare by value, so "Part 2" comes before "Part 10". Names that
    // compare equal keep the order of the fetch.
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(folders.begin(), folders.end(), [&](Folder *a, Folder *b) { return collator.compare(a->folderName(), b->folderName()) < 0; });
    m_sectionInfoArray.clear();
    for (Folder *folder : folders) {
        auto info = std::make_shared<SectionInfo>();
        info->setFolder(folder);
        for (unsigned i = 0; i < folder->numberOfFolders(); ++i)
            info->insertObjectInRowHeightsAtIndex(cFolderRowHeight, i);
        m_sectionInfoArray << info;
    }
}

// The folders in the order of the sections, so an index into this list is also a section index.
QList<Folder *> OVFolderViewController::sectionFolders()
{
    ensureSectionInfo();
    QList<Folder *> folders;
    for (const auto &info : std::as_const(m_sectionInfoArray))
        folders << asFolder(info->folder());
    return folders;
}

QList<Folder *> OVFolderViewController::subfoldersForFolder(Folder *folder)
{
    QList<Folder *> folders = Folder::visibleFoldersInFolder(folder);
    std::sort(folders.begin(), folders.end(), [](Folder *a, Folder *b) { return a->folderName() < b->folderName(); });
    return folders;
}

// Each cell asks for the whole list of its section, so it is fetched and sorted once per folder
// ID. The cache is emptied when a version is confirmed and when the fetched folders change.
QList<Folder *> OVFolderViewController::cachedSubfolders(Folder *folder)
{
    if (!folder)
        return {};
    auto it = m_subfoldersCache.find(folder->folderID());
    if (it == m_subfoldersCache.end())
        it = m_subfoldersCache.insert(folder->folderID(), subfoldersForFolder(folder));
    return it.value();
}

// Brings the section infos up to date; the row, cell and header methods index the array without
// doing so themselves.
int OVFolderViewController::numberOfSectionsInTableView(OVTableView *)
{
    ensureSectionInfo();
    return int(m_sectionInfoArray.size());
}

int OVFolderViewController::numberOfRowsInSection(OVTableView *, int section)
{
    // value() gives a null pointer for an index out of range, so a section that has gone counts as
    // empty. A closed section has no rows either.
    const std::shared_ptr<SectionInfo> info = m_sectionInfoArray.value(section);
    if (!info || !info->open())
        return 0;
    return int(Folder::numberOfVisibleFoldersInFolder(asFolder(info->folder())));
}

int OVFolderViewController::heightForRowAtIndexPath(OVTableView *, const OVIndexPath &) { return cFolderRowHeight; }
int OVFolderViewController::heightForHeaderInSection(OVTableView *, int) { return cFolderRowHeight; }

void OVFolderViewController::willDisplayHeaderView(OVTableView *, QWidget *view, int)
{
    // The header is tapped to open and close its section.
    if (view)
        view->setAttribute(Qt::WA_TransparentForMouseEvents, false);
}

// A reused cell still carries the state of its former row, so folder and tint are set each time. A
// row beyond the sub-folders gets a null folder.
OVTableCell *OVFolderViewController::cellForRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath)
{
    auto *cell = qobject_cast<FolderViewCell *>(tableView->dequeueReusableCellWithIdentifier(QStringLiteral("FolderViewCell")));
    if (!cell)
        cell = new FolderViewCell;
    const std::shared_ptr<SectionInfo> info = m_sectionInfoArray.value(indexPath.section);
    Folder *folder = info ? cachedSubfolders(asFolder(info->folder())).value(indexPath.row) : nullptr;
    cell->setNotificationName(Document::structureDidChangeNotification());
    cell->setFolder(folder);
    OVThemeManager *themes = OVThemeManager::sharedThemeManager();
    // White icons only while the night theme is the current one; with another theme or none they
    // are black.
    cell->setIconTint(themes->currentTheme() && themes->currentTheme() == themes->nightTheme() ? QColor(Qt::white) : QColor(Qt::black));
    if (OVUITheme *theme = themes->currentTheme())
        cell->setBackgroundColor(theme->colorForName(QStringLiteral("tableFolderBackgroundColor")));
    // The chosen row is marked again here, since a reload configures the cells anew.
    if (m_openIndexPath && *m_openIndexPath == indexPath)
        cell->setSelected(true, false);
    return cell;
}

QWidget *OVFolderViewController::viewForHeaderInSection(OVTableView *tableView, int section)
{
    const std::shared_ptr<SectionInfo> info = m_sectionInfoArray.value(section);
    if (!info)
        return nullptr;
    Folder *folder = asFolder(info->folder());
    // The table deletes its header views at every reload: each reload gets a new one.
    auto *header = new OVSectionHeaderView(QRect(0, 0, tableView->width(), cFolderRowHeight), folder ? folder->folderMenuName() : QString(),
                                           section, Folder::hasVisibleFoldersInFolder(folder), this, this);
    // The info keeps the header so that opening or closing the section can turn its arrow at once,
    // before any reload.
    info->setHeaderView(header);
    header->setOpened(info->open());
    header->setFolder(folder);
    header->setNotificationName(Document::structureDidChangeNotification());
    header->setSectionIndex(section);
    // True only for a lone, closed section that the user has not folded by hand. Without
    // m_loneRootFolded the folder would spring open again at the reload that follows the fold.
    if (section == m_sectionInfoArray.size() - 1 && m_sectionInfoArray.size() == 1 && !info->open() && !m_loneRootFolded)
        openSingleRootFolder();
    return header;
}

void OVFolderViewController::openSingleRootFolder()
{
    // A lone top-level folder shows itself open; the active folder stays as it is.
    const std::shared_ptr<SectionInfo> info = m_sectionInfoArray.value(0);
    if (!info || info->open())
        return;
    info->setOpen(true);
    if (info->headerView())
        info->headerView()->setOpened(true);
    m_openSectionIndex = 0;
    // This runs while the table is asking for its headers, so the reload that brings in the rows
    // is queued until that has ended.
    QMetaObject::invokeMethod(this, [this] { m_tableView->reloadData(); }, Qt::QueuedConnection);
}

// Changes only the state and the arrow. The rows follow when the caller reloads, so several
// sections can change before one reload.
void OVFolderViewController::openSectionAtIndex(int section, bool animated)
{
    Q_UNUSED(animated);
    const std::shared_ptr<SectionInfo> info = m_sectionInfoArray.value(section);
    if (!info)
        return;
    info->setOpen(true);
    if (info->headerView())
        info->headerView()->setOpened(true);
}

void OVFolderViewController::closeSectionAtIndex(int section, bool animated)
{
    Q_UNUSED(animated);
    const std::shared_ptr<SectionInfo> info = m_sectionInfoArray.value(section);
    if (!info)
        return;
    info->setOpen(false);
    if (info->headerView())
        info->headerView()->setOpened(false);
}

// A tap on a folder's name. On a pushed screen it only makes the folder active; on the first
// screen it opens a closed section, or selects the folder of an open one.
void OVFolderViewController::sectionHeaderView(OVSectionHeaderView *header, int sectionIndex)
{
    const std::shared_ptr<SectionInfo> info = m_sectionInfoArray.value(sectionIndex);
    if (!info)
        return;
    if (stackDepth() > 1) {
        m_openSectionIndex = sectionIndex;
        m_openIndexPath.reset();
        m_tableView->reloadData();
        setActiveFolder(asFolder(info->folder()));
        return;
    }
    Q_UNUSED(header);
    // A tap on the folder itself lists its own documents, sub-folders or not: it never folds
    // the section away (that is the arrow's), so a folder with sub-folders can be chosen too.
    if (!info->open()) {
        sectionHeaderViewDidOpenSectionIndex(sectionIndex);
        return;
    }
    // The folder itself is now the choice, so no sub-folder row may stay selected beside it.
    m_openIndexPath.reset();
    for (const OVIndexPath &selected : m_tableView->indexPathsForSelectedRows())
        m_tableView->deselectRowAtIndexPath(selected, false);
    m_openSectionIndex = sectionIndex;
    // Raised around the call, because the manager's signal leads back to openFolder. There the
    // path [A] at depth 1 would rebuild the stack; with the flag it changes nothing.
    m_openFolderIsAlreadySelected = true;
    setActiveFolder(asFolder(info->folder()));
    m_openFolderIsAlreadySelected = false;
}

// A tap on the arrow folds and unfolds. On a pushed screen there is no folding, and it counts as a
// tap on the folder.
void OVFolderViewController::sectionHeaderViewDidTapDisclosure(OVSectionHeaderView *header, int sectionIndex)
{
    const std::shared_ptr<SectionInfo> info = m_sectionInfoArray.value(sectionIndex);
    if (!info)
        return;
    if (stackDepth() > 1) {
        sectionHeaderView(header, sectionIndex);
        return;
    }
    // Worked out before the section is toggled: true when a lone section is about to be folded,
    // false again when it is unfolded.
    m_loneRootFolded = info->open() && m_sectionInfoArray.size() == 1;
    if (!info->open())
        sectionHeaderViewDidOpenSectionIndex(sectionIndex);
    else
        sectionHeaderViewDidCloseSectionIndex(sectionIndex);
}

// The section must exist; the callers here test its info first. Opening a section also makes its
// folder the active one.
void OVFolderViewController::sectionHeaderViewDidOpenSectionIndex(int section)
{
    m_openIndexPath.reset();
    // One batch: the new section opens and the open one closes in the same reload.
    openSectionAtIndex(section, true);
    // Closes the section opened before, unless it is this one. m_openSectionIndex therefore may
    // only take the new index afterwards.
    if (m_openSectionIndex != notFound && m_openSectionIndex != section)
        closeSectionAtIndex(int(m_openSectionIndex), true);
    m_tableView->reloadData();
    m_openSectionIndex = section;
    m_openFolderIsAlreadySelected = true;
    setActiveFolder(asFolder(m_sectionInfoArray.value(section)->folder()));
    m_openFolderIsAlreadySelected = false;
}

void OVFolderViewController::sectionHeaderViewDidCloseSectionIndex(int section)
{
    m_openIndexPath.reset();
    closeSectionAtIndex(section, true);
    m_tableView->reloadData();
    m_openSectionIndex = notFound;
    Folder *folder = asFolder(m_sectionInfoArray.value(section)->folder());
    // Folding a top-level folder leaves no folder active. A section that has a parent folder keeps
    // the active folder as it was.
    if (folder && !folder->parentFolder())
        setActiveFolder(nullptr);
}

// Makes the row's folder active. A folder with sub-folders gets its own screen by way of the
// signal; one without stays selected here.
void OVFolderViewController::didSelectRowAtIndexPath(OVTableView *, const OVIndexPath &indexPath)
{
    m_openIndexPath = indexPath;
    auto *cell = qobject_cast<FolderViewCell *>(m_tableView->cellForRowAtIndexPath(indexPath));
    Folder *folder = cell ? asFolder(cell->folder()) : nullptr;
    if (!folder)
        return;
    const bool hasSubfolders = Folder::hasVisibleFoldersInFolder(folder);
    if (hasSubfolders) {
        // The folder opens on a screen of its own; no row stays selected here.
        for (const OVIndexPath &selected : m_tableView->indexPathsForSelectedRows())
            m_tableView->deselectRowAtIndexPath(selected, false);
        m_openIndexPath.reset();
    }
    // The flag stops a rebuild but not a push. From the first screen the path [A, B] has 2 folders
    // at depth 1: with sub-folders in B a screen is pushed, without them nothing moves and the row
    // stays selected.
    m_openFolderIsAlreadySelected = true;
    setActiveFolder(folder);
    m_openFolderIsAlreadySelected = false;
}

// The one way from a tap to the rest of the program. Without a manager the tap has no further
// effect.
void OVFolderViewController::setActiveFolder(Folder *folder)
{
    if (m_documentManager)
        m_documentManager->setActiveFolder(folder);
}

// Searched afresh at each call, as the screen can be put into a stack or taken out of it. Null
// when it stands alone.
OVNavigationController *OVFolderViewController::navigationController() const
{
    for (QWidget *widget = parentWidget(); widget; widget = widget->parentWidget()) {
        if (auto *navigation = qobject_cast<OVNavigationController *>(widget))
            return navigation;
    }
    return nullptr;
}

// A screen without a navigation controller counts as depth 1, so it behaves like the first screen.
int OVFolderViewController::stackDepth() const
{
    OVNavigationController *navigation = navigationController();
    return navigation ? int(navigation->viewControllers().size()) : 1;
}

// Every screen of the stack is connected to the manager and gets the signal. Only one acts on it:
// the root when it is alone, otherwise the top one.
void OVFolderViewController::openFolder(Folder *folder)
{
    // Taken before the root replaces its current folder, because the comparison further down needs
    // the folder shown until now.
    Folder *previous = m_currentFolder;
    OVNavigationController *navigation = navigationController();
    const bool isTop = !navigation || navigation->topViewController() == this;
    const bool isRoot = !navigation || navigation->rootViewController() == this;
    // A pushed screen keeps the folder it stands for; the root follows every folder.
    if (isRoot) {
        m_currentFolder = folder;
    }
    if (!folder) {
        m_openFolderIsAlreadySelected = false;
        return;
    }
    const int depth = stackDepth();
    // Opening a path may pop this screen off the stack and delete it.
    QPointer<OVFolderViewController> self(this);
    if (depth == 1 && isRoot) {
        openFolderForTotalFolderPath(folder);
    } else if (depth > 1 && isTop) {
        Folder *shown = previous ? previous : m_currentFolder;
        // Among top-level folders without sub-folders there is nothing to navigate for on a pushed
        // screen. It acts when the new folder has sub-folders, or when the new or the shown one is
        // itself a sub-folder.
        if (Folder::hasVisibleFoldersInFolder(folder) || folder->isSubFolder() || (shown && shown->isSubFolder())) {
            // With the screen of B on top and its parent A becoming active, B is among A's
            // sub-folders and the top screen is popped. If the folder shown is already the active
            // one, the stack stays as it is.
            if (shown && Folder::visibleFoldersInFolder(folder).contains(shown)) {
                // The active folder moved one level up: back to the screen that shows it.
                if (QWidget *popped = navigation->popViewControllerAnimated(false))
                    popped->deleteLater();
            } else if (!shown || !shown->isEqualToFolder(folder)) {
                openFolderForTotalFolderPath(folder);
            }
        }
    }
    // The guard is tested because writing the flag would touch a deleted object if the navigation
    // above has removed this screen.
    if (self)
        m_openFolderIsAlreadySelected = false;
}

// The names from the top level down to the folder: C inside B inside A gives [A, B, C]. The depth
// limit and the visited set end the walk even if the parents form a loop.
QStringList OVFolderViewController::resourceComponentsOfFolder(Folder *folder)
{
    QStringList names;
    QSet<const Folder *> visited;
    for (Folder *f = folder; f && names.size() < Folder::maxFolderDepth && !visited.contains(f); f = f->parentFolder()) {
        visited.insert(f);
        // An empty name is only logged and still takes its place in the list.
        if (f->folderName().isEmpty())
            OVLog::info(QStringLiteral("resourceComponentsOfFolder: %1 contains empty folder name").arg(f->folderID()));
        names.prepend(f->folderName());
    }
    return names;
}

// Walks down from the top-level folders, matching one name per level; the first folder of that
// name wins. Nothing opens when no name matches.
void OVFolderViewController::openFolderForTotalFolderPath(Folder *folder)
{
    const QStringList names = resourceComponentsOfFolder(folder);
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    QList<Folder *> level = context ? CoreDataHelper::rootFoldersInContext(context) : QList<Folder *>();
    QList<Folder *> path;
    QSet<const Folder *> visited;
    for (const QString &name : names) {
        const auto match = std::find_if(level.cbegin(), level.cend(), [&](Folder *f) { return f->folderName() == name; });
        // A name without a match is passed over and the next is looked for on the same level. If A
        // is not among the top-level folders, B is searched for there too.
        if (match == level.cend() || visited.contains(*match))
            continue;
        visited.insert(*match);
        path << *match;
        level = Folder::visibleFoldersInFolder(*match);
    }
    if (!path.isEmpty())
        openFolderPathArray(path);
}

// Opens the sections whose folder lies on the path and closes the others, then reloads once. The
// infos have to be current first, or the indices could belong to an older list.
void OVFolderViewController::openSectionsInPath(const QList<Folder *> &path)
{
    ensureSectionInfo();
    for (int i = 0; i < m_sectionInfoArray.size(); ++i) {
        const bool inPath = folderIsInPath(asFolder(m_sectionInfoArray.at(i)->folder()), path);
        if (inPath) {
            openSectionAtIndex(i, false);
            m_openSectionIndex = i;
        } else {
            closeSectionAtIndex(i, false);
        }
    }
    m_tableView->reloadData();
}

// Compares the path's length n with the stack's depth d. When the path is shorter than the stack,
// or more than one level longer, the stack is rebuilt; in between one push may do.
void OVFolderViewController::openFolderPathArray(const QList<Folder *> &path)
{
    const int n = int(path.size());
    const int d = stackDepth();
    Folder *last = path.isEmpty() ? nullptr : path.last();
    if (d > n) {
        rebuildStack(path);
    } else if (n <= d + 1) {
        // At depth 1 the path [A, B] pushes a screen for B if B has sub-folders. With n equal to d
        // the stack is already as deep as the path, so a push would put the folder one level too
        // low.
        if (last && last->isSubFolder() && Folder::hasVisibleFoldersInFolder(last) && n != d) {
            if (OVNavigationController *navigation = navigationController())
                navigation->pushViewController(folderViewControllerForFolder(last), true);
        } else if (!m_openFolderIsAlreadySelected) {
            // After a tap the flag is set and the screen already shows the choice; a change from
            // elsewhere has to be brought into view.
            rebuildStack(path);
        }
    } else {
        rebuildStack(path);
    }
}

// Goes back to the root and builds the stack up again along the path. Without a navigation
// controller there is only this table, so its sections are all that can be set.
void OVFolderViewController::rebuildStack(const QList<Folder *> &path)
{
    OVNavigationController *navigation = navigationController();
    if (!navigation) {
        openSectionsInPath(path);
        return;
    }
    // Popping may take this screen away: from here on only the root is used.
    auto *root = qobject_cast<OVFolderViewController *>(navigation->rootViewController());
    navigation->popToRootViewControllerAnimated(false);
    if (!root)
        return;
    root->openSectionsInPath(path);
    // A screen for every folder of the path below the top level that has subfolders of its own.
    for (Folder *folder : path) {
        // Top-level folders are sections of the root, and folders without sub-folders are rows of
        // their parent's screen. For [A, B, C] with nothing below C, only B gets a screen.
        if (!folder->parentFolder() || !Folder::hasVisibleFoldersInFolder(folder))
            continue;
        OVFolderViewController *screen = root->folderViewControllerForFolder(folder);
        screen->openSectionsInPath(path);
        navigation->pushViewController(screen, false);
    }
}

// Makes a screen for one folder, with the same configurator and manager. It has no parent until
// the navigation controller takes it, so callers must push it.
OVFolderViewController *OVFolderViewController::folderViewControllerForFolder(Folder *folder)
{
    auto *screen = new OVFolderViewController;
    // Folder and ID are set before the configurator: updateTitle leaves a screen with a folder
    // alone, and the predicate needs the ID at the first fetch.
    screen->m_currentFolder = folder;
    screen->m_currentFolderID = folder ? folder->folderID() : QString();
    screen->setConfigurator(m_configurator);
    screen->setDocumentManager(m_documentManager);
    if (!folder)
        screen->m_title = OVLocalizedString("Library");
    return screen;
}

// Shows the folder a document lies in without making that folder active. The path runs from the
// root, and anything below the depth limit is cut off.
void OVFolderViewController::openContainingFolderForDocument(Document *document)
{
    if (!document)
        return;
    const QList<Folder *> path = document->totalPathAsFolderArraySortedFromRoot(true);
    if (!path.isEmpty())
        openFolderPathArray(path.mid(0, Folder::maxFolderDepth));
}

void OVFolderViewController::refreshCurrentFolder() { m_tableView->reloadData(); }

void OVFolderViewController::updateColorScheme()
{
    // Marked first, so that showEvent finds the look current and does not colour the table a
    // second time.
    m_appliedLook.markApplied(this);
    if (OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme())
        theme->customizeFolderTableView(m_tableView);
    // The reload makes the rows anew, so the chosen one is remembered and selected again
    // afterwards.
    const std::optional<OVIndexPath> selected = m_openIndexPath;
    m_tableView->reloadData();
    if (selected)
        m_tableView->selectRowAtIndexPath(*selected);
}

// Makes ensureSectionInfo rebuild even when the count stays the same, as when one folder comes and
// another goes in one change.
void OVFolderViewController::controllerWillChangeContent(OVFetchedResultsController *) { m_sectionsChanged = true; }

// Sections are keyed by folder name, so this means a name has come or gone. Pushed screens may
// stand for a folder it concerns, so the stack goes back to the root.
void OVFolderViewController::controllerDidChangeSection(OVFetchedResultsController *, const OVFetchedResultsSectionInfo &, int, ChangeType)
{
    OVNavigationController *navigation = navigationController();
    if (navigation && navigation->viewControllers().size() >= 2)
        navigation->popToRootViewControllerAnimated(false);
}

// Indices, cached sub-folders and section infos all refer to the former list, so they are dropped
// together before the reload. The active folder is cleared with them, and a lone folder that was
// folded by hand may open by itself again.
void OVFolderViewController::controllerDidChangeContent(OVFetchedResultsController *)
{
    m_openIndexPath.reset();
    m_openSectionIndex = notFound;
    m_subfoldersCache.clear();
    m_sectionInfoArray.clear();
    m_sectionsChanged = true;
    m_loneRootFolded = false;
    setActiveFolder(nullptr);
    m_tableView->reloadData();
}
