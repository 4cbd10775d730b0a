/*
 * Opens a PDF on demand from a byte source, bytes in memory or a local file, and counts who holds
 * it. Callers take the open document with requestDocumentRefWithOwner and return it with
 * releaseDocumentRef, or let performBlock do both; the pages handed out count together as one
 * holder. A document without holders can be closed, and the next request opens it again with the
 * stored password. Page count, lock state and permissions outlive such a closing in fields. One
 * recursive lock guards this state, while parsers, metadata and page infos have locks of their
 * own.
 */
#include "pdf/PVDocumentProvider.h"
#include "platform/pdf/OVPDFBackend.h"
#include "platform/pdf/OVPDFRasterizer.h"

#include "pdf/Annotations/PVAnnotationParser.h"
#include "pdf/Helper/PVUtilities.h"
#include "pdf/Model/PVConverter.h"
#include "pdf/Model/PVDocumentParser.h"
#include "pdf/Model/PVLabelParser.h"
#include "pdf/Model/PVOutlineParser.h"
#include "pdf/PVDocument.h"
#include "pdf/PVGlobals.h"
#include "platform/application/OVMemoryWarning.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/pdf/OVPDFByteSource.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <limits>

namespace {

// Open documents across all providers. It is atomic because each provider changes it under its own
// lock, and it is compared with the global lock's allowance to decide when to trim.
std::atomic<int> pvDocumentProviderOpenCount{0};

}

QString PVPageTracker::description() const
{
    return QStringLiteral("<PVPageTracker: %1 pageRef:%2 page:%3 refCount:%4>")
        .arg(quintptr(this), 0, 16)
        .arg(quintptr(pageRef.page.identity()), 0, 16)
        .arg(page)
        .arg(refCount);
}

PVDocumentProvider::PVDocumentProvider(PVDocument *document) : m_document(document) {}

std::shared_ptr<PVDocumentProvider> PVDocumentProvider::createWithFileURL(const QUrl &fileURL, PVDocument *document)
{
    std::shared_ptr<PVDocumentProvider> provider(new PVDocumentProvider(document));
    provider->m_fileURL = fileURL;
    provider->observeMemoryWarnings();
    return provider;
}

std::shared_ptr<PVDocumentProvider> PVDocumentProvider::createWithData(const QByteArray &data, PVDocument *document)
{
    std::shared_ptr<PVDocumentProvider> provider(new PVDocumentProvider(document));
    provider->m_data = data;
    provider->observeMemoryWarnings();
    return provider;
}

std::shared_ptr<PVDocumentProvider> PVDocumentProvider::createWithDataProvider(const std::shared_ptr<OVPDFByteSource> &dataProvider,
                                                                               PVDocument *document)
{
    std::shared_ptr<PVDocumentProvider> provider(new PVDocumentProvider(document));
    provider->m_dataProvider = dataProvider;
    provider->observeMemoryWarnings();
    return provider;
}

void PVDocumentProvider::observeMemoryWarnings()
{
    // The observer holds the provider weakly, or the notification centre would keep it alive for
    // good. weak_from_this() works only once a shared pointer owns the object, which is why the
    // create functions call this after construction and the constructor does not.
    std::weak_ptr<PVDocumentProvider> weakSelf = weak_from_this();
    m_memoryWarningToken = OVNotificationCenter::defaultCenter()->addObserver(
        nullptr, QString::fromLatin1(OVApplicationDidReceiveMemoryWarningNotification), [weakSelf](const OVNotification &) {
            if (std::shared_ptr<PVDocumentProvider> self = weakSelf.lock())
                self->didReceiveMemoryWarning();
        });
}

PVDocumentProvider::~PVDocumentProvider()
{
    if (!m_openPages.isEmpty())
        PVLogWarning(QStringLiteral("There are open pages. You forgot calling releasePageRef: %1").arg(m_openPages.size()));
    if (m_documentRefRetainCount.load() != 0)
        PVLogWarning(QStringLiteral("The documentRef is still referenced somewhere (%1)").arg(m_documentRefRetainCount.load()));
    PVAssert(m_openPages.isEmpty(), QStringLiteral("There are open pages. You forgot calling releasePageRef:"));
    PVAssert(m_documentRefRetainCount.load() == 0, QStringLiteral("The documentRef is still referenced somewhere!"));
    if (m_memoryWarningToken)
        OVNotificationCenter::defaultCenter()->removeObserver(m_memoryWarningToken);
    // A document still open was counted and registered when it was opened, so both are undone
    // here; closeDocumentRefLocked does the same for one closed earlier.
    if (m_documentRef) {
        m_documentRef.reset();
        pvDocumentProviderOpenCount.fetch_sub(1);
        PVGlobalLock::sharedGlobalLock()->deregisterDocumentProvider(this);
    }
}

int PVDocumentProvider::openDocumentCount()
{
    return pvDocumentProviderOpenCount.load();
}

std::shared_ptr<OVPDFDocumentRef> PVDocumentProvider::openDocumentRef()
{
    // The drawing module loads on a worker while the object layer reads the file, so the first
    // page drawn does not wait for it; the object layer's module first, as two loads at once
    // would only wait for each other.
    OVPDFBackend::shared();
    OVPDFRasterizer::prepareAhead();
    OVError error;
    // The first source that is set wins: byte source, then bytes, then file. The bytes are tested
    // for null and not for empty, so an empty but non-null array is still tried as a document. A
    // URL that is not local ends in null.
    if (m_dataProvider)
        return OVPDFDocumentRef::createWithByteSource(m_dataProvider, &error);
    if (!m_data.isNull())
        return OVPDFDocumentRef::createWithData(m_data, &error);
    if (m_fileURL.isLocalFile())
        return OVPDFDocumentRef::createWithFile(m_fileURL.toLocalFile(), &error);
    return nullptr;
}

// Returns the open document, opening it first if needed. The hold is counted even when opening
// fails and null comes back, so each call needs its releaseDocumentRef, with that null if need be.
std::shared_ptr<OVPDFDocumentRef> PVDocumentProvider::requestDocumentRefWithOwner(const void *owner)
{
    PVGlobalLock *globalLock = PVGlobalLock::sharedGlobalLock();
    // Reaching the allowance does not refuse this request. Trimming is left to a worker, so the
    // number of open documents can pass the allowance for a while.
    if (quint64(pvDocumentProviderOpenCount.load()) >= globalLock->allowedOpenDocumentRequests())
        OVDispatch::asyncGlobal([] { PVGlobalLock::sharedGlobalLock()->limitOpenDocumentProviders(); });

    std::lock_guard<std::recursive_mutex> guard(m_documentLock);
    m_documentRefRetainCount.fetch_add(1);
    // Owners are kept as bare addresses for bookkeeping. One that asks twice is listed twice, and
    // each release takes out one entry.
    if (owner)
        m_ownerArray.append(owner);
    if (!m_documentRef) {
        // A failed open is remembered, so a broken file is not read again at every request;
        // flushDocumentReference clears the mark.
        if (m_documentCreationFailed) {
            PVLogWarning(QStringLiteral("Skipping document creation because it failed earlier."));
        } else if (std::shared_ptr<OVPDFDocumentRef> opened = openDocumentRef()) {
            m_documentRef = opened;
            m_documentRefOpenCount.fetch_add(1);
            globalLock->registerDocumentProvider(shared_from_this());
            pvDocumentProviderOpenCount.fetch_add(1);
            std::lock_guard<std::recursive_mutex> propertyGuard(m_documentLock);
            m_documentRefIsUnlocked = false;
            // m_isLocked describes the file and stays true after a successful unlock, while
            // m_documentRefIsUnlocked describes the document open now. A locked file that was
            // closed comes back locked, so the stored password is applied on each opening.
            if (m_isLocked && !m_password.isEmpty()) {
                m_documentRefIsUnlocked = opened->unlockWithPassword(m_password);
                if (m_documentRefIsUnlocked)
                    readPropertiesLocked(opened.get());
                else
                    PVLogError(QStringLiteral("Warning: failed to unlock %1.").arg(description()));
            }
        } else {
            m_documentCreationFailed = true;
            PVLogError(QStringLiteral("Failed to create documentRef in PVDocumentProvider (file: %1)").arg(m_fileURL.fileName()));
            if (m_fileURL.isLocalFile() && !QFileInfo::exists(m_fileURL.toLocalFile()))
                PVLogError(QStringLiteral("File at %1 does not exist.").arg(m_fileURL.toLocalFile()));
        }
    }
    return m_documentRef;
}

void PVDocumentProvider::releaseDocumentRef(const std::shared_ptr<OVPDFDocumentRef> &documentRef, const void *owner)
{
    std::lock_guard<std::recursive_mutex> guard(m_documentLock);
    PVAssert(m_documentRefRetainCount.load() > 0, QStringLiteral("Document retain count is empty?"));
    // After a failed open both sides are null, so giving back the null also passes.
    PVAssert(documentRef == m_documentRef, QStringLiteral("DocumentRef must be the same that's saved internally!"));
    // fetch_sub returns the count before the subtraction: a last holder sees 1, which leaves 0
    // remaining.
    const int remaining = m_documentRefRetainCount.fetch_sub(1) - 1;
    const qsizetype at = m_ownerArray.indexOf(owner);
    if (owner && at >= 0)
        m_ownerArray.removeAt(at);
    // The last holder carries out a flush that had to wait for it. The check on the number of open
    // documents follows on a worker, through a weak pointer so that a queued check does not
    // prolong the provider's life.
    if (remaining == 0) {
        if (m_needsFlushing.load())
            flushDocumentReference();
        std::weak_ptr<PVDocumentProvider> weakSelf = weak_from_this();
        OVDispatch::asyncGlobal([weakSelf] {
            if (std::shared_ptr<PVDocumentProvider> self = weakSelf.lock())
                self->deferredTrimCheck();
        });
    }
}

void PVDocumentProvider::deferredTrimCheck()
{
    // Runs some time after the release, when a new holder may have come, so the count is read
    // again first. The comparison includes equality: with an allowance of 4, the fourth open
    // document already starts the trimming.
    PVGlobalLock *globalLock = PVGlobalLock::sharedGlobalLock();
    if (m_documentRefRetainCount.load() != 0)
        return;
    if (m_needsFlushing.load()) {
        globalLock->freeAllDocumentProviders();
        m_needsFlushing.store(false);
    } else if (quint64(pvDocumentProviderOpenCount.load()) >= globalLock->allowedOpenDocumentRequests()) {
        globalLock->limitOpenDocumentProviders();
    }
}

// Holds the document for the length of the block and takes no lock around the call itself. The
// block also runs when opening failed and then gets a null document, so it has to check.
void PVDocumentProvider::performBlock(const std::function<void(PVDocumentProvider *, OVPDFDocumentRef *)> &block)
{
    if (!block)
        return;
    const std::shared_ptr<OVPDFDocumentRef> documentRef = requestDocumentRefWithOwner(this);
    block(this, documentRef.get());
    releaseDocumentRef(documentRef, this);
}

void PVDocumentProvider::iterateOverPageRef(
    const std::function<void(PVDocumentProvider *, OVPDFDocumentRef *, const PVPageRef &, quint64)> &block)
{
    const std::shared_ptr<OVPDFDocumentRef> documentRef = requestDocumentRefWithOwner(this);
    if (documentRef && block) {
        // Page by page, each lookup a short hold of the document (a render in between waits for
        // one page, not for the whole tree). Going down to every page checks every node's count,
        // so a count that does not add up has the tree walked on the way, and the pages visited
        // end at the tree's last.
        for (quint64 number = firstPageIndex() + 1; number <= pageCount(); ++number) {
            const quint64 real = translateCappedPageNumberToRealPage(number);
            const OVPDFObject page = documentRef->page(qint64(real));
            if (adoptTreePageCount(documentRef.get())) {
                announceTreePageCount();
                // The count can drop during the walk: if the lookup for number 8 lowers it from 10
                // to 7, number 8 lies past the end and the block is not called for it.
                if (number > pageCount())
                    break;
            }
            block(this, documentRef.get(), PVPageRef{page, real}, number);
        }
    }
    releaseDocumentRef(documentRef, this);
}

// The caller holds m_documentLock and has made sure that a document is open and has no holders;
// otherwise the open count would be lowered for nothing. Page count, lock state and password stay,
// as the next opening relies on them.
void PVDocumentProvider::closeDocumentRefLocked()
{
    m_documentRef.reset();
    // The document's kept page texts hold the parse just closed: they go with it, or it would
    // stay beside the new one until they age out.
    if (m_reopenDue) {
        if (PVDocument *owner = document())
            owner->clearAllTextParsers();
    }
    m_reopenDue = false;
    m_pagesSinceOpen.clear();
    m_documentCreationFailed = false;
    m_documentRefIsUnlocked = false;
    pvDocumentProviderOpenCount.fetch_sub(1);
    PVGlobalLock::sharedGlobalLock()->deregisterDocumentProvider(this);
    m_needsFlushing.store(false);
}

// True means that nothing is open on return. With holders left the document is only marked, false
// is returned, and the release of the last holder closes it.
bool PVDocumentProvider::flushDocumentReference()
{
    std::lock_guard<std::recursive_mutex> guard(m_documentLock);
    if (!m_documentRef) {
        // A failed open is tried again after a flush.
        m_documentCreationFailed = false;
        return true;
    }
    if (m_documentRefRetainCount.load() == 0) {
        closeDocumentRefLocked();
        return true;
    }
    m_needsFlushing.store(true);
    return false;
}

bool PVDocumentProvider::hasOpenDocumentRef() const
{
    std::lock_guard<std::recursive_mutex> guard(m_documentLock);
    return bool(m_documentRef);
}

// Uses the page count field as it stands and not pageCount(), so writing a log line never opens or
// parses the document. It is called in the middle of opening, where that would start the work
// again.
QString PVDocumentProvider::description() const
{
    QString open;
    if (hasOpenDocumentRef())
        open = QStringLiteral("Open documentRef (%1 references), ").arg(m_documentRefRetainCount.load());
    QString source;
    if (!m_fileURL.isEmpty())
        source += QStringLiteral("fileURL:(...)/%1 ").arg(m_fileURL.fileName());
    if (!m_data.isNull())
        source += QStringLiteral("data length: %1 ").arg(m_data.size());
    else if (m_dataProvider)
        source += QStringLiteral("dataProvider: %1 ").arg(quintptr(m_dataProvider.get()), 0, 16);
    bool passwordSet = false;
    {
        std::lock_guard<std::recursive_mutex> propertyGuard(m_documentLock);
        passwordSet = !m_password.isEmpty();
    }
    // The password itself never reaches a description or a log line.
    return QStringLiteral("<PVDocumentProvider %1: %2%3pageCount:%4 passwordSet:%5>")
        .arg(quintptr(this), 0, 16)
        .arg(open, source)
        .arg(m_pageCount)
        .arg(passwordSet ? QStringLiteral("YES") : QStringLiteral("NO"));
}

// ---- Pages ------------------------------------------------------------------------------------

PVPageRef PVDocumentProvider::requestPageRefForPageNumber(quint64 pageNumber, OVError *error)
{
    bool countChanged = false;
    const PVPageRef result = requestPageRefNotingCount(pageNumber, error, &countChanged);
    // Told with no lock of the provider held: the document takes its count lock before ours.
    if (countChanged)
        announceTreePageCount();
    return result;
}

PVPageRef PVDocumentProvider::requestPageRefNotingCount(quint64 pageNumber, OVError *error, bool *countChanged)
{
    // pageNumber counts from 1 within the page range; from here on the number in the whole file is
    // used, which is also the key in m_openPages.
    const quint64 real = translateCappedPageNumberToRealPage(pageNumber);
    std::lock_guard<std::recursive_mutex> guard(m_documentLock);
    bool justOpened = false;
    std::shared_ptr<OVPDFDocumentRef> requested;
    // The first page handed out takes one hold on the document for all pages that follow;
    // deferredReleasePage returns it when the last page is back.
    if (m_openPages.isEmpty()) {
        requested = requestDocumentRefWithOwner(this);
        justOpened = true;
    }
    PVPageRef result;
    if (!m_documentRef) {
        const QString message = QStringLiteral("documentRef is nil; cannot get pageRef for page %1.").arg(real);
        PVLogWarning(message);
        OVError::fail(error, OVError(PVErrorDomain(), kErrorPageRef, message));
    } else if (auto it = m_openPages.find(real); it != m_openPages.end()) {
        // A page already out is shared: its count goes up and no second lookup is made.
        ++it->refCount;
        result = it->pageRef;
    } else {
        const OVPDFObject page = m_documentRef->page(qint64(real));
        *countChanged = adoptTreePageCount(m_documentRef.get());
        if (!page.isValid()) {
            PVLogWarning(QStringLiteral("Error while getting pageRef for page %1. (pageCount:%2 (justOpenedRef:%3) %4)")
                             .arg(real)
                             .arg(m_pageCount)
                             .arg(int(justOpened))
                             .arg(description()));
            OVError::fail(error, OVError(PVErrorDomain(), kErrorPageRef,
                                         QStringLiteral("CGPDFDocumentGetPage failed for page %1").arg(real)));
        } else {
            result = PVPageRef{page, real};
            m_openPages.insert(real, PVPageTracker{result, real, 1});
            notePageHandedOutLocked(real);
        }
    }
    // No page was entered, so no later page release would return the hold taken above; it has to
    // go back now.
    if (justOpened && result.isNull())
        releaseDocumentRef(requested, this);
    return result;
}

void PVDocumentProvider::notePageHandedOutLocked(quint64 realPage)
{
    // The set holds distinct pages since the last opening, so drawing one page again and again
    // does not bring the reopening closer.
    m_pagesSinceOpen.insert(realPage);
    // The page just handed out holds the document, so this only marks it for closing when the
    // last holder lets go.
    if (m_pagesSinceOpen.size() >= kReopenAfterPages && !m_reopenDue) {
        // Set before the flush and cleared on closing, so the request is made once per opening and
        // closeDocumentRefLocked knows to drop the kept page texts.
        m_reopenDue = true;
        PVLogVerbose(QStringLiteral("%1 is opened afresh once nothing holds it (%2 pages since it was opened).")
                         .arg(m_fileURL.fileName())
                         .arg(m_pagesSinceOpen.size()));
        flushDocumentReference();
    }
}

void PVDocumentProvider::releasePageRef(const PVPageRef &pageRef)
{
    if (pageRef.isNull()) {
        PVLogWarning(QStringLiteral("Tried to clear nil pageRef reference."));
        return;
    }
    const quint64 pageNumber = pageRef.pageNumber;
    // Here the release is done before returning; elsewhere a worker does it, so the caller does
    // not wait for the document lock or for a closing that follows.
    if (PVIsCrappyDevice()) {
        deferredReleasePage(pageNumber);
        return;
    }
    // The deferred step keeps the provider alive: it must find its tracker.
    std::shared_ptr<PVDocumentProvider> self = shared_from_this();
    OVDispatch::asyncGlobal([self, pageNumber] { self->deferredReleasePage(pageNumber); });
}

void PVDocumentProvider::deferredReleasePage(quint64 pageNumber)
{
    std::lock_guard<std::recursive_mutex> guard(m_documentLock);
    auto it = m_openPages.find(pageNumber);
    PVAssert(it != m_openPages.end(), QStringLiteral("Page Number not tracked?"));
    // The entry goes at count 1 and is not left behind at 0, because an empty m_openPages is the
    // sign that the last page is back and the shared hold can be returned.
    if (it->refCount <= 1)
        m_openPages.erase(it);
    else
        --it->refCount;
    if (m_openPages.isEmpty())
        releaseDocumentRef(m_documentRef, this);
}

std::optional<PVPageTracker> PVDocumentProvider::pageTracker(quint64 realPageNumber) const
{
    std::lock_guard<std::recursive_mutex> guard(m_documentLock);
    auto it = m_openPages.constFind(realPageNumber);
    if (it == m_openPages.constEnd())
        return std::nullopt;
    // A copy, so it can be read without the lock; its refCount is that of this moment.
    return it.value();
}

std::shared_ptr<const PVPageInfo> PVDocumentProvider::pageInfoForPage(quint64 page)
{
    return pageInfoForPage(page, nullptr);
}

// page counts from 0 within the page range. The answer comes from the cache or is read from the
// document and cached, and is null for a page out of range or one that cannot be opened. A page
// passed in pageRef is used as it is and stays the caller's to release.
std::shared_ptr<const PVPageInfo> PVDocumentProvider::pageInfoForPage(quint64 page, const PVPageRef *pageRef)
{
    PVDocument *owner = document();
    if (page >= pageCount()) {
        if (owner && owner->isValid())
            PVLogWarning(QStringLiteral("Invalid page %1, returning nil.").arg(page));
        return nullptr;
    }
    // With equal aspect ratios page 0 answers for all, so one page is read for the whole document.
    // The range check above has already used the page that was asked for.
    if (owner && owner->isAspectRatioEqual())
        page = 0;
    if (std::shared_ptr<const PVPageInfo> cached = pageInfoForPageNoFetching(page))
        return cached;
    PVPageRef requested;
    const PVPageRef *held = pageRef && !pageRef->isNull() ? pageRef : nullptr;
    if (!held) {
        OVError error;
        requested = requestPageRefForPageNumber(page + 1, &error);
        if (requested.isNull()) {
            PVLog(QStringLiteral("Warning: Failed opening pdf page: %1").arg(error.description()));
            return nullptr;
        }
        held = &requested;
    }
    std::shared_ptr<const PVPageInfo> info;
    {
        std::lock_guard<std::recursive_mutex> guard(m_documentLock);
        const OVPDFBox box = OVPDFBox(owner ? owner->PDFBox() : 1);
        // The document is asked by its own page number, while the info and the cache use the index
        // within the range. With the range {4, 9}, page 1 is requested as number 2 and becomes
        // real number 10.
        const QRectF rect = m_documentRef ? m_documentRef->boxRect(qint64(held->pageNumber), box) : QRectF();
        const int rotation = m_documentRef ? m_documentRef->rotationAngle(qint64(held->pageNumber)) : 0;
        // The document may supply a PVPageInfo subclass; the plain class is built when it gives
        // none.
        if (owner)
            info = owner->createOverriddenInstance<PVPageInfo, quint64, QRectF, qint64, PVDocumentProvider *>(
                QStringLiteral("PVPageInfo"), page, rect, qint64(rotation), this);
        if (!info)
            info = std::make_shared<PVPageInfo>(page, rect, rotation, this);
    }
    {
        // Two threads may build the same info at once. The later one replaces the earlier in the
        // cache, and holders of the earlier keep theirs through the shared pointer.
        std::unique_lock<std::shared_mutex> lock(m_pageInfoMutex);
        m_pageInfoCache.insert(page, info);
    }
    if (!requested.isNull())
        releasePageRef(requested);
    return info;
}

std::shared_ptr<const PVPageInfo> PVDocumentProvider::pageInfoForPageNoFetching(quint64 page) const
{
    std::shared_lock<std::shared_mutex> lock(m_pageInfoMutex);
    return m_pageInfoCache.value(page);
}

void PVDocumentProvider::fillPageInfoCache()
{
    PVDocument *owner = document();
    // Lookups then go to page 0 alone, so there is nothing to fill ahead.
    if (owner && owner->isAspectRatioEqual())
        return;
    const quint64 count = pageCount();
    {
        std::shared_lock<std::shared_mutex> lock(m_pageInfoMutex);
        if (quint64(m_pageInfoCache.size()) >= count)
            return;
    }
    iterateOverPageRef([this](PVDocumentProvider *, OVPDFDocumentRef *, const PVPageRef &pageRef, quint64 pageNumber) {
        // The walk hands over numbers from 1 and the cache counts from 0. Passing the page along
        // spares a second request for it.
        if (!pageInfoForPageNoFetching(pageNumber - 1))
            pageInfoForPage(pageNumber - 1, &pageRef);
    });
}

QImage PVDocumentProvider::renderPage(quint64 page, const QSize &size, OVError *error)
{
    if (page >= pageCount()) {
        OVError::fail(error, OVError(PVErrorDomain(), kErrorPageRef, QStringLiteral("Invalid page %1").arg(page)));
        return {};
    }
    OVPDFRasterizer::prepare();
    const std::shared_ptr<OVPDFDocumentRef> documentRef = requestDocumentRefWithOwner(this);
    QImage image;
    if (documentRef) {
        // The global lock is held for the drawing alone; the document has been opened before it is
        // taken. renderPage takes an index from 0, unlike page() and boxRect(), which are given
        // numbers from 1.
        PVGlobalLocker locker;
        image = documentRef->renderPage(int(translateCappedPageToRealPage(page)), size, error);
    } else {
        OVError::fail(error, OVError(PVErrorDomain(), kErrorPageRef, QStringLiteral("The document cannot be opened")));
    }
    releaseDocumentRef(documentRef, this);
    return image;
}

// ---- Counts and mapping -----------------------------------------------------------------------

quint64 PVDocumentProvider::pageCountUnfiltered()
{
    ensureDocumentIsParsed();
    std::lock_guard<std::recursive_mutex> propertyGuard(m_documentLock);
    return m_pageCount;
}

// Lets the document supply its own parser class under the name frameworkClass and builds Parser
// itself when there is no document or no such class.
template <typename Parser>
std::unique_ptr<Parser> PVDocumentProvider::makeParser(const QString &frameworkClass)
{
    const std::shared_ptr<PVDocumentProvider> self = shared_from_this();
    std::unique_ptr<Parser> parser;
    if (PVDocument *owner = document())
        parser = owner->createOverriddenInstance<Parser, std::shared_ptr<PVDocumentProvider>>(frameworkClass, self);
    return parser ? std::move(parser) : std::make_unique<Parser>(self);
}

PVDocumentParser *PVDocumentProvider::documentParser()
{
    // The platform's count, read before the lock (reading it may open the document).
    const quint64 platformPageCount = pageCountUnfiltered();
    // Held through the whole parse, so a second thread waits and gets the same parser. The
    // provider owns it and keeps it even after a failed parse, so the file is not parsed again;
    // what failed is left in m_canEmbedAnnotations and m_parserRefusal.
    std::lock_guard parsingGuard(m_documentParsingLock);
    if (m_documentParser)
        return m_documentParser.get();
    m_documentParser = makeParser<PVDocumentParser>(QStringLiteral("PVDocumentParser"));
    OVError error;
    if (!m_documentParser->parseDocument(&error)) {
        PVLogWarning(QStringLiteral("Embedding annotations will be disabled. Parser returned error: %1").arg(error.text()));
        m_canEmbedAnnotations.store(false);
        m_parserRefusal = QStringLiteral("its structure cannot be read (%1)").arg(error.text().isEmpty() ? error.title() : error.text());
    } else if (quint64(m_documentParser->pageObjectNumbers().size()) != platformPageCount) {
        // A parser that finds 9 page objects for 10 pages cannot be relied on to match an
        // annotation to its page, so embedding goes off while the parser itself stays in use.
        m_canEmbedAnnotations.store(false);
        m_parserRefusal = QStringLiteral("its pages cannot be told apart (%1 page objects found for %2 pages)")
                              .arg(m_documentParser->pageObjectNumbers().size())
                              .arg(platformPageCount);
        PVLogWarning(QStringLiteral("Discprepancy between our parser and Quartz found: parsed number of pages: %1 / actual: %2. "
                                    "Embedding annotations will be disabled.")
                         .arg(m_documentParser->pageObjectNumbers().size())
                         .arg(platformPageCount));
    }
    return m_documentParser.get();
}

bool PVDocumentProvider::isDocumentParserLoaded() const
{
    std::lock_guard parsingGuard(const_cast<std::mutex &>(m_documentParsingLock));
    return m_documentParser != nullptr;
}

std::optional<QVariantMap> PVDocumentProvider::metadata()
{
    // Nothing is cached for a locked document or one that fails to open, so a later call tries
    // again. An open document without an info dictionary does cache an empty map.
    if (isLocked())
        return std::nullopt;
    {
        std::lock_guard guard(m_metadataLock);
        if (m_metadata)
            return m_metadata;
    }
    QVariantMap converted;
    bool opened = false;
    // Read without the metadata lock. Two threads may both convert the dictionary, and the later
    // result replaces the earlier.
    performBlock([&](PVDocumentProvider *, OVPDFDocumentRef *document) {
        if (!document)
            return;
        opened = true;
        const OVPDFObject info = document->info();
        if (info.type() != OVPDFObjectType::Dictionary)
            return;
        const QVariantMap all = PVConvertPDFDictionary(info).toMap();
        for (auto it = all.cbegin(); it != all.cend(); ++it) {
            if (!PVIsNullMarker(it.value()) && !it.value().isNull())
                converted.insert(it.key(), it.value());
        }
    });
    if (!opened)
        return std::nullopt;
    std::lock_guard guard(m_metadataLock);
    m_metadata = converted;
    return m_metadata;
}

bool PVDocumentProvider::isMetadataLoaded() const
{
    std::lock_guard guard(m_metadataLock);
    return m_metadata.has_value();
}

QString PVDocumentProvider::title()
{
    {
        std::lock_guard guard(m_metadataLock);
        if (!m_title.isEmpty())
            return m_title;
    }
    // Asked once and used twice: a locked file gets its title from the file name, and that title
    // is not kept, so the metadata can still supply one after unlocking.
    const bool locked = isLocked();
    QString title;
    if (!locked) {
        if (const auto info = metadata()) {
            PVLogVerbose(QStringLiteral("Title for %1 is not set. Looking in the pdf metadata...").arg(description()));
            const QVariant value = info->value(QStringLiteral("Title"));
            if (value.typeId() == QMetaType::QString) {
                const QString trimmed = value.toString().trimmed();
                // A placeholder such as "Untitled 3" is passed over, and the file name is used in
                // its place.
                if (!trimmed.toLower().startsWith(QLatin1String("untitled")))
                    title = trimmed;
            }
        }
    }
    if (title.isEmpty())
        title = m_fileURL.fileName();
    if (title.isEmpty() && !data().isNull())
        title = PVLocalize(QStringLiteral("Unnamed PDF"));
    title = PVStripPDFFileEnding(title);
    if (!locked) {
        std::lock_guard guard(m_metadataLock);
        m_title = title;
    }
    return title;
}

PVOutlineParser *PVDocumentProvider::outlineParser()
{
    // Outline and label parser share this lock. Each is made at first use and stays the
    // provider's, so callers get a plain pointer.
    std::lock_guard guard(m_navigationParsersLock);
    if (!m_outlineParser)
        m_outlineParser = makeParser<PVOutlineParser>(QStringLiteral("PVOutlineParser"));
    return m_outlineParser.get();
}

PVLabelParser *PVDocumentProvider::labelParser()
{
    std::lock_guard guard(m_navigationParsersLock);
    if (!m_labelParser)
        m_labelParser = makeParser<PVLabelParser>(QStringLiteral("PVLabelParser"));
    return m_labelParser.get();
}

QString PVDocumentProvider::resolveTokenizedPath(const QString &path, bool alwaysLocal)
{
    // Unless the caller wants a local path, one that starts with neither "http" nor localhost is
    // taken for a web address without its scheme, and one with "http" is returned unchanged. With
    // alwaysLocal no such test is made.
    if (!alwaysLocal && !path.toLower().startsWith(QLatin1String("localhost"))) {
        const bool web = path.startsWith(QLatin1String("http"), Qt::CaseInsensitive);
        const bool local = path.startsWith(QLatin1String("/localhost"), Qt::CaseInsensitive);
        if (!web && !local)
            return QStringLiteral("http://") + path;
        if (web)
            return path;
    }
    QString local = path;
    // The form with the slash has to go first: "/localhost/a.pdf" becomes "/a.pdf", where the
    // other order would leave "//a.pdf".
    local.remove(QStringLiteral("/localhost"), Qt::CaseInsensitive);
    local.remove(QStringLiteral("localhost"), Qt::CaseInsensitive);
    const QString folder = QFileInfo(m_fileURL.toLocalFile()).absolutePath();
    // The expansion keeps the result inside the folder a token named or the document's folder.
    PVReplacePathPrefixes(local, m_fileURL.isEmpty() ? QString() : folder);
    return local;
}

QUrl PVDocumentProvider::URLForTokenizedPath(const QString &path)
{
    if (path.isNull())
        return {};
    const QString resolved = resolveTokenizedPath(path, false);
    // resolveTokenizedPath returns either a web address or a file path, and the beginning tells
    // which. A file path must go through fromLocalFile to become a file URL.
    if (resolved.startsWith(QLatin1String("http"), Qt::CaseInsensitive))
        return QUrl(resolved);
    return resolved.isEmpty() ? QUrl() : QUrl::fromLocalFile(resolved);
}

PVAnnotationParser *PVDocumentProvider::annotationParser()
{
    std::lock_guard guard(m_annotationParserLock);
    if (!m_annotationParser)
        m_annotationParser = makeParser<PVAnnotationParser>(QStringLiteral("PVAnnotationParser"));
    return m_annotationParser.get();
}

void PVDocumentProvider::destroyAnnotationParser()
{
    std::unique_ptr<PVAnnotationParser> parser;
    {
        std::lock_guard guard(m_annotationParserLock);
        // Moved out under the lock and destroyed after it, so the parser's teardown does not run
        // while other callers wait. Pointers that annotationParser() gave out before are dead
        // after this call; the next call makes a new parser.
        parser = std::move(m_annotationParser);
    }
    if (parser)
        parser->setDocumentProvider(nullptr);
}

bool PVDocumentProvider::saveChangedAnnotationsWithError(OVError *error)
{
    PVDocument *owner = document();
    const PVAnnotationSaveMode mode = owner ? owner->annotationSaveMode() : PVAnnotationSaveMode::Disabled;
    // Without an owner, or with saving switched off, the answer is false and the error stays
    // untouched, so false alone does not mean a failed write.
    if (mode == PVAnnotationSaveMode::Disabled)
        return false;
    if (mode == PVAnnotationSaveMode::Embedded) {
        // The viewer's mode has no side file to fall back on: a file that cannot take the update
        // says why.
        const QString refusal = embeddingRefusal();
        if (!refusal.isEmpty()) {
            const QString name = m_fileURL.isEmpty() ? QStringLiteral("the document") : m_fileURL.fileName();
            PVError(PVDocumentParser::kErrorWrite,
                    QStringLiteral("The annotations cannot be saved into %1: %2.").arg(name, refusal), error);
            return false;
        }
    }
    return annotationParser()->saveAnnotationsWithError(error);
}

void PVDocumentProvider::setData(const QByteArray &data)
{
    QByteArray old;
    {
        std::lock_guard<std::recursive_mutex> guard(m_documentLock);
        // Compares address and length, not content. Copies of a QByteArray share their buffer, so
        // this recognises the same data at no cost; equal bytes in another buffer count as new.
        if (data.constData() == m_data.constData() && data.size() == m_data.size())
            return;
        old = m_data;
        m_data = data;
    }
    // The document is called after the provider's lock has been let go, as it takes locks of its
    // own before this one.
    if (PVDocument *owner = document(); owner && !old.isNull() && !data.isNull()) {
        QList<QByteArray> dataArray = owner->dataArray();
        bool replaced = false;
        for (QByteArray &element : dataArray) {
            // Finds this provider's entry by buffer in the same way and replaces the first match
            // only.
            if (element.constData() == old.constData() && element.size() == old.size()) {
                element = data;
                replaced = true;
                break;
            }
        }
        if (replaced) {
            owner->setDataArray(dataArray);
            PVLog(QStringLiteral("Replaced data array. Old length: %1, new length: %2.").arg(old.size()).arg(data.size()));
        } else {
            PVLogWarning(QStringLiteral("Failed to update document's dataArray, data not found."));
        }
    }
    // The open document still reads the old bytes. It closes now or when its last holder lets go,
    // and the next opening takes the new ones.
    flushDocumentReference();
}

QByteArray PVDocumentProvider::dataRepresentationWithError(OVError *error)
{
    const QByteArray bytes = data();
    if (!bytes.isNull())
        return bytes;
    if (m_dataProvider) {
        const qint64 size = m_dataProvider->size();
        // A size that is negative or too large is not read at all: a source of 3000000000 bytes is
        // over the limit of 2147483647, leaves the array empty and fails the comparison below. The
        // same comparison catches a short read, while a source of 0 bytes passes.
        const QByteArray all = size >= 0 && size < qint64(std::numeric_limits<int>::max()) ? m_dataProvider->readAt(0, size) : QByteArray();
        if (all.size() != size) {
            PVLogError(QStringLiteral("Failed to convert CGDataProvider into NSData - too big?"));
            PVError(600, QStringLiteral("Failed to convert CGDataProvider into NSData - too big?"), error);
            return {};
        }
        return all;
    }
    QFile file(m_fileURL.toLocalFile());
    if (!file.open(QIODevice::ReadOnly)) {
        const QString text = QStringLiteral("Failed to load file %1: %2").arg(m_fileURL.toLocalFile(), file.errorString());
        PVLogWarning(text);
        PVErrorWithUnderlyingError(600, text, nullptr, error);
        return {};
    }
    return file.readAll();
}

quint64 PVDocumentProvider::fileSize()
{
    const QByteArray bytes = data();
    if (!bytes.isNull())
        return quint64(bytes.size());
    // A negative size, as for a source that does not know its length, is reported as 0 and not
    // wrapped into a huge unsigned number.
    if (m_dataProvider)
        return quint64(std::max<qint64>(0, m_dataProvider->size()));
    return quint64(std::max<qint64>(0, QFileInfo(m_fileURL.toLocalFile()).size()));
}

QString PVDocumentProvider::embeddingRefusal()
{
    // Called for its effect: parsing decides m_canEmbedAnnotations and the refusal text, which are
    // read below.
    documentParser();
    if (data().isNull() && (m_fileURL.isEmpty() || !QFileInfo(m_fileURL.toLocalFile()).isWritable()))
        return QStringLiteral("the file cannot be written");
    // Has to come before the parsing lock is taken below: isEncrypted() takes that same lock
    // through encryptionFilter(), and a std::mutex cannot be taken twice by one thread.
    if (isEncrypted())
        return QStringLiteral("the file is encrypted");
    if (!m_canEmbedAnnotations.load()) {
        std::lock_guard parsingGuard(m_documentParsingLock);
        // An empty text with the flag off means that something other than the parser switched
        // embedding off.
        return m_parserRefusal.isEmpty() ? QStringLiteral("embedding is switched off for it") : m_parserRefusal;
    }
    return {};
}

bool PVDocumentProvider::canEmbedAnnotations()
{
    // Makes the same tests as embeddingRefusal, without the reason; a condition added to one
    // belongs in the other too.
    documentParser();
    if (data().isNull() && (m_fileURL.isEmpty() || !QFileInfo(m_fileURL.toLocalFile()).isWritable()))
        return false;
    if (!m_canEmbedAnnotations.load())
        return false;
    return !isEncrypted();
}

quint64 PVDocumentProvider::pageCount()
{
    const quint64 count = pageCountUnfiltered();
    // A security handler other than password security hides the pages: they cannot be read.
    if (!encryptionFilter().isEmpty())
        return 0;
    std::lock_guard<std::recursive_mutex> propertyGuard(m_documentLock);
    // The range limits the count and cannot raise it: 3 listed pages in a file of 10 give 3, and
    // 12 listed pages give 10.
    if (m_pageRange)
        return std::min<quint64>(count, quint64(m_pageRange->size()));
    return count;
}

quint64 PVDocumentProvider::firstPageIndex() const
{
    std::lock_guard<std::recursive_mutex> propertyGuard(m_documentLock);
    return m_pageRange && !m_pageRange->isEmpty() ? m_pageRange->first() : 0;
}

quint64 PVDocumentProvider::translateCappedPageToRealPage(quint64 page) const
{
    std::lock_guard<std::recursive_mutex> propertyGuard(m_documentLock);
    if (!m_pageRange || m_pageRange->isEmpty())
        return page;
    // With the range {2, 5, 9}, page 1 becomes 5, and page 7, past the end, becomes the last one,
    // 9. An unset or empty range leaves the page as it is.
    return page < quint64(m_pageRange->size()) ? m_pageRange->at(qsizetype(page)) : m_pageRange->last();
}

quint64 PVDocumentProvider::translateRealPageToCappedPage(quint64 page) const
{
    std::lock_guard<std::recursive_mutex> propertyGuard(m_documentLock);
    if (!m_pageRange || m_pageRange->isEmpty())
        return page;
    const qsizetype at = m_pageRange->indexOf(page);
    // With {2, 5, 9}, real page 5 becomes 1. Page 4 is not listed and gives 3, one past the last
    // index, which a caller can tell from a page within the range.
    return at < 0 ? quint64(m_pageRange->size()) : quint64(at);
}

quint64 PVDocumentProvider::translateCappedPageNumberToRealPage(quint64 pageNumber) const
{
    // The same mapping for numbers from 1: with {2, 5, 9}, number 2 is index 1, real index 5 and
    // so real number 6. 0 is no page number and stays 0.
    return pageNumber == 0 ? 0 : translateCappedPageToRealPage(pageNumber - 1) + 1;
}

PVPageRange PVDocumentProvider::pageRange() const
{
    std::lock_guard<std::recursive_mutex> propertyGuard(m_documentLock);
    return m_pageRange;
}

void PVDocumentProvider::setPageRange(const PVPageRange &range)
{
    PVPageRange sorted = range;
    // {9, 2, 5, 2} becomes {2, 5, 9}: the order gives each page its index, and a doubled page
    // would be counted twice.
    if (sorted) {
        std::sort(sorted->begin(), sorted->end());
        sorted->erase(std::unique(sorted->begin(), sorted->end()), sorted->end());
    }
    std::lock_guard<std::recursive_mutex> propertyGuard(m_documentLock);
    m_pageRange = sorted;
    // Page infos are cached by index within the range, so a new range makes them wrong. The cache
    // lock is taken inside the document lock here and in unlockWithPassword; keep that order.
    std::unique_lock<std::shared_mutex> lock(m_pageInfoMutex);
    m_pageInfoCache.clear();
}

// ---- Document properties ----------------------------------------------------------------------

void PVDocumentProvider::readPropertiesLocked(OVPDFDocumentRef *documentRef)
{
    // The caller holds m_documentLock and passes a document that is already unlocked.
    m_pageCount = quint64(documentRef->pageCount());
    m_allowsPrinting = documentRef->allowsPrinting();
    m_allowsCopying = documentRef->allowsCopying();
}

bool PVDocumentProvider::adoptTreePageCount(OVPDFDocumentRef *documentRef)
{
    // The stated count is replaced only once the document has counted its tree. True tells the
    // caller to call announceTreePageCount after letting go of its locks.
    if (!documentRef || !documentRef->pageCountIsTheTrees())
        return false;
    const quint64 treeCount = quint64(documentRef->pageCount());
    std::lock_guard<std::recursive_mutex> propertyGuard(m_documentLock);
    // Before the first parse there is no earlier count to correct.
    if (!m_parsed || treeCount == m_pageCount)
        return false;
    PVLogWarning(QStringLiteral("The page tree of %1 holds %2 pages where it stated %3; showing the %2.")
                     .arg(m_fileURL.fileName())
                     .arg(treeCount)
                     .arg(m_pageCount));
    m_pageCount = treeCount;
    return true;
}

void PVDocumentProvider::announceTreePageCount()
{
    {
        // The cached infos and the document's own count go before the notification is posted, so
        // an observer that asks at once gets the new values.
        std::unique_lock<std::shared_mutex> lock(m_pageInfoMutex);
        m_pageInfoCache.clear();
    }
    if (PVDocument *owner = document()) {
        owner->invalidatePageCount();
        OVNotificationCenter::defaultCenter()->postNotificationWithValue(PVDocument::didChangePageCountNotification(),
                                                                         QVariant::fromValue(quintptr(owner)));
    }
}

void PVDocumentProvider::ensureDocumentIsParsed()
{
    std::lock_guard<std::recursive_mutex> propertyGuard(m_documentLock);
    if (m_parsed)
        return;
    // Set before the work, so a nested call on this thread, which the recursive lock lets through,
    // returns without parsing again. It also stays set when the document cannot be opened. Other
    // threads wait at the lock until the fields are filled.
    m_parsed = true;
    performBlock([this](PVDocumentProvider *, OVPDFDocumentRef *documentRef) {
        if (!documentRef)
            return;
        m_isEncrypted = documentRef->isEncrypted();
        m_isLocked = !documentRef->isUnlocked();
        // "Standard" is the PDF name for password security, which unlocking can handle, so it is
        // not recorded. What is recorded makes pageCount() answer 0.
        if (documentRef->encryptionFilter() != QLatin1String("Standard"))
            m_platformEncryptionFilter = documentRef->encryptionFilter();
        if (!m_isLocked)
            readPropertiesLocked(documentRef);
        else if (m_documentRefIsUnlocked)
            readPropertiesLocked(documentRef);
    });
}

bool PVDocumentProvider::allowsPrinting()
{
    ensureDocumentIsParsed();
    std::lock_guard<std::recursive_mutex> propertyGuard(m_documentLock);
    return m_allowsPrinting;
}

bool PVDocumentProvider::allowsCopying()
{
    ensureDocumentIsParsed();
    std::lock_guard<std::recursive_mutex> propertyGuard(m_documentLock);
    return m_allowsCopying;
}

void PVDocumentProvider::setAllowsCopying(bool allowsCopying)
{
    // Parsing first matters: the first parse fills this field from the file and would otherwise
    // overwrite the value set here.
    ensureDocumentIsParsed();
    std::lock_guard<std::recursive_mutex> propertyGuard(m_documentLock);
    m_allowsCopying = allowsCopying;
}

bool PVDocumentProvider::isEncrypted()
{
    ensureDocumentIsParsed();
    // Asked before the provider's lock: the parser's lock is taken first where both are held.
    const bool filtered = !encryptionFilter().isEmpty();
    std::lock_guard<std::recursive_mutex> propertyGuard(m_documentLock);
    return m_isEncrypted || filtered;
}

QString PVDocumentProvider::encryptionFilter() const
{
    {
        // The parser's answer is preferred, but the parser is not loaded for it. The two locks are
        // taken one after the other and never together in this method.
        std::lock_guard parsingGuard(const_cast<std::mutex &>(m_documentParsingLock));
        if (m_documentParser && !m_documentParser->encryptionFilter().isEmpty())
            return m_documentParser->encryptionFilter();
    }
    std::lock_guard<std::recursive_mutex> propertyGuard(m_documentLock);
    return m_platformEncryptionFilter;
}

bool PVDocumentProvider::isLocked()
{
    return isLockedAndTryToUnlock(true);
}

// Tells whether the document is locked at present. For a locked file with a stored password, an
// open document answers from its own state; a closed one is unlocked as a trial if tryUnlock is
// set and otherwise counts as locked.
bool PVDocumentProvider::isLockedAndTryToUnlock(bool tryUnlock)
{
    ensureDocumentIsParsed();
    std::unique_lock<std::recursive_mutex> propertyGuard(m_documentLock);
    bool answer = m_isLocked;
    PVLogVerbose(QStringLiteral("_isLocked:%1 passwordSet:%2 tryUnlock:%3").arg(int(m_isLocked)).arg(int(!m_password.isEmpty())).arg(int(tryUnlock)));
    if (!m_password.isEmpty() && m_isLocked) {
        if (hasOpenDocumentRef()) {
            answer = !m_documentRefIsUnlocked;
        } else if (tryUnlock) {
            // Copied because the lock is let go before unlockWithPassword, which opens the
            // document and takes the locks it needs itself.
            const QString password = m_password;
            propertyGuard.unlock();
            answer = !unlockWithPassword(password);
        }
    } else if (!m_password.isEmpty()) {
        PVLogWarning(QStringLiteral("Password for %1 will be ingored. Document is not locked.").arg(m_fileURL.fileName()));
    }
    PVLogVerbose(QStringLiteral("returning:%1").arg(int(answer)));
    return answer;
}

QString PVDocumentProvider::password() const
{
    std::lock_guard<std::recursive_mutex> propertyGuard(m_documentLock);
    return m_password;
}

void PVDocumentProvider::setPassword(const QString &password)
{
    std::lock_guard<std::recursive_mutex> propertyGuard(m_documentLock);
    // Kept even if it turns out wrong; the outcome of the attempt is not returned, so callers ask
    // isLocked() for it.
    m_password = password;
    unlockWithPassword(password);
}

bool PVDocumentProvider::unlockWithPassword(const QString &password)
{
    ensureDocumentIsParsed();
    PVLogVerbose(QStringLiteral("unlock with password (isEncrypted:%1)").arg(int(m_isEncrypted)));
    {
        std::lock_guard<std::recursive_mutex> propertyGuard(m_documentLock);
        // A file that was never locked accepts any password, and nothing is stored.
        if (!m_isLocked)
            return true;
        if (!m_password.isEmpty() && m_password == password && m_documentRefIsUnlocked)
            return true;
    }
    // An empty password cannot open a locked file: the answer is the lock state, not success.
    if (password.isEmpty())
        return false;
    bool result = false;
    performBlock([&](PVDocumentProvider *, OVPDFDocumentRef *documentRef) {
        if (!documentRef)
            return;
        // The request made by performBlock may already have opened the document with the old
        // stored password; the given one is tried on it in either case.
        result = documentRef->unlockWithPassword(password);
        PVLogVerbose(QStringLiteral("unlock called with result %1").arg(int(result)));
        if (result) {
            std::lock_guard<std::recursive_mutex> propertyGuard(m_documentLock);
            readPropertiesLocked(documentRef);
            // Infos cached before the unlock may not match the pages that can now be read.
            std::unique_lock<std::shared_mutex> lock(m_pageInfoMutex);
            m_pageInfoCache.clear();
        }
    });
    std::lock_guard<std::recursive_mutex> propertyGuard(m_documentLock);
    // performBlock has returned its hold, and a waiting flush may have closed the document by now.
    // A closed document is not unlocked, though the password was right and true is still returned;
    // the next opening uses it.
    m_documentRefIsUnlocked = hasOpenDocumentRef() && result;
    // Only a password that worked replaces the stored one.
    if (result)
        m_password = password;
    return result;
}

void PVDocumentProvider::didReceiveMemoryWarning()
{
    // A closed document has no memory to give back.
    if (!hasOpenDocumentRef())
        return;
    PVLog(QStringLiteral("%1 has open documentRef (#%2 references). Requesting release.")
              .arg(description())
              .arg(m_documentRefRetainCount.load()));
    // The flush runs at once here and on a worker otherwise. Either way a document with holders is
    // only marked, and its memory comes back when the last of them lets go.
    if (PVIsCrappyDevice()) {
        flushDocumentReference();
        return;
    }
    std::weak_ptr<PVDocumentProvider> weakSelf = weak_from_this();
    OVDispatch::asyncGlobal([weakSelf] {
        if (std::shared_ptr<PVDocumentProvider> self = weakSelf.lock())
            self->flushDocumentReference();
    });
}
