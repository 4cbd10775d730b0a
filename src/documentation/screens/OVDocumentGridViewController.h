#pragma once

#include "documentation/OVDocumentGridFilterManager.h"
#include "documentation/screens/OVContextMenuDocumentHandler.h"
#include "documentation/screens/OVDocumentGridViewCell.h"
#include "documentation/screens/OVDocumentPaneScreen.h"
#include "documentation/screens/list/OVDocumentViewListCellDelegate.h"
#include "platform/store/OVIndexPath.h"
#include "ui/OVAppliedLook.h"
#include "ui/OVQRCodeReaderWrapper.h"
#include "ui/OVSortObserver.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class OVCollectionView;
class OVCollectionViewCell;
class OVCollectionViewLayout;
class OVContextMenuController;
class OVDocumentsSortController;
class OVDocumentGridSearch;
class OVCustomSplitViewControllerProtocol;
class OVSegmentedControl;
class OVSynchronizeModule;
class QLabel;
class QLineEdit;
class QToolButton;

// The document pane of a document module's split screen: the documents of the module's current
// view mode as a grid of tiles, or as a list of rows when the view column is not "Grid", with a
// title (the folder's name in folder view), the recent-downloads interval header in mode 11, the
// search field (which tells the indexing's progress) and a pull at the top that starts a
// synchronisation. Both layouts stand on the kit's collection view: tiles and rows exist only for
// the documents in view and are reused as the grid scrolls. The list follows the store through
// reloads, queued on the main queue and coalesced: a change of the module's mode, of the sort, of
// the active folder, the end of a synchronisation. A tap opens the document's newest version through the split
// screen (a version marked downloaded whose file is gone is refused with an alert), a long press
// opens its menu, the confirm button asks for the read confirmation. Main thread only.
class OVDocumentGridViewController : public QWidget,
                                     public OVDocumentPaneScreen,
                                     public OVContextMenuDocumentHandlerDelegate,
                                     public OVDocumentViewGridCellDelegate,
                                     public OVDocumentViewListCellDelegate,
                                     public OVSortObserver,
                                     public OVQRCodeReaderWrapperDelegate
{
    Q_OBJECT
public:
    explicit OVDocumentGridViewController(QWidget *parent = nullptr);
    ~OVDocumentGridViewController() override;

    // The grid layout's numbers for a container width: columns, tile width and row height.
    struct GridMetrics
    {
        int columns = 2;
        qreal tileWidth = 0;
        qreal rowHeight = 0;
    };
    static GridMetrics gridMetrics(qreal containerWidth, bool compactWidthRegularHeight);
    // The recent-downloads intervals, in hours, by segment.
    static QList<int> recentDownloadsIntervals();

    // The synchronisation whose state the pull and the reloads follow (the app installs the
    // synchronisation controller); none: the documentation's own module.
    static void setSynchronizationProvider(std::function<OVSynchronizeModule *()> provider);

    // OVDocumentPaneScreen
    QWidget *paneWidget() override { return this; }
    void setDocumentManager(OVDocumentManager *documentManager) override;
    void setConfigurator(const std::shared_ptr<OVDocumentViewControllerConfigurator> &configurator) override;
    void setDocumentViewControllerDelegate(OVDocumentViewControllerDelegate *delegate) override { m_documentDelegate = delegate; }
    void setSplitViewControllerDelegate(OVCustomSplitViewControllerProtocol *delegate) override { m_splitDelegate = delegate; }

    qint64 currentViewMode() const;
    virtual bool isGridLayout() const;
    void updateTitle();
    virtual QString titleText() const;
    // Queues one reload on the main queue; calls before it runs make no further reload.
    void reloadCollectionView();
    void reloadNow();
    virtual void beginSynchronize();
    void recentDownloadsDateChanged(int segment);
    void updateSegmentedHeaderLayout();
    void updateColorScheme();
    // Whether the colours on the screen are those of the current theme and layout choice.
    bool colorSchemeApplied() const;
    // Starts a search for the text as if typed (links that name a search).
    void activateSearchWithSearchText(const QString &text);
    // The screen has been shown once (a link's folder waits for it).
    bool isViewLoaded() const { return m_viewLoaded; }

    OVDocumentGridFilterManager *filterManager() const { return m_filter.get(); }
    QList<Document *> documents() const { return m_documents; }
    // The tiles now in view, in the order of their documents.
    QList<OVDocumentGridViewCell *> visibleCells() const;
    OVDocumentGridViewCell *cellForDocument(Document *document) const;
    int tilesMade() const { return m_tilesMade; }
    OVCollectionView *collectionView() const { return m_collectionView; }
    // The collection view's identifier of a document's item.
    static QString itemIdentifierForDocument(Document *document);
    QWidget *segmentedHeaderView() const { return m_segmentedHeaderView; }
    OVSegmentedControl *segmentedControl() const { return m_segmentedControl; }
    QLineEdit *searchBar() const { return m_searchBar; }
    // The search behind the bar: the wait, the scope, the recent searches, the full-text search.
    OVDocumentGridSearch *gridSearch() const { return m_gridSearch; }
    // What the screen says over an empty list (hidden while it lists documents).
    QLabel *emptyLabel() const { return m_emptyLabel; }
    QLabel *titleLabel() const { return m_titleLabel; }
    QLabel *refreshControl() const { return m_refreshControl; }
    OVContextMenuController *contextMenuController() const { return m_contextMenuController.get(); }

    // OVDocumentViewGridCellDelegate
    void confirmDocument(Document *document, int index) override;
    void showContextMenu(Document *document, int index) override;
    void showDetail(Document *document) override;
    // OVDocumentViewListCellDelegate (the rows of the list layout)
    void confirmDocument(Document *document, const OVIndexPath &indexPath) override { confirmDocument(document, indexPath.row); }
    void showContextMenu(Document *document, const OVIndexPath &indexPath) override { showContextMenu(document, indexPath.row); }
    // A tap on a tile: the document's newest valid version opens when it is on the device.
    void didSelectDocument(Document *document, int index);
    // OVContextMenuDocumentHandlerDelegate: the jump to a document's folder, outside folder view
    // or from a search in it, and never in the read-confirmation module.
    bool canOpenContainingFolder() override;
    void openContainingFolderForDocument(Document *document) override;
    void didCloseContextMenu(OVContextMenu *contextMenu) override;

    // The bar's actions: the sort and filter sheet, the reader without a document, the scanner.
    void showFilterSheet();
    void openPDFReader();
    void showQRCodeScanner();
    // A scanned text: a link of the app opens in the app, a web link outside after the user saw
    // its address (a file link never), any other text is searched for.
    void handleScannedString(const QString &text);
    // OVSortObserver: the sheet's choice goes to the preferences, whose change lists anew.
    void sortDidChange(const QString &sortColumn, uint sortOrder, const QString &viewColumn) override;
    // OVQRCodeReaderWrapperDelegate
    void readerDidScanString(OVQRCodeReaderWrapper *reader, const QString &text, const QString &metadataType) override;
    void readerDidCancel(OVQRCodeReaderWrapper *reader) override;
    OVQRCodeReaderWrapper *qrCodeReaderWrapper() const { return m_qrCodeReaderWrapper.get(); }
    OVDocumentsSortController *sortController() const { return m_sortController; }
    // The bar's items, left to right: filter, QR code (when enabled), PDF reader.
    QToolButton *viewsButton() const { return m_viewsButton; }
    QToolButton *qrCodeReaderButton() const { return m_qrCodeReaderButton; }
    QToolButton *pdfReaderButton() const { return m_pdfReaderButton; }
    virtual void setupNavigationBar();

    // The icon of the document's kind: a declared type's icon file, else the desktop theme's icon
    // of its MIME type, else "docTypeDefault".
    QIcon iconForDocument(Document *document) const;

Q_SIGNALS:
    // A reload has put the new list on the screen (tests and the split screen wait for it).
    void reloaded();
    // The first showing.
    void viewDidLoad();

protected:
    void showEvent(QShowEvent *event) override;
    // The documents the screen lists, in their order; a subclass (the download list) lists others.
    virtual std::unique_ptr<OVDocumentGridFilterManager> makeFilterManager(const std::shared_ptr<OVDocumentViewControllerConfigurator> &configurator);
    virtual void syncStateChanged(int oldState, int newState);
    void updateRefreshControl(int state);
    // The bar above the list: the title and the items.
    QWidget *gridBar() const { return m_gridBar; }
    const std::shared_ptr<OVDocumentViewControllerConfigurator> &configurator() const { return m_configurator; }

private:
    void setupSegmentedHeaderView();
    // The tile or row that shows the document now, or null.
    OVCollectionViewCell *itemCellForDocument(Document *document) const;
    void applyLayoutOfGridChoice();
    // The theme's colours on the screen and its bar, the cells left as they are.
    void applyColorScheme();
    void observeSynchronization();
    void observeIndexer();
    QString emptyListText() const;
    void updateEmptyLabel();
    void updateSearchOverlaySpace();
    // Ends a search (the list shows every document of the mode again).
    void endSearch();

    std::shared_ptr<OVDocumentViewControllerConfigurator> m_configurator;
    std::unique_ptr<OVDocumentGridFilterManager> m_filter;
    QPointer<OVDocumentManager> m_documentManager;
    OVDocumentViewControllerDelegate *m_documentDelegate = nullptr;
    OVCustomSplitViewControllerProtocol *m_splitDelegate = nullptr;
    QList<Document *> m_documents;
    int m_tilesMade = 0;
    QWidget *m_gridBar = nullptr;
    QLabel *m_titleLabel = nullptr;
    QLineEdit *m_searchBar = nullptr;
    OVDocumentGridSearch *m_gridSearch = nullptr;
    QLabel *m_emptyLabel = nullptr;
    QWidget *m_searchOverlaySpace = nullptr;
    QLabel *m_refreshControl = nullptr;
    QWidget *m_segmentedHeaderView = nullptr;
    OVSegmentedControl *m_segmentedControl = nullptr;
    OVCollectionView *m_collectionView = nullptr;
    std::shared_ptr<OVCollectionViewLayout> m_gridLayout;
    std::shared_ptr<OVCollectionViewLayout> m_listLayout;
    void dismissPresented();
    bool isConfirmationModule() const;

    QToolButton *m_viewsButton = nullptr;
    QToolButton *m_qrCodeReaderButton = nullptr;
    QToolButton *m_pdfReaderButton = nullptr;
    OVDocumentsSortController *m_sortController = nullptr;
    QPointer<QWidget> m_presentedSheet;
    std::unique_ptr<OVQRCodeReaderWrapper> m_qrCodeReaderWrapper;
    std::unique_ptr<OVContextMenuDocumentHandler> m_contextMenuHandler;
    std::unique_ptr<OVContextMenuController> m_contextMenuController;
    QList<QMetaObject::Connection> m_moduleConnections;
    // The main context's changes, which the list follows; dropped first as the screen goes.
    QList<QMetaObject::Connection> m_storeConnections;
    bool m_reloadQueued = false;
    bool m_observing = false;
    bool m_viewLoaded = false;
    // The look and the layout choice (grid) the colours on the screen were made for.
    OVAppliedLook m_colorsLook;
    std::optional<bool> m_colorsGrid;
};
