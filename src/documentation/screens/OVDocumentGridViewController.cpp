#include "documentation/screens/OVDocumentGridViewController.h"

#include "authentication/OVAuthenticationController.h"
#include "core/OVDocumentTypes.h"
#include "core/OVLocalized.h"
#include "documentation/OVDocumentManager.h"
#include "documentation/OVDocumentViewControllerConfigurator.h"
#include "documentation/screens/OVDocumentSplitViewController.h"
#include "documentation/screens/OVDocumentViewControllerDelegate.h"
#include "documentation/sync/OVSynchronizeDocuments.h"
#include "model/Document.h"
#include "model/DocumentVersion.h"
#include "model/Folder.h"
#include "model/OVPersistency.h"
#include "module/OVModule.h"
#include "module/OVModuleIndexer.h"
#include "module/OVSyncState.h"
#include "module/OVSynchronizeModule.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/foundation/OVUserDefaults.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"
#include "ui/OVContextMenuController.h"
#include "ui/OVCustomSplitViewController.h"
#include "ui/OVSegmentedControl.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"
#include "ui/OVUIUtilities.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace {
constexpr qreal gridInset = 10;
constexpr qreal gridSpacing = 10;
constexpr qreal gridMinimumRowHeight = 172;
// How far the grid is pulled down at its top before a synchronisation starts.
constexpr int gridPullDistance = 80;

std::function<OVSynchronizeModule *()> &gridSynchronizationProvider()
{
    static std::function<OVSynchronizeModule *()> provider;
    return provider;
}

OVSynchronizeModule *gridSynchronization()
{
    if (const auto &provider = gridSynchronizationProvider())
        return provider();
    if (const auto module = OVDocumentManager::hooks().synchronizeModule)
        return module();
    return nullptr;
}

const QStringList &gridViewModeKeys()
{
    static const QStringList keys = {QStringLiteral("documentationLastViewMode"), QStringLiteral("confirmationLastViewMode"),
                                     QStringLiteral("noticesLastViewMode"), QStringLiteral("memoLastViewMode")};
    return keys;
}

QColor gridThemeColor(const char *name, const QColor &fallback)
{
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    const QColor color = theme ? theme->colorForName(QString::fromLatin1(name)) : QColor();
    return color.isValid() ? color : fallback;
}
} // namespace

OVDocumentGridViewController::GridMetrics OVDocumentGridViewController::gridMetrics(qreal containerWidth, bool compactWidthRegularHeight)
{
    GridMetrics metrics;
    const qreal itemWidth = compactWidthRegularHeight ? 140 : 180;
    const qreal available = containerWidth - 2 * gridInset + gridSpacing;
    metrics.columns = std::max(2, int(std::floor(available / (itemWidth + gridSpacing))));
    metrics.tileWidth = available / metrics.columns - gridSpacing;
    metrics.rowHeight = std::max(metrics.tileWidth, gridMinimumRowHeight);
    return metrics;
}

QList<int> OVDocumentGridViewController::recentDownloadsIntervals() { return {1, 4, 24, 72, 336}; }

void OVDocumentGridViewController::setSynchronizationProvider(std::function<OVSynchronizeModule *()> provider)
{
    gridSynchronizationProvider() = std::move(provider);
}

OVDocumentGridViewController::OVDocumentGridViewController(QWidget *parent) : QWidget(parent)
{
    OV_ASSERT_MAIN_THREAD();
    setObjectName(QStringLiteral("OVDocumentGridViewController"));
    setAttribute(Qt::WA_StyledBackground, true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("gridBar"));
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(12, 6, 12, 6);
    m_titleLabel = new QLabel(bar);
    m_titleLabel->setObjectName(QStringLiteral("titleButton"));
    QFont titleFont = m_titleLabel->font();
    titleFont.setPointSizeF(17);
    titleFont.setWeight(QFont::DemiBold);
    m_titleLabel->setFont(titleFont);
    barLayout->addWidget(m_titleLabel, 1);
    layout->addWidget(bar);
    m_searchBar = new QLineEdit(this);
    m_searchBar->setObjectName(QStringLiteral("searchBar"));
    m_searchBar->setPlaceholderText(OVLocalizedString("Search"));
    m_searchBar->setClearButtonEnabled(true);
    m_searchBar->setMinimumHeight(36);
    auto *searchRow = new QWidget(this);
    auto *searchLayout = new QHBoxLayout(searchRow);
    searchLayout->setContentsMargins(10, 0, 10, 6);
    searchLayout->addWidget(m_searchBar);
    layout->addWidget(searchRow);
    m_refreshControl = new QLabel(this);
    m_refreshControl->setObjectName(QStringLiteral("refreshControl"));
    m_refreshControl->setAlignment(Qt::AlignCenter);
    m_refreshControl->hide();
    layout->addWidget(m_refreshControl);
    setupSegmentedHeaderView();
    layout->addWidget(m_segmentedHeaderView);
    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setObjectName(QStringLiteral("collectionView"));
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setWidgetResizable(false);
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("collectionContent"));
    m_scrollArea->setWidget(m_content);
    m_scrollArea->viewport()->installEventFilter(this);
    m_content->installEventFilter(this);
    layout->addWidget(m_scrollArea, 1);
    connect(m_scrollArea->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { layoutTiles(); });
    connect(m_searchBar, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (!m_filter)
            return;
        m_filter->setSearchActive(!text.isEmpty());
        m_filter->setSearchText(text);
        reloadCollectionView();
    });

    // The module's modes, the layout and the sort: any change lists anew.
    connect(OVUserDefaults::standardUserDefaults(), &OVUserDefaults::valueChanged, this, [this](const QString &key) {
        if (gridViewModeKeys().contains(key)) {
            m_searchBar->clear();
            updateSegmentedHeaderLayout();
            updateTitle();
            reloadCollectionView();
        } else if (key == QLatin1String("documentationViewColumn") || key == QLatin1String("documentationSortColumn")
                   || key == QLatin1String("documentationSortOrder")) {
            reloadCollectionView();
        }
    });
    if (OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext()) {
        connect(context, &OVManagedObjectContext::objectsDidChange, this, [this] { reloadCollectionView(); });
        connect(context, &OVManagedObjectContext::didSave, this, [this] { reloadCollectionView(); });
    }
    OVNotificationCenter *center = OVNotificationCenter::defaultCenter();
    QPointer<OVDocumentGridViewController> self(this);
    center->addMainQueueObserver(this, QStringLiteral("OVUserDidLogoutNotification"), [self](const OVNotification &) {
        if (!self)
            return;
        // The documents are gone: nothing of them stays on the screen until the next fetch.
        self->m_documents.clear();
        self->layoutTiles();
    });
    center->addMainQueueObserver(this, QStringLiteral("colorSchemaChanged"), [self](const OVNotification &) {
        if (self)
            self->updateColorScheme();
    });
    observeSynchronization();
    updateColorScheme();
}

OVDocumentGridViewController::~OVDocumentGridViewController()
{
    OVNotificationCenter::defaultCenter()->removeObserver(this);
    m_contextMenuController.reset();
    m_contextMenuHandler.reset();
}

void OVDocumentGridViewController::setDocumentManager(OVDocumentManager *documentManager)
{
    if (m_documentManager)
        disconnect(m_documentManager, nullptr, this, nullptr);
    m_documentManager = documentManager;
    if (!documentManager)
        return;
    connect(documentManager, &OVDocumentManager::activeFolderChanged, this, [this] {
        updateTitle();
        auto *split = dynamic_cast<OVCustomSplitViewController *>(m_splitDelegate);
        if (split && split->isCompactWidthRegularHeight()) {
            Folder *folder = m_documentManager ? m_documentManager->activeFolder() : nullptr;
            if (!(folder && folder->hasFolders() && folder->numberOfDocuments() == 0))
                m_splitDelegate->hideContentsViewAnimation();
        }
        reloadCollectionView();
    });
    connect(documentManager, &OVDocumentManager::activeDocumentChanged, this, [this] { reloadCollectionView(); });
}

void OVDocumentGridViewController::setConfigurator(const std::shared_ptr<OVDocumentViewControllerConfigurator> &configurator)
{
    m_configurator = configurator;
    m_filter = configurator ? std::make_unique<OVDocumentGridFilterManager>(configurator) : nullptr;
    observeIndexer();
    updateTitle();
    updateSegmentedHeaderLayout();
    reloadCollectionView();
}

qint64 OVDocumentGridViewController::currentViewMode() const
{
    OVPreferences *preferences = OVPreferences::sharedInstance();
    switch (m_configurator ? m_configurator->moduleKind() : OVDocumentModuleKind::documentation) {
    case OVDocumentModuleKind::memo: return preferences->memoLastViewMode();
    case OVDocumentModuleKind::notices: return preferences->noticesLastViewMode();
    case OVDocumentModuleKind::confirmation:
        if (preferences->confirmationLastViewMode() < 1)
            preferences->setConfirmationLastViewMode(5);
        return preferences->confirmationLastViewMode();
    case OVDocumentModuleKind::documentation: break;
    }
    return preferences->documentationLastViewMode();
}

bool OVDocumentGridViewController::isGridLayout() const
{
    // The list layout's rows come with the document list; until then every layout is the grid.
    return true;
}

QString OVDocumentGridViewController::titleText() const
{
    if (!m_configurator || m_configurator->lastViewMode() != 0)
        return QString();
    Folder *folder = m_documentManager ? m_documentManager->activeFolder() : nullptr;
    return folder ? folder->displayName() : m_configurator->rootFolderTitle();
}

void OVDocumentGridViewController::updateTitle()
{
    m_titleLabel->setText(titleText());
    // Outside folder view the bar holds nothing: it takes no room.
    m_titleLabel->parentWidget()->setVisible(!m_titleLabel->text().isEmpty());
}

void OVDocumentGridViewController::setupSegmentedHeaderView()
{
    m_segmentedHeaderView = new QWidget(this);
    m_segmentedHeaderView->setObjectName(QStringLiteral("segmentedHeaderView"));
    auto *layout = new QHBoxLayout(m_segmentedHeaderView);
    layout->setContentsMargins(10, 4, 10, 8);
    m_segmentedControl = new OVSegmentedControl({OVLocalizedString("Hour"), OVLocalizedString("4 hours"), OVLocalizedString("Day"),
                                                 OVLocalizedString("3 days"), OVLocalizedString("2 weeks")},
                                                m_segmentedHeaderView);
    m_segmentedControl->setObjectName(QStringLiteral("segmentedControl"));
    m_segmentedControl->setMinimumHeight(44);
    layout->addStretch(1);
    layout->addWidget(m_segmentedControl);
    layout->addStretch(1);
    connect(m_segmentedControl, &OVSegmentedControl::valueChanged, this, [this] { recentDownloadsDateChanged(m_segmentedControl->selectedSegmentIndex()); });
    OVPreferences *preferences = OVPreferences::sharedInstance();
    qint64 stored = preferences->documentationRecentDownloadsInterval();
    if (stored == 0) {
        stored = 1;
        preferences->setDocumentationRecentDownloadsInterval(1);
    }
    // A stored interval outside the table selects no segment and keeps filtering by itself.
    m_segmentedControl->setSelectedSegmentIndex(int(recentDownloadsIntervals().indexOf(int(stored))));
    m_segmentedHeaderView->hide();
}

void OVDocumentGridViewController::recentDownloadsDateChanged(int segment)
{
    const QList<int> hours = recentDownloadsIntervals();
    OVPreferences::sharedInstance()->setDocumentationRecentDownloadsInterval(segment >= 0 && segment < hours.size() ? hours.at(segment) : 1);
    reloadNow();
}

void OVDocumentGridViewController::updateSegmentedHeaderLayout()
{
    const bool recent = m_configurator && m_configurator->lastViewMode() == 11;
    m_segmentedHeaderView->setVisible(recent);
}

void OVDocumentGridViewController::reloadCollectionView()
{
    if (m_reloadQueued)
        return;
    m_reloadQueued = true;
    QTimer::singleShot(0, this, [this] { reloadNow(); });
}

void OVDocumentGridViewController::reloadNow()
{
    m_reloadQueued = false;
    if (!m_filter)
        return;
    m_filter->setFolder(m_documentManager ? m_documentManager->activeFolder() : nullptr);
    m_filter->resetFetchedResultsController();
    m_documents = m_filter->fetchedDocuments();
    m_refreshTiles = true;
    layoutTiles();
    m_refreshTiles = false;
    updateTitle();
    Q_EMIT reloaded();
}

void OVDocumentGridViewController::layoutTiles()
{
    QWidget *viewport = m_scrollArea->viewport();
    const qreal width = viewport->width();
    auto *split = dynamic_cast<OVCustomSplitViewController *>(m_splitDelegate);
    const bool compact = split && split->isCompactWidthRegularHeight();
    const GridMetrics metrics = gridMetrics(width, compact);
    const int rows = int((m_documents.size() + metrics.columns - 1) / metrics.columns);
    const int contentHeight = int(std::ceil(rows * (metrics.rowHeight + gridSpacing) + gridSpacing));
    m_content->resize(int(width), std::max(contentHeight, viewport->height()));
    const int top = m_scrollArea->verticalScrollBar()->value();
    const int firstRow = std::max(0, int((top - gridSpacing) / (metrics.rowHeight + gridSpacing)));
    const int lastRow = std::min(rows - 1, int((top + viewport->height()) / (metrics.rowHeight + gridSpacing)));
    int used = 0;
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int column = 0; column < metrics.columns; ++column) {
            const int index = row * metrics.columns + column;
            if (index >= m_documents.size())
                break;
            if (used == m_cells.size()) {
                auto *cell = new OVDocumentGridViewCell(m_content);
                cell->setDelegate(this);
                m_cells.append(cell);
                ++m_tilesMade;
            }
            OVDocumentGridViewCell *cell = m_cells.at(used++);
            Document *document = m_documents.at(index);
            // A scroll keeps the tiles that stay in view as they are; a reload marks them anew.
            if (cell->document() != document || cell->index() != index)
                cell->configure(document, index, iconForDocument(document));
            else if (m_refreshTiles)
                cell->refreshContent();
            cell->setGeometry(QRectF(gridInset + column * (metrics.tileWidth + gridSpacing), gridSpacing + row * (metrics.rowHeight + gridSpacing),
                                     metrics.tileWidth, metrics.rowHeight)
                                  .toRect());
            cell->show();
        }
    }
    // Idle tiles wait for the next rows; they show nothing of their last document.
    for (int i = used; i < m_cells.size(); ++i) {
        m_cells.at(i)->hide();
        m_cells.at(i)->configure(nullptr, -1, QIcon());
    }
}

QList<OVDocumentGridViewCell *> OVDocumentGridViewController::visibleCells() const
{
    QList<OVDocumentGridViewCell *> cells;
    for (OVDocumentGridViewCell *cell : m_cells)
        if (!cell->isHidden() && cell->document())
            cells << cell;
    std::sort(cells.begin(), cells.end(), [](auto *a, auto *b) { return a->index() < b->index(); });
    return cells;
}

OVDocumentGridViewCell *OVDocumentGridViewController::cellForDocument(Document *document) const
{
    for (OVDocumentGridViewCell *cell : m_cells)
        if (!cell->isHidden() && cell->document() == document)
            return cell;
    return nullptr;
}

QIcon OVDocumentGridViewController::iconForDocument(Document *document) const
{
    const QString fileName = document ? document->fileName() : QString();
    // One look-up per kind of file: the grid asks for every tile it shows.
    static QHash<QString, QIcon> byKind;
    const QString kind = QFileInfo(fileName).suffix().toLower();
    if (const auto known = byKind.constFind(kind); known != byKind.constEnd())
        return *known;
    QIcon icon = OVUIUtilities::iconImageWithName(QStringLiteral("docTypeDefault"));
    if (!fileName.isEmpty()) {
        static const QMimeDatabase mimeTypes;
        const QMimeType type = mimeTypes.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
        const QString uti = OVDocumentTypes::utiForFileExtension(QFileInfo(fileName).suffix().toLower());
        const QStringList files = uti.isEmpty() ? QStringList() : OVDocumentTypes::typeIconFilesForUTI(uti);
        const QIcon declared = files.isEmpty() ? QIcon() : OVUIUtilities::iconImageWithName(QFileInfo(files.last()).completeBaseName());
        const QIcon themed = type.isValid() && !type.isDefault() ? QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()))
                                                                 : QIcon();
        if (!declared.isNull())
            icon = declared;
        else if (!themed.isNull())
            icon = themed;
    }
    byKind.insert(kind, icon);
    return icon;
}

bool OVDocumentGridViewController::canOpenContainingFolder()
{
    if (!m_configurator)
        return false;
    const bool searching = m_filter && m_filter->isSearchActive();
    auto *split = dynamic_cast<OVDocumentSplitViewController *>(m_documentDelegate);
    const bool confirmation = m_configurator->moduleKind() == OVDocumentModuleKind::confirmation
        || (split && split->moduleKind() == OVDocumentModuleKind::confirmation);
    return (m_configurator->lastViewMode() != 0 || searching) && !confirmation;
}

void OVDocumentGridViewController::openContainingFolderForDocument(Document *document)
{
    if (!m_documentDelegate || !document)
        return;
    QPointer<OVDocumentGridViewController> self(this);
    Folder *parent = document->parentFolder();
    m_documentDelegate->switchViewToViewMode(0, [self, parent] {
        if (!self)
            return;
        self->updateSegmentedHeaderLayout();
        // The search that found the document ends with the jump to its folder.
        self->m_searchBar->clear();
        if (self->m_documentManager)
            self->m_documentManager->setActiveFolder(parent);
    });
}

void OVDocumentGridViewController::didSelectDocument(Document *document, int)
{
    DocumentVersion *version = document ? document->lastValidVersion() : nullptr;
    if (!version || !version->isDownloaded().toBool())
        return;
    // A version the store calls downloaded whose file is gone would open nothing.
    const QString path = version->filePath();
    if (path.isEmpty() || !QFile::exists(path)) {
        OVLog::error(QStringLiteral("Document %1 is marked downloaded without its file").arg(document->fileID()));
        OVUIUtilities::showAlertWithTitle(OVLocalizedString("Error"), OVLocalizedString("Document cannot be opened, it has to be downloaded first"));
        return;
    }
    if (!m_documentDelegate)
        return;
    const QString search = OVPreferences::sharedInstance()->isFTSEnabled() ? m_searchBar->text() : QString();
    m_documentDelegate->didSelectDocumentVersion(version, m_splitDelegate ? m_splitDelegate->splitViewNavigationController() : nullptr,
                                                 cellForDocument(document), search);
}

void OVDocumentGridViewController::confirmDocument(Document *document, int index)
{
    if (!m_documentDelegate || !document)
        return;
    if (!OVPreferences::sharedInstance()->isForceConfirmation()) {
        m_documentDelegate->showConfirmationAlertForDocument(document);
        return;
    }
    const QString appType = m_documentDelegate->appTypeForDocument(document);
    if ((appType == QLatin1String("Interaction") || appType == QLatin1String("optZip")) && document->isOnceOpenedSinceLastSync()) {
        m_documentDelegate->showConfirmationAlertForDocument(document);
        return;
    }
    // The document must be read before it can be confirmed.
    didSelectDocument(document, index);
}

void OVDocumentGridViewController::showContextMenu(Document *document, int)
{
    OVDocumentGridViewCell *cell = cellForDocument(document);
    if (!cell)
        return;
    m_contextMenuController.reset();
    m_contextMenuHandler = std::make_unique<OVContextMenuDocumentHandler>();
    m_contextMenuHandler->setMenuHandlerDelegate(this);
    m_contextMenuController = OVContextMenuController::contextMenuWithMenuHandler(m_contextMenuHandler.get(), document, cell);
    m_contextMenuController->showContextMenuWithPresenter(this);
}

void OVDocumentGridViewController::didCloseContextMenu(OVContextMenu *)
{
    // The menu may be closing from its own action: let go of it once that has returned.
    QTimer::singleShot(0, this, [this] {
        m_contextMenuController.reset();
        m_contextMenuHandler.reset();
    });
}

void OVDocumentGridViewController::showDetail(Document *document)
{
    if (m_documentDelegate && document)
        m_documentDelegate->didSelectDetailDocument(document, iconForDocument(document));
}

// ---- Synchronisation and indexing

void OVDocumentGridViewController::observeSynchronization()
{
    OVSynchronizeModule *module = gridSynchronization();
    if (!module)
        return;
    connect(module, &OVSynchronizeModule::syncStateChanged, this, [this](int oldState, int newState) { syncStateChanged(oldState, newState); },
            Qt::QueuedConnection);
    updateRefreshControl(module->syncState());
}

void OVDocumentGridViewController::syncStateChanged(int oldState, int newState)
{
    if (oldState == newState)
        return;
    if (oldState != OVSyncStateSynchronizing) {
        if (newState == OVSyncStateSynchronizing)
            m_searchBar->hide();
        updateRefreshControl(newState);
        return;
    }
    m_searchBar->show();
    reloadCollectionView();
    if (auto *documents = qobject_cast<OVSynchronizeDocuments *>(gridSynchronization()))
        documents->setDocSyncMode(0);
    updateRefreshControl(newState);
}

void OVDocumentGridViewController::updateRefreshControl(int state)
{
    const bool running = state == OVSyncStateSynchronizing || state == OVSyncStateWaiting;
    m_refreshControl->setText(running ? OVLocalizedString("Synchronizing data") : QString());
    m_refreshControl->setProperty("ovSyncState", state);
    m_refreshControl->setVisible(running);
}

void OVDocumentGridViewController::beginSynchronize()
{
    if (!m_configurator)
        return;
    if (!OVAuthenticationController::sharedAuthenticationController()->hasCredentials()) {
        OVUIUtilities::showAlertWithTitle(OVLocalizedString("Error"), OVLocalizedString("Please sign in to synchronize."));
        return;
    }
    const auto canSynchronize = OVDocumentManager::hooks().canSynchronizeState;
    const int state = canSynchronize ? canSynchronize() : 0;
    if (state != 0) {
        OVUIUtilities::showAlertWithTitle(OVLocalizedString("Synchronization"), OVLocalizedString("A synchronization cannot start now."));
        return;
    }
    m_configurator->startSynchronization(this);
}

void OVDocumentGridViewController::observeIndexer()
{
    for (const QMetaObject::Connection &connection : std::as_const(m_moduleConnections))
        disconnect(connection);
    m_moduleConnections.clear();
    OVModule *module = m_configurator ? m_configurator->module() : nullptr;
    OVModuleIndexer *indexer = module ? module->moduleIndexer() : nullptr;
    if (!indexer || !OVPreferences::sharedInstance()->boolForKey(QStringLiteral("fullTextSearchEnabled")))
        return;
    QPointer<OVModuleIndexer> guard(indexer);
    m_moduleConnections << connect(indexer, &OVModuleIndexer::indexProgressChanged, this, [this, guard](double progress) {
        if (guard && guard->indexState() == OVModuleIndexer::Indexing)
            m_searchBar->setPlaceholderText(OVLocalizedString("Indexing") + QStringLiteral(": %1%").arg(std::round(progress * 100), 0, 'f', 0));
    }, Qt::QueuedConnection);
    m_moduleConnections << connect(indexer, &OVModuleIndexer::indexStateChanged, this, [this](int state) {
        if (state == OVModuleIndexer::Finished)
            m_searchBar->setPlaceholderText(OVLocalizedString("Search"));
    }, Qt::QueuedConnection);
}

// ---- Look and events

void OVDocumentGridViewController::updateColorScheme()
{
    const bool dayTheme = OVThemeManager::sharedThemeManager()->currentTheme() == OVThemeManager::sharedThemeManager()->dayTheme();
    const QColor background = dayTheme ? gridThemeColor("tableFolderSelectedItemColor", QColor(238, 241, 245))
                                       : gridThemeColor("tableFolderBackgroundColor", QColor(24, 28, 34));
    const QColor text = gridThemeColor("textColor", dayTheme ? Qt::black : Qt::white);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Text, text);
    setPalette(palette);
    setAutoFillBackground(true);
    m_scrollArea->viewport()->setPalette(palette);
    m_scrollArea->viewport()->setAutoFillBackground(true);
    m_content->setPalette(palette);
    m_content->setAutoFillBackground(true);
    if (OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme())
        theme->customizeLabel(m_titleLabel);
    m_titleLabel->setStyleSheet(QStringLiteral("color: %1;").arg(text.name()));
    for (OVDocumentGridViewCell *cell : std::as_const(m_cells))
        if (cell->document())
            cell->refreshContent();
}

void OVDocumentGridViewController::activateSearchWithSearchText(const QString &text)
{
    m_searchBar->setText(text);
    m_searchBar->setFocus(Qt::OtherFocusReason);
}

void OVDocumentGridViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_viewLoaded) {
        m_viewLoaded = true;
        Q_EMIT viewDidLoad();
    }
    updateTitle();
    updateSegmentedHeaderLayout();
    updateColorScheme();
    reloadCollectionView();
}

void OVDocumentGridViewController::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    QTimer::singleShot(0, this, [this] { layoutTiles(); });
}

bool OVDocumentGridViewController::eventFilter(QObject *watched, QEvent *event)
{
    // A pull at the top of the grid: pressed at the top, dragged down far enough, let go.
    if (watched == m_scrollArea->viewport() || watched == m_content) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            m_pullStartY = m_scrollArea->verticalScrollBar()->value() == 0 ? int(mouse->globalPosition().y()) : -1;
            m_pulling = false;
            break;
        case QEvent::MouseMove:
            if (m_pullStartY >= 0 && mouse->globalPosition().y() - m_pullStartY >= gridPullDistance)
                m_pulling = true;
            break;
        case QEvent::MouseButtonRelease:
            if (m_pulling)
                beginSynchronize();
            m_pullStartY = -1;
            m_pulling = false;
            break;
        case QEvent::Resize:
            if (watched == m_scrollArea->viewport())
                QTimer::singleShot(0, this, [this] { layoutTiles(); });
            break;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}
