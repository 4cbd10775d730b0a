/*
 * Shows one module's documents as grid tiles or list rows and turns taps, menus, scans and pulls
 * into calls on the document delegate, the search and the preferences. Changes of folder, search,
 * preference or store end in reloadNow, mostly through reloadCollectionView, which queues one pass
 * for many requests. That pass gives the active folder to the filter manager, fetches, picks the
 * layout and applies a snapshot whose positions match m_documents, the list the cells are built
 * from. The filter manager comes with setConfigurator and the folder with setDocumentManager;
 * without a filter a reload does nothing. Sort, layout and view mode are shared through the
 * preferences, whose change signal brings them back here.
 */
#include "documentation/screens/OVDocumentGridViewController.h"

#include "authentication/OVAuthenticationController.h"
#include "core/OVAppCoreServices.h"
#include "core/OVDocumentTypes.h"
#include "core/OVLocalized.h"
#include "documentation/OVDocumentManager.h"
#include "documentation/OVDocumentViewControllerConfigurator.h"
#include "documentation/screens/OVDocumentSplitViewController.h"
#include "documentation/screens/OVDocumentViewControllerDelegate.h"
#include "documentation/screens/list/OVDocumentContentListView.h"
#include "documentation/screens/search/OVDocumentGridSearch.h"
#include "documentation/screens/list/OVDocumentViewListCell.h"
#include "documentation/screens/sort/OVDocumentGridFilterViewController.h"
#include "documentation/screens/sort/OVDocumentsSortController.h"
#include "documentation/sync/OVSynchronizeDocuments.h"
#include "model/Document.h"
#include "model/DocumentVersion.h"
#include "model/Folder.h"
#include "model/OVPersistency.h"
#include "module/OVModule.h"
#include "module/OVModuleIndexer.h"
#include "module/OVSyncState.h"
#include "module/OVSynchronizeModule.h"
#include "network/OVSessionCredentials.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/foundation/OVSeams.h"
#include "platform/foundation/OVUserDefaults.h"
#include "platform/application/OVURLOpener.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVContextSaveInfo.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"
#include "ui/OVCollectionView.h"
#include "ui/OVContextMenuController.h"
#include "ui/OVCustomSplitViewController.h"
#include "ui/OVKitIcons.h"
#include "ui/OVSearchBar.h"
#include "ui/OVSegmentedControl.h"
#include "ui/OVSortState.h"
#include "ui/OVTemplateImage.h"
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
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {
// Margin at the grid's edges, in pixels. gridMetrics subtracts it twice from the width and the
// layout gets the same constant, so the computed columns fill the row exactly.
constexpr qreal gridInset = 10;

// The rows' info accessory icon: looked up once for every row the list makes (one icon, drawn
// once per size for all of them).
const QIcon &gridRowInfoIcon()
{
    static const QIcon icon = OVUIUtilities::iconImageWithName(QStringLiteral("info.circle"));
    return icon;
}

// Gap between tiles, handed to the layout for both directions and counted into the column width by
// gridMetrics.
constexpr qreal gridSpacing = 10;
// Floor for the row height: a tile narrower than this becomes taller than it is wide, so icon,
// title and button keep their room.
constexpr qreal gridMinimumRowHeight = 172;

// The one place the provider is kept. A static inside a function exists by its first use whatever
// the order of static initialisation, and the reference returned lets setSynchronizationProvider
// replace it.
std::function<OVSynchronizeModule *()> &gridSynchronizationProvider()
{
    static std::function<OVSynchronizeModule *()> provider;
    return provider;
}

// Finds the synchronisation module. A provider that was set has the last word, even when it
// answers null; the document manager's hook is asked only when no provider is set, and with
// neither the result is null. Callers must test for that.
OVSynchronizeModule *gridSynchronization()
{
    if (const auto &provider = gridSynchronizationProvider())
        return provider();
    if (const auto module = OVDocumentManager::hooks().synchronizeModule)
        return module();
    return nullptr;
}

// The preference keys that hold each module's view mode. A change of any of them, not just the
// shown module's, ends the search and lists anew.
const QStringList &gridViewModeKeys()
{
    static const QStringList keys = {QStringLiteral("documentationLastViewMode"), QStringLiteral("confirmationLastViewMode"),
                                     QStringLiteral("noticesLastViewMode"), QStringLiteral("memoLastViewMode")};
    return keys;
}

// Looks a colour up in the current theme. No theme, or a name for which it has no valid colour,
// gives the fallback, so callers can count on a colour that can be drawn.
QColor gridThemeColor(const char *name, const QColor &fallback)
{
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    const QColor color = theme ? theme->colorForName(QString::fromLatin1(name)) : QColor();
    return color.isValid() ? color : fallback;
}
} // namespace

// Splits the width into equal tiles that fill it. For 1000 pixels in the wide case, 990 are
// available, 990 / 190 gives 5 columns, and 990 / 5 - 10 makes each tile 188 wide: five tiles,
// four gaps of 10 and two insets of 10 add up to 1000 again.
OVDocumentGridViewController::GridMetrics OVDocumentGridViewController::gridMetrics(qreal containerWidth, bool compactWidthRegularHeight)
{
    GridMetrics metrics;
    const qreal itemWidth = compactWidthRegularHeight ? 140 : 180;
    // One spacing is added back because n tiles have n - 1 gaps between them; with it every column
    // can be counted as a tile plus its gap.
    const qreal available = containerWidth - 2 * gridInset + gridSpacing;
    // Two columns at least, even where the nominal width does not fit. A width of 200 leaves 190,
    // room for one nominal tile, yet gives two of 85.
    metrics.columns = std::max(2, int(std::floor(available / (itemWidth + gridSpacing))));
    metrics.tileWidth = available / metrics.columns - gridSpacing;
    // Tiles are square down to the minimum height: 188 wide gives rows of 188, 85 wide gives rows
    // of 172.
    metrics.rowHeight = std::max(metrics.tileWidth, gridMinimumRowHeight);
    return metrics;
}

// Hours behind the segments of the recent-downloads header, found by segment index. The order must
// match the titles in setupSegmentedHeaderView: index 3 is 72 hours, titled "3 days", and index 4
// is 336, two weeks.
QList<int> OVDocumentGridViewController::recentDownloadsIntervals() { return {1, 4, 24, 72, 336}; }

// Replaces the provider for all screens. The constructor connects to the module it finds at that
// moment, so a provider has to be set before a screen is made for that screen to follow its sync
// state from the start.
void OVDocumentGridViewController::setSynchronizationProvider(std::function<OVSynchronizeModule *()> provider)
{
    gridSynchronizationProvider() = std::move(provider);
}

// Builds the screen from top to bottom: bar, search row, search room, refresh label, segments,
// list. It works without a configurator or a document manager: both come later, and until there is
// a filter manager reloadNow returns at once.
OVDocumentGridViewController::OVDocumentGridViewController(QWidget *parent) : QWidget(parent)
{
    OV_ASSERT_MAIN_THREAD();
    setObjectName(QStringLiteral("OVDocumentGridViewController"));
    // A QWidget subclass does not paint the background of a style sheet by itself; this attribute
    // makes it do so.
    setAttribute(Qt::WA_StyledBackground, true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("gridBar"));
    m_gridBar = bar;
    // The banners rest under this row and the search row, not over the title and the field.
    bar->setProperty("ovTopBar", true);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(12, 6, 12, 6);
    m_titleLabel = new QLabel(bar);
    m_titleLabel->setObjectName(QStringLiteral("titleButton"));
    QFont titleFont = m_titleLabel->font();
    titleFont.setPointSizeF(17);
    titleFont.setWeight(QFont::DemiBold);
    m_titleLabel->setFont(titleFont);
    barLayout->addWidget(m_titleLabel, 1);
    // Makes one bar button and adds it to the right of the title. It gets no icon here, as the
    // icon depends on the theme.
    auto barButton = [bar, barLayout](const QString &name, const QString &icon, const QString &tip) {
        auto *button = new QToolButton(bar);
        button->setObjectName(name);
        // applyColorScheme reads this property to find the glyph and tints it anew on each change
        // of theme.
        button->setProperty("ovIconName", icon);
        button->setIconSize(QSize(24, 24));
        button->setToolTip(tip);
        button->setAutoRaise(true);
        button->setMinimumSize(44, 44);
        barLayout->addWidget(button);
        return button;
    };
    m_viewsButton = barButton(QStringLiteral("viewsButton"), QStringLiteral("line.3.horizontal.decrease"), OVLocalizedString("Filters"));
    m_viewsButton->setText(QStringLiteral(" ") + OVLocalizedString("Filters"));
    m_viewsButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_qrCodeReaderButton = barButton(QStringLiteral("qrCodeReaderButton"), QStringLiteral("qrCodeIcon"), OVLocalizedString("Scan QR Code"));
    m_pdfReaderButton = barButton(QStringLiteral("pdfReaderButton"), QStringLiteral("adobeIcon"), OVLocalizedString("PDF Reader"));
    connect(m_viewsButton, &QToolButton::clicked, this, &OVDocumentGridViewController::showFilterSheet);
    connect(m_qrCodeReaderButton, &QToolButton::clicked, this, &OVDocumentGridViewController::showQRCodeScanner);
    connect(m_pdfReaderButton, &QToolButton::clicked, this, &OVDocumentGridViewController::openPDFReader);
    // The default sort columns; setConfigurator exchanges this controller when the module has its
    // own.
    m_sortController = new OVDocumentsSortController(this);
    layout->addWidget(bar);
    // The search: its bar and cancel button in the row under the bar, its scope control and
    // recent-search list laid over this screen under the field; it drives the filter manager
    // (given with the configurator) and tells when the list is to be rebuilt.
    m_gridSearch = new OVDocumentGridSearch(this, nullptr, this);
    m_gridSearch->configureSearchController();
    m_searchBar = m_gridSearch->searchBar();
    m_searchBar->setObjectName(QStringLiteral("searchBar"));
    m_searchBar->setPlaceholderText(OVLocalizedString("Search"));
    auto *searchRow = new QWidget(this);
    searchRow->setProperty("ovTopBar", true);
    auto *searchLayout = new QHBoxLayout(searchRow);
    searchLayout->setContentsMargins(10, 0, 10, 6);
    searchLayout->addWidget(m_searchBar, 1);
    searchLayout->addWidget(m_gridSearch->cancelButton());
    layout->addWidget(searchRow);
    // Room under the field for the scope control and the recent-search list while they show, so
    // that they cover no document.
    m_searchOverlaySpace = new QWidget(this);
    m_searchOverlaySpace->setObjectName(QStringLiteral("searchOverlaySpace"));
    m_searchOverlaySpace->setFixedHeight(0);
    layout->addWidget(m_searchOverlaySpace);
    // The room is measured in the next turn of the event loop, when the search has finished moving
    // its controls. With this screen as the timer's context, a pending call is dropped if the
    // screen goes first.
    connect(m_gridSearch, &OVDocumentGridSearch::segmentedHeaderLayoutChanged, this,
            [this] { QTimer::singleShot(0, this, [this] { updateSearchOverlaySpace(); }); });
    connect(m_gridSearch, &OVDocumentGridSearch::fetchedResultsControllerReset, this, [this] {
        QTimer::singleShot(0, this, [this] { updateSearchOverlaySpace(); });
        reloadCollectionView();
    });
    // The full-text search marks what it finds in the store: the list is rebuilt as it ends.
    connect(m_gridSearch, &OVDocumentGridSearch::fullTextSearchFinished, this, [this] { reloadCollectionView(); });
    connect(m_gridSearch, &OVDocumentGridSearch::fullTextSearchRefused, this,
            [](const QString &message) { OVUIUtilities::showAlertWithTitle(OVLocalizedString("Search"), message); });
    m_refreshControl = new QLabel(this);
    m_refreshControl->setObjectName(QStringLiteral("refreshControl"));
    m_refreshControl->setAlignment(Qt::AlignCenter);
    m_refreshControl->hide();
    layout->addWidget(m_refreshControl);
    // Creates m_segmentedHeaderView, which the next line puts into the layout, so the two cannot
    // change places.
    setupSegmentedHeaderView();
    layout->addWidget(m_segmentedHeaderView);
    m_collectionView = new OVCollectionView(this);
    m_collectionView->setRefreshEnabled(true);
    m_gridLayout = std::make_shared<OVCollectionViewGridLayout>(
        [this](qreal width) {
            // Asked each time the layout needs its metrics, so a change of the split's shape
            // counts at the next layout. A missing split delegate, or one of another type, casts
            // to null and gives the wide tile size.
            auto *split = dynamic_cast<OVCustomSplitViewController *>(m_splitDelegate);
            const GridMetrics metrics = gridMetrics(width, split && split->isCompactWidthRegularHeight());
            return OVCollectionViewGridLayout::Metrics{metrics.columns, metrics.tileWidth, metrics.rowHeight};
        },
        gridInset, gridSpacing, gridSpacing);
    m_collectionView->registerCell(QStringLiteral("OVDocumentGridViewCell"), [this] {
        auto *cell = new OVDocumentGridViewCell;
        cell->setDelegate(this);
        // Counts the tiles created, not those shown: a tile dequeued for reuse does not pass
        // through here.
        ++m_tilesMade;
        return cell;
    });
    m_collectionView->registerCell(QStringLiteral("OVDocumentViewListCell"), [this] {
        auto *row = new OVDocumentViewListCell;
        // The info accessory opens the versions of the row's document, whichever it shows now.
        auto *info = new QToolButton;
        info->setObjectName(QStringLiteral("infoAccessory"));
        info->setIcon(gridRowInfoIcon());
        info->setAutoRaise(true);
        info->setMinimumSize(44, 44);
        // The connection lives as long as the row, so the row may outlast the screen for a while;
        // the guarded pointer turns a late click into nothing.
        QPointer<OVDocumentGridViewController> self(this);
        connect(info, &QToolButton::clicked, row, [self, row] {
            if (self && row->document())
                self->showDetail(row->document());
        });
        row->setAccessoryView(info);
        return row;
    });
    // Builds the cell for a position from m_documents. Both the static casts below rely on the
    // identifiers registered above: what is dequeued under a name is of the class its factory
    // makes.
    m_collectionView->setCellProvider([this](OVCollectionView *view, int index, const QString &) -> OVCollectionViewCell * {
        // Between a new fetch and its snapshot the view still counts the old items; a position
        // beyond the new list gets no cell instead of reading past the end.
        if (index < 0 || index >= m_documents.size())
            return nullptr;
        Document *document = m_documents.at(index);
        // The layout in force decides the kind of cell, not the preference, which may already have
        // changed while its reload is still queued.
        if (view->collectionViewLayout() == m_gridLayout.get()) {
            auto *cell = static_cast<OVDocumentGridViewCell *>(view->dequeueReusableCell(QStringLiteral("OVDocumentGridViewCell")));
            cell->configure(document, index, iconForDocument(document));
            return cell;
        }
        auto *row = static_cast<OVDocumentViewListCell *>(view->dequeueReusableCell(QStringLiteral("OVDocumentViewListCell")));
        row->setDocument(document);
        row->setIndexPath(OVIndexPath(0, index));
        row->setDelegate(this);
        const QIcon icon = iconForDocument(document);
        if (!icon.isNull())
            row->setIcon(icon);
        row->updateConfiguration();
        return row;
    });
    // A tap opens, and the tile never stays selected; a long press opens the document's menu.
    connect(m_collectionView, &OVCollectionView::didSelectItem, this, [this](int index) {
        m_collectionView->deselectItem(index);
        // The list may have become shorter since the tap's position was taken, so the index is
        // tested again.
        if (index < m_documents.size())
            didSelectDocument(m_documents.at(index), index);
    });
    connect(m_collectionView, &OVCollectionView::didLongPressItem, this, [this](int index) {
        if (index < m_documents.size())
            showContextMenu(m_documents.at(index), index);
    });
    // Pulling the list down takes the same path as any start from this screen, with the checks of
    // beginSynchronize before the configurator is asked.
    connect(m_collectionView, &OVCollectionView::refreshRequested, this, [this] { beginSynchronize(); });
    layout->addWidget(m_collectionView, 1);
    // Said over the list when it is empty: what would be listed here, or that nothing matched.
    m_emptyLabel = new QLabel(m_collectionView);
    // The label is a child of the list and in no layout; updateEmptyLabel gives it its place each
    // time it is shown.
    m_emptyLabel->setObjectName(QStringLiteral("emptyListLabel"));
    m_emptyLabel->setAlignment(Qt::AlignCenter);
    m_emptyLabel->setWordWrap(true);
    // Lets taps and the pull to refresh through to the empty list beneath the label.
    m_emptyLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_emptyLabel->hide();

    // The module's modes, the layout and the sort: any change lists anew.
    connect(OVUserDefaults::standardUserDefaults(), &OVUserDefaults::valueChanged, this, [this](const QString &key) {
        // Another view mode is another set of documents, so a running search ends, and the title
        // and the segments are brought in line. A change of sort or layout, below, keeps the
        // search.
        if (gridViewModeKeys().contains(key)) {
            endSearch();
            updateSegmentedHeaderLayout();
            updateTitle();
            reloadCollectionView();
        } else if (key == QLatin1String("documentationViewColumn") || key == QLatin1String("documentationSortColumn")
                   || key == QLatin1String("documentationSortOrder")) {
            reloadCollectionView();
        }
    });
    if (OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext()) {
        // A save that deletes listed documents frees them as it ends: the list lets go of them at
        // once instead of holding them until the queued reload.
        auto changed = [this](const OVContextSaveInfo &info) {
            if (!m_documents.isEmpty() && !info.deletedObjects.isEmpty() && info.touchesEntityNamed(Document::entityName()))
                reloadNow();
            else
                reloadCollectionView();
        };
        // Both signals are needed: one tells of changes not saved yet, the other of the save
        // itself. The connections are kept so that the destructor can cut them by hand.
        m_storeConnections = {connect(context, &OVManagedObjectContext::objectsDidChange, this, changed),
                              connect(context, &OVManagedObjectContext::didSave, this, changed)};
    }
    OVNotificationCenter *center = OVNotificationCenter::defaultCenter();
    QPointer<OVDocumentGridViewController> self(this);
    center->addMainQueueObserver(this, OVSessionCredentials::userDidLogoutNotification(), [self](const OVNotification &) {
        if (!self)
            return;
        // The documents are gone: nothing of them stays on the screen until the next fetch.
        self->m_documents.clear();
        // The list and the snapshot are emptied together, since cells are looked up in m_documents
        // by the snapshot's positions.
        self->m_collectionView->applySnapshot(OVCollectionViewSnapshot());
    });
    center->addMainQueueObserver(this, OVThemeManager::colorSchemaChangedNotification(), [self](const OVNotification &) {
        if (self)
            self->updateColorScheme();
    });
    // Runs after the refresh label and the search bar exist, as it shows the module's present
    // state in the label at once.
    observeSynchronization();
    // Comes last because it colours the bar's buttons, the title and the list, all of which must
    // have been made.
    updateColorScheme();
}

OVDocumentGridViewController::~OVDocumentGridViewController()
{
    // The search, a child that goes with the widget's own destruction, still saves into the main
    // context as it goes: that change must not reach a screen that is half gone.
    for (const QMetaObject::Connection &connection : std::as_const(m_storeConnections))
        disconnect(connection);
    OVNotificationCenter::defaultCenter()->removeObserver(this);
    // The menu controller was built on a raw pointer to the handler, so it goes first and the
    // handler after it.
    m_contextMenuController.reset();
    m_contextMenuHandler.reset();
}

// Takes the manager whose active folder the list shows; it is not owned here. The previous
// manager's signals are cut first, so a folder change there no longer reaches this screen. Null is
// allowed: reloads then run with no folder.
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
        // In the compact shape the folder pane covers the documents, so choosing a folder closes
        // it. It stays open for a folder that has sub-folders but no documents, where the next
        // step is to go deeper. A change to no folder closes it as well.
        if (split && split->isCompactWidthRegularHeight()) {
            Folder *folder = m_documentManager ? m_documentManager->activeFolder() : nullptr;
            if (!(folder && folder->hasFolders() && folder->numberOfDocuments() == 0))
                m_splitDelegate->hideContentsViewAnimation();
        }
        reloadCollectionView();
    });
    connect(documentManager, &OVDocumentManager::activeDocumentChanged, this, [this] { reloadCollectionView(); });
}

// Binds the screen to a module. The configurator is stored first because the steps below read it:
// the indexer, the title, the bar's buttons and the segments all depend on its module kind or view
// mode.
void OVDocumentGridViewController::setConfigurator(const std::shared_ptr<OVDocumentViewControllerConfigurator> &configurator)
{
    m_configurator = configurator;
    // The assignment destroys the previous filter manager. The search holds a plain pointer to it,
    // so it must be given the new one, or null, before anything else uses the search.
    m_filter = configurator ? makeFilterManager(configurator) : nullptr;
    m_gridSearch->setFilterManager(m_filter.get());
    // The module's own sort columns (the confirmation module offers its fixed set).
    if (configurator) {
        if (const auto maker = OVDocumentPaneScreens::sortControllerMaker(configurator->moduleKind())) {
            // The old controller is deleted only once its replacement exists; a module without a
            // maker, or a maker that returns null, keeps the present one.
            if (OVDocumentsSortController *sorter = maker(this)) {
                delete m_sortController;
                m_sortController = sorter;
            }
        }
    }
    observeIndexer();
    updateTitle();
    setupNavigationBar();
    updateSegmentedHeaderLayout();
    reloadCollectionView();
}

std::unique_ptr<OVDocumentGridFilterManager>
OVDocumentGridViewController::makeFilterManager(const std::shared_ptr<OVDocumentViewControllerConfigurator> &configurator)
{
    return std::make_unique<OVDocumentGridFilterManager>(configurator);
}

// The stored view mode of the shown module; without a configurator it is the documentation's.
qint64 OVDocumentGridViewController::currentViewMode() const
{
    OVPreferences *preferences = OVPreferences::sharedInstance();
    switch (m_configurator ? m_configurator->moduleKind() : OVDocumentModuleKind::documentation) {
    case OVDocumentModuleKind::memo: return preferences->memoLastViewMode();
    case OVDocumentModuleKind::notices: return preferences->noticesLastViewMode();
    case OVDocumentModuleKind::confirmation:
        // A stored mode below 1 is replaced by 5 and written back, so this getter can change the
        // preference. Later reads then find a value the confirmation module accepts, whoever does
        // the reading.
        if (preferences->confirmationLastViewMode() < 1)
            preferences->setConfirmationLastViewMode(5);
        return preferences->confirmationLastViewMode();
    case OVDocumentModuleKind::documentation: break;
    }
    return preferences->documentationLastViewMode();
}

// Exactly "Grid" means tiles; every other value, an empty one included, means rows.
bool OVDocumentGridViewController::isGridLayout() const
{
    return OVPreferences::sharedInstance()->documentationViewColumn() == QLatin1String("Grid");
}

// Puts the layout of the preference on the list. It must run after m_documents is replaced,
// because the row height is measured on the first document.
void OVDocumentGridViewController::applyLayoutOfGridChoice()
{
    if (isGridLayout()) {
        m_collectionView->setCollectionViewLayout(m_gridLayout);
        return;
    }
    // The row height is measured at the first use of the list and again on a switch from tiles to
    // rows with documents to show. While rows stay in force the layout object is kept, and with it
    // the height.
    if (!m_listLayout || (m_collectionView->collectionViewLayout() != m_listLayout.get() && !m_documents.isEmpty())) {
        // Every row has the lines the configuration asks for: one row measured gives them all.
        // The row measured is one of the list's own, handed back for the first row it shows.
        int height = 0;
        auto *probe = m_documents.isEmpty() ? nullptr
                                            : static_cast<OVDocumentViewListCell *>(m_collectionView->dequeueReusableCell(QStringLiteral("OVDocumentViewListCell")));
        if (probe) {
            probe->setDocument(m_documents.first());
            probe->setIndexPath(OVIndexPath(0, 0));
            probe->updateConfiguration();
            height = probe->sizeHint().height();
            m_collectionView->enqueueReusableCell(probe);
        } else {
            OVDocumentViewListCell empty;
            height = empty.sizeHint().height();
        }
        // Rows are at least 64 high: a measured 50 becomes 64, a measured 80 stays 80.
        m_listLayout = std::make_shared<OVCollectionViewListLayout>(std::max(64, height));
    }
    m_collectionView->setCollectionViewLayout(m_listLayout);
}

// View mode 0 is the folder view: the title is the active folder's name, or the module's root
// title when no folder is active. Any other mode, or no configurator, gives an empty text.
QString OVDocumentGridViewController::titleText() const
{
    if (!m_configurator || m_configurator->lastViewMode() != 0)
        return QString();
    Folder *folder = m_documentManager ? m_documentManager->activeFolder() : nullptr;
    return folder ? folder->displayName() : m_configurator->rootFolderTitle();
}

void OVDocumentGridViewController::updateTitle()
{
    // Outside folder view the title is empty; the bar still holds its items.
    m_titleLabel->setText(titleText());
}

void OVDocumentGridViewController::setupSegmentedHeaderView()
{
    m_segmentedHeaderView = new QWidget(this);
    m_segmentedHeaderView->setObjectName(QStringLiteral("segmentedHeaderView"));
    auto *layout = new QHBoxLayout(m_segmentedHeaderView);
    layout->setContentsMargins(10, 4, 10, 8);
    // The titles stand in the order of recentDownloadsIntervals, as the selected index is the only
    // link between a title and its hours.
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
    // An interval of 0 counts as not chosen yet. The 1 is stored as well as selected, so the
    // filter and the first segment agree.
    if (stored == 0) {
        stored = 1;
        preferences->setDocumentationRecentDownloadsInterval(1);
    }
    // A stored interval outside the table selects no segment and keeps filtering by itself.
    m_segmentedControl->setSelectedSegmentIndex(int(recentDownloadsIntervals().indexOf(int(stored))));
    // Hidden until updateSegmentedHeaderLayout finds the view mode that uses the segments.
    m_segmentedHeaderView->hide();
}

// Stores the hours of the segment and lists anew: segment 2 stores 24, and an index outside the
// table, such as -1 for no selection, stores 1. The reload is called directly because the handler
// of preference changes does not look at this key.
void OVDocumentGridViewController::recentDownloadsDateChanged(int segment)
{
    const QList<int> hours = recentDownloadsIntervals();
    OVPreferences::sharedInstance()->setDocumentationRecentDownloadsInterval(segment >= 0 && segment < hours.size() ? hours.at(segment) : 1);
    reloadNow();
}

// The segments belong to view mode 11 alone; in other modes, or without a configurator, the header
// takes no room.
void OVDocumentGridViewController::updateSegmentedHeaderLayout()
{
    const bool recent = m_configurator && m_configurator->lastViewMode() == 11;
    m_segmentedHeaderView->setVisible(recent);
}

// Asks for a reload in the next turn of the event loop. Further requests until then join the
// first, so a save that raises several signals costs one fetch. Callers must not expect
// m_documents to be new when this returns; those that need that call reloadNow.
void OVDocumentGridViewController::reloadCollectionView()
{
    if (m_reloadQueued)
        return;
    m_reloadQueued = true;
    // A reload run meanwhile (reloadNow) has listed what this one would.
    QTimer::singleShot(0, this, [this] {
        if (m_reloadQueued)
            reloadNow();
    });
}

// Fetches and shows the documents in one synchronous pass. The order matters: folder, fetch,
// layout, colours, snapshot, and the signal last, so that its receivers find the finished list.
void OVDocumentGridViewController::reloadNow()
{
    // Cleared before the work starts, so a change that arrives during the fetch can queue another
    // reload.
    m_reloadQueued = false;
    if (!m_filter)
        return;
    // The folder has to be set before the reset, which prepares the fetch that the next step
    // reads.
    m_filter->setFolder(m_documentManager ? m_documentManager->activeFolder() : nullptr);
    m_filter->resetFetchedResultsController();
    m_documents = m_filter->fetchedDocuments();
    QList<QString> items;
    items.reserve(m_documents.size());
    for (Document *document : std::as_const(m_documents))
        items.append(itemIdentifierForDocument(document));
    // Compared before applyLayoutOfGridChoice runs, since afterwards the two would be equal.
    // Before the first list layout exists its pointer is null, which counts as a switch too.
    const bool switching = m_collectionView->collectionViewLayout() != (isGridLayout() ? m_gridLayout.get() : m_listLayout.get());
    applyLayoutOfGridChoice();
    // The layout's colours before the cells are configured, so that they are made in them.
    if (switching && !colorSchemeApplied())
        applyColorScheme();
    // The tiles in view show their documents' marks as the store has them now: all of them are
    // configured anew, in the one pass that applies the snapshot.
    m_collectionView->applySnapshot(OVCollectionViewSnapshot(items), OVCollectionView::CellsConfigured::All);
    updateTitle();
    updateEmptyLabel();
    // Sent only when a fetch took place: the return for a missing filter manager above skips it.
    Q_EMIT reloaded();
}

// Chooses the sentence for an empty list: a search that found nothing comes first, then what the
// module is waiting for, then the folder view without a folder.
QString OVDocumentGridViewController::emptyListText() const
{
    // Text left in the field counts only while the search is active, and blanks alone count as no
    // search.
    const QString search = m_gridSearch->isActive() ? m_searchBar->text().trimmed() : QString();
    if (!search.isEmpty())
        return OVLocalizedString("No documents match \"%1\".").arg(search);
    OVPreferences *preferences = OVPreferences::sharedInstance();
    switch (m_configurator ? m_configurator->moduleKind() : OVDocumentModuleKind::documentation) {
    case OVDocumentModuleKind::notices:
        // An empty folder name means that no synchronisation can bring notices yet, so the text
        // asks for the name instead of promising documents.
        return preferences->noticesFolderName().isEmpty()
                   ? OVLocalizedString("Notices appear here once the operator names their folder.")
                   : OVLocalizedString("The notices of the folder \"%1\" appear here after a synchronisation.").arg(preferences->noticesFolderName());
    case OVDocumentModuleKind::memo:
        return preferences->memoFolderName().isEmpty()
                   ? OVLocalizedString("Crew memos appear here once the operator names their folder.")
                   : OVLocalizedString("The crew memos of the folder \"%1\" appear here after a synchronisation.").arg(preferences->memoFolderName());
    case OVDocumentModuleKind::confirmation:
        return OVLocalizedString("Documents to confirm appear here.");
    case OVDocumentModuleKind::documentation:
        break;
    }
    // In folder view a folder with sub-folders only lists none of its own.
    if (currentViewMode() == 0 && !(m_documentManager && m_documentManager->activeFolder()))
        return OVLocalizedString("Choose a folder to see its documents.");
    return OVLocalizedString("No documents.");
}

void OVDocumentGridViewController::updateEmptyLabel()
{
    if (!m_documents.isEmpty()) {
        m_emptyLabel->hide();
        return;
    }
    m_emptyLabel->setText(emptyListText());
    // 24 pixels are left free on either side: a list 400 wide gives a label of 352. The maximum
    // keeps the width from going negative while the list is narrower than 48.
    m_emptyLabel->setGeometry(24, 48, std::max(0, m_collectionView->width() - 48), 96);
    m_emptyLabel->show();
    m_emptyLabel->raise();
}

// Sets the height of the spacer under the search row to what the search's overlays need below the
// field. With the field ending at 100 and an overlay from 104 that is 200 high, the overlay ends
// at 304 and the spacer becomes 204. No overlay gives 0.
void OVDocumentGridViewController::updateSearchOverlaySpace()
{
    int bottom = 0;
    // Either overlay may be missing. One that is not a direct child of this screen is left out,
    // because its geometry would be in other coordinates than the field's mapped position.
    // QRect::bottom is the last pixel inside, hence the added 1.
    for (QWidget *overlay : {static_cast<QWidget *>(m_gridSearch->scopeSegmentedControl()),
                             static_cast<QWidget *>(m_gridSearch->recentSearchTableView())})
        // Shown to this screen, not on screen: a screen covered by a reader keeps the room for them.
        if (overlay && overlay->parentWidget() == this && overlay->isVisibleTo(this) && overlay->height() > 0)
            bottom = std::max(bottom, overlay->geometry().bottom() + 1);
    const int fieldBottom = m_searchBar->mapTo(this, QPoint(0, m_searchBar->height())).y();
    m_searchOverlaySpace->setFixedHeight(bottom > fieldBottom ? bottom - fieldBottom : 0);
}

// Takes the search back. An active search is told to end and does its own clearing; text that
// remains in the field without an active search is cleared here, in the field and in the filter
// manager. It does not reload by itself: callers do that where they need it.
void OVDocumentGridViewController::endSearch()
{
    if (m_gridSearch->isActive()) {
        m_gridSearch->setActive(false);
        return;
    }
    if (m_searchBar->text().isEmpty())
        return;
    m_searchBar->clear();
    // The filter manager keeps its own copy of the search state, so clearing the field is not
    // enough: the next fetch would still be narrowed.
    if (m_filter) {
        m_filter->setSearchActive(false);
        m_filter->setSearchText(QString());
    }
}

// Names a document in the snapshot by its primary key, which stays the same from one fetch to the
// next. The document must not be null.
QString OVDocumentGridViewController::itemIdentifierForDocument(Document *document)
{
    return QString::number(document->objectID().primaryKey());
}

// The tiles in view that still have a document. It is empty while rows are shown, and it skips
// tiles whose document a save has deleted.
QList<OVDocumentGridViewCell *> OVDocumentGridViewController::visibleCells() const
{
    QList<OVDocumentGridViewCell *> cells;
    for (OVCollectionViewCell *cell : m_collectionView->visibleCells()) {
        auto *tile = qobject_cast<OVDocumentGridViewCell *>(cell);
        if (tile && tile->document())
            cells << tile;
    }
    return cells;
}

// Finds the tile or row that shows the document now. Null is a normal answer: a document scrolled
// out of view has no cell, as cells are reused.
OVCollectionViewCell *OVDocumentGridViewController::itemCellForDocument(Document *document) const
{
    for (OVCollectionViewCell *cell : m_collectionView->visibleCells()) {
        if (auto *tile = qobject_cast<OVDocumentGridViewCell *>(cell); tile && tile->document() == document)
            return tile;
        if (auto *row = qobject_cast<OVDocumentViewListCell *>(cell); row && row->document() == document)
            return row;
    }
    return nullptr;
}

// Like itemCellForDocument but for tiles only, so it is null for every document while rows are
// shown.
OVDocumentGridViewCell *OVDocumentGridViewController::cellForDocument(Document *document) const
{
    for (OVDocumentGridViewCell *cell : visibleCells())
        if (cell->document() == document)
            return cell;
    return nullptr;
}

// Picks the icon by the file's extension: first the one declared for its type, then the desktop
// theme's, then the default document icon. The answer is remembered for the whole run and shared
// by all screens.
QIcon OVDocumentGridViewController::iconForDocument(Document *document) const
{
    const QString fileName = document ? document->fileName() : QString();
    // One look-up per kind of file: the grid asks for every tile it shows.
    static QHash<QString, QIcon> byKind;
    // The key is the last extension in lower case: "A.PDF" and "b.pdf" share one entry, "x.tar.gz"
    // is filed under "gz". Names without an extension, and documents without a name, share the
    // empty key.
    const QString kind = QFileInfo(fileName).suffix().toLower();
    if (const auto known = byKind.constFind(kind); known != byKind.constEnd())
        return *known;
    QIcon icon = OVUIUtilities::iconImageWithName(QStringLiteral("docTypeDefault"));
    if (!fileName.isEmpty()) {
        static const QMimeDatabase mimeTypes;
        // Only the name is matched, so no file is opened and a document that is not on the device
        // gets its icon too.
        const QMimeType type = mimeTypes.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
        const QString uti = OVDocumentTypes::utiForFileExtension(QFileInfo(fileName).suffix().toLower());
        const QStringList files = uti.isEmpty() ? QStringList() : OVDocumentTypes::typeIconFilesForUTI(uti);
        // Of several declared files the last one is taken, and its name without the final
        // extension is the icon's name.
        const QIcon declared = files.isEmpty() ? QIcon() : OVUIUtilities::iconImageWithName(QFileInfo(files.last()).completeBaseName());
        // The default type stands for an unknown kind and gives no themed icon, which leaves the
        // document icon in place. Where the theme lacks the exact icon, its generic one is tried.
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

// Going to the containing folder is offered where the list is not that folder already: outside the
// folder view, or during a search within it. The confirmation module does not offer it.
bool OVDocumentGridViewController::canOpenContainingFolder()
{
    if (!m_configurator)
        return false;
    const bool searching = m_filter && m_filter->isSearchActive();
    return (m_configurator->lastViewMode() != 0 || searching) && !isConfirmationModule();
}

// Either source is enough: this screen's configurator or the split controller it reports to. The
// cast gives null for a delegate of another type, which then does not count.
bool OVDocumentGridViewController::isConfirmationModule() const
{
    auto *split = dynamic_cast<OVDocumentSplitViewController *>(m_documentDelegate);
    return (m_configurator && m_configurator->moduleKind() == OVDocumentModuleKind::confirmation)
        || (split && split->moduleKind() == OVDocumentModuleKind::confirmation);
}

// Switches the module to the folder view and then makes the document's folder the active one. The
// folder is read before the switch, so the callback does not touch the document, and the callback
// checks that the screen still exists.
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
        self->endSearch();
        if (self->m_documentManager)
            self->m_documentManager->setActiveFolder(parent);
    });
}

// Opens the last valid version of a document. One that is not downloaded is passed over without a
// message; one marked downloaded whose file is missing is logged and answered with an alert. The
// position is not used.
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
    // The search that found the document joins the recent searches.
    if (m_gridSearch->isActive() && !m_searchBar->text().isEmpty())
        m_gridSearch->saveCurrentSearch();
    // The reader gets the search text only where full-text search is enabled; otherwise it gets an
    // empty one.
    const QString search = OVPreferences::sharedInstance()->isFTSEnabled() ? m_searchBar->text() : QString();
    // The navigation controller is null without a split delegate, and the cell is null when the
    // document is not in view, so the delegate has to accept both.
    m_documentDelegate->didSelectDocumentVersion(version, m_splitDelegate ? m_splitDelegate->splitViewNavigationController() : nullptr,
                                                 itemCellForDocument(document), search);
}

// Without forced confirmation the alert comes at once. With it, the document has to be opened
// first, so the button opens it instead of asking.
void OVDocumentGridViewController::confirmDocument(Document *document, int index)
{
    if (!m_documentDelegate || !document)
        return;
    if (!OVPreferences::sharedInstance()->isForceConfirmation()) {
        m_documentDelegate->showConfirmationAlertForDocument(document);
        return;
    }
    const QString appType = m_documentDelegate->appTypeForDocument(document);
    // Both halves must hold: an "Interaction" document not opened since the last synchronisation
    // is opened first, and a document of another type is opened even if it was opened before.
    if ((appType == QLatin1String("Interaction") || appType == QLatin1String("optZip")) && document->isOnceOpenedSinceLastSync()) {
        m_documentDelegate->showConfirmationAlertForDocument(document);
        return;
    }
    // The document must be read before it can be confirmed.
    didSelectDocument(document, index);
}

void OVDocumentGridViewController::showContextMenu(Document *document, int)
{
    // The menu is anchored to a cell, so a document that is not in view gets none.
    OVCollectionViewCell *cell = itemCellForDocument(document);
    if (!cell)
        return;
    // The old controller refers to the handler, which may be replaced just below, so it has to go
    // first.
    m_contextMenuController.reset();
    // The module's own handler (notices and memo mark their favourites with their own type).
    const OVDocumentModuleKind kind = m_configurator ? m_configurator->moduleKind() : OVDocumentModuleKind::documentation;
    if (const auto maker = OVDocumentPaneScreens::contextMenuHandlerMaker(kind))
        m_contextMenuHandler = maker();
    // Covers a module without a maker and a maker that returned nothing. A handler still held from
    // an earlier menu is used again.
    if (!m_contextMenuHandler)
        m_contextMenuHandler = std::make_unique<OVContextMenuDocumentHandler>();
    m_contextMenuHandler->setMenuHandlerDelegate(this);
    m_contextMenuController = OVContextMenuController::contextMenuWithMenuHandler(m_contextMenuHandler.get(), document, cell);
    m_contextMenuController->showContextMenuWithPresenter(this);
}

void OVDocumentGridViewController::didCloseContextMenu(OVContextMenu *)
{
    // The menu may be closing from its own action: let go of it once that has returned.
    QTimer::singleShot(0, this, [this] {
        // Controller before handler here as well, for the same reason as in the destructor.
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
    // The queued connection runs the handler on this screen's thread, after the module has
    // finished announcing, so widgets are not touched from a thread that runs the synchronisation.
    connect(module, &OVSynchronizeModule::syncStateChanged, this, [this](int oldState, int newState) { syncStateChanged(oldState, newState); },
            Qt::QueuedConnection);
    // The signal tells of later changes only; a synchronisation already running is shown from
    // here.
    updateRefreshControl(module->syncState());
}

// Three cases: entering the synchronising state ends and hides the search, leaving it brings the
// field back and lists anew, and any other change, such as ready to waiting, touches just the
// label.
void OVDocumentGridViewController::syncStateChanged(int oldState, int newState)
{
    if (oldState == newState)
        return;
    if (oldState != OVSyncStateSynchronizing) {
        if (newState == OVSyncStateSynchronizing) {
            endSearch();
            m_searchBar->hide();
        }
        updateRefreshControl(newState);
        return;
    }
    m_searchBar->show();
    reloadCollectionView();
    // The module is looked up again, and the step is skipped if there is none or it is of another
    // kind. Going back to mode 0 keeps a mode set for one run from carrying over to the next.
    if (auto *documents = qobject_cast<OVSynchronizeDocuments *>(gridSynchronization()))
        documents->setDocSyncMode(0);
    updateRefreshControl(newState);
}

void OVDocumentGridViewController::updateRefreshControl(int state)
{
    // Waiting counts as running, so the label is there from the request on and does not blink
    // before the real start.
    const bool running = state == OVSyncStateSynchronizing || state == OVSyncStateWaiting;
    m_refreshControl->setText(running ? OVLocalizedString("Synchronizing data") : QString());
    m_refreshControl->setProperty("ovSyncState", state);
    m_refreshControl->setVisible(running);
}

// Starts a synchronisation if there is a configurator, the user has credentials and the app is
// ready, tested in that order. The last two tell the user why nothing starts; a missing
// configurator does not.
void OVDocumentGridViewController::beginSynchronize()
{
    if (!m_configurator)
        return;
    if (!OVAuthenticationController::sharedAuthenticationController()->hasCredentials()) {
        OVUIUtilities::showAlertWithTitle(OVLocalizedString("Error"), OVLocalizedString("Please sign in to synchronize."));
        return;
    }
    const auto canSynchronize = OVDocumentManager::hooks().canSynchronizeState;
    // When no hook is installed nothing can object, and the state counts as ready.
    const OVCanSyncState state = canSynchronize ? canSynchronize() : OVCanSyncStateReady;
    if (state != OVCanSyncStateReady) {
        OVUIUtilities::showAlertWithTitle(OVLocalizedString("Synchronization"), OVLocalizedString("A synchronization cannot start now."));
        return;
    }
    m_configurator->startSynchronization(this);
}

// Shows the indexer's progress in the search field. Called for each configurator, so the
// connections to the previous module's indexer are cut first; otherwise two of them would write
// into one field.
void OVDocumentGridViewController::observeIndexer()
{
    for (const QMetaObject::Connection &connection : std::as_const(m_moduleConnections))
        disconnect(connection);
    m_moduleConnections.clear();
    OVModule *module = m_configurator ? m_configurator->module() : nullptr;
    OVModuleIndexer *indexer = module ? module->moduleIndexer() : nullptr;
    if (!indexer || !OVPreferences::sharedInstance()->boolForKey(QStringLiteral("fullTextSearchEnabled")))
        return;
    // The slots are queued, so a progress call may arrive after the indexer is gone; the guarded
    // pointer is null by then.
    QPointer<OVModuleIndexer> guard(indexer);
    m_moduleConnections << connect(indexer, &OVModuleIndexer::indexProgressChanged, this, [this, guard](double progress) {
        // A progress value that arrives after indexing has ended must not overwrite the normal
        // placeholder. A progress of 0.426 is shown as 43%.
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
    applyColorScheme();
    m_collectionView->reloadData();
}

// Tells whether the colours in place fit both the present look and the present layout. The layout
// counts because tiles and rows stand on different backgrounds.
bool OVDocumentGridViewController::colorSchemeApplied() const
{
    return m_colorsGrid == isGridLayout() && m_colorsLook.isCurrentFor(this);
}

void OVDocumentGridViewController::applyColorScheme()
{
    // Notes what the colours are made for, which colorSchemeApplied compares later to spare a
    // second pass.
    m_colorsLook.markApplied(this);
    m_colorsGrid = isGridLayout();
    const bool dayTheme = OVThemeManager::sharedThemeManager()->currentTheme() == OVThemeManager::sharedThemeManager()->dayTheme();
    // Rows use one colour name in both themes; tiles use one name by day and another otherwise.
    // The literal colours serve when the theme has no such entry.
    const QColor background = !isGridLayout() ? gridThemeColor("tableDocumentBackgroundColor", dayTheme ? Qt::white : QColor(30, 34, 40))
                              : dayTheme  ? gridThemeColor("tableFolderSelectedItemColor", QColor(238, 241, 245))
                                          : gridThemeColor("tableFolderBackgroundColor", QColor(24, 28, 34));
    const QColor text = gridThemeColor("textColor", dayTheme ? Qt::black : Qt::white);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Text, text);
    setPalette(palette);
    setAutoFillBackground(true);
    // The list's viewport covers most of the screen and paints its own background, so it needs the
    // same palette.
    m_collectionView->viewport()->setPalette(palette);
    m_collectionView->viewport()->setAutoFillBackground(true);
    if (OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme())
        theme->customizeLabel(m_titleLabel);
    // Set after the theme has styled the label, so that the text colour chosen here is the one
    // that shows.
    m_titleLabel->setStyleSheet(QStringLiteral("color: %1;").arg(text.name()));
    // The bar's glyphs in the text colour of the theme: the shipped icon where there is one,
    // else the kit's drawing.
    for (QToolButton *button : {m_viewsButton, m_qrCodeReaderButton, m_pdfReaderButton}) {
        const QString name = button->property("ovIconName").toString();
        QIcon icon = OVUIUtilities::iconImageWithName(name);
        if (icon.isNull())
            icon = OVKitIcons::iconImageWithName(name);
        button->setIcon(OVTemplateImage::tinted(icon, text));
        button->setStyleSheet(QStringLiteral("QToolButton { color: %1; }").arg(text.name()));
    }
}

void OVDocumentGridViewController::activateSearchWithSearchText(const QString &text)
{
    m_gridSearch->activateSearchWithSearchText(text);
}

// Brings the screen up to date each time it is shown, as mode, folder or preferences may have
// changed while it was hidden. The cells are refreshed from the present list at once, and the
// queued reload then fetches.
void OVDocumentGridViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_viewLoaded) {
        // Set before the signal, so viewDidLoad is sent once even if a receiver causes another
        // show event.
        m_viewLoaded = true;
        Q_EMIT viewDidLoad();
    }
    updateTitle();
    setupNavigationBar();
    updateSegmentedHeaderLayout();
    // A change of theme while hidden was applied when it was announced.
    if (!colorSchemeApplied())
        applyColorScheme();
    m_collectionView->reloadData();
    reloadCollectionView();
    // The positions of the field and the overlays are final only after the layout that follows
    // this event.
    QTimer::singleShot(0, this, [this] { updateSearchOverlaySpace(); });
}

void OVDocumentGridViewController::setupNavigationBar()
{
    // The confirmation module only sorts and filters; the others open the reader and, where
    // enabled, scan codes.
    const bool confirmation = isConfirmationModule();
    m_pdfReaderButton->setVisible(!confirmation);
    m_qrCodeReaderButton->setVisible(!confirmation && OVPreferences::sharedInstance()->isQRCodeEnabled());
}

// Closes the sheet and the scanner. The three bar actions call it first, so a newly opened one
// does not lie over an older one.
void OVDocumentGridViewController::dismissPresented()
{
    if (m_presentedSheet) {
        m_presentedSheet->close();
        m_presentedSheet->deleteLater();
    }
    if (m_qrCodeReaderWrapper) {
        m_qrCodeReaderWrapper->stopScanning();
        m_qrCodeReaderWrapper->dismiss();
    }
}

void OVDocumentGridViewController::showFilterSheet()
{
    dismissPresented();
    if (!m_sortController || !m_configurator)
        return;
    // The order is given to the sort state before the sheet is built, so the sheet opens with the
    // stored choice. A negative stored value becomes 0; converted to unsigned directly it would
    // turn into a huge number.
    if (OVSortState *state = m_sortController->sortState())
        state->setSortOrder(uint(qMax<qint64>(0, OVPreferences::sharedInstance()->documentationSortOrder())));
    m_sortController->setDocumentViewMode(quint64(qMax<qint64>(0, currentViewMode())));
    auto *sheet = new OVDocumentGridFilterViewController(m_sortController, m_configurator);
    // Choices in the sheet come back through sortDidChange.
    sheet->setSortObserver(this);
    m_presentedSheet = OVUIUtilities::showControllerAsFormSheet(sheet, this);
}

// Only writes the preferences; their change signal leads to the reload. Up to three writes end in
// one fetch, because the requests are merged. An empty column name keeps the stored one.
void OVDocumentGridViewController::sortDidChange(const QString &sortColumn, uint sortOrder, const QString &viewColumn)
{
    OVPreferences *preferences = OVPreferences::sharedInstance();
    if (!sortColumn.isEmpty())
        preferences->setDocumentationSortColumn(sortColumn);
    preferences->setDocumentationSortOrder(qint64(sortOrder));
    if (!viewColumn.isEmpty())
        preferences->setDocumentationViewColumn(viewColumn);
}

void OVDocumentGridViewController::openPDFReader()
{
    dismissPresented();
    // Without a version the delegate is asked for the reader alone, with no document in it.
    if (m_documentDelegate)
        m_documentDelegate->didSelectDocumentVersion(nullptr, nullptr, nullptr, QString());
}

void OVDocumentGridViewController::showQRCodeScanner()
{
    dismissPresented();
    // The assignment destroys the wrapper of an earlier scan, which dismissPresented has already
    // stopped. The delegate is set before the scanner is displayed, so no result can come before
    // there is a receiver.
    m_qrCodeReaderWrapper = std::make_unique<OVQRCodeReaderWrapper>();
    m_qrCodeReaderWrapper->setDelegate(this);
    m_qrCodeReaderWrapper->displayFrom(this);
}

void OVDocumentGridViewController::readerDidScanString(OVQRCodeReaderWrapper *, const QString &text, const QString &)
{
    handleScannedString(text);
}

// The wrapper is stopped and dismissed but not destroyed here, as the call may come from the
// wrapper itself; the next scan replaces it.
void OVDocumentGridViewController::readerDidCancel(OVQRCodeReaderWrapper *)
{
    if (m_qrCodeReaderWrapper) {
        m_qrCodeReaderWrapper->stopScanning();
        m_qrCodeReaderWrapper->dismiss();
    }
}

// Decides what a scanned code does: plain text becomes a search, a link of the app's own scheme
// goes to the app's URL handler, and another link is opened after the user agrees.
void OVDocumentGridViewController::handleScannedString(const QString &text)
{
    if (m_qrCodeReaderWrapper) {
        m_qrCodeReaderWrapper->stopScanning();
        m_qrCodeReaderWrapper->dismiss();
    }
    const QString trimmed = text.trimmed();
    // Strict parsing rejects a text with blanks, which the tolerant mode would repair into a URL.
    const QUrl url(trimmed, QUrl::StrictMode);
    // "ATR 72" or "A320:" are no links: only a valid URL whose scheme stands before "://" or is
    // one of the app's, a mail or a web one counts.
    const QString scheme = url.isValid() ? url.scheme().toLower() : QString();
    // "A320:" parses with the scheme "a320" but has no "://", so it is searched for. "mailto:"
    // links have none either and are therefore named here.
    const bool isLink = !scheme.isEmpty() && !trimmed.contains(QLatin1Char(' '))
        && (trimmed.contains(QLatin1String("://")) || scheme == QLatin1String("orvanta") || scheme == QLatin1String("mailto"));
    if (!isLink) {
        activateSearchWithSearchText(trimmed);
        return;
    }
    if (scheme == QLatin1String("orvanta")) {
        // The URL handler asks its own questions before it changes anything.
        if (const auto &open = OVAppCoreServices::current().openAppURL; OVSeams::filled(open, "OVAppCoreServices::openAppURL"))
            open(url);
        else
            OVLog::info(QStringLiteral("Scanned app link without a URL handler"));
        return;
    }
    // Links to local files are refused whether or not the system could open them; for the rest the
    // opener decides. The alert shows the address, so the user sees what was scanned.
    if (scheme == QLatin1String("file") || !OVURLOpener::canOpenURL(url)) {
        OVUIUtilities::showAlertWithTitle(OVLocalizedString("The scanned link cannot be opened."), url.toDisplayString());
        return;
    }
    // A code can carry any address: the user sees where it leads before anything opens.
    OVUIUtilities::showAlertWithTitle(
        OVLocalizedString("Open the scanned link?"), url.toDisplayString(),
        QList<OVAlertAction>{OVAlertAction::actionWithTitle(OVLocalizedString("Cancel"), OVAlertAction::Style::Cancel),
                             OVAlertAction::actionWithTitle(OVLocalizedString("Open"), OVAlertAction::Style::Default, [url] {
                                 // The address is captured by value because the answer may come
                                 // after this function has returned. The screen itself is not
                                 // captured, so it may be gone by then.
                                 if (!OVURLOpener::openURL(url))
                                     OVUIUtilities::showAlertWithTitle(OVLocalizedString("The scanned link cannot be opened."),
                                                                       url.toDisplayString());
                             })});
}
