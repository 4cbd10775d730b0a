/*
 * Shows a document's pages as a centred strip of thumbnails with one or two larger markers over
 * the current page, and turns presses and drags into page turns. A new controller or a resize
 * queues a rebuild, which works out how many slots fit, picks the pages for them and asks the
 * cache for pictures. Pictures that arrive later come in through the cache delegate call and
 * replace the placeholders. Thumbnails, marker position and touch mapping all derive from the same
 * left border and content width, so these must change together.
 */
#include "pdfreader/Views/PVScrobbleBar.h"

#include "core/OVDeviceIdiom.h"
#include "pdf/Annotations/PVAnnotation.h"
#include "pdf/Cache/PVCache.h"
#include "pdf/Helper/PVUtilities.h"
#include "pdf/PVDocument.h"
#include "pdf/PVGlobals.h"
#include "pdfreader/Controller/PVViewController.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVNotificationCenter.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QTimer>

#include <cmath>

namespace {

// Thumbnails of the strip and of the marker, as the cache names its options.
constexpr quint64 kScrobbleThumbOptions = 0x4008;
constexpr quint64 kScrobbleMarkerOptions = 0x4018;

// Scales the image to the largest size that keeps its proportions inside the box: 100 by 200 in a
// box of 18 by 25 gives 12.5 by 25. An empty size has no proportions to keep and takes the whole
// box.
QSizeF scrobbleFitted(const QSizeF &image, const QSizeF &box)
{
    if (image.isEmpty())
        return box;
    return image.scaled(box, Qt::KeepAspectRatio);
}

}

PVScrobbleBar::PVScrobbleBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PVScrobbleBar"));
    setAccessibleName(PVLocalize(QStringLiteral("Pages")));
    setAttribute(Qt::WA_TranslucentBackground);
    // Both markers start without a page, so makeThumb leaves the cache alone and returns plain
    // placeholders. They live as long as the bar; only the thumbnails are deleted on a rebuild.
    m_marker2 = makeThumb(PVDocument::kNotFound, scrobbleBarMarkerSize(), kScrobbleMarkerOptions);
    m_marker = makeThumb(PVDocument::kNotFound, scrobbleBarMarkerSize(), kScrobbleMarkerOptions);
    m_marker2->hide();
    m_cache = PVCache::sharedCache();
    m_cache->addDelegate(this);
    // A changed page's thumbnail is asked for again; the cache delivers the new one.
    const auto changed = [this](const OVNotification &note) {
        const auto annotation = note.value.value<PVAnnotationRef>();
        const auto original = note.userInfo.value(kPVAnnotationChangedNotificationOriginalAnnotationKey).value<PVAnnotationRef>();
        // The work runs later, when the bar may already be gone, hence the QPointer check. Both
        // annotation references are captured by value for the same reason.
        OVDispatch::async([self = QPointer<PVScrobbleBar>(this), annotation, original] {
            if (self && annotation)
                self->annotationChanged(*annotation, original.get());
        });
    };
    OVNotificationCenter::defaultCenter()->addObserver(this, kPVAnnotationChangedNotification, changed);
    OVNotificationCenter::defaultCenter()->addObserver(this, kPVAnnotationAddedNotification, changed);
}

PVScrobbleBar::~PVScrobbleBar()
{
    // The observers and the cache hold a pointer to this bar, so both registrations must end
    // before it goes.
    OVNotificationCenter::defaultCenter()->removeObserver(this);
    if (m_cache)
        m_cache->removeDelegate(this);
}

void PVScrobbleBar::annotationChanged(const PVAnnotation &annotation, const PVAnnotation *original)
{
    PVViewController *reader = m_pdfController;
    if (!reader || !reader->document() || !m_cache)
        return;
    const quint64 page = annotation.absolutePage();
    m_cache->imageFromDocument(reader->document(), page, scrobbleBarThumbSize(), kScrobbleThumbOptions);
    // An annotation that moved to another page changes two thumbnails, the one it left and the one
    // it landed on.
    if (original && original->absolutePage() != page) {
        m_cache->imageFromDocument(reader->document(), original->absolutePage(), scrobbleBarThumbSize(), kScrobbleThumbOptions);
        // Pages within one of the current page may be under a marker, as a spread shows two. The
        // test adds rather than subtracts because the pages are unsigned: m_page - 1 would wrap
        // round at page 0.
        updatePageMarker(true);
    } else if (page + 1 >= m_page && page <= m_page + 1) {
        updatePageMarker(true);
    }
}

void PVScrobbleBar::didCacheImage(const QImage &image, const PVDocumentRef &document, quint64 page, const QSizeF &size)
{
    // A picture can arrive after the reader has switched documents; its page number would then
    // match the wrong thumbnail.
    PVViewController *reader = m_pdfController;
    if (image.isNull() || !reader || !window() || document != reader->document())
        return;
    const QSizeF thumbSize = scrobbleBarThumbSize();
    // The strip's size is tested first and ends the call, so a picture taken for the strip never
    // refreshes the markers.
    if (PVSizeFitsInSize(thumbSize, size)) {
        for (qsizetype slot = 0; slot < m_thumbs.size(); ++slot) {
            auto *view = qobject_cast<QLabel *>(m_thumbs.at(slot).data());
            if (!view || view->property("page").value<quint64>() != page)
                continue;
            view->setPixmap(QPixmap::fromImage(image));
            view->setStyleSheet(QString());
            const QSizeF fitted = scrobbleFitted(QSizeF(image.size()), thumbSize);
            // The slot index gives the x position, by the same formula as in rebuildNow. The label
            // needs new geometry because the placeholder filled the whole box, while the picture
            // may be narrower or lower.
            const double x = leftBorder() + double(slot) * (thumbSize.width() + m_thumbnailMargin);
            view->setGeometry(QRectF(x, std::floor((scrobbleBarHeight() - fitted.height()) / 2), fitted.width(), fitted.height()).toRect());
        }
        return;
    }
    if (PVSizeFitsInSize(scrobbleBarMarkerSize(), size) && page + 1 >= m_page && page <= m_page + 1)
        updatePageMarker(true);
}

void PVScrobbleBar::setPdfController(PVViewController *controller)
{
    if (controller == m_pdfController)
        return;
    // The old controller must be cut off first, or its page changes would go on moving this bar's
    // marker.
    disconnect(m_pageConnection);
    m_pdfController = controller;
    if (controller) {
        m_pageConnection = connect(controller, &PVViewController::pageChanged, this, [this](quint64 page) { setPage(page); });
        m_page = controller->page();
        updateToolbarAnimated(false);
    }
}

void PVScrobbleBar::setPage(quint64 page)
{
    // A drag moves the marker itself.
    if (m_touchInProgress)
        return;
    m_page = page;
    if (isVisible())
        updatePageMarker(false);
}

bool PVScrobbleBar::isSmallToolbar() const
{
    if (OVIsPadIdiom())
        return false;
    const QWidget *window = this->window();
    return window && window->width() > window->height();
}

QSizeF PVScrobbleBar::scrobbleBarMarkerSize() const
{
    const QSizeF thumb = scrobbleBarThumbSize();
    return QSizeF(std::round(thumb.width() * m_pageMarkerSizeMultiplier), std::round(thumb.height() * m_pageMarkerSizeMultiplier));
}

// Zero stands for no reader, no document or an invalid one; the callers treat it as nothing to
// show or touch.
quint64 PVScrobbleBar::pageCount() const
{
    const PVViewController *reader = m_pdfController;
    return reader && reader->document() && reader->document()->isValid() ? reader->document()->pageCount() : 0;
}

double PVScrobbleBar::availableWidth() const
{
    return width() - (m_leftBorderMargin + m_rightBorderMargin);
}

// Each slot is charged a full margin, the last one too, so the strip cannot outgrow the available
// width. With thumbnails 18 wide, a margin of 2 and 100 available, a slot is 20 and 5 fit.
quint64 PVScrobbleBar::thumbCountForPageCount(quint64 pageCount) const
{
    const double slot = scrobbleBarThumbSize().width() + m_thumbnailMargin;
    const double fits = availableWidth() / slot;
    // A bar narrower than a thumbnail has no slot (never a negative count wrapped round).
    const quint64 slots = fits > 0 ? quint64(std::floor(fits)) : 0;
    return std::min(pageCount, slots);
}

// Margins lie only between thumbnails: 5 of 18 with a margin of 2 make 90 + 8 = 98. Zero
// thumbnails return early, since the unsigned count less one would wrap round.
double PVScrobbleBar::contentWidth() const
{
    if (m_thumbCount == 0)
        return 0;
    return std::round(scrobbleBarThumbSize().width() * double(m_thumbCount) + m_thumbnailMargin * double(m_thumbCount - 1));
}

double PVScrobbleBar::leftBorder() const
{
    double border = m_leftBorderMargin;
    if (contentWidth() < availableWidth())
        border += std::floor((availableWidth() - contentWidth()) / 2);
    return border;
}

// Spreads the pages evenly from the first to the last. For 5 thumbnails and 11 pages the
// rounded-up steps are 0, 3, 6, 9 and 11; the pass below then pulls 11 down to 10, the last valid
// index. Pages come out distinct as long as thumbCount is at most pageCount, which
// thumbCountForPageCount ensures.
QList<quint64> PVScrobbleBar::sampledPages(quint64 thumbCount, quint64 pageCount)
{
    QList<quint64> pages;
    if (thumbCount == 0 || pageCount == 0)
        return pages;
    pages.reserve(qsizetype(thumbCount));
    for (quint64 i = 0; i < thumbCount; ++i)
        pages.append(thumbCount < 2 ? 0 : quint64(std::ceil(double(i) * double(pageCount) / double(thumbCount - 1))));
    // Right to left: each page below the one to its right, the rightmost below the count.
    quint64 limit = pageCount;
    for (qsizetype i = pages.size() - 1; i >= 0; --i) {
        while (pages[i] >= limit && pages[i] > 0)
            --pages[i];
        limit = pages[i];
    }
    return pages;
}

// Gives the left edge that centres a marker of this width on the page's place, which runs from the
// middle of the first thumbnail to the middle of the last. With a left border of 1, content 98,
// thumbnails 18 and 11 pages, a marker 28 wide for page 5 gets 1 - 5 + 80 * 5 / 10 = 36, so its
// centre is at 50.
double PVScrobbleBar::leftPosForThumbSize(double width, quint64 page) const
{
    const quint64 count = pageCount();
    const double divisor = count > 1 ? double(count - 1) : 1.0;
    const double thumbWidth = scrobbleBarThumbSize().width();
    return std::round(leftBorder() - (width - thumbWidth) / 2 + (contentWidth() - thumbWidth) * double(page) / divisor);
}

// Divides the span between the middles of the first and last thumbnails into equal parts, one per
// page; -1 means no page. With start 10, span 80 and 11 pages, x = 50 gives 5.5 and so page 5. At
// x = 90 the result is 11, which the clamp brings back to 10.
qint64 PVScrobbleBar::pageForTouchX(double x) const
{
    const quint64 count = pageCount();
    if (count == 0)
        return -1;
    const double thumbWidth = scrobbleBarThumbSize().width();
    const double start = leftBorder() + thumbWidth / 2;
    if (!m_allowTapsOutsidePageArea && (x < start || x > start + contentWidth()))
        return -1;
    const double span = contentWidth() - thumbWidth;
    // One slot (or none) leaves no span to divide: the left half of the bar is the first page,
    // the right half the last.
    if (span <= 0)
        return x < width() / 2.0 ? 0 : qint64(count - 1);
    if (x <= start)
        return 0;
    const double page = std::floor((x - start) * double(count) / span);
    return qint64(std::min(page, double(count - 1)));
}

// Gathers repeated calls into one rebuild on the next turn of the event loop. If rebuildNow runs
// before that, it clears the flag and the timer does nothing.
void PVScrobbleBar::updateToolbarAnimated(bool animated)
{
    Q_UNUSED(animated);
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    QTimer::singleShot(0, this, [this] {
        if (m_rebuildPending)
            rebuildNow();
    });
}

QLabel *PVScrobbleBar::makeThumb(quint64 page, const QSizeF &size, quint64 options) const
{
    auto *view = new QLabel(const_cast<PVScrobbleBar *>(this));
    // Lets presses pass through to the bar, which does all the touch handling itself.
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
    view->setScaledContents(true);
    // The grey box stands in until a picture is there; whoever sets the pixmap clears this style
    // as well.
    view->setStyleSheet(QStringLiteral("QLabel { background-color: rgba(153, 153, 153, 178); border: 1px solid black; }"));
    const PVViewController *reader = m_pdfController;
    if (page != PVDocument::kNotFound && reader && reader->document()) {
        const QImage image = PVCache::sharedCache()->imageFromDocument(reader->document(), page, size, options);
        if (!image.isNull()) {
            view->setPixmap(QPixmap::fromImage(image));
            view->setStyleSheet(QString());
        }
    }
    return view;
}

void PVScrobbleBar::rebuildNow()
{
    m_rebuildPending = false;
    for (const QPointer<QWidget> &thumb : m_thumbs)
        delete thumb.data();
    m_thumbs.clear();
    m_thumbCount = thumbCountForPageCount(pageCount());
    PVLogVerbose(QStringLiteral("Showing %1 thumbnails.").arg(m_thumbCount));
    const QList<quint64> pages = sampledPages(m_thumbCount, pageCount());
    const QSizeF thumbSize = scrobbleBarThumbSize();
    QHash<quint64, QLabel *> byPage;
    for (qsizetype slot = pages.size() - 1; slot >= 0; --slot) {
        QLabel *view = byPage.value(pages.at(slot));
        if (!view) {
            view = makeThumb(pages.at(slot), thumbSize, kScrobbleThumbOptions);
            view->setProperty("page", QVariant::fromValue(pages.at(slot)));
            byPage.insert(pages.at(slot), view);
        }
        const QSizeF size = view->pixmap().isNull() ? thumbSize : scrobbleFitted(view->pixmap().size(), thumbSize);
        const double x = leftBorder() + double(slot) * (thumbSize.width() + m_thumbnailMargin);
        view->setGeometry(QRectF(x, std::floor((scrobbleBarHeight() - size.height()) / 2), size.width(), size.height()).toRect());
        // A child created after its parent is on screen stays hidden until shown explicitly.
        view->show();
    }
    for (qsizetype slot = 0; slot < pages.size(); ++slot)
        m_thumbs.append(byPage.value(pages.at(slot)));
    // New labels stack above their older siblings, so the markers must be raised again after each
    // rebuild, the main one last to lie on top.
    m_marker2->raise();
    m_marker->raise();
    updatePageMarker(true);
}

QList<QWidget *> PVScrobbleBar::thumbnailViews() const
{
    QList<QWidget *> views;
    for (const QPointer<QWidget> &thumb : m_thumbs)
        views.append(thumb);
    return views;
}

// Places the marker on the current page, or on the left page of its spread with a second marker
// beside it. Forcing skips both the visibility test and the test for an unchanged page, which is
// needed when the picture or the layout changed but the page did not.
void PVScrobbleBar::updatePageMarker(bool forced)
{
    if (!forced && !isVisible())
        return;
    PVViewController *reader = m_pdfController;
    quint64 page = m_page;
    const bool pairs = reader && reader->isDoublePageMode();
    if (pairs && page > 0 && reader->isRightPageInDoublePageMode(page))
        --page;
    if (!forced && m_pageMarkerPage == qint64(m_page))
        return;
    const quint64 count = pageCount();
    m_marker2->hide();
    if (count == 0 || !reader) {
        m_marker->hide();
        return;
    }
    const auto place = [&](QLabel *marker, quint64 markerPage, double left) {
        const QSizeF box = scrobbleBarMarkerSize();
        const QImage image = PVCache::sharedCache()->imageFromDocument(reader->document(), markerPage, box, kScrobbleMarkerOptions);
        QSizeF size = box;
        if (!image.isNull()) {
            const QSizeF fitted = scrobbleFitted(image.size(), box);
            size = QSizeF(std::round(fitted.width()), std::round(fitted.height()));
        }
        marker->setPixmap(image.isNull() ? QPixmap() : QPixmap::fromImage(image));
        // A negative left asks for the position to be worked out from the fitted width, known only
        // after the picture has been fetched.
        const double x = left < 0 ? leftPosForThumbSize(size.width(), markerPage) : left;
        marker->setGeometry(QRectF(x, std::floor((scrobbleBarHeight() - size.height()) / 2), size.width(), size.height()).toRect());
        marker->show();
        return size;
    };
    const QSizeF first = place(m_marker, page, -1);
    m_pageMarkerPage = qint64(page);
    bool two = false;
    // The first page has a partner only if spreads start on it; a later left page has one unless
    // it is the last page.
    if (pairs)
        two = page == 0 ? reader->documentController()->isDoublePageModeOnFirstPage() && count > 1 : page + 1 < count;
    // The second marker starts one pixel inside the first one's right edge, so the two join
    // without a gap.
    if (two)
        place(m_marker2, page + 1, leftPosForThumbSize(first.width(), page) - 1 + first.width());
}

// Returns true only if the reader accepted a new page. The touched page is recorded even when no
// turn happened, so small movements over the same page do not ask again.
bool PVScrobbleBar::processTouch(double x, bool animated)
{
    PVViewController *reader = m_pdfController;
    const qint64 page = pageForTouchX(x);
    if (!reader || page < 0 || page == m_lastTouchedPage)
        return false;
    bool turned = false;
    // Within one spread a step to its other page only records the page.
    const bool pairs = reader->isDoublePageMode();
    // If 4 is the right page of the spread 3 and 4, going from 3 to 4 or back turns nothing, while
    // going from 4 to 5 does.
    const bool sameSpread = pairs && m_lastTouchedPage >= 0
        && ((page == m_lastTouchedPage - 1 && reader->isRightPageInDoublePageMode(quint64(m_lastTouchedPage)))
            || (page == m_lastTouchedPage + 1 && reader->isRightPageInDoublePageMode(quint64(page))));
    if (!sameSpread) {
        PVLogVerbose(QStringLiteral("scrolling to page: %1").arg(page));
        const bool animate = animated && PVAnimationsAllowed() && !(reader->documentController()->renderingMode() == PVRenderingMode::FullSynchronous && reader->documentController()->pageTransition() == PVPageTransition::PageScroll);
        if (reader->setPage(quint64(page), animate)) {
            reader->dismissPopoverAnimated(animated);
            turned = true;
        }
    }
    m_lastTouchedPage = page;
    return turned;
}

void PVScrobbleBar::mousePressEvent(QMouseEvent *event)
{
    // Forgets the previous touch, so pressing the same page again still counts.
    m_lastTouchedPage = -1;
    processTouch(event->position().x(), true);
    event->accept();
}

void PVScrobbleBar::mouseMoveEvent(QMouseEvent *event)
{
    if (processTouch(event->position().x(), true)) {
        // From here until the release setPage ignores the reader's page signals, and the marker
        // follows the dragged page set below.
        m_touchInProgress = true;
        m_page = quint64(m_lastTouchedPage);
        updatePageMarker(true);
    }
    event->accept();
}

void PVScrobbleBar::mouseReleaseEvent(QMouseEvent *event)
{
    m_touchInProgress = false;
    event->accept();
}

void PVScrobbleBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Marker positions depend on the width, so the remembered page is dropped and the next update
    // cannot skip placing it.
    m_pageMarkerPage = -1;
    if (m_pdfController)
        updateToolbarAnimated(false);
}

void PVScrobbleBar::paintEvent(QPaintEvent *)
{
    // The bar's own toolbar background at 0.7.
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0x20, 0x24, 0x2c, int(0.7 * 255)));
}
