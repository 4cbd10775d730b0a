#include "transfer/area/screens/OVTransferFolderViewController.h"

#include "transfer/area/OVTransferNameOrder.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "ui/FolderViewCell.h"
#include "ui/OVCustomSplitViewControllerProtocol.h"
#include "ui/OVNavigationController.h"
#include "ui/OVNavigationItem.h"
#include "ui/OVSectionHeaderView.h"
#include "ui/OVTableView.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int kTransferFolderRowHeight = 55;
}

OVTransferFolderViewController::OVTransferFolderViewController(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("OVTransferFolderViewController"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tableView = new OVTableView(this);
    m_tableView->setObjectName(QStringLiteral("transferFolderTableView"));
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    m_tableView->registerCellFactory(QStringLiteral("FolderViewCell"),
                                     [](const QString &identifier) -> OVTableCell * { return new FolderViewCell(identifier); });
    layout->addWidget(m_tableView);
}

OVTransferFolderViewController::~OVTransferFolderViewController()
{
    for (const auto &connection : std::as_const(m_managerConnections))
        disconnect(connection);
    OVNotificationCenter::defaultCenter()->removeObserver(this);
    // Rows and headers go before the nodes they count, while this screen can still answer.
    m_tableView->setDataSource(nullptr);
    m_tableView->setDelegate(nullptr);
    delete m_tableView;
    m_tableView = nullptr;
}

void OVTransferFolderViewController::setFolderManager(OVFolderManager *folderManager)
{
    if (m_folderManager == folderManager)
        return;
    for (const auto &connection : std::as_const(m_managerConnections))
        disconnect(connection);
    m_managerConnections.clear();
    m_folderManager = folderManager;
    observeFolderManager();
}

void OVTransferFolderViewController::observeFolderManager()
{
    if (!m_folderManager)
        return;
    m_managerConnections.append(connect(m_folderManager, &OVFolderManager::activeFolderChanged, this,
                                        [this](const OVFolderTransferPtr &) { activeFolderDidChange(); }));
    m_managerConnections.append(connect(m_folderManager, &OVFolderManager::lastModifiedFolderChanged, this,
                                        [this](const OVFolderTransferPtr &folder) { lastModifiedFolderDidChange(folder); }));
}

void OVTransferFolderViewController::loadViewIfNeeded()
{
    if (m_viewLoaded)
        return;
    m_viewLoaded = true;
    viewDidLoad();
}

void OVTransferFolderViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    loadViewIfNeeded();
    m_wasInStack = navigationController() != nullptr;
}

bool OVTransferFolderViewController::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    // Popped off its stack (the stack lets go of it): the level above becomes active again.
    if (event->type() == QEvent::ParentChange && m_wasInStack && !navigationController() && m_folderManager) {
        m_wasInStack = false;
        const QList<OVFolderTransferPtr> sections = sectionFolders();
        if (sections.size() == 1 && isNestedMode() && sections.first()->parentFolderNode())
            m_folderManager->setActiveFolder(sections.first()->parentFolderNode());
    }
    return handled;
}

void OVTransferFolderViewController::viewDidLoad()
{
    m_rootFolder = m_folderManager ? m_folderManager->activeFolder() : nullptr;
    m_sectionsBuilt = false;
    m_openSectionIndex = isNestedMode() ? 0 : noSection;
    if (m_rootFolder && !m_rootFolder->parentFolderNode())
        setTitle(m_rootFolder->displayName());
    else if (m_rootFolder)
        setTitle(m_rootFolder->folderName());
    updateViewTheme();
    updateToolBar();
    QPointer<OVTransferFolderViewController> self(this);
    OVNotificationCenter::defaultCenter()->addObserver(this, OVThemeManager::colorSchemaChangedNotification(), [self](const OVNotification &) {
        if (!self)
            return;
        self->updateViewTheme();
        self->reloadTable();
    });
    reloadTable();
}

void OVTransferFolderViewController::setTitle(const QString &title)
{
    m_title = title;
    setWindowTitle(title);
    OVNavigationItem::navigationItemOf(this)->setTitle(title);
}

bool OVTransferFolderViewController::isCompactLayout() const
{
    const QWidget *reference = window() ? window() : this;
    return reference->width() < 500 && reference->height() >= 500;
}

bool OVTransferFolderViewController::sameFolder(const OVFolderTransferPtr &a, const OVFolderTransferPtr &b)
{
    return a && b && a->url() == b->url();
}

QList<OVFolderTransferPtr> OVTransferFolderViewController::sortedByName(QList<OVFolderTransferPtr> folders)
{
    std::stable_sort(folders.begin(), folders.end(), [&](const OVFolderTransferPtr &a, const OVFolderTransferPtr &b) {
        return OVTransferNameOrder::less(a->folderName(), b->folderName());
    });
    return folders;
}

void OVTransferFolderViewController::rebuildSections()
{
    m_sectionsBuilt = false;
}

QList<OVFolderTransferPtr> OVTransferFolderViewController::sectionFolders()
{
    if (!m_sectionsBuilt) {
        m_sectionsBuilt = true;
        m_sectionFolders.clear();
        m_sectionInfoArray.clear();
        if (m_rootFolder)
            m_sectionFolders = isNestedMode() ? QList<OVFolderTransferPtr>{m_rootFolder} : sortedByName(m_rootFolder->subFolderNodes());
        for (int section = 0; section < m_sectionFolders.size(); ++section) {
            auto info = std::make_shared<SectionInfo>();
            info->setFolder(m_sectionFolders.at(section).get());
            info->setOpen(isNestedMode() || m_openSectionIndex == section);
            m_sectionInfoArray.append(info);
        }
    }
    return m_sectionFolders;
}

QList<std::shared_ptr<SectionInfo>> OVTransferFolderViewController::sectionInfoArray()
{
    sectionFolders();
    return m_sectionInfoArray;
}

bool OVTransferFolderViewController::sectionShowsRows(int section) const
{
    if (isNestedMode())
        return true;
    const OVFolderTransferPtr folder = m_sectionFolders.value(section);
    const OVFolderTransferPtr active = m_folderManager ? m_folderManager->activeFolder() : nullptr;
    if (!folder || !active)
        return false;
    return sameFolder(folder, active) || sameFolder(folder, active->parentFolderNode());
}

QList<OVFolderTransferPtr> OVTransferFolderViewController::rowFolders(int section)
{
    const QList<OVFolderTransferPtr> sections = sectionFolders();
    if (section < 0 || section >= sections.size() || !sectionShowsRows(section))
        return {};
    const QList<OVFolderTransferPtr> rows = sortedByName(sections.at(section)->subFolderNodes());
    return rows;
}

void OVTransferFolderViewController::reloadTable()
{
    // The rows mark the active folder's row again as they are made.
    m_openIndexPath.reset();
    m_tableView->reloadData();
}

OVNavigationController *OVTransferFolderViewController::navigationController() const
{
    return OVNavigationController::navigationControllerOf(this);
}

bool OVTransferFolderViewController::isTopOfNavigationStack() const
{
    OVNavigationController *navigation = navigationController();
    return !navigation || navigation->topViewController() == this;
}

bool OVTransferFolderViewController::hasScreensAbove() const
{
    OVNavigationController *navigation = navigationController();
    if (!navigation)
        return false;
    const QList<QWidget *> stack = navigation->viewControllers();
    const qsizetype index = stack.indexOf(const_cast<OVTransferFolderViewController *>(this));
    return index >= 0 && index < stack.size() - 1;
}

void OVTransferFolderViewController::popBackToThis()
{
    OVNavigationController *navigation = navigationController();
    if (!navigation)
        return;
    while (navigation->topViewController() && navigation->topViewController() != this && navigation->viewControllers().size() > 1) {
        // A level taken away for a re-read leaves the active folder as this screen set it.
        if (auto *level = qobject_cast<OVTransferFolderViewController *>(navigation->topViewController()))
            level->m_wasInStack = false;
        QWidget *popped = navigation->popViewControllerAnimated(true);
        if (!popped)
            break;
        popped->deleteLater();
    }
}

void OVTransferFolderViewController::openFolder(const OVFolderTransferPtr &folder)
{
    if (!folder || !m_folderManager)
        return;
    m_folderManager->setActiveFolder(folder);
    if (folder->subFolderNodes().isEmpty())
        return;
    if (OVNavigationController *navigation = navigationController()) {
        OVTransferFolderViewController *next = nextFolderViewController();
        next->loadViewIfNeeded();
        navigation->pushViewController(next, true);
    }
}

OVTransferFolderViewController *OVTransferFolderViewController::nextFolderViewController()
{
    auto *next = new OVTransferFolderViewController;
    next->setFolderManager(m_folderManager);
    next->setSplitViewControllerDelegate(m_splitViewControllerDelegate);
    return next;
}

// Table.

int OVTransferFolderViewController::numberOfSectionsInTableView(OVTableView *) { return int(sectionFolders().size()); }

int OVTransferFolderViewController::numberOfRowsInSection(OVTableView *, int section) { return int(rowFolders(section).size()); }

OVTableCell *OVTransferFolderViewController::cellForRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath)
{
    const QList<OVFolderTransferPtr> rows = rowFolders(indexPath.section);
    const OVFolderTransferPtr folder = rows.value(indexPath.row);
    auto *cell = qobject_cast<FolderViewCell *>(tableView->dequeueReusableCellWithIdentifier(QStringLiteral("FolderViewCell")));
    if (!cell)
        cell = new FolderViewCell;
    cell->setNotificationName(OVFolderManager::structureDidChangeNotification());
    if (folder)
        cell->nameLabel()->setText(folder->folderName());
    cell->setFolder(folder.get());
    OVThemeManager *themes = OVThemeManager::sharedThemeManager();
    cell->setIconTint(themes->isDayMode() ? QColor(Qt::black) : QColor(Qt::white));
    cell->updateColorScheme();
    cell->setBackgroundColor(tableView->palette().color(QPalette::Base));
    const OVFolderTransferPtr active = m_folderManager ? m_folderManager->activeFolder() : nullptr;
    if (sameFolder(folder, active)) {
        m_openIndexPath = indexPath;
        cell->setSelected(true, false);
    }
    return cell;
}

int OVTransferFolderViewController::heightForRowAtIndexPath(OVTableView *, const OVIndexPath &) { return kTransferFolderRowHeight; }

int OVTransferFolderViewController::heightForHeaderInSection(OVTableView *, int) { return kTransferFolderRowHeight; }

void OVTransferFolderViewController::willDisplayHeaderView(OVTableView *, QWidget *view, int)
{
    // The list lets the mouse through its headers; a folder's header is clicked to choose it.
    if (view)
        view->setAttribute(Qt::WA_TransparentForMouseEvents, false);
}

QWidget *OVTransferFolderViewController::viewForHeaderInSection(OVTableView *tableView, int section)
{
    const std::shared_ptr<SectionInfo> info = sectionInfoArray().value(section);
    const OVFolderTransferPtr folder = m_sectionFolders.value(section);
    if (!info || !folder)
        return nullptr;
    // The table deletes its header views at every reload: each reload gets a new one.
    auto *header = new OVSectionHeaderView(QRect(0, 0, tableView->width(), kTransferFolderRowHeight), folder->folderName(), section,
                                           !folder->subFolderNodes().isEmpty(), this, nullptr);
    header->setObjectName(QStringLiteral("transferSection_%1").arg(folder->folderName()));
    info->setHeaderView(header);
    header->setOpened(isNestedMode() || sectionShowsRows(section));
    header->setFolder(folder.get());
    header->setNotificationName(OVFolderManager::structureDidChangeNotification());
    header->setFocusPolicy(Qt::StrongFocus);
    header->installEventFilter(this);
    return header;
}

bool OVTransferFolderViewController::eventFilter(QObject *watched, QEvent *event)
{
    auto *header = qobject_cast<OVSectionHeaderView *>(watched);
    if (!header)
        return QWidget::eventFilter(watched, event);
    // The header's own buttons take their clicks themselves; what reaches the header is a click
    // on its name or its free space.
    static const char *const doubleClicked = "ovHeaderDoubleClicked";
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            return true;
        break;
    case QEvent::MouseButtonDblClick:
        // The first click of the pair chose the folder; the second one does not undo it.
        header->setProperty(doubleClicked, true);
        return true;
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        if (header->property(doubleClicked).toBool()) {
            header->setProperty(doubleClicked, false);
            return true;
        }
        if (header->rect().contains(mouse->position().toPoint()))
            header->disclosureAction();
        return true;
    }
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
            header->disclosureAction();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void OVTransferFolderViewController::didSelectRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath)
{
    const OVFolderTransferPtr folder = rowFolders(indexPath.section).value(indexPath.row);
    if (!folder || !m_folderManager)
        return;
    if (m_openIndexPath && *m_openIndexPath == indexPath) {
        // The open row again: the folder is left for its parent.
        m_openIndexPath.reset();
        tableView->deselectRowAtIndexPath(indexPath, true);
        if (folder->parentFolderNode())
            m_folderManager->setActiveFolder(folder->parentFolderNode());
        return;
    }
    m_openIndexPath = indexPath;
    const bool pushes = !folder->subFolderNodes().isEmpty();
    openFolder(folder);
    if (pushes) {
        m_openIndexPath.reset();
        if (m_tableView)
            m_tableView->deselectRowAtIndexPath(indexPath, false);
    }
}

void OVTransferFolderViewController::sectionHeaderView(OVSectionHeaderView *header, int sectionIndex)
{
    if (isNestedMode())
        return;
    const bool opening = !(header ? header->opened() : sectionShowsRows(sectionIndex));
    if (opening)
        sectionHeaderViewDidOpenSectionIndex(sectionIndex);
    else
        sectionHeaderViewDidCloseSectionIndex(sectionIndex);
}

void OVTransferFolderViewController::sectionHeaderViewDidOpenSectionIndex(int section) { openSectionAtIndex(section); }

void OVTransferFolderViewController::sectionHeaderViewDidCloseSectionIndex(int section) { closeSectionAtIndex(section); }

void OVTransferFolderViewController::openSectionAtIndex(int section)
{
    const OVFolderTransferPtr folder = sectionFolders().value(section);
    if (!folder || !m_folderManager)
        return;
    m_openIndexPath.reset();
    for (int i = 0; i < m_sectionInfoArray.size(); ++i)
        m_sectionInfoArray.at(i)->setOpen(i == section);
    m_openSectionIndex = section;
    m_folderManager->setActiveFolder(folder);
    reloadTable();
}

void OVTransferFolderViewController::closeSectionAtIndex(int section)
{
    const OVFolderTransferPtr folder = sectionFolders().value(section);
    if (!folder || !m_folderManager)
        return;
    m_openIndexPath.reset();
    if (const std::shared_ptr<SectionInfo> info = m_sectionInfoArray.value(section))
        info->setOpen(false);
    m_openSectionIndex = noSection;
    if (folder->parentFolderNode())
        m_folderManager->setActiveFolder(folder->parentFolderNode());
    reloadTable();
}

// Keeping in step with the folder manager.

void OVTransferFolderViewController::activeFolderDidChange()
{
    if (m_viewLoaded && !isNestedMode())
        reloadTable();
    if (m_splitViewControllerDelegate && isCompactLayout())
        m_splitViewControllerDelegate->hideContentsViewAnimation();
}

void OVTransferFolderViewController::lastModifiedFolderDidChange(const OVFolderTransferPtr &modified)
{
    if (!m_viewLoaded || !modified || !m_rootFolder || !m_folderManager)
        return;
    const OVFolderTransferPtr parent = modified->parentFolderNode();
    const OVFolderTransferPtr grandParent = parent ? parent->parentFolderNode() : nullptr;
    if (sameFolder(modified, m_rootFolder)) {
        m_rootFolder = modified;
        m_folderManager->setActiveFolder(m_rootFolder);
        rebuildSections();
        if (!isNestedMode())
            m_openSectionIndex = noSection;
        reloadTable();
        if (hasScreensAbove() && !(isNestedMode() && m_rootFolder->subFolderNodes().isEmpty()))
            popBackToThis();
    } else if (sameFolder(parent, m_rootFolder)) {
        const OVFolderTransferPtr active = m_folderManager->activeFolder();
        if (active && modified->relativeFolderPath() == active->relativeFolderPath())
            m_folderManager->setActiveFolder(modified);
        rebuildSections();
        reloadTable();
        const OVFolderTransferPtr nowActive = m_folderManager->activeFolder();
        const bool activeHasSubs = nowActive && !nowActive->subFolderNodes().isEmpty();
        if (isTopOfNavigationStack() && isNestedMode() && activeHasSubs && !sameFolder(nowActive, m_rootFolder))
            openFolder(nowActive);
        else if (!isTopOfNavigationStack() && (!activeHasSubs || !isNestedMode()))
            popBackToThis();
    } else if (!isNestedMode() && sameFolder(grandParent, m_rootFolder)) {
        rebuildSections();
        if (modified->subFolderNodes().isEmpty()) {
            reloadTable();
            if (hasScreensAbove())
                popBackToThis();
        } else {
            if (m_openSectionIndex != noSection)
                reloadTable();
            if (m_openSectionIndex != noSection && isTopOfNavigationStack()) {
                m_folderManager->setActiveFolder(modified);
                openFolder(modified);
            }
        }
    }
}

void OVTransferFolderViewController::updateToolBar()
{
    OVNavigationItem *item = OVNavigationItem::navigationItemOf(this);
    if (m_splitViewControllerDelegate && isCompactLayout()) {
        if (m_splitViewControllerDelegate->isContentsVisible())
            m_splitViewControllerDelegate->showContentsFullScreen();
        if (QAction *hide = m_splitViewControllerDelegate->hideContentsButton())
            item->setRightBarButtonItems({hide});
        return;
    }
    item->setRightBarButtonItems({});
}

void OVTransferFolderViewController::updateViewTheme()
{
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    if (!theme)
        return;
    theme->customizeView(this);
    theme->customizeFolderTableView(m_tableView);
    update();
}
