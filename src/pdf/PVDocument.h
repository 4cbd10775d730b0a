#pragma once

#include "pdf/PVAnnotationSaveMode.h"
#include "pdf/PVBookmark.h"
#include "pdf/PVGlobals.h"
#include "pdf/PVPageInfo.h"
#include "pdf/PVPageObjects.h"
#include "platform/foundation/OVError.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QMap>
#include <QSizeF>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

class OVPDFByteSource;
class PVAnnotation;
class PVBookmarkParser;
class PVDocument;
class PVDocumentProvider;
class PVRenderReceipt;
class PVTextParser;
class PVTextSearch;
class QPainter;

using PVAnnotationRef = std::shared_ptr<PVAnnotation>;
using PVAnnotationsByPageIndex = QMap<quint64, QList<PVAnnotationRef>>;

// Notifications the document posts (the document as value).
inline const QString kPVDocumentWillSaveNotification = QStringLiteral("PVDocumentWillSaveNotification");
inline const QString kPVViewControllerDidSaveAnnotationsNotification = QStringLiteral("PVViewControllerDidSaveAnnotationsNotification");
// Once per save that failed, on the main thread, whoever asked for the save: the reader showing the
// document tells the crew. The changed annotations stay changed for the next save.
inline const QString kPVDocumentDidFailToSaveAnnotationsNotification = QStringLiteral("PVDocumentDidFailToSaveAnnotationsNotification");

// Options of objectsAtPDFRect and the keys of its answer.
inline const QString kPVObjectsText = QStringLiteral("kPVObjectsText");
inline const QString kPVObjectsGlyphs = QStringLiteral("kPVObjectsGlyphs");
inline const QString kPVObjectsFullWords = QStringLiteral("kPVObjectsFullWords");
inline const QString kPVObjectsTextBlocks = QStringLiteral("kPVObjectsTextBlocks");
inline const QString kPVObjectsTextBlocksIgnoreLarge = QStringLiteral("kPVObjectsTextBlocksIgnoreLarge");
inline const QString kPVObjectsImages = QStringLiteral("kPVObjectsImages");
inline const QString kPVObjectsAnnotationTypes = QStringLiteral("kPVObjectsAnnotationTypes");
inline const QString kPVObjectsAnnotationPageBounds = QStringLiteral("kPVObjectsAnnotationPageBounds");
inline const QString kPVObjectsSmartSort = QStringLiteral("kPVObjectsSmartSort");
inline const QString kPVObjectsTextFlow = QStringLiteral("kPVObjectsTextFlow");
inline const QString kPVObjectsFindFirstOnly = QStringLiteral("kPVObjectsFindFirstOnly");
inline const QString kPVObjectsTestIntersection = QStringLiteral("kPVObjectsTestIntersection");
inline const QString kPVGlyphs = QStringLiteral("kPVGlyphs");
inline const QString kPVText = QStringLiteral("kPVText");
inline const QString kPVWords = QStringLiteral("kPVWords");
inline const QString kPVTextBlocks = QStringLiteral("kPVTextBlocks");
inline const QString kPVAnnotations = QStringLiteral("kPVAnnotations");
inline const QString kPVImages = QStringLiteral("kPVImages");

// Link kinds of detectLinkTypes.
enum PVLinkDetectionType : quint64 { PVLinkDetectionWebLinks = 1, PVLinkDetectionPhoneNumbers = 2 };

// Told about renders and saves of a document. Save callbacks arrive on the main thread; the
// render callback on the rendering thread, with the painter the page was drawn into.
class PVDocumentDelegate
{
public:
    virtual ~PVDocumentDelegate() = default;
    virtual void pdfDocumentDidRenderPage(PVDocument *, quint64 /*page*/, QPainter &, const QSizeF & /*size*/,
                                          const QRectF & /*rect*/, const std::optional<QList<PVAnnotationRef>> &,
                                          const QVariantMap & /*options*/)
    {
    }
    virtual void pdfDocumentDidSaveAnnotations(PVDocument *, const QList<PVAnnotationRef> &) {}
    virtual void pdfDocumentFailedToSaveAnnotations(PVDocument *, const QList<PVAnnotationRef> &, const OVError &) {}
};

// The framework's document: one page-indexed PDF made of one or more sources (files relative to
// a base URL, data blobs, or one byte source), each opened lazily as a PVDocumentProvider. Pages
// are addressed by a 0-based index over the (range-filtered) pages of all providers in order; the
// UID names the document in caches and its data folder. It also keeps the reader-wide settings.
//
// Thread contract: screens, the render queue and caches call from several threads at once. The
// provider list is made and dropped under a recursive lock and read as a shared snapshot; the
// page count is computed once under its own lock (a caller that asks meanwhile waits for it);
// settings are plain values set from the main thread before the document is shared.
class PVDocument
{
public:
    // Posted when the document dropped its providers (after a save).
    static QString didDestroyDocumentProvidersNotification() { return QStringLiteral("PVDocumentDidDestroyDocumentProvidersNotification"); }
    // Posted (value: the document as a quintptr) when a file's page tree, walked after the file
    // opened, holds another number of pages than its root stated: the page count is the tree's now.
    static QString didChangePageCountNotification() { return QStringLiteral("PVDocumentDidChangePageCountNotification"); }
    static constexpr quint64 kNotFound = 9223372036854775807ULL;
    static constexpr quint64 kPageCountNotComputed = ~quint64(0);

    PVDocument();
    // A file document with a given UID (the app's documents are named by their file hash).
    PVDocument(const QUrl &fileURL, const QString &uid);
    virtual ~PVDocument();
    PVDocument(const PVDocument &) = delete;
    PVDocument &operator=(const PVDocument &) = delete;

    // ---- Construction ----
    static std::unique_ptr<PVDocument> documentWithURL(const QUrl &fileURL);
    static std::unique_ptr<PVDocument> documentWithData(const QByteArray &data);
    static std::unique_ptr<PVDocument> documentWithDataArray(const QList<QByteArray> &dataArray);
    // A passphrase-decrypting source switches the disk cache off (diskCacheStrategy 0).
    static std::unique_ptr<PVDocument> documentWithDataProvider(const std::shared_ptr<OVPDFByteSource> &dataProvider);
    static std::unique_ptr<PVDocument> documentWithBaseURL(const QUrl &baseURL, const QStringList &files);
    // Files from a template with a "%d" style token for start..end; none without a token.
    static std::unique_ptr<PVDocument> documentWithBaseURL(const QUrl &baseURL, const QString &fileTemplate, qint64 startPage,
                                                           qint64 endPage);
    // A document of the same class over the same sources with the same settings.
    virtual std::unique_ptr<PVDocument> copy() const;

    // ---- Files and names ----
    const QStringList &files() const { return m_files; }
    void setFiles(const QStringList &files);
    const QUrl &basePath() const { return m_basePath; }
    void setBasePath(const QUrl &basePath);
    virtual QUrl fileURL() const;
    void setFileURL(const QUrl &fileURL);
    QUrl fileURLWithFileName(const QString &fileName);
    void appendFile(const QString &path);
    QString fileName() { return fileNameForIndex(0); }
    virtual QString fileNameForIndex(quint64 index);
    QString fileNameForPage(quint64 page);
    qint64 fileIndexForPage(quint64 page);
    QUrl URLForFileIndex(qint64 index);
    QUrl pathForPage(quint64 page) { return URLForFileIndex(fileIndexForPage(page)); }
    QByteArray data() const { return m_dataArray.isEmpty() ? QByteArray() : m_dataArray.first(); }
    const QList<QByteArray> &dataArray() const { return m_dataArray; }
    void setDataArray(const QList<QByteArray> &dataArray) { m_dataArray = dataArray; }
    const std::shared_ptr<OVPDFByteSource> &dataProvider() const { return m_dataProvider; }
    void setDataProvider(const std::shared_ptr<OVPDFByteSource> &dataProvider);

    // ---- Identity ----
    QString UID();
    void setUID(const QString &uid) { m_uid = uid; }
    QString generateUID();
    size_t hash();
    bool isEqualToDocument(PVDocument *other);
    QString description();

    // ---- Providers and pages ----
    QList<std::shared_ptr<PVDocumentProvider>> documentProviders();
    void createDocumentProviders();
    void destroyDocumentProviders();
    std::shared_ptr<PVDocumentProvider> documentProviderForPage(quint64 page);
    quint64 pageOffsetForPage(quint64 page);
    quint64 pageOffsetForDocumentProvider(const PVDocumentProvider *provider);
    quint64 pageNumberForPage(quint64 page);
    quint64 compensatedPageForPage(quint64 page);
    quint64 pageCount();
    void setPageCount(quint64 pageCount);
    void invalidatePageCount();
    bool isValid() { return pageCount() != 0; }
    const std::optional<QList<quint64>> &pageRange() const { return m_pageRange; }
    void setPageRange(const std::optional<QList<quint64>> &pageRange);
    quint64 pageWithPageRange(quint64 page) const;
    std::shared_ptr<const PVPageInfo> pageInfoForPage(quint64 page);
    std::shared_ptr<const PVPageInfo> pageInfoForPageNoFetching(quint64 page);
    bool hasPageInfoForPage(quint64 page) { return bool(pageInfoForPageNoFetching(page)); }
    std::shared_ptr<const PVPageInfo> nearestPageInfoForPage(quint64 page);
    QRectF rectBoxForPage(quint64 page);
    quint64 rotationForPage(quint64 page);
    int PDFBox() const { return m_PDFBox; }
    void setPDFBox(int box);
    void fillPageInfoCache();
    void clearCache();
    // The page drawn into an image of the given size (see the page renderer for annotations).
    virtual QImage renderPage(quint64 page, const QSize &size, OVError *error = nullptr);

    // ---- Hooks for subclasses ----
    // Returns the provider to use in its place; null drops it.
    virtual std::shared_ptr<PVDocumentProvider> didCreateDocumentProvider(const std::shared_ptr<PVDocumentProvider> &provider);
    virtual void didCreateDocumentProviderWithArray(const std::shared_ptr<PVDocumentProvider> &provider,
                                                    const QList<std::shared_ptr<PVDocumentProvider>> &earlier);
    void setDidCreateDocumentProviderBlock(std::function<void(const std::shared_ptr<PVDocumentProvider> &)> block)
    {
        m_didCreateDocumentProviderBlock = std::move(block);
    }

    // ---- Class overrides ----
    // Framework class name → the name of the app's subclass that is made in its place: the
    // providers' parsers ("PVDocumentParser", "PVOutlineParser", "PVLabelParser",
    // "PVAnnotationParser", "PVTextParser"), "PVPageInfo", "PVBookmarkParser", the annotation store
    // "PVFileAnnotationProvider" and the annotation kinds its side file holds. A subclass registers
    // itself first (PVRegisterClassWithArguments, or PVRegisterModelClass for annotations) with the
    // constructor arguments of its framework class. Set before the document is shared.
    PVOverrideClassNames overrideClassNames() const;
    // Refuses a table with an entry that is not a subclass of its key: false with the error, and
    // the table set before stays.
    bool setOverrideClassNames(const PVOverrideClassNames &overrideClassNames, OVError *error = nullptr);
    // Sets one entry, unchecked; false when either name is empty.
    bool overrideClass(const QString &frameworkClass, const QString &replacement);
    // The replacement registered for the class, else the class itself.
    virtual QString classForClass(const QString &frameworkClass) const;
    // The replacement of the framework class made from the arguments, or null when there is none
    // (the caller then makes the framework class itself). Args are the constructor's arguments as
    // the replacement registered them.
    template <typename Base, typename... Args>
    std::unique_ptr<Base> createOverriddenInstance(const QString &frameworkClass, Args... args) const
    {
        const QString name = classForClass(frameworkClass);
        if (name == frameworkClass)
            return nullptr;
        std::unique_ptr<Base> made(PVClassRegistry::create<Base, Args...>(name, std::move(args)...));
        if (!made)
            PVLogError(QStringLiteral("Error! %1 cannot be made in place of %2. Using default %2 instead.").arg(name, frameworkClass));
        return made;
    }

    // ---- Properties of the first provider ----
    QString title();
    void setTitle(const QString &title);
    bool allowsCopying();
    bool allowsPrinting();
    bool isEncrypted();
    bool isLocked();
    QString password();
    void setPassword(const QString &password);
    // True when at least one provider is unlocked by it.
    bool unlockWithPassword(const QString &password);

    // ---- Settings ----
    bool isAnnotationsEnabled() const { return m_annotationsEnabled; }
    void setAnnotationsEnabled(bool enabled) { m_annotationsEnabled = enabled; }
    bool isAspectRatioEqual() const { return m_aspectRatioEqual; }
    void setAspectRatioEqual(bool equal) { m_aspectRatioEqual = equal; }
    bool textParserHideGlyphsOutsidePageRect() const { return m_textParserHideGlyphsOutsidePageRect; }
    void setTextParserHideGlyphsOutsidePageRect(bool hide) { m_textParserHideGlyphsOutsidePageRect = hide; }
    bool isBookmarksEnabled() const { return m_bookmarksEnabled; }
    void setBookmarksEnabled(bool enabled) { m_bookmarksEnabled = enabled; }
    bool pageLabelsEnabled() const { return m_pageLabelsEnabled; }
    void setPageLabelsEnabled(bool enabled) { m_pageLabelsEnabled = enabled; }
    // Empty while annotations are disabled.
    QStringList editableAnnotationTypes() const { return m_annotationsEnabled ? m_editableAnnotationTypes : QStringList(); }
    void setEditableAnnotationTypes(const QStringList &types);
    PVAnnotationSaveMode annotationSaveMode() const { return m_annotationSaveMode; }
    void setAnnotationSaveMode(PVAnnotationSaveMode mode) { m_annotationSaveMode = mode; }
    // The author of new annotations that name none; handed to the providers' annotation parsers.
    QString defaultAnnotationUsername() const;
    void setDefaultAnnotationUsername(const QString &name);
    virtual QVariantMap renderOptions() const { return m_renderOptions; }
    void setRenderOptions(const QVariantMap &options) { m_renderOptions = options; }
    quint64 renderAnnotationTypes() const { return m_renderAnnotationTypes; }
    void setRenderAnnotationTypes(quint64 types) { m_renderAnnotationTypes = types; }
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &color) { m_backgroundColor = color; }
    qint64 diskCacheStrategy() const { return m_diskCacheStrategy; }
    void setDiskCacheStrategy(qint64 strategy) { m_diskCacheStrategy = strategy; }
    quint64 allowedMenuActions() const { return m_allowedMenuActions; }
    void setAllowedMenuActions(quint64 actions) { m_allowedMenuActions = actions; }
    // The reader screen (PVViewController) showing the document, held weakly.
    QObject *displayingPdfController() const { return m_displayingPdfController.data(); }
    void setDisplayingPdfController(QObject *controller) { m_displayingPdfController = controller; }
    quint64 displayingPage() const { return m_displayingPage; }
    void setDisplayingPage(quint64 page) { m_displayingPage = page; }

    // ---- Data folder ----
    // The parent of the per-document data folders; the app's default when never set.
    QString dataDirectory() const;
    void setDataDirectory(const QString &path) { m_dataDirectory = path; }
    // The document's own data folder, named by the UID; a UID that is not a safe folder name is
    // replaced by its MD5 in hexadecimal, so the folder always stays under its parent.
    QString dataFolderPath();
    bool ensureDataDirectoryExistsWithError(OVError *error);
    // Created on first use.
    PVBookmarkParser *bookmarkParser();

    void didReceiveMemoryWarning();

    // ---- Services (PVDocumentServices.cpp) ----
    PVDocumentDelegate *delegate() const { return m_delegate.load(); }
    void setDelegate(PVDocumentDelegate *delegate) { m_delegate.store(delegate); }
    // The page drawn into a new image (premultiplied ARGB) of the clip's size, with the receipt
    // of the render; none, with error 220 for an empty size or 230 for a clip over 4000 points,
    // and none without an error for a document without pages. An empty clip is the whole size.
    virtual QImage renderImageForPage(quint64 page, QSizeF size, QRectF clipRect,
                                      const std::optional<QList<PVAnnotationRef>> &annotations, const QVariantMap &options,
                                      std::shared_ptr<PVRenderReceipt> *receipt = nullptr, OVError *error = nullptr);
    // The page drawn into a painter (origin top left, y down) at size, shifted by the clip's
    // origin; none, with the provider's error, when the page cannot be had.
    std::shared_ptr<PVRenderReceipt> renderPage(quint64 page, QPainter &painter, const QSizeF &size, const QRectF &clipRect,
                                                const std::optional<QList<PVAnnotationRef>> &annotations,
                                                const QVariantMap &options, OVError *error = nullptr);
    QColor backgroundColorForPage(quint64 page);
    // Hooks for subclasses.
    virtual QUrl cachedImageURLForPage(quint64, const QSizeF &) { return {}; }
    virtual void drawOverlayRect(const QRectF &, QPainter &, quint64, double, const QSizeF &) {}

    bool hasDirtyAnnotations();
    // False at once with save mode 0; true when nothing had changed.
    bool saveChangedAnnotationsWithError(OVError *error = nullptr);
    // None while annotations are disabled.
    std::optional<QList<PVAnnotationRef>> annotationsForPage(quint64 page, quint64 typeMask);
    void addAnnotations(const QList<PVAnnotationRef> &annotations, quint64 page);
    // Keys are document page indexes.
    PVAnnotationsByPageIndex allAnnotationsOfType(quint64 typeMask);
    // Adds link annotations for web links (bit 1) and phone numbers (bit 2) found in the words
    // of the pages, except where an equal link is already; returns the ones added.
    QList<PVAnnotationRef> detectLinkTypes(quint64 types, const std::set<quint64> &pages);

    // The label, else with substitute the page number as text, else empty.
    QString pageLabelForPage(quint64 page, bool substituteWithPlainLabel);
    // kNotFound when no provider knows the label.
    quint64 pageForPageLabel(const QString &label, bool partialMatching);
    // Only those on pages of the page range (and those without a page) while a range is set.
    QList<PVBookmark> bookmarks();

    // The document's text search, made once on first use (under the document's lock) by the
    // factory that the search installs; none while no factory is installed. Callers keep the
    // shared pointer while they use it: clearCache drops the document's one. Main thread only,
    // as the text search is.
    std::shared_ptr<PVTextSearch> textSearch();
    void setTextSearch(std::shared_ptr<PVTextSearch> textSearch);
    // Makes a document's text search. This folder cannot include the search (it includes the
    // document), so the search installs its factory when the library loads.
    using TextSearchFactory = std::function<std::shared_ptr<PVTextSearch>(PVDocument *document)>;
    static void setTextSearchFactory(TextSearchFactory factory);
    // The page's text, scanned once and kept while it is among the kMaxKeptTextParsers pages
    // asked for last (the pages shown and their neighbours; the least recently asked goes
    // first) and the kept pages hold at most kMaxKeptTextParserGlyphs glyphs between them (a
    // page's text costs memory by its glyphs: an index page holds three times what a page of
    // prose does), though never fewer than kMinKeptTextParsers pages; null when the page cannot
    // be had.
    std::shared_ptr<PVTextParser> textParserForPage(quint64 page);
    static constexpr qsizetype kMaxKeptTextParsers = 16;
    static constexpr qsizetype kMinKeptTextParsers = 4;
    static constexpr quint64 kMaxKeptTextParserGlyphs = 32'000;
    // Drops the kept page texts (a long search does so every few pages to bound memory).
    void clearAllTextParsers();
    // Page text a subclass supplies without parsing the page; none by default.
    virtual std::optional<QString> pageContentForPage(quint64) { return std::nullopt; }

    void fillCache();
    // The largest width/height ratio of the pages minus the smallest; 0 without pages.
    double aspectRatioVariance();

    // ---- Objects at a rect (found by PVPageObjectsFinder) ----
    // What lies in (or touches) a rect in PDF points of the page; see the kPVObjects options.
    PVPageObjects objectsAtPDFRect(const QRectF &rect, quint64 page, const QVariantMap &options);
    // The same for the 1 x 1 square at the point; options given without a test mode test
    // intersection.
    PVPageObjects objectsAtPDFPoint(const QPointF &point, quint64 page, const QVariantMap &options);

    // ---- Archiving (written and read by PVDocumentArchive) ----
    QByteArray archivedData(OVError *error = nullptr);
    static std::unique_ptr<PVDocument> documentWithArchivedData(const QByteArray &data, OVError *error = nullptr);
    const QUrl &basePathHomeFolder() const { return m_basePathHomeFolder; }
    void setBasePathHomeFolder(const QUrl &folder) { m_basePathHomeFolder = folder; }

protected:
    void initWithURL(const QUrl &fileURL) { setFileURL(fileURL); }

private:
    // Archives the stored sources and settings as they are, past the setters' side effects.
    friend class PVDocumentArchive;

    void observeMemoryWarnings();
    static QString uidPrefixForFileName(const QString &fileName);

    std::recursive_mutex m_documentProviderLock;
    std::mutex m_pageCountLock;
    std::mutex m_fileURLCacheLock;
    std::mutex m_uidLock;
    QHash<QString, QUrl> m_fileURLCache;
    bool m_annotationsEnabled = true;
    bool m_aspectRatioEqual = false;
    bool m_textParserHideGlyphsOutsidePageRect = true;
    bool m_bookmarksEnabled = true;
    bool m_pageLabelsEnabled = true;
    int m_PDFBox = 1;
    std::shared_ptr<OVPDFByteSource> m_dataProvider;
    QUrl m_basePath;
    QUrl m_basePathHomeFolder;
    QStringList m_files;
    QString m_title;
    QString m_password;
    QStringList m_editableAnnotationTypes;
    QList<QByteArray> m_dataArray;
    QString m_uid;
    PVAnnotationSaveMode m_annotationSaveMode = PVAnnotationSaveMode::EmbeddedOrSideFile;
    mutable std::mutex m_defaultAnnotationUsernameLock;
    QString m_defaultAnnotationUsername;
    std::atomic<quint64> m_pageCount{kPageCountNotComputed};
    bool m_pageCountSetExplicitly = false;
    std::optional<QList<quint64>> m_pageRange;
    QString m_dataDirectory;
    qint64 m_diskCacheStrategy = -1;
    QPointer<QObject> m_displayingPdfController;
    quint64 m_displayingPage = kNotFound;
    quint64 m_allowedMenuActions = ~quint64(0);
    QVariantMap m_renderOptions;
    quint64 m_renderAnnotationTypes = ~quint64(0);
    std::shared_ptr<const QList<std::shared_ptr<PVDocumentProvider>>> m_documentProviders;
    bool m_providersCreated = false;
    QColor m_backgroundColor = Qt::white;
    std::function<void(const std::shared_ptr<PVDocumentProvider> &)> m_didCreateDocumentProviderBlock;
    std::once_flag m_bookmarkOnce;
    std::unique_ptr<PVBookmarkParser> m_bookmarkParser;
    int m_memoryWarningToken = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::atomic<PVDocumentDelegate *> m_delegate{nullptr};
    std::mutex m_textSearchLock;
    std::shared_ptr<PVTextSearch> m_textSearch;
    std::mutex m_textParserLock;
    QHash<quint64, std::shared_ptr<PVTextParser>> m_textParsers;
    QList<quint64> m_textParserUse;  // the kept pages, least recently asked for first
    QHash<quint64, quint64> m_textParserGlyphs;  // the glyphs of each kept page
    quint64 m_keptTextParserGlyphs = 0;
    mutable std::mutex m_overrideClassNamesLock;
    PVOverrideClassNames m_overrideClassNames;
};
