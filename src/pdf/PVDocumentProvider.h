#pragma once

#include "pdf/Helper/PVGlobalLock.h"
#include "pdf/PVPageInfo.h"
#include "platform/foundation/OVError.h"
#include "platform/pdf/OVPDFDocumentRef.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>

class OVPDFByteSource;
class PVDocument;
class PVDocumentParser;
class PVAnnotationParser;
class PVLabelParser;
class PVOutlineParser;

// A page handed out by a provider: the page dictionary and its real (file) page number, 1-based.
struct PVPageRef
{
    OVPDFObject page;
    quint64 pageNumber = 0;
    bool isNull() const { return !page.isValid(); }
};

// One page handed out and not yet released.
struct PVPageTracker
{
    PVPageRef pageRef;
    quint64 page = 0;
    quint64 refCount = 0;
    QString description() const;
};

// A 0-based set of page indexes, ascending and without duplicates; none means "no filter".
using PVPageRange = std::optional<QList<quint64>>;

// One PDF source of a document (a file, bytes, or a byte source) and the only owner of its open
// platform document (OVPDFDocumentRef, which also holds the pixels' rasteriser). It counts who
// holds the document open, tracks the pages handed out, closes the document when nobody needs it
// or memory runs short, and keeps the process within the open-document allowance of
// PVGlobalLock. It reads page count, rights, encryption and lock state, unlocks, and caches one
// PVPageInfo per page. A provider may carry a page range (file page indexes it shows); a capped
// index counts only those pages, a real index the file's.
//
// Thread contract: any thread may call. documentLock serialises the platform document, the
// owners, the page trackers, the lock state and the password (one lock, so no two locks are ever
// taken in opposite orders); the page info cache is a reader/writer lock. Made only through the create functions (shared
// ownership: deferred work keeps the provider alive while it runs).
class PVDocumentProvider : public PVOpenDocumentReference, public std::enable_shared_from_this<PVDocumentProvider>
{
public:
    static constexpr int kErrorPageRef = 210;
    // The platform document keeps every object it resolved for the pages asked of it (on a
    // manual's index pages, about a megabyte a page), so once this many pages were handed out
    // it is closed as soon as nothing holds it (no page, render or scan in flight), and the next
    // page opens it afresh: what the reader shows is read from the file as it stands, as after
    // a save.
    static constexpr qsizetype kReopenAfterPages = 50;

    static std::shared_ptr<PVDocumentProvider> createWithFileURL(const QUrl &fileURL, PVDocument *document);
    static std::shared_ptr<PVDocumentProvider> createWithData(const QByteArray &data, PVDocument *document);
    static std::shared_ptr<PVDocumentProvider> createWithDataProvider(const std::shared_ptr<OVPDFByteSource> &dataProvider,
                                                                      PVDocument *document);
    ~PVDocumentProvider() override;
    PVDocumentProvider(const PVDocumentProvider &) = delete;
    PVDocumentProvider &operator=(const PVDocumentProvider &) = delete;

    // ---- Platform document ----
    // Every call, also one that returns null, must be matched by one releaseDocumentRef with the
    // value it returned.
    std::shared_ptr<OVPDFDocumentRef> requestDocumentRefWithOwner(const void *owner);
    void releaseDocumentRef(const std::shared_ptr<OVPDFDocumentRef> &documentRef, const void *owner);
    void performBlock(const std::function<void(PVDocumentProvider *, OVPDFDocumentRef *)> &block);
    void iterateOverPageRef(const std::function<void(PVDocumentProvider *, OVPDFDocumentRef *, const PVPageRef &, quint64)> &block);
    bool flushDocumentReference() override;
    QString description() const override;
    bool hasOpenDocumentRef() const;
    int documentRefRetainCount() const { return m_documentRefRetainCount.load(); }
    bool needsFlushing() const { return m_needsFlushing.load(); }
    void setNeedsFlushing(bool flag) { m_needsFlushing.store(flag); }
    // The number of platform documents open in the process.
    static int openDocumentCount();
    // How often this provider opened its platform document.
    int documentRefOpenCount() const { return m_documentRefOpenCount.load(); }

    // ---- Pages ----
    // A capped, 1-based page number; null (error 210) when the document or the page is missing.
    PVPageRef requestPageRefForPageNumber(quint64 pageNumber, OVError *error = nullptr);
    void releasePageRef(const PVPageRef &pageRef);
    // Tests: the tracker of a real page number, if any.
    std::optional<PVPageTracker> pageTracker(quint64 realPageNumber) const;
    std::shared_ptr<const PVPageInfo> pageInfoForPage(quint64 page);
    std::shared_ptr<const PVPageInfo> pageInfoForPage(quint64 page, const PVPageRef *pageRef);
    std::shared_ptr<const PVPageInfo> pageInfoForPageNoFetching(quint64 page) const;
    void fillPageInfoCache();
    // The capped page drawn into an image of the given size under the global drawing lock.
    QImage renderPage(quint64 page, const QSize &size, OVError *error = nullptr);

    // ---- Counts and mapping ----
    quint64 pageCount();
    quint64 pageCountUnfiltered();
    quint64 firstPageIndex() const;
    quint64 translateCappedPageToRealPage(quint64 page) const;
    quint64 translateRealPageToCappedPage(quint64 page) const;
    quint64 translateCappedPageNumberToRealPage(quint64 pageNumber) const;
    PVPageRange pageRange() const;
    void setPageRange(const PVPageRange &range);

    // ---- Document properties ----
    bool allowsPrinting();
    bool allowsCopying();
    void setAllowsCopying(bool allowsCopying);
    bool isEncrypted();
    // The security handler's name when it is not password security ("Standard"), from the document
    // parser once it exists, else from the platform document; empty otherwise. Such a file shows
    // no pages.
    QString encryptionFilter() const;
    bool isLocked();
    bool isLockedAndTryToUnlock(bool tryUnlock);
    QString password() const;
    void setPassword(const QString &password);
    // True when the provider is unlocked afterwards; false while it stays locked, also for an
    // empty password.
    bool unlockWithPassword(const QString &password);

    // ---- Metadata ----
    // The Info dictionary as plain values (null entries left out); none while locked.
    std::optional<QVariantMap> metadata();
    bool isMetadataLoaded() const;
    // The Info title (unless it reads "Untitled..."), else the file name, else "Unnamed PDF";
    // ".pdf" taken out.
    QString title();

    // ---- Sources ----
    const QUrl &fileURL() const { return m_fileURL; }
    QByteArray data() const
    {
        std::lock_guard<std::recursive_mutex> guard(m_documentLock);
        return m_data;
    }
    // The document's new bytes after an update was appended to them: replaces the same element
    // of the document's data array and reopens the platform document on them.
    void setData(const QByteArray &data);
    // The document's bytes: the data, or the file's contents (error 600 when unreadable).
    QByteArray dataRepresentationWithError(OVError *error = nullptr);
    quint64 fileSize();
    const std::shared_ptr<OVPDFByteSource> &dataProvider() const { return m_dataProvider; }
    PVDocument *document() const { return m_document.load(); }
    void setDocument(PVDocument *document) { m_document.store(document); }

    // ---- Annotations in the file ----
    // The document parser, made and parsed on first use. A failed parse, or a parsed page count
    // that differs from the platform's, turns embedding off; the parser stays in place.
    PVDocumentParser *documentParser();
    // False without a writable file or data, when embedding was turned off, or when encrypted.
    bool canEmbedAnnotations();
    // Why annotations cannot be embedded (the file is encrypted, read-only or not readable by the
    // document parser); empty when they can.
    QString embeddingRefusal();
    void setCanEmbedAnnotations(bool canEmbed) { m_canEmbedAnnotations.store(canEmbed); }
    bool isDocumentParserLoaded() const;
    // Outline and page labels, read on first use.
    PVOutlineParser *outlineParser();
    PVLabelParser *labelParser();
    // A path of an annotation file or a framework link: with alwaysLocal false, "http" paths stay
    // and other non-local ones get "http://"; local ones ("localhost...") have their token
    // expanded under the document's folder and are confined to it (empty when they leave it).
    QString resolveTokenizedPath(const QString &path, bool alwaysLocal);
    // A web URL for "http" results, a file URL otherwise; empty for a path that resolves to none.
    QUrl URLForTokenizedPath(const QString &path);
    // The annotation parser, made on first use; destroyAnnotationParser detaches and drops it.
    PVAnnotationParser *annotationParser();
    void destroyAnnotationParser();
    // Saves the changed annotations by the document's save mode: mode 1 always; modes 2 and 3
    // into the file only when it can take them (mode 3 otherwise keeps its side file alone);
    // false without an error when nothing may be saved.
    bool saveChangedAnnotationsWithError(OVError *error = nullptr);

    void didReceiveMemoryWarning();

private:
    // The document's replacement of a parser class made for this provider, else the class itself.
    template <typename Parser>
    std::unique_ptr<Parser> makeParser(const QString &frameworkClass);

    explicit PVDocumentProvider(PVDocument *document);
    void observeMemoryWarnings();
    std::shared_ptr<OVPDFDocumentRef> openDocumentRef();
    void closeDocumentRefLocked();
    void ensureDocumentIsParsed();
    void readPropertiesLocked(OVPDFDocumentRef *documentRef);
    // Once the document's page tree was walked, its count replaces the one the file stated: true
    // when that changed the count, which announceTreePageCount then tells (called with no lock of
    // the provider held).
    bool adoptTreePageCount(OVPDFDocumentRef *documentRef);
    void announceTreePageCount();
    PVPageRef requestPageRefNotingCount(quint64 pageNumber, OVError *error, bool *countChanged);
    void deferredReleasePage(quint64 pageNumber);
    void deferredTrimCheck();
    void notePageHandedOutLocked(quint64 realPage);

    mutable std::recursive_mutex m_documentLock;
    mutable std::shared_mutex m_pageInfoMutex;

    bool m_parsed = false;
    bool m_documentCreationFailed = false;
    bool m_documentRefIsUnlocked = false;
    QHash<quint64, PVPageTracker> m_openPages;
    // The pages handed out since the platform document was opened.
    QSet<quint64> m_pagesSinceOpen;
    bool m_reopenDue = false;
    std::atomic<int> m_documentRefOpenCount{0};
    QHash<quint64, std::shared_ptr<const PVPageInfo>> m_pageInfoCache;
    QList<const void *> m_ownerArray;
    bool m_allowsPrinting = false;
    bool m_isEncrypted = false;
    bool m_isLocked = false;
    bool m_allowsCopying = false;
    QString m_platformEncryptionFilter;
    std::atomic<bool> m_needsFlushing{false};
    std::atomic<int> m_documentRefRetainCount{0};
    QUrl m_fileURL;
    quint64 m_pageCount = 0;
    QByteArray m_data;
    std::shared_ptr<OVPDFByteSource> m_dataProvider;
    std::atomic<PVDocument *> m_document{nullptr};
    PVPageRange m_pageRange;
    QString m_password;
    std::shared_ptr<OVPDFDocumentRef> m_documentRef;
    int m_memoryWarningToken = 0;
    std::mutex m_documentParsingLock;
    std::unique_ptr<PVDocumentParser> m_documentParser;
    std::mutex m_annotationParserLock;
    std::mutex m_navigationParsersLock;
    mutable std::mutex m_metadataLock;
    std::optional<QVariantMap> m_metadata;
    QString m_title;
    std::unique_ptr<PVOutlineParser> m_outlineParser;
    std::unique_ptr<PVLabelParser> m_labelParser;
    std::unique_ptr<PVAnnotationParser> m_annotationParser;
    std::atomic<bool> m_canEmbedAnnotations{true};
    // What the document parser reported when it disabled embedding; guarded by m_documentParsingLock.
    QString m_parserRefusal;
};
