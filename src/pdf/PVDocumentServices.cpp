// The document's services to render queue, caches, reader screens and annotation layer: page
// rendering, saving annotations, annotations of pages, link detection, labels, bookmarks and
// warming the caches.
#include "pdf/Annotations/PVAnnotationKinds.h"
#include "pdf/Annotations/PVAnnotationParser.h"
#include "pdf/Helper/PVGeometry.h"
#include "platform/pdf/OVPDFRasterizer.h"
#include "pdf/Helper/PVUtilities.h"
#include "pdf/Model/PVLabelParser.h"
#include "pdf/Model/PVOutlineParser.h"
#include "pdf/PVBookmarkParser.h"
#include "pdf/PVDocument.h"
#include "pdf/PVDocumentProvider.h"
#include "pdf/PVGlobals.h"
#include "pdf/Renderer/PVPageRenderer.h"
#include "pdf/Renderer/PVRenderReceipt.h"
#include "pdf/TextParser/PVTextParser.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "pdf/Helper/PVLinkPatterns.h"
#include "platform/icu/OVRegularExpression.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <cmath>

namespace {

// Codes of the errors renderImageForPage sets itself; the second also covers a bitmap that could
// not be allocated. A failure inside renderPage keeps the code set there.
constexpr int kPVDocumentServicesErrorEmptySize = 220;
constexpr int kPVDocumentServicesErrorClipTooLarge = 230;
// Limit for each side of the clip rectangle, before the screen scale is applied: a clip 4000 wide
// still passes and at scale 2 becomes 8000 pixels.
constexpr double kPVDocumentServicesMaximumClip = 4000;

QString pvDocumentServicesSizeString(const QSizeF &size)
{
    return QStringLiteral("{%1, %2}").arg(size.width()).arg(size.height());
}

QString pvDocumentServicesRectString(const QRectF &rect)
{
    return QStringLiteral("{{%1, %2}, {%3, %4}}").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

// Falls back to 1.0 when there is no QGuiApplication (a console program or test), because screens
// may only be asked for once one exists, and also when no screen is attached.
double pvDocumentServicesScreenScale()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return 1.0;
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 1.0;
}

// The document travels as a plain void pointer inside the QVariant, so a receiver must cast it
// back from void * and gets no ownership.
void pvDocumentServicesPost(const QString &name, PVDocument *document)
{
    OVNotificationCenter::defaultCenter()->postNotificationWithValue(name, QVariant::fromValue(static_cast<void *>(document)));
}

}

// ---- Rendering ------------------------------------------------------------------------------------

QImage PVDocument::renderImageForPage(quint64 page, QSizeF size, QRectF clipRect, const std::optional<QList<PVAnnotationRef>> &annotations,
                                      const QVariantMap &options, std::shared_ptr<PVRenderReceipt> *receipt, OVError *error)
{
    // Cleared before anything can fail, so every early return below leaves the caller with a null
    // receipt and not one from an earlier render.
    if (receipt)
        receipt->reset();
    if (!isValid())
        return {};
    if (options.value(kPVPreserveAspectRatio).toBool()) {
        // The page fills the size it is asked for, also beyond its size in points: sizes are in
        // device pixels (a screen's scale and a zoom taken in), and an image smaller than the
        // request would serve no request from the cache. The clip limit below bounds the pixels.
        const QRectF pageRect = rectBoxForPage(page);
        const double scale = PVScaleForSizeWithinSizeWithOptions(pageRect.size(), size, true, false);
        // Must run before the empty-size check: rounding can bring the short side of a very narrow
        // page to 0 (0.4 becomes 0), and that check then turns the request down.
        size = QSizeF(std::round(pageRect.width() * scale), std::round(pageRect.height() * scale));
    }
    if (size.width() == 0 || size.height() == 0) {
        PVError(kPVDocumentServicesErrorEmptySize, QStringLiteral("ignoring nil size: %1").arg(pvDocumentServicesSizeString(size)),
                error);
        return {};
    }
    // A default rectangle stands for the whole page. It is filled in after the aspect ratio step,
    // so it takes the corrected size.
    if (clipRect == QRectF())
        clipRect = QRectF(0, 0, size.width(), size.height());
    // Only the clip is limited, not the page size: a page of 6000 x 8000 can be drawn in tiles of
    // 1000 x 1000, but is refused when no clip is given, as the clip is then the whole page.
    if (clipRect.width() > kPVDocumentServicesMaximumClip || clipRect.height() > kPVDocumentServicesMaximumClip) {
        PVError(kPVDocumentServicesErrorClipTooLarge,
                QStringLiteral("clipRect %1 seems larger than what the system can handle. Ignoring request.")
                    .arg(pvDocumentServicesRectString(clipRect)),
                error);
        return {};
    }
    const double scale = options.value(kPVIgnoreDisplaySettings).toBool() ? 1.0 : pvDocumentServicesScreenScale();
    // Rounded up so a fractional edge keeps its last pixel: a clip of 100.5 x 200 at scale 1.5 is
    // 150.75 x 300 and gives 151 x 300 pixels. The minimum of 1 keeps an empty clip from making a
    // null image.
    const QSize pixels(qMax(1, int(std::ceil(clipRect.width() * scale))), qMax(1, int(std::ceil(clipRect.height() * scale))));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        // A bitmap the system cannot give ends the render without an image.
        PVLogError(QStringLiteral("Cannot allocate a bitmap of %1 x %2 pixels").arg(pixels.width()).arg(pixels.height()));
        PVError(kPVDocumentServicesErrorClipTooLarge,
                QStringLiteral("clipRect %1 seems larger than what the system can handle. Ignoring request.")
                    .arg(pvDocumentServicesRectString(clipRect)),
                error);
        return {};
    }
    // QImage leaves the pixels of a new bitmap uninitialised, so without this fill old memory
    // would show wherever the page paints nothing.
    image.fill(Qt::transparent);
    std::shared_ptr<PVRenderReceipt> made;
    {
        // The inner block ends the painter before the image is changed and returned; a QImage must
        // not be handled further while a painter is active on it.
        QPainter painter(&image);
        painter.scale(scale, scale);
        made = renderPage(page, painter, size, clipRect, annotations, options, error);
    }
    if (receipt)
        *receipt = made;
    if (!made)
        return {};
    // Set only after painting. QPainter applies an image's pixel ratio by itself, so setting it
    // earlier would scale the drawing twice, together with the explicit scale call above.
    image.setDevicePixelRatio(scale);
    return image;
}

// Draws into the caller's painter and leaves its state as it found it. A null result means the
// page was not drawn. The receipt carries the merged options and the annotations actually looked
// up, not just the arguments.
std::shared_ptr<PVRenderReceipt> PVDocument::renderPage(quint64 page, QPainter &painter, const QSizeF &size, const QRectF &clipRect,
                                                        const std::optional<QList<PVAnnotationRef>> &givenAnnotations,
                                                        const QVariantMap &givenOptions, OVError *error)
{
    OVPDFRasterizer::prepare();
    // Held until the method returns, so the delegate's drawing below also runs under it and should
    // be kept short.
    PVGlobalLocker renderLock;
    QVariantMap options = givenOptions;
    const QVariantMap documentOptions = renderOptions();
    if (!documentOptions.isEmpty()) {
        // The document's options are the base and the caller's win key by key: document {A: 1, B:
        // 2} with given {B: 3} renders with {A: 1, B: 3}.
        options = documentOptions;
        for (auto it = givenOptions.cbegin(); it != givenOptions.cend(); ++it)
            options.insert(it.key(), it.value());
    }
    // No list means "look them up", while an empty list means "draw none" and is left alone. With
    // a type mask of 0 nothing is looked up and the renderer receives no list.
    std::optional<QList<PVAnnotationRef>> annotations = givenAnnotations;
    if (!annotations && m_renderAnnotationTypes != 0)
        annotations = annotationsForPage(page, m_renderAnnotationTypes);

    const std::shared_ptr<PVDocumentProvider> provider = documentProviderForPage(page);
    if (!provider || page >= pageCount()) {
        PVError(PVDocumentProvider::kErrorPageRef, QStringLiteral("Invalid page %1").arg(page), error);
        return nullptr;
    }
    // Must be paired with releasePageRef, since the provider counts the pages handed out and
    // cannot close its document while one is held. Keep the code between the two free of early
    // returns.
    const PVPageRef pageRef = provider->requestPageRefForPageNumber(pageNumberForPage(page), error);
    if (pageRef.isNull())
        return nullptr;
    const std::shared_ptr<const PVPageInfo> pageInfo = pageInfoForPage(page);
    const QRectF pageRect = pageInfo ? pageInfo->rotatedPageRect() : rectBoxForPage(page);
    const QRectF target(0, 0, size.width(), size.height());

    // The outer save spans the renderer and the delegate, so both draw with the same offset and
    // page clip; the last restore gives the caller its own state back.
    painter.save();
    // Moves the clip's origin to the painter's origin: with a clip starting at (200, 100), the
    // page point (200, 100) lands at (0, 0).
    painter.translate(-clipRect.x(), -clipRect.y());
    if (pageRect.width() > 0 && pageRect.height() > 0) {
        // The larger ratio is taken, so the clip never cuts into the requested size. A page of 600
        // x 800 drawn at 300 x 500 has ratios 0.5 and 0.625; 0.625 gives a clip of 375 x 500.
        const double s = std::max(size.width() / pageRect.width(), size.height() / pageRect.height());
        // Intersecting keeps a clip the caller already set; replacing it would let the page paint
        // outside that area.
        painter.setClipRect(QRectF(0, 0, s * pageRect.width(), s * pageRect.height()), Qt::IntersectClip);
    }
    // The inner save confines whatever transform, clip or pen the renderer sets, so the delegate
    // starts from the plain page coordinates.
    painter.save();
    const PVRenderPage renderPage{provider.get(), pageRef};
    const double time = PVPerformBlockMeasured(
        [&] { PVPageRenderer::sharedPageRenderer()->renderPageRef(renderPage, painter, target, pageInfo.get(), annotations, options); },
        true);
    painter.restore();
    // The atomic pointer is read once into a local, so the null check and the call see the same
    // delegate even if another thread changes it in between.
    if (PVDocumentDelegate *delegate = m_delegate.load())
        delegate->pdfDocumentDidRenderPage(this, page, painter, size, target, annotations, options);
    painter.restore();
    provider->releasePageRef(pageRef);

    auto receipt = std::make_shared<PVRenderReceipt>(this, page, size, clipRect, annotations, options);
    receipt->setTimeInNanoseconds(time);
    return receipt;
}

QColor PVDocument::backgroundColorForPage(quint64)
{
    // The colour in the render options goes before the document's own; a value that cannot be read
    // as a colour is ignored. The page number plays no part.
    const QVariant value = renderOptions().value(kPVBackgroundFillColor);
    if (value.isValid() && value.canConvert<QColor>())
        return value.value<QColor>();
    return m_backgroundColor;
}

// ---- Annotations ----------------------------------------------------------------------------------

bool PVDocument::hasDirtyAnnotations()
{
    // Asking a provider for its annotation parser creates it on first use, so this query can have
    // that cost. It stops at the first provider with changes.
    for (const std::shared_ptr<PVDocumentProvider> &provider : documentProviders()) {
        if (PVAnnotationParser *parser = provider->annotationParser(); parser && !parser->dirtyAnnotations().isEmpty())
            return true;
    }
    return false;
}

// Saves provider by provider, then reports once for all of them. True also when nothing was
// changed; false without an error when saving is disabled.
bool PVDocument::saveChangedAnnotationsWithError(OVError *error)
{
    if (m_annotationSaveMode == PVAnnotationSaveMode::Disabled)
        return false;
    // Posted before the changes are looked for, so observers may receive it without any later
    // notification when nothing turns out to be dirty.
    pvDocumentServicesPost(kPVDocumentWillSaveNotification, this);
    bool anyDirty = false;
    bool success = true;
    OVError lastError;
    QList<PVAnnotationRef> saved;
    for (const std::shared_ptr<PVDocumentProvider> &provider : documentProviders()) {
        PVAnnotationParser *parser = provider->annotationParser();
        if (!parser)
            continue;
        const PVAnnotationsByPageIndex dirty = parser->dirtyAnnotations();
        if (dirty.isEmpty())
            continue;
        anyDirty = true;
        // Starts from the last error because a provider may return false without setting one. If
        // the first fails with an error and the second fails silently, the first error is still
        // the one reported.
        OVError providerError = lastError;
        const bool providerSaved = provider->saveChangedAnnotationsWithError(&providerError);
        if (!providerSaved)
            lastError = providerError;
        // Collected whether or not this provider succeeded, so after a partial failure the
        // delegate's failure call lists all annotations that were due for saving.
        for (const QList<PVAnnotationRef> &annotations : dirty)
            saved += annotations;
        // One failure makes the whole save fail, but the loop goes on, so the remaining providers
        // still get their changes written.
        success = success && providerSaved;
    }
    if (!anyDirty)
        return true;

    // Saved files are read again; after a failure the providers (and with them the changed
    // annotations) stay, so nothing the crew drew is lost and the next save tries again.
    if (success) {
        // The text parsers were made from the platform documents of the old providers, so they are
        // dropped together with them.
        destroyDocumentProviders();
        clearAllTextParsers();
    }
    // The block may run later on the main thread, when the document is already gone. Its own copy
    // of the shared flag stays readable then, and it is checked before any member is touched.
    const std::shared_ptr<bool> alive = m_alive;
    auto report = [this, alive, success, saved, lastError] {
        if (!*alive)
            return;
        if (PVDocumentDelegate *delegate = m_delegate.load()) {
            if (success)
                delegate->pdfDocumentDidSaveAnnotations(this, saved);
            else
                delegate->pdfDocumentFailedToSaveAnnotations(this, saved, lastError);
        }
        if (!success) {
            PVLogWarning(QStringLiteral("Saving annotations failed: %1").arg(lastError.text()));
            pvDocumentServicesPost(kPVDocumentDidFailToSaveAnnotationsNotification, this);
        }
    };
    if (OVDispatch::isMainThread())
        report();
    else
        OVDispatch::async(report);
    // Posted after a failed save too. When called off the main thread, it can arrive before the
    // queued report has reached the delegate.
    pvDocumentServicesPost(kPVViewControllerDidSaveAnnotationsNotification, this);
    if (!success && error)
        *error = lastError;
    return success;
}

// No value means annotations are switched off for the document; an empty list means they are on
// but there is no provider or parser to ask. Callers should keep the two apart.
std::optional<QList<PVAnnotationRef>> PVDocument::annotationsForPage(quint64 page, quint64 typeMask)
{
    if (!m_annotationsEnabled)
        return std::nullopt;
    const std::shared_ptr<PVDocumentProvider> provider = documentProviderForPage(page);
    PVAnnotationParser *parser = provider ? provider->annotationParser() : nullptr;
    if (!parser)
        return QList<PVAnnotationRef>();
    return parser->annotationsForPage(compensatedPageForPage(page), typeMask);
}

// Takes a page index of the whole document and converts it to the provider's own. Without a
// provider or parser the annotations are dropped silently.
void PVDocument::addAnnotations(const QList<PVAnnotationRef> &annotations, quint64 page)
{
    const std::shared_ptr<PVDocumentProvider> provider = documentProviderForPage(page);
    if (PVAnnotationParser *parser = provider ? provider->annotationParser() : nullptr)
        parser->addAnnotations(annotations, compensatedPageForPage(page));
}

PVAnnotationsByPageIndex PVDocument::allAnnotationsOfType(quint64 typeMask)
{
    PVAnnotationsByPageIndex all;
    quint64 offset = 0;
    for (const std::shared_ptr<PVDocumentProvider> &provider : documentProviders()) {
        if (PVAnnotationParser *parser = provider->annotationParser()) {
            const PVAnnotationsByPageIndex own = parser->allAnnotationsOfType(typeMask);
            for (auto it = own.cbegin(); it != own.cend(); ++it)
                all.insert(it.key() + offset, it.value());
        }
        // Advanced also for a provider without a parser, otherwise the keys of later providers
        // would shift. With providers of 10 and 5 pages, key 2 of the second becomes page 12.
        offset += provider->pageCount();
    }
    return all;
}

// Matches each word on its own, so a link or phone number split over several words is not found as
// a whole. The links are added to the document's annotations, and only the newly made ones are
// returned.
QList<PVAnnotationRef> PVDocument::detectLinkTypes(quint64 types, const std::set<quint64> &pages)
{
    QList<PVAnnotationRef> added;
    std::optional<OVRegularExpression> web;
    std::optional<OVRegularExpression> phone;
    if (types & PVLinkDetectionWebLinks)
        web = OVRegularExpression(PVWebLinkPattern(), OVRegularExpression::CaseInsensitive);
    if (types & PVLinkDetectionPhoneNumbers)
        phone = OVRegularExpression(PVPhoneNumberPattern());
    if (!web && !phone)
        return added;

    const QVariantMap findOptions{{kPVObjectsAnnotationTypes, quint64(PVAnnotationTypeLink)}, {kPVObjectsTestIntersection, true}};
    for (const quint64 page : pages) {
        const std::shared_ptr<PVTextParser> parser = textParserForPage(page);
        if (!parser)
            continue;
        const std::shared_ptr<const PVPageInfo> pageInfo = pageInfoForPage(page);
        for (const PVWordRef &word : parser->words()) {
            const QString text = word->stringValue();
            QList<QPair<bool, QString>> found; // (is phone, URL string)
            if (web) {
                for (const OVRegularExpression::Match &match : web->matches(text).value_or(QList<OVRegularExpression::Match>()))
                    found << qMakePair(false, PVCanonicalWebLink(text.mid(match.at(0).start, match.at(0).length)));
            }
            if (phone) {
                for (const OVRegularExpression::Match &match : phone->matches(text).value_or(QList<OVRegularExpression::Match>()))
                    found << qMakePair(true, QStringLiteral("tel://%1").arg(text.mid(match.at(0).start, match.at(0).length)));
            }
            for (const auto &[isPhone, urlString] : std::as_const(found)) {
                // Looked up afresh for each match, after the links of earlier matches were added,
                // and restricted to link annotations that touch the word. Only one with the same
                // URL counts as a duplicate; a different link at the same spot does not stop the
                // new one.
                const PVPageObjects existing = objectsAtPDFRect(word->frame(), page, findOptions);
                bool duplicate = false;
                for (const PVAnnotationRef &annotation : existing.annotations.value_or(QList<PVAnnotationRef>())) {
                    const auto link = std::dynamic_pointer_cast<PVLinkAnnotation>(annotation);
                    duplicate = duplicate || (link && link->URL() == QUrl(urlString));
                }
                if (duplicate)
                    continue;
                Q_UNUSED(isPhone);
                const std::shared_ptr<PVLinkAnnotation> link = PVLinkAnnotation::createWithURLString(urlString);
                const QTransform transform = pageInfo ? pageInfo->pageRotationTransform() : QTransform(0, 0, 0, 0, 0, 0);
                // The word's frame is mapped through the page rotation and then widened by 1 on
                // each side to give a slightly larger target: x 10, width 50 becomes x 9, width
                // 52.
                link->setBoundingBox(transform.mapRect(word->frame()).adjusted(-1, -1, 1, 1));
                addAnnotations({link}, page);
                added << link;
            }
        }
    }
    return added;
}

// ---- Labels, bookmarks, text --------------------------------------------------------------------------

QString PVDocument::pageLabelForPage(quint64 page, bool substituteWithPlainLabel)
{
    if (m_pageLabelsEnabled) {
        if (const std::shared_ptr<PVDocumentProvider> provider = documentProviderForPage(page)) {
            if (PVLabelParser *labels = provider->labelParser()) {
                // Labels belong to the file's pages, so the index goes from document page to
                // provider page to real page; stopping earlier would give wrong labels when a page
                // range hides pages.
                const QString label = labels->pageLabelForPage(provider->translateCappedPageToRealPage(compensatedPageForPage(page)));
                if (!label.isEmpty())
                    return label;
            }
        }
    }
    // The plain label is the 1-based number, so page index 0 reads "1". It also stands in for a
    // page whose label is empty.
    return substituteWithPlainLabel ? QString::number(page + 1) : QString();
}

quint64 PVDocument::pageForPageLabel(const QString &label, bool partialMatching)
{
    for (const std::shared_ptr<PVDocumentProvider> &provider : documentProviders()) {
        PVLabelParser *labels = provider->labelParser();
        if (!labels)
            continue;
        const qint64 found = labels->pageForPageLabel(label, partialMatching);
        // The sign is tested before the cast, since -1 would turn into a huge page number. The
        // first provider with a match wins, even if a later one has the same label.
        if (found >= 0 && quint64(found) != kNotFound)
            return quint64(found) + pageOffsetForDocumentProvider(provider.get());
    }
    return kNotFound;
}

QList<PVBookmark> PVDocument::bookmarks()
{
    PVBookmarkParser *parser = m_bookmarksEnabled ? bookmarkParser() : nullptr;
    if (!parser)
        return {};
    QList<PVBookmark> all = parser->bookmarks();
    if (!m_pageRange)
        return all;
    QList<PVBookmark> shown;
    for (const PVBookmark &bookmark : std::as_const(all)) {
        // Bookmarks without a page stay visible; those on a page outside the range are only left
        // out of the returned copy, not removed from the parser.
        if (bookmark.page() == kNotFound || pageWithPageRange(bookmark.page()) != kNotFound)
            shown << bookmark;
    }
    return shown;
}

namespace {

// A static inside a function is constructed on first use and thread-safely, so
// setTextSearchFactory also works during static initialisation. The factory below may only be
// touched with this lock held.
std::mutex &pvDocumentTextSearchFactoryLock()
{
    static std::mutex lock;
    return lock;
}

PVDocument::TextSearchFactory &pvDocumentTextSearchFactory()
{
    static PVDocument::TextSearchFactory factory;
    return factory;
}

} // namespace

// Applies to the whole process. A document that already has its text search keeps it; the new
// factory is used where none has been made yet.
void PVDocument::setTextSearchFactory(TextSearchFactory factory)
{
    std::lock_guard guard(pvDocumentTextSearchFactoryLock());
    pvDocumentTextSearchFactory() = std::move(factory);
}

std::shared_ptr<PVTextSearch> PVDocument::textSearch()
{
    std::lock_guard guard(m_textSearchLock);
    if (!m_textSearch) {
        TextSearchFactory factory;
        {
            std::lock_guard factoryGuard(pvDocumentTextSearchFactoryLock());
            // Copied so that the process-wide lock is released before the factory runs; otherwise
            // a factory that takes that lock again would deadlock. The document's own text search
            // lock stays held during the call.
            factory = pvDocumentTextSearchFactory();
        }
        // Without a factory the result is null and nothing is remembered, so a later call tries
        // again.
        if (factory)
            m_textSearch = factory(this);
    }
    return m_textSearch;
}

void PVDocument::setTextSearch(std::shared_ptr<PVTextSearch> textSearch)
{
    std::lock_guard guard(m_textSearchLock);
    // Passing null makes the next textSearch call build a new one through the factory.
    m_textSearch = std::move(textSearch);
}

// Serves parsers from a cache limited by number and by glyphs. The lock is not held while a parser
// is made, so pages already cached stay available to other threads.
std::shared_ptr<PVTextParser> PVDocument::textParserForPage(quint64 page)
{
    {
        std::lock_guard guard(m_textParserLock);
        if (const auto it = m_textParsers.constFind(page); it != m_textParsers.cend()) {
            // The use list runs from least to most recently used, so moving the page to the end
            // protects it from being dropped next.
            m_textParserUse.removeOne(page);
            m_textParserUse.append(page);
            return it.value();
        }
    }
    const std::shared_ptr<PVDocumentProvider> provider = documentProviderForPage(page);
    if (!provider || page >= pageCount())
        return nullptr;
    const quint64 realPage = provider->translateCappedPageToRealPage(compensatedPageForPage(page));
    const std::shared_ptr<OVPDFDocumentRef> documentRef = provider->requestDocumentRefWithOwner(this);
    std::shared_ptr<PVTextParser> parser;
    if (documentRef) {
        // A replacement class registered for the document is tried first; when that yields
        // nothing, the standard parser is built from the same arguments.
        parser = createOverriddenInstance<PVTextParser, std::shared_ptr<OVPDFDocumentRef>, quint64, PVFontCache *, bool, OVPDFBox>(
            QStringLiteral("PVTextParser"), documentRef, realPage, nullptr, m_textParserHideGlyphsOutsidePageRect, OVPDFBox(m_PDFBox));
        if (!parser)
            parser = std::make_shared<PVTextParser>(documentRef, realPage, nullptr, m_textParserHideGlyphsOutsidePageRect,
                                                    OVPDFBox(m_PDFBox));
    }
    // Runs before the null check on purpose: each request has to be matched by a release, even one
    // that returned null.
    provider->releaseDocumentRef(documentRef, this);
    if (!parser)
        return nullptr;
    std::lock_guard guard(m_textParserLock);
    // Another thread may have made it meanwhile: the first one stays.
    if (const auto it = m_textParsers.constFind(page); it != m_textParsers.cend())
        return it.value();
    m_textParsers.insert(page, parser);
    m_textParserUse.append(page);
    const quint64 glyphs = parser->glyphCount();
    // The count is stored so that dropping the page later subtracts exactly what was added here,
    // and the running total stays the sum of the kept entries.
    m_textParserGlyphs.insert(page, glyphs);
    m_keptTextParserGlyphs += glyphs;
    // Every page a reader pages through would stay otherwise: about a megabyte each, three on a
    // dense page.
    while (m_textParserUse.size() > kMaxKeptTextParsers
           || (m_textParserUse.size() > kMinKeptTextParsers && m_keptTextParserGlyphs > kMaxKeptTextParserGlyphs)) {
        // Drops the least recently used page. Too many parsers always triggers this; too many
        // glyphs does so only above the minimum number kept. A caller still holding a dropped
        // parser can go on using it through its shared pointer.
        const quint64 oldest = m_textParserUse.takeFirst();
        m_textParsers.remove(oldest);
        m_keptTextParserGlyphs -= m_textParserGlyphs.take(oldest);
    }
    return parser;
}

void PVDocument::clearAllTextParsers()
{
    // The four members describe one cache and must be reset together under the lock, or the limits
    // would be worked out from stale numbers.
    std::lock_guard guard(m_textParserLock);
    m_textParsers.clear();
    m_textParserUse.clear();
    m_textParserGlyphs.clear();
    m_keptTextParserGlyphs = 0;
}

// ---- Warming and geometry ---------------------------------------------------------------------------

void PVDocument::fillCache()
{
    // The results of the calls below are thrown away; they are made so that the values are already
    // loaded when a reader asks. Metadata and outline are taken from the first provider only, page
    // infos from all.
    const QList<std::shared_ptr<PVDocumentProvider>> providers = documentProviders();
    if (!providers.isEmpty())
        providers.first()->metadata();
    for (const std::shared_ptr<PVDocumentProvider> &provider : providers)
        provider->fillPageInfoCache();
    if (!providers.isEmpty()) {
        if (PVOutlineParser *outline = providers.first()->outlineParser())
            outline->outline();
    }
    bookmarks();
    if (pageCount() > 0) {
        annotationsForPage(0, PVAnnotationTypeAll);
        pageLabelForPage(0, false);
    }
}

// Gives the spread between the widest and narrowest page ratio, not a statistical variance. Pages
// of 600 x 800 (0.75) and 800 x 600 (1.33) give about 0.58; equal shapes give 0.
double PVDocument::aspectRatioVariance()
{
    const quint64 count = pageCount();
    if (count == 0)
        return 0;
    double smallest = std::numeric_limits<double>::max();
    // lowest() is needed because min() of a double is the smallest positive value, not the most
    // negative one.
    double largest = std::numeric_limits<double>::lowest();
    for (quint64 page = 0; page < count; ++page) {
        const QRectF rect = rectBoxForPage(page);
        double ratio;
        if (rect.height() > 0)
            ratio = rect.width() / rect.height();
        else if (page == 0)
            ratio = 0;
        else
            continue;
        smallest = std::min(smallest, ratio);
        largest = std::max(largest, ratio);
    }
    return largest >= smallest ? largest - smallest : 0;
}
