#pragma once

#include "pdf/Cache/PVCache.h"
#include "ui/OVCollectionView.h"
#include "ui/OVCollectionViewCell.h"
#include "ui/OVCollectionViewLayout.h"

#include <QDateTime>
#include <QMarginsF>
#include <QSizeF>

#include <functional>
#include <memory>
#include <optional>

class PVDocument;
class PVRoundedLabel;
class PVThumbnailBar;
class QLabel;
class QTimer;

// Items of one size in a flow, their frames on whole pixels: one strip sideways (the thumbnail
// bar) or rows that wrap at the width (the thumbnail grid).
class PVIntegralCollectionViewFlowLayout : public OVCollectionViewLayout
{
public:
    explicit PVIntegralCollectionViewFlowLayout(bool horizontal) : m_horizontal(horizontal) {}

    QSizeF itemSize() const { return m_itemSize; }
    void setItemSize(const QSizeF &size) { m_itemSize = size; }
    double minimumInteritemSpacing() const { return m_spacing; }
    void setMinimumInteritemSpacing(double spacing) { m_spacing = spacing; }
    double minimumLineSpacing() const { return m_lineSpacing; }
    void setMinimumLineSpacing(double spacing) { m_lineSpacing = spacing; }
    QMarginsF sectionInset() const { return m_inset; }
    void setSectionInset(const QMarginsF &inset) { m_inset = inset; }
    // Height of the header above the items (grid only).
    double headerHeight() const { return m_headerHeight; }
    void setHeaderHeight(double height) { m_headerHeight = height; }
    int columns() const { return m_columns; }
    // Items of their own sizes (none above the item size): each stands in the middle of its slot,
    // the slots keep the item size's pitch. Unset: every item has the item size.
    using ItemSizeProvider = std::function<QSizeF(int index)>;
    void setItemSizeProvider(ItemSizeProvider provider) { m_itemSizeProvider = std::move(provider); }
    bool hasItemSizeProvider() const { return bool(m_itemSizeProvider); }

    void prepareLayout(qreal extent, int itemCount) override;
    QRect frameForItem(int index) const override;
    int contentHeight() const override;
    int contentWidth() const override;
    std::pair<int, int> itemRangeInRect(const QRect &rect) const override;
    int insertionIndexAtPoint(const QPoint &point) const override;
    bool isHorizontal() const override { return m_horizontal; }

private:
    bool m_horizontal;
    QSizeF m_itemSize{100, 130};
    double m_spacing = 10;
    double m_lineSpacing = 10;
    QMarginsF m_inset;
    double m_headerHeight = 0;
    qreal m_extent = 0;
    int m_count = 0;
    int m_columns = 1;
    double m_columnSpacing = 10;
    ItemSizeProvider m_itemSizeProvider;
};

// One page's thumbnail: the image from the page-image cache (a placeholder of the page's
// proportions until it arrives) fitted inside the cell less its edge insets, a soft shadow, the
// page number in a rounded badge over the picture's lower part, a red mark at the top right of a
// bookmarked page, a yellow card round the picture while selected. Main thread.
class PVThumbnailGridViewCell : public OVCollectionViewCell, public PVCacheDelegate
{
    Q_OBJECT
public:
    // Options of the cache: asynchronous disk lookup, a larger image accepted, rendered when none.
    static constexpr quint64 kThumbnailOptions = 0x4008;

    explicit PVThumbnailGridViewCell(QWidget *parent = nullptr);
    ~PVThumbnailGridViewCell() override;

    std::shared_ptr<PVDocument> document() const { return m_document; }
    void setDocument(const std::shared_ptr<PVDocument> &document);
    quint64 page() const { return m_page; }
    void setPage(quint64 page);
    QMarginsF edgeInsets() const { return m_edgeInsets; }
    void setEdgeInsets(const QMarginsF &insets);
    // True by default.
    bool isShowingPageLabel() const { return m_showingPageLabel; }
    void setShowingPageLabel(bool showing);
    // Off by default on an old, slow device.
    bool isShadowEnabled() const { return m_shadowEnabled; }
    void setShadowEnabled(bool enabled);
    // Reads the thumbnail again (after the page's annotations changed, say); without a document
    // nothing is read and a warning is logged.
    void updateCell();
    bool hasImage() const { return !m_image.isNull(); }
    // Whether the picture shown was made for this cell's size (no later answer replaces it).
    bool hasImageOfItsSize() const;
    // Shows the picture; animated, it fades in over the placeholder in 0.25 s (the cache's answers
    // show at once).
    void setImage(const QImage &image, bool animated);
    static constexpr qint64 kImageFadeDurationMs = 250;
    bool isImageFading() const { return m_imageFadeStart.isValid(); }
    bool hasBookmark() const;
    PVRoundedLabel *pageLabel() const { return m_pageLabel; }
    // The room for the thumbnail (the size its picture is asked for): the cell less its edge insets.
    QRectF imageArea() const;
    // Where the picture stands: the image (or the page's proportions) fitted into the area less
    // the selection card's margin, centred, on whole points.
    static constexpr double kDecorationMargin = 5;
    QRectF imageFrame() const;
    // "Page 3", with ",  Bookmarked" after it on a bookmarked page.
    void updateAccessibilityLabel();
    QString description() const;

    void setSelected(bool selected) override;
    void prepareForReuse() override;
    void didCacheImage(const QImage &image, const PVDocumentRef &document, quint64 page, const QSizeF &size) override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QSizeF requestSize() const;
    void layoutPageLabel();
    // 0 as the fade starts, 1 once the picture shows whole.
    double imageFadeProgress() const;
    void stopImageFade();

    std::shared_ptr<PVDocument> m_document;
    quint64 m_page = 0;
    QMarginsF m_edgeInsets;
    bool m_showingPageLabel = true;
    bool m_shadowEnabled = true;
    QImage m_image;
    PVRoundedLabel *m_pageLabel = nullptr;
    QDateTime m_imageFadeStart;
    QTimer *m_imageFadeTicker = nullptr;
};

class PVThumbnailBarDelegate
{
public:
    virtual ~PVThumbnailBarDelegate() = default;
    virtual void thumbnailBarDidSelectPage(PVThumbnailBar *bar, quint64 page) = 0;
};

// The strip of page thumbnails along the bottom of the reader: one a page, scrolled sideways, a
// tap reporting the page to the delegate; the current page selected and centred. Cells of pages
// whose annotations change read their thumbnail again; a change of bookmarks reloads. Main thread.
class PVThumbnailBar : public OVCollectionView
{
    Q_OBJECT
public:
    explicit PVThumbnailBar(const std::shared_ptr<PVDocument> &document, QWidget *parent = nullptr);
    ~PVThumbnailBar() override;

    std::shared_ptr<PVDocument> document() const { return m_document; }
    void setDocument(const std::shared_ptr<PVDocument> &document);
    PVThumbnailBarDelegate *thumbnailBarDelegate() const { return m_delegate; }
    void setThumbnailBarDelegate(PVThumbnailBarDelegate *delegate) { m_delegate = delegate; }
    QSizeF thumbnailSize() const { return m_flowLayout->itemSize(); }
    void setThumbnailSize(const QSizeF &size);
    PVIntegralCollectionViewFlowLayout *flowLayout() const { return m_flowLayout.get(); }

    // Selects the page and brings it to the middle of the strip.
    void scrollToPage(quint64 page, bool animated);
    PVThumbnailGridViewCell *cellForPage(quint64 page) const;
    void reloadAll();

private:
    std::shared_ptr<PVDocument> m_document;
    PVThumbnailBarDelegate *m_delegate = nullptr;
    std::shared_ptr<PVIntegralCollectionViewFlowLayout> m_flowLayout;
};

class OVOperationQueue;
class OVSegmentedControl;
class PVFilterContainerView;
class PVThumbnailViewController;

class PVThumbnailViewControllerDelegate
{
public:
    virtual ~PVThumbnailViewControllerDelegate() = default;
    virtual void thumbnailViewControllerDidSelectPage(PVThumbnailViewController *controller, quint64 page, PVDocument *document) = 0;
};

// The reader's grid of page thumbnails (view mode 1): whole-pixel tiles with their page labels
// under a filter switch ("All", "Bookmarked", "Annotated"; the last two only while the document
// keeps bookmarks or annotations, no switch for a single choice). A tap reports the page; the
// "Annotated" filter lists exactly the pages with an annotation that is not a link or deleted.
// Annotation lookups are warmed on one worker while the grid shows. Main thread.
class PVThumbnailViewController : public OVCollectionView
{
    Q_OBJECT
public:
    enum Filter : quint64 { FilterAll = 0, FilterBookmarked = 1, FilterAnnotated = 2 };
    static constexpr int kFilterHeaderHeight = 48;

    explicit PVThumbnailViewController(const std::shared_ptr<PVDocument> &document, QWidget *parent = nullptr);
    ~PVThumbnailViewController() override;

    std::shared_ptr<PVDocument> document() const { return m_document; }
    void setDocument(const std::shared_ptr<PVDocument> &document);
    PVThumbnailViewControllerDelegate *delegate() const { return m_delegate; }
    void setDelegate(PVThumbnailViewControllerDelegate *delegate) { m_delegate = delegate; }
    PVIntegralCollectionViewFlowLayout *flowLayout() const { return m_flowLayout.get(); }
    void setThumbnailSize(const QSizeF &size);
    void setThumbnailMargin(const QMarginsF &margin);
    // The space between rows; 20 by default.
    double thumbnailRowMargin() const { return m_flowLayout->minimumLineSpacing(); }
    void setThumbnailRowMargin(double margin);
    // On (the default) every tile has the thumbnail size; off, each tile takes its page's
    // proportions, fitted into the thumbnail size.
    bool isFixedItemSizeEnabled() const { return m_fixedItemSizeEnabled; }
    void setFixedItemSizeEnabled(bool enabled);
    // The size of the item's tile: the thumbnail size, or with a fixed size off its page's box
    // fitted into it (enlarged too), sides rounded.
    QSizeF itemSizeAtIndex(qsizetype index) const;
    static QSizeF fittedItemSize(PVDocument *document, quint64 page, const QSizeF &itemSize);

    // The options offered, as set; the switch shows those the document supports.
    QList<quint64> filterOptions() const;
    void setFilterOptions(const QList<quint64> &options);
    quint64 activeFilter() const { return m_activeFilter; }
    // Chooses the switch's segment, as a tap does.
    void selectFilterSegment(int index);
    OVSegmentedControl *filterSegment() const { return m_filterSegment; }
    // The switch's colours for the theme in force (its titles readable by day and by night).
    void applyFilterSegmentColors();
    // The header that holds the switch.
    PVFilterContainerView *filterHeader() const { return m_filterHeader; }
    static QStringList stringsForFilterOptions(const QList<quint64> &options);
    // Null without a filter.
    const std::optional<QList<quint64>> &filteredPages() const { return m_filteredPages; }
    quint64 pageForIndex(int index) const;

    void scrollToPage(quint64 page, bool animated);
    PVThumbnailGridViewCell *cellForPage(quint64 page) const;
    void updateFilter();
    void updateFilterAndVisibleCells();
    void updateFilterSegment();
    void preloadAnnotationsForFilter();

    // The document of the grid that the pointer names (a grid over several documents knows
    // them all); null for one it does not show.
    virtual std::shared_ptr<PVDocument> sharedDocument(const PVDocument *document) const;
    void reloadItems();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // The grid's items: by default the document's pages, or the filter's. A grid over other
    // items answers these four.
    virtual qsizetype numberOfGridItems() const;
    virtual QString gridItemKey(qsizetype index) const;
    virtual void configureGridCell(PVThumbnailGridViewCell *cell, int index) const;
    virtual void gridItemSelected(int index);
    // The document and page an item shows; false past the last item.
    virtual bool gridItemDocumentAndPage(qsizetype index, std::shared_ptr<PVDocument> *document, quint64 *page) const;

private:
    void placeFilterSegment();

    std::shared_ptr<PVDocument> m_document;
    PVThumbnailViewControllerDelegate *m_delegate = nullptr;
    std::shared_ptr<PVIntegralCollectionViewFlowLayout> m_flowLayout;
    QList<quint64> m_filterOptions{FilterAll, FilterBookmarked, FilterAnnotated};
    quint64 m_activeFilter = FilterAll;
    bool m_fixedItemSizeEnabled = true;
    std::optional<QList<quint64>> m_filteredPages;
    OVSegmentedControl *m_filterSegment = nullptr;
    PVFilterContainerView *m_filterHeader = nullptr;
    std::unique_ptr<OVOperationQueue> m_preloadQueue;
};
