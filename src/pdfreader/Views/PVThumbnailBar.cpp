/*
 * Shows a document's pages as thumbnails in a one-row strip and in a filterable grid, which share
 * one layout class and one cell class. The document's pages become page-number keys, the layout
 * gives them frames, and a provider hands a cell its document first and its page second. The cell
 * then takes its picture from the shared cache or paints a placeholder until didCacheImage brings
 * one. In the grid an optional page list stands between item index and page number; while it is
 * unset the two are equal, so changes here must keep index and page apart.
 */
#include "pdfreader/Views/PVThumbnailBar.h"

#include "pdf/Annotations/PVAnnotation.h"
#include "pdf/PVBookmarkParser.h"
#include "pdf/PVDocument.h"
#include "pdf/PVGlobals.h"
#include "pdf/Helper/PVGeometry.h"
#include "pdf/Helper/PVImage.h"
#include "pdf/Helper/PVUtilities.h"
#include "pdfreader/Helper/PVIconGenerator.h"
#include "pdfreader/PVLabelViews.h"
#include "pdfreader/Views/PVFilterContainerView.h"
#include "platform/foundation/OVBlockOperation.h"
#include "platform/foundation/OVClock.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/foundation/OVOperationQueue.h"
#include "ui/OVSegmentedControl.h"
#include "ui/OVThemeManager.h"

#include <QEasingCurve>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>

#include <cmath>

// ---- Flow layout ----

void PVIntegralCollectionViewFlowLayout::prepareLayout(qreal extent, int itemCount)
{
    // The extent is the fixed side of the view: the height for a strip, the width for a grid. The
    // columns and gaps worked out here are what the frame, size and range methods read, so this
    // has to run before them and again after a change of size, spacing or count.
    m_extent = extent;
    m_count = std::max(0, itemCount);
    m_columns = 1;
    m_columnSpacing = m_spacing;
    if (m_horizontal)
        return;
    // As many columns as fit the width, the room left shared between the gaps.
    const double available = extent - m_inset.left() - m_inset.right();
    // The rounded width is used here because frameForItem places items by it too; a fractional one
    // could promise a column that does not fit.
    const double width = std::max(1.0, std::round(m_itemSize.width()));
    // One spacing is added to the room because n columns have only n - 1 gaps. With 290 points of
    // room, items 90 wide and a spacing of 15, 305 / 105 gives 2 columns, and the single gap grows
    // to 290 - 180 = 110. A view narrower than one item still gets one column, which keeps the
    // later divisions by m_columns valid.
    m_columns = std::max(1, int(std::floor((available + m_spacing) / (width + m_spacing))));
    if (m_columns > 1)
        m_columnSpacing = std::max(m_spacing, (available - m_columns * width) / (m_columns - 1));
}

// Frames are in content coordinates, with scrolling left out. An index outside the prepared count
// gives a null rect.
QRect PVIntegralCollectionViewFlowLayout::frameForItem(int index) const
{
    if (index < 0 || index >= m_count)
        return {};
    const QSizeF size(std::round(m_itemSize.width()), std::round(m_itemSize.height()));
    if (m_horizontal) {
        // One strip: items stand in the middle of the height left by the insets.
        const double free = m_extent - m_inset.top() - m_inset.bottom() - size.height();
        const double x = m_inset.left() + index * (size.width() + m_spacing);
        const double y = m_inset.top() + std::max(0.0, free / 2);
        return QRect(int(std::round(x)), int(std::round(y)), int(size.width()), int(size.height()));
    }
    // Items fill row by row: with 3 columns, item 7 stands in row 2, column 1.
    const int row = index / m_columns;
    const int column = index % m_columns;
    const double x = m_inset.left() + column * (size.width() + m_columnSpacing);
    const double y = m_headerHeight + m_inset.top() + row * (size.height() + m_lineSpacing);
    // An item with a size of its own is centred in its slot and cannot outgrow it, so rows and
    // columns stay on the same grid and itemRangeInRect needs no knowledge of single sizes. In a
    // slot of 90 by 120 an item of 90 by 60 starts 30 points lower.
    if (m_itemSizeProvider) {
        const QSizeF own = m_itemSizeProvider(index);
        const QSizeF item(std::round(std::clamp(own.width(), 1.0, size.width())), std::round(std::clamp(own.height(), 1.0, size.height())));
        return QRect(int(std::round(x + (size.width() - item.width()) / 2)), int(std::round(y + (size.height() - item.height()) / 2)),
                     int(item.width()), int(item.height()));
    }
    return QRect(int(std::round(x)), int(std::round(y)), int(size.width()), int(size.height()));
}

int PVIntegralCollectionViewFlowLayout::contentHeight() const
{
    // A strip does not scroll vertically, so its content is as high as the view it was prepared
    // for.
    if (m_horizontal)
        return int(std::round(m_extent));
    // Rounds up, so a part-filled last row counts: 7 items in 3 columns give (7 + 2) / 3 = 3 rows
    // with 2 line gaps between them. Without items the header and the insets still take their
    // height.
    const int rows = (m_count + m_columns - 1) / m_columns;
    const double items = rows > 0 ? rows * std::round(m_itemSize.height()) + (rows - 1) * m_lineSpacing : 0;
    return int(std::ceil(m_headerHeight + m_inset.top() + items + m_inset.bottom()));
}

int PVIntegralCollectionViewFlowLayout::contentWidth() const
{
    // A grid is laid out to the width it was given and reports no width of its own.
    if (!m_horizontal)
        return 0;
    // Three items 56 wide with a spacing of 10 and insets of 4 come to 168 + 20 + 8 = 196.
    const double items = m_count > 0 ? m_count * std::round(m_itemSize.width()) + (m_count - 1) * m_spacing : 0;
    return int(std::ceil(m_inset.left() + items + m_inset.right()));
}

// Finds the items by dividing by the step from one item to the next, without walking the frames.
// The answer may take in a neighbour of which only the gap lies in the rect; it is a range to lay
// out, not a hit test.
std::pair<int, int> PVIntegralCollectionViewFlowLayout::itemRangeInRect(const QRect &rect) const
{
    if (m_count == 0)
        return {-1, -1};
    int first = 0;
    int last = 0;
    if (m_horizontal) {
        const double step = std::round(m_itemSize.width()) + m_spacing;
        // With a step of 66 and a left inset of 4, a rect from x 100 to 300 gives items 1 (96 /
        // 66) to 4 (296 / 66). Floor matters left of the first item, where a plain cast would
        // round towards zero.
        first = int(std::floor((rect.left() - m_inset.left()) / step));
        last = int(std::floor((rect.right() - m_inset.left()) / step));
    } else {
        const double step = std::round(m_itemSize.height()) + m_lineSpacing;
        const double top = m_headerHeight + m_inset.top();
        // Whole rows are taken: from the first item of the top row to the last of the bottom row.
        // With 3 columns, rows 1 to 2 give items 3 to 8. The header and top inset come off first,
        // as frameForItem adds them.
        first = int(std::floor((rect.top() - top) / step)) * m_columns;
        last = (int(std::floor((rect.bottom() - top) / step)) + 1) * m_columns - 1;
    }
    // Clamping keeps both ends valid indexes, so a rect before the first item still yields item 0
    // and one past the end yields the last item.
    first = std::clamp(first, 0, m_count - 1);
    last = std::clamp(last, 0, m_count - 1);
    if (last < first)
        return {-1, -1};
    return {first, last};
}

int PVIntegralCollectionViewFlowLayout::insertionIndexAtPoint(const QPoint &point) const
{
    // The point is asked for as a rect of 1 by 1. An empty layout answers -1, which becomes
    // m_count, so the first item goes in at 0.
    const auto [first, last] = itemRangeInRect(QRect(point, QSize(1, 1)));
    return first < 0 ? m_count : std::clamp(first, 0, m_count);
}

// ---- Cell ----

PVThumbnailGridViewCell::PVThumbnailGridViewCell(QWidget *parent) : OVCollectionViewCell(parent)
{
    setObjectName(QStringLiteral("PVThumbnailGridViewCell"));
    m_shadowEnabled = !PVIsCrappyDevice();
    m_pageLabel = new PVRoundedLabel(this);
    m_pageLabel->setTextFormat(Qt::PlainText);
    m_pageLabel->setAlignment(Qt::AlignCenter);
    m_pageLabel->setStyleSheet(QStringLiteral("color: white;"));
    QFont bold = m_pageLabel->font();
    bold.setBold(true);
    bold.setPixelSize(16);
    m_pageLabel->setFont(bold);
    m_pageLabel->hide();
    PVCache::sharedCache()->addDelegate(this);
}

PVThumbnailGridViewCell::~PVThumbnailGridViewCell()
{
    // The cache was given a bare pointer to this cell in the constructor; it has to be taken back
    // before the cell is gone, or a later picture would be reported to a dead object.
    PVCache::sharedCache()->removeDelegate(this);
}

QString PVThumbnailGridViewCell::description() const
{
    return QStringLiteral("<%1: %2 page:%3>").arg(QLatin1String(metaObject()->className()), objectName()).arg(m_page);
}

// Drops the old document's picture but asks for no new one: that is left to setPage, which
// therefore has to follow. The same document again keeps the picture that already shows.
void PVThumbnailGridViewCell::setDocument(const std::shared_ptr<PVDocument> &document)
{
    if (document == m_document)
        return;
    m_document = document;
    stopImageFade();
    m_image = QImage();
    update();
}

void PVThumbnailGridViewCell::setPage(quint64 page)
{
    m_page = page;
    // Pages count from 0 and are shown from 1. A caller that wants another text, as the grid does,
    // has to set it after this call.
    m_pageLabel->setText(QString::number(page + 1));
    if (m_document) {
        updateAccessibilityLabel();
        updateCell();
    }
    layoutPageLabel();
}

void PVThumbnailGridViewCell::setEdgeInsets(const QMarginsF &insets)
{
    m_edgeInsets = insets;
    layoutPageLabel();
    update();
}

void PVThumbnailGridViewCell::setShowingPageLabel(bool showing)
{
    m_showingPageLabel = showing;
    layoutPageLabel();
}

void PVThumbnailGridViewCell::setShadowEnabled(bool enabled)
{
    m_shadowEnabled = enabled;
    update();
}

QRectF PVThumbnailGridViewCell::imageArea() const
{
    // The cell's rect less the edge insets. The picture is requested at this size, while
    // imageFrame draws it in the smaller area inside the decoration margin.
    return QRectF(rect()).marginsRemoved(m_edgeInsets);
}

QRectF PVThumbnailGridViewCell::imageFrame() const
{
    // A widget draws only inside itself: the shadow and the selection card keep their room (the
    // picture is asked for at the whole area's size, the one the cache keeps for the grid).
    const double room = kDecorationMargin;
    const QRectF area = imageArea().adjusted(room, room, -room, -room);
    // The image's own size, else the page's proportions, else the whole area.
    QSizeF source = m_image.isNull() ? QSizeF() : QSizeF(m_image.size());
    // Until a picture is there, the page's own proportions shape the placeholder, so the frame
    // hardly moves when the picture comes. The page's information is only looked up, not fetched;
    // if it is not at hand, the nearest known page stands in for it.
    if (source.isEmpty() && m_document) {
        if (const auto info = m_document->pageInfoForPageNoFetching(m_page))
            source = info->rotatedPageRect().size();
        else if (const auto nearest = m_document->nearestPageInfoForPage(m_page))
            source = nearest->rotatedPageRect().size();
    }
    if (source.isEmpty() || area.isEmpty())
        return area;
    // The smaller ratio fits both sides. A page of 612 by 792 in an area of 100 by 100 takes the
    // scale 100 / 792 and becomes 77 by 100, centred and set on whole points.
    const double scale = std::min(area.width() / source.width(), area.height() / source.height());
    const QSizeF size(std::round(source.width() * scale), std::round(source.height() * scale));
    return QRectF(QPointF(std::round(area.left() + (area.width() - size.width()) / 2), std::round(area.top() + (area.height() - size.height()) / 2)),
                  size);
}

QSizeF PVThumbnailGridViewCell::requestSize() const
{
    // Whole points, at least the cache's tiny size, so one rendering serves both bars.
    const QSizeF area = imageArea().size();
    // The floor of 1 keeps the request valid for a cell that has no size yet or whose insets eat
    // up its area.
    return QSizeF(std::max(1.0, std::round(area.width())), std::max(1.0, std::round(area.height())));
}

bool PVThumbnailGridViewCell::hasBookmark() const
{
    return m_document && m_document->bookmarkParser() && m_document->bookmarkParser()->bookmarkForPage(m_page).has_value();
}

void PVThumbnailGridViewCell::updateAccessibilityLabel()
{
    QString label = PVLocalize(QStringLiteral("Page %d")).replace(QStringLiteral("%d"), QString::number(m_page + 1));
    if (hasBookmark())
        label += QStringLiteral(",  ") + PVLocalize(QStringLiteral("Bookmarked"));
    setAccessibleName(label);
}

// Starts over from the cache: the old picture goes first, so a recycled cell cannot show the page
// it stood for before. If the cache has nothing yet, the placeholder stays until didCacheImage
// delivers.
void PVThumbnailGridViewCell::updateCell()
{
    stopImageFade();
    m_image = QImage();
    if (!m_document) {
        PVLogWarning(QStringLiteral("Document is nil!"));
        update();
        return;
    }
    // A page past the end is not asked for and keeps the placeholder.
    if (m_page < m_document->pageCount())
        m_image = PVCache::sharedCache()->imageFromDocument(m_document, m_page, requestSize(), kThumbnailOptions);
    updateAccessibilityLabel();
    // The badge hangs on imageFrame, which follows the picture's proportions, so it is placed
    // again after the picture has changed.
    layoutPageLabel();
    update();
}

// The cache reports pictures to the cells registered with it, so most of this is sorting out the
// ones meant for others. A cell without an item index stands for no page and takes nothing.
void PVThumbnailGridViewCell::didCacheImage(const QImage &image, const PVDocumentRef &document, quint64 page, const QSizeF &size)
{
    Q_UNUSED(size);
    if (image.isNull() || document != m_document || page != m_page || itemIndex() < 0)
        return;
    // Once a picture shows, only one made for this cell's size replaces it: another size of the
    // page (the reader's own rendering) would be held by every cell that sees it. Until then any
    // picture of the page beats the placeholder.
    if (!m_image.isNull() && !PVSizeFitsInSize(requestSize(), QSizeF(image.size())))
        return;
    setImage(image, false);
}

bool PVThumbnailGridViewCell::hasImageOfItsSize() const
{
    return !m_image.isNull() && PVSizeFitsInSize(requestSize(), QSizeF(m_image.size()));
}

// Swaps the picture and, when asked, fades it in. The fade needs a visible cell and allowed
// animations; otherwise the picture is there at once.
void PVThumbnailGridViewCell::setImage(const QImage &image, bool animated)
{
    // A fade still running belongs to the previous picture; left alone, its start time would make
    // the new one appear part faded.
    stopImageFade();
    m_image = image;
    if (animated && !image.isNull() && isVisible() && PVAnimationsAllowed()) {
        m_imageFadeStart = OVClock::now();
        // The timer is made at the first fade and then kept, so cells that never fade carry none.
        // At 16 ms it repaints about 60 times a second.
        if (!m_imageFadeTicker) {
            m_imageFadeTicker = new QTimer(this);
            m_imageFadeTicker->setInterval(16);
            connect(m_imageFadeTicker, &QTimer::timeout, this, [this] {
                // Stopping clears the start time, which makes imageFadeProgress answer 1, so the
                // update after it paints the picture at full strength.
                if (imageFadeProgress() >= 1)
                    stopImageFade();
                update();
            });
        }
        m_imageFadeTicker->start();
    }
    layoutPageLabel();
    update();
}

double PVThumbnailGridViewCell::imageFadeProgress() const
{
    // No start time means no fade is running, and the picture counts as fully shown.
    if (!m_imageFadeStart.isValid())
        return 1;
    // The least duration of 1 ms avoids a division by zero when the speed factor is 0. The clamp
    // below also covers a clock that was set back during the fade.
    const double duration = std::max(1.0, kImageFadeDurationMs * PVAnimationSpeedFactor());
    return std::clamp(double(m_imageFadeStart.msecsTo(OVClock::now())) / duration, 0.0, 1.0);
}

void PVThumbnailGridViewCell::stopImageFade()
{
    m_imageFadeStart = QDateTime();
    if (m_imageFadeTicker)
        m_imageFadeTicker->stop();
}

void PVThumbnailGridViewCell::setSelected(bool selected)
{
    OVCollectionViewCell::setSelected(selected);
    update();
}

void PVThumbnailGridViewCell::prepareForReuse()
{
    // With the document gone, a picture that arrives late for the old page no longer matches in
    // didCacheImage, and the next setDocument is not taken for a repeat.
    m_document.reset();
    m_page = 0;
    setImage(QImage(), false);
}

void PVThumbnailGridViewCell::resizeEvent(QResizeEvent *)
{
    layoutPageLabel();
}

// The number stands in a rounded badge over the lower part of the picture: 20 high, its top 25
// above the picture's bottom, as wide as the text plus 20 but no wider than the picture allows.
void PVThumbnailGridViewCell::layoutPageLabel()
{
    m_pageLabel->setVisible(m_showingPageLabel);
    if (!m_showingPageLabel)
        return;
    const QRectF image = imageFrame();
    const double radius = 10;
    // The text gives way before the badge does. Text 9 wide on a picture 100 wide makes a badge of
    // 29; text 40 wide on a picture 30 wide is cut to 10, and the badge ends up as wide as the
    // picture.
    const double text = std::min(double(m_pageLabel->fontMetrics().horizontalAdvance(m_pageLabel->text())), std::max(0.0, image.width() - 2 * radius));
    const double width = std::min(text + 20, image.width());
    m_pageLabel->setGeometry(QRectF(image.center().x() - width / 2, image.bottom() - 25, width, 20).toRect());
    m_pageLabel->raise();
}

// Paints from back to front: card or shadow, placeholder, picture, thin edge, bookmark. The card
// and the shadow are filled right across the picture's rect, so they have to come before it.
void PVThumbnailGridViewCell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF target = imageFrame();
    const bool selected = isSelected();
    const double pixel = 1.0 / std::max(1.0, devicePixelRatioF());
    const QColor edge = QColor::fromRgbF(0.2, 0.2, 0.2, 1);
    if (selected) {
        // The yellow card 5 points round the picture.
        painter.setRenderHint(QPainter::Antialiasing);
        // The pen is 1 wide and centred on its path, so a path 4.5 points out puts the card's
        // outer edge at 5.
        painter.setPen(QPen(edge, 1));
        painter.setBrush(QColor::fromRgbF(0.973, 0.792, 0.322, 1));
        painter.drawRoundedRect(target.adjusted(-4.5, -4.5, 4.5, 4.5), 5, 5);
        painter.setRenderHint(QPainter::Antialiasing, false);
    } else if (m_shadowEnabled) {
        // A soft dark edge 2 points round the picture, half opaque at the picture.
        for (int step = 3; step >= 1; --step)
            painter.fillRect(target.adjusted(-step, -step, step, step), QColor(0, 0, 0, 45));
    }
    // Eased opacity of the picture: a quarter through the fade gives 0.125, half way 0.5. Without
    // a picture it is 0, which leaves the placeholder alone.
    const double shown = m_image.isNull() ? 0 : QEasingCurve(QEasingCurve::InOutQuad).valueForProgress(imageFadeProgress());
    // The placeholder, under a picture still fading in.
    if (shown < 1)
        painter.fillRect(target, QColor::fromRgbF(1, 1, 1, 0.8));
    if (shown > 0) {
        painter.setOpacity(shown);
        painter.drawImage(target, m_image);
        painter.setOpacity(1);
    }
    if (selected || !m_shadowEnabled) {
        // The line is one device pixel thick and is moved in by half of that, so it stays inside
        // the picture: at a pixel ratio of 2 it is 0.5 wide and 0.25 in.
        painter.setPen(QPen(edge, pixel));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(target.adjusted(pixel / 2, pixel / 2, -pixel / 2, -pixel / 2));
    }
    if (hasBookmark()) {
        // Tinted once, at the first bookmarked page painted, and then shared by the cells for the
        // rest of the run.
        static const QImage mark = PVImage::imageTintedWithColor(PVIconGenerator::sharedGenerator()->iconForType(PVIconTypeBookmarkActive),
                                                                 QColor(Qt::red), 0.3);
        painter.drawImage(QPointF(target.right() - 30, target.top() - 1), mark);
    }
}

// ---- Bar ----

namespace {

QString pvThumbnailBarItem(quint64 page)
{
    return QString::number(page);
}

}

PVThumbnailBar::PVThumbnailBar(const std::shared_ptr<PVDocument> &document, QWidget *parent)
    : OVCollectionView(parent)
    , m_flowLayout(std::make_shared<PVIntegralCollectionViewFlowLayout>(true))
{
    setObjectName(QStringLiteral("PVThumbnailBar"));
    m_flowLayout->setMinimumInteritemSpacing(10);
    m_flowLayout->setSectionInset(QMarginsF(4, 0, 4, 4));
    m_flowLayout->setItemSize(QSizeF(56, 80));
    setCollectionViewLayout(m_flowLayout);
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("background: transparent;"));
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const QString identifier = QStringLiteral("PVThumbnailGridViewCell");
    registerCell(identifier, [] { return new PVThumbnailGridViewCell; });
    // The strip does not filter, so an item's index is its page. The document has to be set before
    // the page, since setPage looks up the picture in it.
    setCellProvider([this, identifier](OVCollectionView *view, int index, const QString &) -> OVCollectionViewCell * {
        auto *cell = static_cast<PVThumbnailGridViewCell *>(view->dequeueReusableCell(identifier));
        if (!cell)
            return nullptr;
        cell->setDocument(m_document);
        cell->setShowingPageLabel(false);
        cell->setPage(quint64(index));
        return cell;
    });
    connect(this, &OVCollectionView::didSelectItem, this, [this](int index) {
        if (m_delegate && index >= 0)
            m_delegate->thumbnailBarDidSelectPage(this, quint64(index));
    });
    OVNotificationCenter *center = OVNotificationCenter::defaultCenter();
    center->addObserver(this, PVBookmarkParser::changedNotification(), [this](const OVNotification &) {
        // The block may run after the bar is gone; the guarded pointer is then null and nothing
        // happens.
        OVDispatch::async([self = QPointer<PVThumbnailBar>(this)] {
            if (self)
                self->reloadData();
        });
    });
    const auto changed = [this](const OVNotification &note) {
        // Both annotations are taken out of the notification now, because the block runs later and
        // the note is only a reference here.
        const auto annotation = note.value.value<PVAnnotationRef>();
        const auto original = note.userInfo.value(kPVAnnotationChangedNotificationOriginalAnnotationKey).value<PVAnnotationRef>();
        OVDispatch::async([self = QPointer<PVThumbnailBar>(this), annotation, original] {
            if (!self || !self->m_document)
                return;
            for (OVCollectionViewCell *cell : self->visibleCells()) {
                auto *thumbnail = static_cast<PVThumbnailGridViewCell *>(cell);
                // Both states count, because a change may move an annotation: from page 3 to page
                // 5, both thumbnails need a new picture.
                if ((annotation && thumbnail->page() == annotation->absolutePage()) || (original && thumbnail->page() == original->absolutePage()))
                    thumbnail->updateCell();
            }
        });
    };
    center->addObserver(this, kPVAnnotationChangedNotification, changed);
    center->addObserver(this, kPVAnnotationAddedNotification, changed);
    // Comes last because it loads the items, for which the layout and the cell provider must be in
    // place.
    setDocument(document);
}

PVThumbnailBar::~PVThumbnailBar()
{
    OVNotificationCenter::defaultCenter()->removeObserver(this);
}

void PVThumbnailBar::setDocument(const std::shared_ptr<PVDocument> &document)
{
    // The same document is loaded again if there are no items, for instance because it was not yet
    // valid the first time.
    if (document == m_document && numberOfItems() > 0)
        return;
    m_document = document;
    reloadAll();
}

void PVThumbnailBar::reloadAll()
{
    QList<QString> items;
    // A missing or invalid document counts as having no pages, which empties the strip.
    const quint64 count = m_document && m_document->isValid() ? m_document->pageCount() : 0;
    items.reserve(qsizetype(count));
    for (quint64 page = 0; page < count; ++page)
        items.append(pvThumbnailBarItem(page));
    applySnapshot(OVCollectionViewSnapshot(items));
    // The keys are bare page numbers, so two documents of 10 pages give the same keys, 0 to 9, and
    // the snapshot alone cannot tell them apart.
    reloadData();
}

void PVThumbnailBar::setThumbnailSize(const QSizeF &size)
{
    m_flowLayout->setItemSize(size);
    reloadData();
}

void PVThumbnailBar::scrollToPage(quint64 page, bool)
{
    if (!m_document || page >= m_document->pageCount() || numberOfItems() == 0)
        return;
    const int index = int(page);
    // The old selection is cleared first, so only the page scrolled to stays marked.
    deselectAllItems();
    selectItem(index);
    // Centred, as far as the ends allow.
    const QRect frame = frameForItem(index);
    QScrollBar *bar = horizontalScrollBar();
    // An item centred at x 500 in a view 320 wide asks for offset 340; near either end the scroll
    // bar's range holds it back.
    bar->setValue(std::clamp(frame.center().x() - viewport()->width() / 2, bar->minimum(), bar->maximum()));
}

PVThumbnailGridViewCell *PVThumbnailBar::cellForPage(quint64 page) const
{
    // Has to be turned away before the page is narrowed to an int, which could make a plausible
    // index of it.
    if (page == PVDocument::kNotFound)
        return nullptr;
    return static_cast<PVThumbnailGridViewCell *>(cellForItem(int(page)));
}

// ---- Grid ----

PVThumbnailViewController::PVThumbnailViewController(const std::shared_ptr<PVDocument> &document, QWidget *parent)
    : OVCollectionView(parent)
    , m_flowLayout(std::make_shared<PVIntegralCollectionViewFlowLayout>(false))
    , m_preloadQueue(std::make_unique<OVOperationQueue>())
{
    setObjectName(QStringLiteral("PVThumbnailViewController"));
    m_preloadQueue->setName(QStringLiteral("PVThumbnailViewController.preload"));
    // One operation at a time, so showing the grid repeatedly does not set several walks going
    // over the same document.
    m_preloadQueue->setMaxConcurrentOperationCount(1);
    m_flowLayout->setMinimumInteritemSpacing(15);
    m_flowLayout->setMinimumLineSpacing(20);
    m_flowLayout->setItemSize(PVCache::sharedCache()->thumbnailSize());
    m_flowLayout->setSectionInset(QMarginsF(15, 15, 15, 15));
    setCollectionViewLayout(m_flowLayout);
    // Clear: the reader's own background shows between the tiles.
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("PVThumbnailViewController { background: transparent; }"));
    const QString identifier = QStringLiteral("PVThumbnailGridViewCell");
    registerCell(identifier, [] { return new PVThumbnailGridViewCell; });
    setCellProvider([this, identifier](OVCollectionView *view, int index, const QString &) -> OVCollectionViewCell * {
        auto *cell = static_cast<PVThumbnailGridViewCell *>(view->dequeueReusableCell(identifier));
        if (!cell)
            return nullptr;
        configureGridCell(cell, index);
        return cell;
    });
    connect(this, &OVCollectionView::didSelectItem, this, [this](int index) {
        // A tap only opens a page here; without this the tile would keep its yellow selection
        // card.
        deselectAllItems();
        gridItemSelected(index);
    });
    connect(this, &OVCollectionView::didScroll, this, &PVThumbnailViewController::placeFilterSegment);
    OVNotificationCenter *center = OVNotificationCenter::defaultCenter();
    center->addObserver(this, PVBookmarkParser::changedNotification(), [this](const OVNotification &) {
        // Only the filter the change bears on is rebuilt; with another one active the list of
        // pages cannot have changed.
        OVDispatch::async([self = QPointer<PVThumbnailViewController>(this)] {
            if (self && self->m_activeFilter == FilterBookmarked)
                self->updateFilter();
        });
    });
    const auto changed = [this](const OVNotification &) {
        OVDispatch::async([self = QPointer<PVThumbnailViewController>(this)] {
            if (self && self->m_activeFilter == FilterAnnotated)
                self->updateFilter();
        });
    };
    center->addObserver(this, kPVAnnotationChangedNotification, changed);
    center->addObserver(this, kPVAnnotationAddedNotification, changed);
    center->addObserver(this, OVThemeManager::colorSchemaChangedNotification(), [this](const OVNotification &) { applyFilterSegmentColors(); });
    m_document = document;
    // Builds the filter switch and loads the items whichever way it ends, so it stands after the
    // layout, the provider and the document.
    updateFilterSegment();
}

PVThumbnailViewController::~PVThumbnailViewController()
{
    OVNotificationCenter::defaultCenter()->removeObserver(this);
    // Cancelling first keeps the wait short: the walk looks for it between two pages, so at most
    // the page in hand is finished.
    m_preloadQueue->cancelAllOperations();
    m_preloadQueue->waitUntilAllOperationsAreFinished();
}

void PVThumbnailViewController::setDocument(const std::shared_ptr<PVDocument> &document)
{
    if (document == m_document)
        return;
    m_document = document;
    // Which filters are offered depends on the document, so the switch is rebuilt, and the items
    // are reloaded with it.
    updateFilterSegment();
}

void PVThumbnailViewController::setThumbnailSize(const QSizeF &size)
{
    m_flowLayout->setItemSize(size);
    reloadItems();
}

void PVThumbnailViewController::setThumbnailMargin(const QMarginsF &margin)
{
    m_flowLayout->setSectionInset(margin);
    reloadItems();
}

void PVThumbnailViewController::setThumbnailRowMargin(double margin)
{
    if (margin == m_flowLayout->minimumLineSpacing())
        return;
    m_flowLayout->setMinimumLineSpacing(margin);
    reloadItems();
}

void PVThumbnailViewController::setFixedItemSizeEnabled(bool enabled)
{
    if (enabled == m_fixedItemSizeEnabled)
        return;
    m_fixedItemSizeEnabled = enabled;
    // An empty provider makes the layout use the common item size for every tile; otherwise it
    // asks itemSizeAtIndex while it computes a frame.
    if (enabled)
        m_flowLayout->setItemSizeProvider({});
    else
        m_flowLayout->setItemSizeProvider([this](int index) { return itemSizeAtIndex(index); });
    reloadItems();
}

QSizeF PVThumbnailViewController::fittedItemSize(PVDocument *document, quint64 page, const QSizeF &itemSize)
{
    const QSizeF box = document ? document->rectBoxForPage(page).size() : QSizeF();
    // Without a document or a usable page box the tile keeps the common size, which also keeps an
    // empty box out of the scale.
    if (box.isEmpty())
        return itemSize;
    const double scale = PVScaleForSizeWithinSizeWithOptions(box, itemSize, true, false);
    // Both sides take the same scale, so the page's proportions hold to within the rounding: 600
    // by 800 at a scale of 0.15 becomes 90 by 120.
    return QSizeF(std::round(box.width() * scale), std::round(box.height() * scale));
}

QSizeF PVThumbnailViewController::itemSizeAtIndex(qsizetype index) const
{
    const QSizeF itemSize = m_flowLayout->itemSize();
    std::shared_ptr<PVDocument> document;
    quint64 page = 0;
    if (m_fixedItemSizeEnabled || !gridItemDocumentAndPage(index, &document, &page))
        return itemSize;
    return fittedItemSize(document.get(), page, itemSize);
}

bool PVThumbnailViewController::gridItemDocumentAndPage(qsizetype index, std::shared_ptr<PVDocument> *document, quint64 *page) const
{
    // On false the two outputs are left untouched, so a caller must not read them then.
    if (index < 0 || index >= numberOfGridItems())
        return false;
    *document = m_document;
    *page = pageForIndex(int(index));
    return true;
}

// The requested options that the document allows, in the order asked for and without repeats. The
// switch's segments are numbered by this list: with annotations disabled, All, Bookmarked,
// Annotated shrinks to the first two. The request itself is kept whole, so another document can
// offer more again.
QList<quint64> PVThumbnailViewController::filterOptions() const
{
    QList<quint64> effective;
    for (const quint64 option : m_filterOptions) {
        const bool offered = option == FilterAll || (option == FilterBookmarked && m_document && m_document->isBookmarksEnabled())
            || (option == FilterAnnotated && m_document && m_document->isAnnotationsEnabled());
        if (offered && !effective.contains(option))
            effective.append(option);
    }
    return effective;
}

void PVThumbnailViewController::setFilterOptions(const QList<quint64> &options)
{
    m_filterOptions = options;
    updateFilterSegment();
}

QStringList PVThumbnailViewController::stringsForFilterOptions(const QList<quint64> &options)
{
    QStringList titles;
    // An option that is not known still gets an entry, so titles and options keep the same
    // indexes.
    for (const quint64 option : options)
        titles.append(option == FilterAll          ? PVLocalize(QStringLiteral("All"))
                      : option == FilterBookmarked ? PVLocalize(QStringLiteral("Bookmarked"))
                      : option == FilterAnnotated  ? PVLocalize(QStringLiteral("Annotated"))
                                                   : QString());
    return titles;
}

void PVThumbnailViewController::updateFilterSegment()
{
    // The switch is a child of the header and is deleted with it, so both pointers have to be
    // cleared.
    delete m_filterHeader;
    m_filterHeader = nullptr;
    m_filterSegment = nullptr;
    const QList<quint64> options = filterOptions();
    // With fewer than two options there is nothing to choose: the header's room is given back, and
    // a page list left from before is dropped, so all pages show.
    if (options.size() < 2) {
        m_flowLayout->setHeaderHeight(0);
        m_filteredPages.reset();
        m_activeFilter = FilterAll;
        reloadItems();
        return;
    }
    m_filterHeader = new PVFilterContainerView(viewport());
    m_filterHeader->setBandHeight(kFilterHeaderHeight);
    m_filterHeader->show();
    m_filterSegment = new OVSegmentedControl(stringsForFilterOptions(options), m_filterHeader);
    m_filterSegment->setObjectName(QStringLiteral("PVThumbnailFilterSegment"));
    m_filterSegment->setSelectedSegmentIndex(0);
    applyFilterSegmentColors();
    m_filterSegment->show();
    connect(m_filterSegment, &OVSegmentedControl::valueChanged, this, [this](int) {
        updateFilter();
        const QList<quint64> effective = filterOptions();
        // The options are read afresh and may be fewer than when the switch was built, so an index
        // beyond them falls back to all pages.
        const int index = m_filterSegment->selectedSegmentIndex();
        m_activeFilter = index >= 0 && index < effective.size() ? effective.at(index) : FilterAll;
    });
    // The header's height has to be known before updateFilter, whose reload lays out the tiles
    // below it.
    m_flowLayout->setHeaderHeight(kFilterHeaderHeight);
    updateFilter();
}

void PVThumbnailViewController::applyFilterSegmentColors()
{
    if (!m_filterSegment)
        return;
    // The switch lies on the reader's own background: by night its unselected titles take the
    // theme's light text over a faint light band, the selected one stays dark on white.
    const OVThemeManager *themes = OVThemeManager::sharedThemeManager();
    // Without a theme the day colours are used, and a theme that has no valid text colour gives
    // black titles.
    const OVUITheme *theme = themes->currentTheme();
    const bool night = theme && !themes->isDayMode();
    const QColor text = night ? theme->colorForName(QStringLiteral("textColor")) : QColor();
    m_filterSegment->setTitleTextColor(text.isValid() ? text : QColor(Qt::black));
    m_filterSegment->setBackgroundColor(night ? QColor(255, 255, 255, 40) : QColor(118, 118, 128, 30));
    m_filterSegment->setSelectedTitleTextColor(Qt::black);
    m_filterSegment->update();
}

void PVThumbnailViewController::selectFilterSegment(int index)
{
    if (!m_filterSegment || index == m_filterSegment->selectedSegmentIndex())
        return;
    m_filterSegment->setSelectedSegmentIndex(index);
    // The filtering hangs on valueChanged, so sending it here makes a choice from code work like
    // one made by hand. A choice of the segment already selected was turned away above and filters
    // nothing again.
    Q_EMIT m_filterSegment->valueChanged(m_filterSegment->selectedSegmentIndex());
}

void PVThumbnailViewController::updateFilter()
{
    const QList<quint64> options = filterOptions();
    const int index = m_filterSegment ? m_filterSegment->selectedSegmentIndex() : 0;
    const quint64 option = index >= 0 && index < options.size() ? options.at(index) : FilterAll;
    // An unset list means every page is shown; a list that is set but empty means the filter found
    // nothing, and the grid is empty. The two must not be confused.
    m_filteredPages.reset();
    if (m_document && option == FilterAnnotated) {
        QList<quint64> pages;
        const quint64 count = m_document->pageCount();
        for (quint64 page = 0; page < count; ++page) {
            // Links are masked out, so a page that has nothing but links does not count as
            // annotated. A page without an annotation list is treated as having none.
            const auto annotations = m_document->annotationsForPage(page, PVAnnotationTypeAll & ~quint64(PVAnnotationTypeLink));
            for (const PVAnnotationRef &annotation : annotations.value_or(QList<PVAnnotationRef>()))
                if (!annotation->isDeleted()) {
                    // One annotation that is not deleted is enough; leaving the loop there keeps
                    // the page from being listed twice.
                    pages.append(page);
                    break;
                }
        }
        m_filteredPages = pages;
    } else if (m_document && option == FilterBookmarked) {
        QList<quint64> pages;
        if (PVBookmarkParser *parser = m_document->bookmarkParser())
            for (const PVBookmark &bookmark : parser->bookmarks())
                pages.append(m_document->pageWithPageRange(bookmark.page()));
        m_filteredPages = pages;
    }
    reloadItems();
}

void PVThumbnailViewController::updateFilterAndVisibleCells()
{
    updateFilter();
    // The pictures are fetched anew as well, since a page may have changed while its tile stayed
    // in the grid.
    for (OVCollectionViewCell *cell : visibleCells())
        static_cast<PVThumbnailGridViewCell *>(cell)->updateCell();
}

quint64 PVThumbnailViewController::pageForIndex(int index) const
{
    // With the filtered pages 2, 5 and 9, index 1 is page 5, and an index past the list gives
    // kNotFound. Without a filter the index is the page, and a negative one becomes page 0.
    if (m_filteredPages)
        return index >= 0 && index < m_filteredPages->size() ? m_filteredPages->at(index) : PVDocument::kNotFound;
    return quint64(std::max(0, index));
}

qsizetype PVThumbnailViewController::numberOfGridItems() const
{
    return m_filteredPages ? m_filteredPages->size() : qsizetype(m_document && m_document->isValid() ? m_document->pageCount() : 0);
}

// Items are the pages shown, so a filter's change moves no cell of a page that stays.
QString PVThumbnailViewController::gridItemKey(qsizetype index) const
{
    // The index must lie below numberOfGridItems, because the lookup in the list is not checked.
    return pvThumbnailBarItem(m_filteredPages ? m_filteredPages->at(index) : quint64(index));
}

void PVThumbnailViewController::configureGridCell(PVThumbnailGridViewCell *cell, int index) const
{
    const quint64 page = pageForIndex(index);
    cell->setDocument(m_document);
    cell->setShowingPageLabel(true);
    cell->setPage(page);
    // Replaces the plain number that setPage has just written with the document's own label for
    // the page, so it has to come after it.
    if (m_document)
        cell->pageLabel()->setText(m_document->pageLabelForPage(page, true));
}

void PVThumbnailViewController::gridItemSelected(int index)
{
    // The delegate gets a bare pointer to the document; sharedDocument turns it back into an
    // owning one.
    if (m_delegate && m_document)
        m_delegate->thumbnailViewControllerDidSelectPage(this, pageForIndex(index), m_document.get());
}

std::shared_ptr<PVDocument> PVThumbnailViewController::sharedDocument(const PVDocument *document) const
{
    // Any document but the one shown gives null, so a stale pointer is compared and not followed.
    return document && document == m_document.get() ? m_document : nullptr;
}

void PVThumbnailViewController::reloadItems()
{
    const qsizetype count = numberOfGridItems();
    QList<QString> items;
    items.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        items.append(gridItemKey(i));
    applySnapshot(OVCollectionViewSnapshot(items));
    reloadData();
    // Comes last, so the switch is placed by the scroll position that holds after the reload.
    placeFilterSegment();
}

void PVThumbnailViewController::placeFilterSegment()
{
    if (!m_filterSegment)
        return;
    const QSize size = m_filterSegment->sizeHint();
    // With a size hint of 200 in a view 320 wide the switch becomes 240 wide and starts at x 40;
    // in a narrow view it keeps 10 points free on either side.
    const int width = std::min(size.width() + 40, viewport()->width() - 20);
    // The header spans the grid's width at the top of its content and scrolls with it.
    m_filterHeader->setGeometry(0, -int(contentOffset().y()), viewport()->width(), m_filterHeader->height());
    m_filterHeader->placeContent(QRect((viewport()->width() - width) / 2, int(m_flowLayout->sectionInset().top() / 2), width, 32));
}

void PVThumbnailViewController::scrollToPage(quint64 page, bool)
{
    // Without items there is nothing to scroll to; the grid is loaded and stays where it is.
    if (numberOfItems() == 0) {
        reloadItems();
        return;
    }
    qsizetype index = qsizetype(page);
    if (m_filteredPages) {
        // The scroll position goes by the place in the filtered list, not by the page number. A
        // page the filter hides leaves the view where it is.
        index = m_filteredPages->indexOf(page);
        if (index < 0)
            return;
    }
    // Compared without a sign, so a page number too large for the index, which turned negative, is
    // refused as well.
    if (!m_document || quint64(index) >= m_document->pageCount())
        return;
    const QRect frame = frameForItem(int(index));
    QScrollBar *bar = verticalScrollBar();
    bar->setValue(std::clamp(frame.center().y() - viewport()->height() / 2, bar->minimum(), bar->maximum()));
}

PVThumbnailGridViewCell *PVThumbnailViewController::cellForPage(quint64 page) const
{
    qsizetype index = qsizetype(page);
    if (m_filteredPages)
        index = m_filteredPages->indexOf(page);
    // A page that the filter hides has index -1 and so no cell.
    if (index < 0 || page == PVDocument::kNotFound)
        return nullptr;
    return static_cast<PVThumbnailGridViewCell *>(cellForItem(int(index)));
}

// Walks all pages on the queue's worker. The lists returned are dropped, so the calls are made for
// what they do inside the document.
void PVThumbnailViewController::preloadAnnotationsForFilter()
{
    if (!m_document)
        return;
    auto operation = std::make_shared<OVBlockOperation>();
    // The operation holds its block, so a strong pointer to it inside the block would keep both
    // alive for good.
    std::weak_ptr<OVBlockOperation> weak = operation;
    // The document is held by the block and stays alive through the walk, even if the grid moves
    // on to another one.
    operation->addExecutionBlock([document = m_document, weak] {
        const quint64 count = document->pageCount();
        for (quint64 page = 0; page < count; ++page) {
            const auto op = weak.lock();
            // Asked before every page, so a cancelled walk ends after the page in hand and not at
            // the end of a long document.
            if (!op || op->isCancelled())
                return;
            document->annotationsForPage(page, PVAnnotationTypeAll);
        }
    });
    m_preloadQueue->addOperation(operation);
}

void PVThumbnailViewController::showEvent(QShowEvent *event)
{
    OVCollectionView::showEvent(event);
    // Brings the page list and the visible pictures up to date with what changed while the grid
    // was hidden.
    updateFilterAndVisibleCells();
    if (m_filterOptions.contains(FilterAnnotated))
        preloadAnnotationsForFilter();
}

void PVThumbnailViewController::hideEvent(QHideEvent *event)
{
    OVCollectionView::hideEvent(event);
    // Does not wait for the walk to end, so hiding stays quick; the destructor does the waiting.
    // The next show starts a new walk from page 0.
    m_preloadQueue->cancelAllOperations();
}

void PVThumbnailViewController::resizeEvent(QResizeEvent *event)
{
    OVCollectionView::resizeEvent(event);
    // The header's width and the switch's centring come from the viewport, so they follow once the
    // base class has handled the new size.
    placeFilterSegment();
}
