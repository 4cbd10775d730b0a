/*
 * Builds new PDF files from pages of an open document or from an HTML string, and queues
 * conversions of web pages. The document overloads end in one long routine that checks its
 * arguments, turns the options into write settings, describes the pages as upright, draws
 * annotations into an in-memory overlay PDF and hands everything to the PDF layer. When
 * annotations must stay objects, the pages are written to memory first, opened again as a document
 * and given the annotations before they reach the caller. A local object holds the source files
 * open meanwhile, because the page descriptions carry bare pointers to them.
 */
#include "pdf/Processor/PVProcessor.h"

#include "pdf/Annotations/PVAnnotationKinds.h"
#include "pdf/Model/PVDocumentParser.h"
#include "pdf/PVDocumentProvider.h"
#include "pdf/PVGlobals.h"
#include "pdf/Renderer/PVPageRenderer.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVOperationQueue.h"
#include "platform/foundation/OVSharedInstance.h"
#include "platform/pdf/OVPDFDocumentRef.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace {

// The option texts that may reach /Info; anything else in the options (passwords above all)
// stays out of the file.
const QList<QByteArray> &pvProcessorInfoKeys()
{
    // The same names serve as option keys and as /Info keys, so a name added here is at once
    // copied by documentInfoWithOptions.
    static const QList<QByteArray> keys = {"Title", "Author", "Subject", "Keywords", "Creator"};
    return keys;
}

// The documents the pages come from stay open (and retained, with one call's list as the owner)
// until the new file is written.
class PVProcessorSources
{
public:
    // The document is held as a bare pointer and must outlive this object.
    explicit PVProcessorSources(PVDocument *document) : m_document(document) {}
    ~PVProcessorSources()
    {
        // The owner given here must be the one given in pageAt, which is the address of this
        // object.
        for (const Entry &entry : m_entries)
            entry.provider->releaseDocumentRef(entry.documentRef, this);
    }
    // A copy would have another address, and so would release the documents a second time under an
    // owner that never requested them.
    PVProcessorSources(const PVProcessorSources &) = delete;
    PVProcessorSources &operator=(const PVProcessorSources &) = delete;

    // The open file and 1-based page number of a document page; none when it cannot be had.
    std::pair<const OVPDFDocumentRef *, qint64> pageAt(quint64 page)
    {
        std::shared_ptr<PVDocumentProvider> provider = m_document->documentProviderForPage(page);
        if (!provider)
            return {nullptr, 0};
        // Pages of one provider share an entry, so a file is requested once and released once
        // however many of its pages are taken.
        auto found = std::find_if(m_entries.begin(), m_entries.end(),
                                  [&provider](const Entry &entry) { return entry.provider == provider; });
        if (found == m_entries.end()) {
            // The entry is stored even when the request gave no document, so the same provider is
            // not asked again.
            m_entries.push_back({provider, provider->requestDocumentRefWithOwner(this)});
            found = m_entries.end() - 1;
        }
        if (!found->documentRef)
            return {nullptr, 0};
        // With a provider that starts at document page 10, page 12 is local page 2; if the
        // translation leaves it at 2, the result is page number 3, since the file counts from 1.
        // The bare pointer stays valid as long as this object, whose entry shares ownership of the
        // file.
        const quint64 localPage = page - m_document->pageOffsetForDocumentProvider(provider.get());
        return {found->documentRef.get(), qint64(provider->translateCappedPageToRealPage(localPage)) + 1};
    }

private:
    struct Entry
    {
        std::shared_ptr<PVDocumentProvider> provider;
        std::shared_ptr<OVPDFDocumentRef> documentRef;
    };
    PVDocument *m_document;
    std::vector<Entry> m_entries;
};

// Drops null and deleted annotations and keeps the order of the rest. A list that comes out empty
// counts as nothing to draw and nothing to keep.
QList<PVAnnotationRef> pvProcessorLiveAnnotations(const QList<PVAnnotationRef> &annotations)
{
    QList<PVAnnotationRef> live;
    for (const PVAnnotationRef &annotation : annotations)
        if (annotation && !annotation->isDeleted())
            live << annotation;
    return live;
}

// Highlights multiply their colour into the page, as on screen: they go on an overlay page of their
// own that the new page lays on in the multiply blend mode, so the words under them stay readable.
bool pvProcessorIsMultiplied(const PVAnnotationRef &annotation)
{
    // The cast also accepts classes derived from the highlight class, and a null annotation gives
    // false.
    return dynamic_cast<const PVHighlightAnnotation *>(annotation.get()) != nullptr;
}

// What is drawn over the pages besides their content: the annotations of each page, through the
// page renderer with page content, background and colour effects off, on vector PDF pages of the
// upright page's size, the highlights on one page and everything else on another. Pages with
// nothing to draw get no overlay page.
QByteArray pvProcessorDrawOverlay(PVDocument *document, const QList<quint64> &pages, QList<OVPDFUprightPage> &uprightPages,
                                  const QList<QList<PVAnnotationRef>> &annotations)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // Both are made when the first non-empty layer turns up. The order of declaration matters: on
    // return the painter is destroyed before the writer, and the writer before the buffer it
    // writes into.
    std::unique_ptr<QPdfWriter> writer;
    std::unique_ptr<QPainter> painter;
    qsizetype overlayPages = 0;
    QVariantMap options{{kPVDisablePageRendering, true},
                        {kPVBackgroundFillColor, QColor(Qt::transparent)},
                        {kPVPageColor, QColor()},
                        {kPVInvertRendering, false},
                        {kPVRenderOverlayAnnotations, true},
                        {kPVAnnotationDrawFlattened, true}};
    for (qsizetype position = 0; position < pages.size(); ++position) {
        QList<PVAnnotationRef> multiplied;
        QList<PVAnnotationRef> normal;
        for (const PVAnnotationRef &annotation : annotations.at(position))
            (pvProcessorIsMultiplied(annotation) ? multiplied : normal) << annotation;
        OVPDFUprightPage &upright = uprightPages[position];
        // The box belongs to the unturned page, so a quarter turn swaps its sides: 595 x 842
        // turned by 90 is drawn on 842 x 595, while 0 and 180 keep the size.
        const bool turned = upright.rotation == 90 || upright.rotation == 270;
        const QSizeF size = turned ? upright.box.size().transposed() : upright.box.size();
        const QPageSize pageSize(size, QPageSize::Point, QString(), QPageSize::ExactMatch);
        // Overlay pages are numbered from 0 in drawing order, and the number is stored in the page
        // description. If the first page has a highlight and a note, the second nothing and the
        // third a note, the first gets multiplied page 0 and normal page 1, the second gets none
        // and the third gets normal page 2.
        for (const QList<PVAnnotationRef> *layer : {&multiplied, &normal}) {
            if (layer->isEmpty())
                continue;
            if (!writer) {
                writer = std::make_unique<QPdfWriter>(&buffer);
                // At 72 dots per inch one painter unit is one point, the unit of the page size.
                writer->setResolution(72);
                writer->setPageMargins(QMarginsF(0, 0, 0, 0));
                // The size has to be set before the painter exists, because starting to paint
                // opens the first page. For later pages it is set before newPage for the same
                // reason: it takes effect on the page that starts next.
                writer->setPageSize(pageSize);
                painter = std::make_unique<QPainter>(writer.get());
            } else {
                writer->setPageSize(pageSize);
                writer->newPage();
            }
            // A page that cannot be drawn keeps an empty overlay: its content is still there.
            document->renderPage(pages.at(position), *painter, size, QRectF(), *layer, options);
            (layer == &multiplied ? upright.multipliedOverlayPage : upright.overlayPage) = overlayPages++;
        }
    }
    // Without a layer to draw the result is an empty array and the overlay numbers in the page
    // descriptions are untouched.
    if (!painter)
        return {};
    // Ending the painter completes the PDF; bytes taken from the buffer before this would be cut
    // short.
    painter->end();
    return buffer.data();
}

// The conversion queue lives as long as the process: conversions may still be queued at any time.
struct PVProcessorConversionQueue
{
    // An object can be moved to another thread only from the thread it lives in, which holds here
    // because the caller has just constructed the queue. Without an application object it stays on
    // the thread that made it.
    PVProcessorConversionQueue()
    {
        queue.setName(QStringLiteral("PVConversionOperationQueue"));
        queue.setMaxConcurrentOperationCount(1);
        // Like every shared QObject it belongs to the main thread, whoever asks first.
        if (QCoreApplication *application = QCoreApplication::instance())
            queue.moveToThread(application->thread());
    }
    OVOperationQueue queue;
};

} // namespace

PVProcessor *PVProcessor::defaultProcessor()
{
    return OVSharedInstance<PVProcessor>::get([] { return new PVProcessor; });
}

QMap<QByteArray, QString> PVProcessor::baseDocumentInfo()
{
    return {{QByteArrayLiteral("Creator"), PVVersionString()}};
}

// An empty title adds no Title key, so the file has no title entry instead of a blank one.
QMap<QByteArray, QString> PVProcessor::documentInfoWithTitle(const QString &title)
{
    QMap<QByteArray, QString> info = baseDocumentInfo();
    if (!title.isEmpty())
        info.insert(QByteArrayLiteral("Title"), title);
    return info;
}

QMap<QByteArray, QString> PVProcessor::documentInfoForDocument(PVDocument *document)
{
    return documentInfoWithTitle(document->title());
}

// Options win over what the map already holds, but an empty text does not erase anything: with
// Title "A" in the map, the option "B" gives "B" and the option "" leaves "A". Values that are not
// strings are ignored, not converted. The map is taken by value, so the caller's own stays as it
// was.
QMap<QByteArray, QString> PVProcessor::documentInfoWithOptions(QMap<QByteArray, QString> info, const QVariantMap &options)
{
    for (const QByteArray &key : pvProcessorInfoKeys()) {
        const QVariant value = options.value(QString::fromLatin1(key));
        if (value.typeId() == QMetaType::QString && !value.toString().isEmpty())
            info.insert(key, value.toString());
    }
    return info;
}

// A page for which the document gives no list gets no entry, while an empty list is stored as an
// entry. generatePDFFromDocument depends on the difference, since a missing entry makes it fall
// back to the document's own drawing. A mask of 0 gives an empty map, thus the fallback for all
// pages.
PVAnnotationsByPageIndex PVProcessor::annotationsForDocument(PVDocument *document, quint64 typeMask,
                                                             const QList<quint64> &pageRange)
{
    PVAnnotationsByPageIndex annotations;
    if (typeMask == 0 || !document)
        return annotations;
    for (const quint64 page : pageRange) {
        if (std::optional<QList<PVAnnotationRef>> found = document->annotationsForPage(page, typeMask))
            annotations.insert(page, *found);
    }
    return annotations;
}

// A local file URL takes precedence: if outputData is passed as well, it is left untouched. On
// failure the result is false, with the reason in error.
bool PVProcessor::generatePDFFromDocument(PVDocument *document, const QList<quint64> &pageRange, const QUrl &outputFileURL,
                                          QByteArray *outputData, const QVariantMap &options,
                                          const ProgressBlock &progressBlock, OVError *error)
{
    Q_ASSERT(document);
    if (pageRange.isEmpty()) {
        PVError(kErrorInvalidArguments, QStringLiteral("Called with invalid arguments"), error);
        return false;
    }
    // The assertion above is gone in release builds, so null is tested again here.
    if (!document || !document->isValid()) {
        PVError(kErrorDocumentNotValid, QStringLiteral("Document is not valid."), error);
        return false;
    }
    const bool toFile = outputFileURL.isLocalFile();
    if (!toFile && !outputData) {
        PVError(kErrorInvalidArguments, QStringLiteral("Need either fileURL or data to proceed."), error);
        return false;
    }
    // The new file has its pages in ascending order without repeats, whatever order was asked for:
    // {4, 1, 4} becomes {1, 4}. After sorting, comparing the last page with the page count checks
    // the whole range, and last() needs the list to be non-empty, as ensured above.
    QList<quint64> pages = pageRange;
    std::sort(pages.begin(), pages.end());
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    if (pages.last() >= document->pageCount()) {
        PVError(kErrorInvalidArguments, QStringLiteral("Called with invalid arguments"), error);
        return false;
    }
    const QString path = toFile ? QDir::toNativeSeparators(outputFileURL.toLocalFile()) : QString();
    // Shared ending for failures from here on; it returns false so that callers can return its
    // result directly. The inner PVError call gets no target, because the cause must be attached
    // before the error is handed out. A cause with code -1 counts as no cause.
    auto cannotWrite = [&path, error](const OVError &cause) {
        const QString message = QStringLiteral("Context is nil, file location %1 could not be opened.").arg(path);
        OVError failure = PVError(kErrorCannotWrite, message, nullptr);
        if (cause.code() != -1)
            failure.setUnderlyingError(cause);
        OVError::fail(error, failure);
        return false;
    };

    // The options.
    const quint64 typeMask = options.value(kPVProcessorAnnotationTypes).toULongLong();
    // Three modes follow from this option and the passwords. Without it, annotations are drawn
    // into the page content. With it and no password, they are added as objects after writing.
    // With it and either password, link annotations alone survive, as plain link areas passed to
    // the writer.
    const bool asObjects = options.value(kPVProcessorAnnotationAsDictionary).toBool();
    OVPDFWriteSettings settings;
    settings.userPassword = options.value(kPVProcessorUserPassword).toString().toUtf8();
    settings.ownerPassword = options.value(kPVProcessorOwnerPassword).toString().toUtf8();
    const bool encrypted = !settings.userPassword.isEmpty() || !settings.ownerPassword.isEmpty();
    const bool flatten = !asObjects;
    const bool linksOnly = asObjects && encrypted;
    settings.info = documentInfoWithOptions(documentInfoForDocument(document), options);
    // A dictionary in the options replaces the lookup in the document, and the type mask is not
    // applied to it. In the mode that keeps objects nothing is looked up here, since that list is
    // fetched further down.
    std::optional<PVAnnotationsByPageIndex> given;
    if (options.contains(kPVProcessorAnnotationDict))
        given = options.value(kPVProcessorAnnotationDict).value<PVAnnotationsByPageIndex>();
    else if (flatten || encrypted)
        given = annotationsForDocument(document, typeMask, pages);

    // Each page upright, with the annotations to draw over it (a page without an entry shows
    // what the document draws by itself) or, for an encrypted file, its destination and links.
    PVProcessorSources sources(document);
    QList<OVPDFUprightPage> uprightPages;
    QList<QList<PVAnnotationRef>> drawn;
    for (const quint64 page : std::as_const(pages)) {
        const auto [documentRef, pageNumber] = sources.pageAt(page);
        const std::shared_ptr<const PVPageInfo> pageInfo = document->pageInfoForPage(page);
        // A page that cannot be had fails the whole call before any output is written, so no file
        // with missing pages appears.
        if (!documentRef || !pageInfo)
            return cannotWrite(OVError());
        OVPDFUprightPage upright;
        upright.document = documentRef;
        upright.pageNumber = pageNumber;
        upright.box = pageInfo->pageRect();
        // Reduced below a full turn because the overlay code compares with exactly 90 and 270; 450
        // becomes 90.
        upright.rotation = int(pageInfo->pageRotation() % 360);
        PVLogVerbose(QStringLiteral("Write page with size: %1 x %2")
                         .arg(pageInfo->rotatedPageRect().width())
                         .arg(pageInfo->rotatedPageRect().height()));
        // An absent entry and an empty list mean different things: the empty list draws no
        // annotations on the page, the absent one draws the types the document renders by itself.
        const std::optional<QList<PVAnnotationRef>> entry =
            given && given->contains(page) ? std::optional<QList<PVAnnotationRef>>(given->value(page)) : std::nullopt;
        QList<PVAnnotationRef> toDraw;
        if (flatten && !linksOnly) {
            if (entry)
                toDraw = pvProcessorLiveAnnotations(*entry);
            else if (document->renderAnnotationTypes() != 0)
                toDraw = pvProcessorLiveAnnotations(document->annotationsForPage(page, document->renderAnnotationTypes())
                                                        .value_or(QList<PVAnnotationRef>()));
        }
        if (linksOnly) {
            // Destinations are named after the page's index in the source document, not its place
            // in the new file, because links carry source indexes. With pages {4, 7}, the second
            // page is named Page_7, and a link on page 4 with page index 7 finds it under that
            // name.
            upright.destination = QStringLiteral("Page_%1").arg(page).toLatin1();
            for (const PVAnnotationRef &annotation : entry.value_or(QList<PVAnnotationRef>())) {
                const auto *link = dynamic_cast<const PVLinkAnnotation *>(annotation.get());
                if (!link || link->isDeleted())
                    continue;
                // A URL takes precedence over a page index, and a link with neither is left out.
                if (!link->URL().isEmpty())
                    upright.links.append({link->boundingBox(), link->URL(), {}});
                else if (link->pageIndex() >= 0)
                    upright.links.append({link->boundingBox(), {}, QStringLiteral("Page_%1").arg(link->pageIndex()).toLatin1()});
            }
        }
        uprightPages << upright;
        drawn << toDraw;
    }
    // Has to run before writing, since it also fills in the overlay page numbers of the
    // descriptions.
    settings.overlay = pvProcessorDrawOverlay(document, pages, uprightPages, drawn);

    std::function<void(qsizetype)> pageStarted;
    if (progressBlock) {
        // The position counts from 0, so the second of pages {1, 4} reports page 4 with 1 of 2
        // written. The list is captured by reference, which is fine for a callback used during
        // this call; the posted block copies its values because it may run after the call has
        // returned.
        pageStarted = [&pages, progressBlock](qsizetype position) {
            const quint64 page = pages.at(position);
            const quint64 written = quint64(position);
            const quint64 count = quint64(pages.size());
            if (OVDispatch::isMainThread())
                progressBlock(page, written, count);
            else
                OVDispatch::async([progressBlock, page, written, count] { progressBlock(page, written, count); });
        };
    }

    // Annotations kept as objects are added to the new bytes before they reach their place, so
    // a file never shows up without them.
    PVAnnotationsByPageIndex kept;
    if (asObjects && !encrypted)
        kept = annotationsForDocument(document, typeMask, pages);
    // Looks at live annotations, so pages whose annotations are all deleted take the short way and
    // are written straight to their destination.
    const bool keepsAnnotations = std::any_of(kept.cbegin(), kept.cend(), [](const QList<PVAnnotationRef> &annotations) {
        return !pvProcessorLiveAnnotations(annotations).isEmpty();
    });
    OVError writeError;
    if (!keepsAnnotations) {
        if (!OVPDFDocumentRef::writeUprightPages(uprightPages, settings, path, toFile ? nullptr : outputData, pageStarted,
                                                 &writeError))
            return cannotWrite(writeError);
        return true;
    }
    // An empty path sends the result to memory, where the annotations can still be added.
    QByteArray bytes;
    if (!OVPDFDocumentRef::writeUprightPages(uprightPages, settings, QString(), &bytes, pageStarted, &writeError))
        return cannotWrite(writeError);
    std::unique_ptr<PVDocument> written = PVDocument::documentWithData(bytes);
    PVAnnotationsByPage byNewPage;
    quint64 newPage = 0;
    for (auto it = kept.cbegin(); it != kept.cend(); ++it, ++newPage) {
        QList<std::shared_ptr<PVSavableAnnotation>> copies;
        for (const PVAnnotationRef &annotation : pvProcessorLiveAnnotations(it.value())) {
            // The changes below are made on copies, so the annotations of the source document keep
            // their page, index and dirty state.
            std::shared_ptr<PVAnnotation> copy = annotation->copyAnnotation();
            // The old index is saved before the next line overwrites it with -1; swapped, the two
            // lines would lose it.
            copy->setPreviousIndexOnPage(copy->indexOnPage());
            copy->setIndexOnPage(-1);
            copy->setPage(newPage);
            copy->setDirty(true);
            copies << copy;
        }
        byNewPage.append({newPage, copies});
    }
    const std::shared_ptr<PVDocumentProvider> provider = written->documentProviderForPage(0);
    PVDocumentParser *parser = provider ? provider->documentParser() : nullptr;
    OVError saveError;
    // When there is no parser, saveError is still in its default state, and the failure carries no
    // underlying cause.
    if (!parser || !parser->saveAnnotations(byNewPage, &saveError))
        return cannotWrite(saveError);
    // Read after saving, because the earlier bytes do not have the annotations.
    bytes = provider->data();
    if (!toFile) {
        *outputData = bytes;
        return true;
    }
    // QSaveFile writes to a temporary file and replaces the target in commit. A failed open, a
    // short write or a failed commit therefore leaves an existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return cannotWrite(OVError(QStringLiteral("PVProcessor"), kErrorCannotWrite, file.errorString(), path));
    return true;
}

// Passes no data target, so a URL that is not a local file ends with kErrorInvalidArguments.
bool PVProcessor::generatePDFFromDocument(PVDocument *document, const QList<quint64> &pageRange, const QUrl &outputFileURL,
                                          const QVariantMap &options, const ProgressBlock &progressBlock, OVError *error)
{
    return generatePDFFromDocument(document, pageRange, outputFileURL, nullptr, options, progressBlock, error);
}

bool PVProcessor::generatePDFFromDocument(PVDocument *document, const QList<quint64> &pageRange, const QUrl &outputFileURL,
                                          const QVariantMap &options, OVError *error)
{
    return generatePDFFromDocument(document, pageRange, outputFileURL, nullptr, options, ProgressBlock(), error);
}

// The empty URL is not a local file, which selects output to memory. A failure gives no value
// instead of an empty array.
std::optional<QByteArray> PVProcessor::generatePDFFromDocument(PVDocument *document, const QList<quint64> &pageRange,
                                                               const QVariantMap &options, const ProgressBlock &progressBlock,
                                                               OVError *error)
{
    QByteArray data;
    if (!generatePDFFromDocument(document, pageRange, QUrl(), &data, options, progressBlock, error))
        return std::nullopt;
    return data;
}

std::optional<QByteArray> PVProcessor::generatePDFFromDocument(PVDocument *document, const QList<quint64> &pageRange,
                                                               const QVariantMap &options, OVError *error)
{
    return generatePDFFromDocument(document, pageRange, options, ProgressBlock(), error);
}

// A missing option reads as an empty rectangle and gives the default. The rectangle is replaced as
// a whole: 300 x 0 becomes 595 x 842, not 300 x 842. isDefault may be null.
QRectF PVProcessor::pageRectForOptions(const QVariantMap &options, bool *isDefault)
{
    const QRectF given = options.value(kPVProcessorPageRect).toRectF();
    const bool useDefault = given.width() <= 0 || given.height() <= 0;
    if (isDefault)
        *isDefault = useDefault;
    return useDefault ? QRectF(0, 0, 595, 842) : given;
}

// A missing option gives 10, but a present one that is zero, negative or not a number gives 1.
int PVProcessor::numberOfPagesForOptions(const QVariantMap &options)
{
    if (!options.contains(kPVProcessorNumberOfPages))
        return 10;
    return std::max(1, options.value(kPVProcessorNumberOfPages).toInt());
}

// The type has to match exactly: an integer or a QMargins value counts as not given and yields 5
// on each side, while a QMarginsF of zeros is accepted as it is.
QMarginsF PVProcessor::marginsForOptions(const QVariantMap &options, bool *isDefault)
{
    const QVariant given = options.value(kPVProcessorPageBorderMargin);
    const bool useDefault = given.metaType() != QMetaType::fromType<QMarginsF>();
    if (isDefault)
        *isDefault = useDefault;
    return useDefault ? QMarginsF(5, 5, 5, 5) : given.value<QMarginsF>();
}

bool PVProcessor::generatePDFFromHTMLString(const QString &html, const QUrl &outputFileURL, const QVariantMap &options,
                                            OVError *error)
{
    if (!outputFileURL.isLocalFile()) {
        PVLogWarning(QStringLiteral("Called with invalid arguments. Stopping here."));
        PVError(kErrorInvalidArguments, QStringLiteral("Called with invalid arguments. Stopping here."), error);
        return false;
    }
    const QString path = QDir::toNativeSeparators(outputFileURL.toLocalFile());
    const QRectF pageRect = pageRectForOptions(options);
    const QMarginsF margins = marginsForOptions(options);
    const QString title = options.value(kPVProcessorDocumentTitle).toString();
    // The document title goes in first and the info options after it, so a non-empty Title option
    // has the last word.
    QMap<QByteArray, QString> info = documentInfoWithOptions(
        options.contains(kPVProcessorDocumentTitle) ? documentInfoWithTitle(title) : baseDocumentInfo(), options);

    // Laid out in memory by Qt's rich text, then written by the PDF layer, which sets /Info and
    // puts the file in place whole.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    int pageCount = 0;
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(72);
        writer.setPageLayout(QPageLayout(QPageSize(pageRect.size(), QPageSize::Point, QString(), QPageSize::ExactMatch),
                                         QPageLayout::Portrait, margins, QPageLayout::Point));
        QTextDocument document;
        document.setHtml(html);
        document.print(&writer);
        pageCount = document.pageCount();
    }
    // The writer went out of scope above, so the buffer now holds the finished PDF.
    std::shared_ptr<OVPDFDocumentRef> laidOut = OVPDFDocumentRef::createWithData(buffer.data());
    QList<OVPDFUprightPage> pages;
    // Page numbers start at 1. If the laid-out bytes cannot be opened, the loop does not run and
    // the empty list leads to the failure below. The descriptions hold bare pointers, which
    // laidOut keeps valid until the file is written.
    for (qint64 page = 1; laidOut && page <= laidOut->pageCount(); ++page)
        pages.append({laidOut.get(), page, laidOut->boxRect(page, OVPDFBox::Media), 0, -1, {}, {}});
    OVPDFWriteSettings settings;
    settings.info = info;
    OVError writeError;
    // With no pages the write is skipped, so writeError keeps code -1 and no underlying error is
    // attached.
    if (pages.isEmpty() || !OVPDFDocumentRef::writeUprightPages(pages, settings, path, nullptr, {}, &writeError)) {
        OVError failure = PVError(kErrorCannotWrite, QStringLiteral("Context is nil, file location %1 could not be opened.").arg(path), nullptr);
        if (writeError.code() != -1)
            failure.setUnderlyingError(writeError);
        OVError::fail(error, failure);
        return false;
    }
    PVLogVerbose(QStringLiteral("Printed HTML on %1 pages.").arg(pageCount));
    return true;
}

// The queue remains owned by the process-wide instance; callers must not delete it.
OVOperationQueue *PVProcessor::conversionOperationQueue()
{
    return &OVSharedInstance<PVProcessorConversionQueue>::getForProcess([] { return new PVProcessorConversionQueue; })->queue;
}

// A bad output URL is reported by calling the completion block before this returns, on the
// caller's thread, and the result is null. Otherwise the returned operation is already queued and
// shared with the queue, so the caller may drop it or keep it to cancel. The input URL is not
// examined here; the operation reports its problems through the completion block.
std::shared_ptr<PVConversionOperation> PVProcessor::generatePDFFromURL(const QUrl &inputURL, const QUrl &outputFileURL,
                                                                       const QVariantMap &options,
                                                                       const PVConversionOperation::CompletionBlock &completionBlock)
{
    if (!outputFileURL.isLocalFile()) {
        PVLogWarning(QStringLiteral("Called with invalid arguments. Stopping here."));
        if (completionBlock)
            completionBlock(outputFileURL, OVError(PVErrorDomain(), kErrorCannotWrite,
                                                   QStringLiteral("Called with invalid arguments. Stopping here.")));
        return nullptr;
    }
    auto operation = std::make_shared<PVConversionOperation>(inputURL, outputFileURL, options, completionBlock);
    conversionOperationQueue()->addOperation(operation);
    return operation;
}
