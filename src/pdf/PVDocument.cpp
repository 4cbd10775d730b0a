/*
 * Presents one or more sources (a byte source, blocks of data, files) as a single run of pages.
 * Providers are built from the sources when first needed; a page call finds the provider that
 * holds the page, subtracts the pages before it and passes on the local index. The source setters
 * end in clearCache, which drops search, URLs, providers and page count, so the next call builds
 * them afresh. The UID is derived once and then kept, since it names the data folder and decides
 * equality. Providers, page count, UID, URLs and search each have their own lock.
 */
#include "pdf/PVDocument.h"

#include "core/OVPathUtilities.h"
#include "pdf/Annotations/PVAnnotationParser.h"
#include "pdf/Encryption/PVAESCryptoDataProvider.h"
#include "pdf/Helper/PVUtilities.h"
#include "pdf/PVBookmarkParser.h"
#include "pdf/PVDocumentArchive.h"
#include "pdf/PVDocumentProvider.h"
#include "pdf/PVGlobals.h"
#include "pdf/PVPageObjectsFinder.h"
#include "platform/application/OVMemoryWarning.h"
#include "platform/crypto/OVCrypto.h"
#include "platform/foundation/OVSafePath.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/logging/OVLog.h"
#include "platform/pdf/OVPDFByteSource.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

#include <algorithm>

namespace {

const QStringList &pvDocumentDefaultEditableTypes()
{
    static const QStringList types{QStringLiteral("Highlight"), QStringLiteral("Underline"), QStringLiteral("StrikeOut"),
                                   QStringLiteral("Text"),      QStringLiteral("FreeText"),  QStringLiteral("Ink"),
                                   QStringLiteral("Square"),    QStringLiteral("Circle"),    QStringLiteral("Line"),
                                   QStringLiteral("Signature"), QStringLiteral("Stamp"),     QStringLiteral("Image"),
                                   QStringLiteral("Caret"),     QStringLiteral("Polygon"),   QStringLiteral("PolyLine")};
    return types;
}

// How much of the content goes into the UID. Data documents without files that share these first
// bytes get the same UID.
constexpr qsizetype kPVDocumentUIDBytes = 5000;

}

PVDocument::PVDocument() : m_editableAnnotationTypes(pvDocumentDefaultEditableTypes())
{
    observeMemoryWarnings();
}

PVDocument::PVDocument(const QUrl &fileURL, const QString &uid) : PVDocument()
{
    // Set before the URL, because setFileURL derives a UID when there is none; an empty uid passed
    // here therefore ends in a derived one.
    m_uid = uid;
    setFileURL(fileURL);
}

PVDocument::~PVDocument()
{
    // The search's operations read this document: they end before it goes.
    m_textSearch.reset();
    if (m_memoryWarningToken)
        OVNotificationCenter::defaultCenter()->removeObserver(m_memoryWarningToken);
    // Providers are shared and may outlive the document, so each one still listed has its back
    // pointer cleared.
    std::lock_guard<std::recursive_mutex> guard(m_documentProviderLock);
    if (m_documentProviders)
        for (const std::shared_ptr<PVDocumentProvider> &provider : *m_documentProviders)
            provider->setDocument(nullptr);
}

void PVDocument::observeMemoryWarnings()
{
    // The callback holds a weak pointer next to the bare this; once m_alive is gone it no longer
    // touches the document.
    std::weak_ptr<bool> alive = m_alive;
    m_memoryWarningToken = OVNotificationCenter::defaultCenter()->addObserver(
        nullptr, QString::fromLatin1(OVApplicationDidReceiveMemoryWarningNotification), [this, alive](const OVNotification &) {
            if (alive.lock())
                didReceiveMemoryWarning();
        });
}

// ---- Construction ------------------------------------------------------------------------------

std::unique_ptr<PVDocument> PVDocument::documentWithURL(const QUrl &fileURL)
{
    auto document = std::make_unique<PVDocument>();
    document->setFileURL(fileURL);
    return document;
}

std::unique_ptr<PVDocument> PVDocument::documentWithData(const QByteArray &data)
{
    auto document = std::make_unique<PVDocument>();
    // Null data leaves the document without content, whereas empty but non-null data counts as one
    // block. No UID is derived here; UID() does that when first asked.
    if (!data.isNull())
        document->m_dataArray = {data};
    return document;
}

std::unique_ptr<PVDocument> PVDocument::documentWithDataArray(const QList<QByteArray> &dataArray)
{
    auto document = std::make_unique<PVDocument>();
    document->m_dataArray = dataArray;
    document->m_uid = document->generateUID();
    return document;
}

std::unique_ptr<PVDocument> PVDocument::documentWithDataProvider(const std::shared_ptr<OVPDFByteSource> &dataProvider)
{
    auto document = std::make_unique<PVDocument>();
    // Goes through the setter, which also switches off the disk cache for an encrypted source.
    document->setDataProvider(dataProvider);
    return document;
}

std::unique_ptr<PVDocument> PVDocument::documentWithBaseURL(const QUrl &baseURL, const QStringList &files)
{
    auto document = std::make_unique<PVDocument>();
    // The base path has to be in place before the files, because the UID is computed from both.
    document->m_basePath = baseURL;
    document->setFiles(files);
    document->m_uid = document->generateUID();
    return document;
}

// Expands the first number token of the template into one file name for each page from startPage
// to endPage, both included. "page_%03d.pdf" with 1 and 2 gives "page_001.pdf" and "page_002.pdf".
// A template without a token gives a null pointer, and an endPage below startPage gives a document
// without files.
std::unique_ptr<PVDocument> PVDocument::documentWithBaseURL(const QUrl &baseURL, const QString &fileTemplate, qint64 startPage,
                                                           qint64 endPage)
{
    static const QRegularExpression token(QStringLiteral("%[0-9]*d"));
    const QRegularExpressionMatch match = token.match(fileTemplate);
    if (!match.hasMatch()) {
        PVLogError(QStringLiteral("Token %d not defined in FileTemplate: %1").arg(fileTemplate));
        return nullptr;
    }
    // Only the first token is filled, with its width; the template is not used as a format
    // string, so other "%" sequences in a name stay as they are.
    const QString spec = match.captured(0);
    // The text between "%" and "d" is the width: "03" gives 3, and a plain "%d" gives an empty
    // text that reads as 0, meaning no padding.
    const int width = spec.mid(1, spec.size() - 2).toInt();
    // A leading zero in the token asks for zeros, otherwise padding is done with spaces: 7 becomes
    // "007" for "%03d" and two spaces and a 7 for "%3d".
    const QChar fill = spec.size() > 2 && spec.at(1) == QLatin1Char('0') ? QLatin1Char('0') : QLatin1Char(' ');
    QStringList files;
    for (qint64 n = startPage; n <= endPage; ++n) {
        QString name = fileTemplate;
        // The match positions belong to the template, so each name starts from a fresh copy of it.
        name.replace(match.capturedStart(0), match.capturedLength(0), QStringLiteral("%1").arg(n, width, 10, fill));
        files << name;
    }
    return documentWithBaseURL(baseURL, files);
}

// Copies the source and the settings but not the providers, the page count or the search, which
// the copy builds for itself. One kind of source is taken, in the order data blocks, byte source,
// files.
std::unique_ptr<PVDocument> PVDocument::copy() const
{
    auto document = std::make_unique<PVDocument>();
    if (!m_dataArray.isEmpty())
        document->m_dataArray = m_dataArray;
    else if (m_dataProvider)
        document->setDataProvider(m_dataProvider);
    else {
        document->m_basePath = m_basePath;
        document->m_files = m_files;
    }
    document->m_title = m_title;
    // The copy shares the identity and with it the data folder. If no UID has been derived yet,
    // the copy derives its own when asked.
    document->m_uid = m_uid;
    document->m_aspectRatioEqual = m_aspectRatioEqual;
    document->m_annotationsEnabled = m_annotationsEnabled;
    document->m_allowedMenuActions = m_allowedMenuActions;
    document->m_pageRange = m_pageRange;
    document->m_renderOptions = m_renderOptions;
    document->m_password = m_password;
    document->m_displayingPdfController = m_displayingPdfController;
    document->m_displayingPage = m_displayingPage;
    // Read through the accessor so that the map is copied under its lock.
    document->m_overrideClassNames = overrideClassNames();
    return document;
}

// ---- Class overrides ----------------------------------------------------------------------------

PVOverrideClassNames PVDocument::overrideClassNames() const
{
    std::lock_guard guard(m_overrideClassNamesLock);
    return m_overrideClassNames;
}

bool PVDocument::setOverrideClassNames(const PVOverrideClassNames &overrideClassNames, OVError *error)
{
    // The whole map is checked before the lock is taken, so a refused map leaves the current
    // overrides as they were.
    if (!PVCheckOverrideClassNames(overrideClassNames, error))
        return false;
    std::lock_guard guard(m_overrideClassNamesLock);
    m_overrideClassNames = overrideClassNames;
    return true;
}

bool PVDocument::overrideClass(const QString &frameworkClass, const QString &replacement)
{
    std::lock_guard guard(m_overrideClassNamesLock);
    return PVOverrideClassWithClassInDictionary(frameworkClass, replacement, &m_overrideClassNames);
}

QString PVDocument::classForClass(const QString &frameworkClass) const
{
    // Looks up in a copy, so the lock is not held during the search.
    return PVClassForClassInDictionary(frameworkClass, overrideClassNames());
}

// ---- Files and names --------------------------------------------------------------------------

void PVDocument::setFiles(const QStringList &files)
{
    if (files == m_files)
        return;
    QStringList cleaned;
    for (const QString &file : files)
        cleaned << (PVHasFileLocalhostPrefix(file) ? PVPathFromFileLocalhostURL(file) : file);
    m_files = cleaned;
    clearCache();
    // An existing UID survives a change of files, which keeps the document tied to its data
    // folder.
    if (m_uid.isEmpty())
        m_uid = generateUID();
}

void PVDocument::setBasePath(const QUrl &basePath)
{
    if (basePath == m_basePath)
        return;
    m_basePath = basePath;
    clearCache();
}

QUrl PVDocument::fileURL() const
{
    if (m_files.isEmpty())
        return {};
    // The cast is needed because building a URL fills the URL cache, although nothing visible
    // changes for the caller.
    return const_cast<PVDocument *>(this)->fileURLWithFileName(m_files.first());
}

void PVDocument::setFileURL(const QUrl &fileURL)
{
    // An empty URL leaves base path and files as they are and just drops what was built from them.
    if (fileURL.isEmpty()) {
        clearCache();
        return;
    }
    // Splits the URL into folder and name: "/a/docs/x.pdf" gives the base "/a/docs", without a
    // slash at the end, and the one file "x.pdf".
    m_basePath = fileURL.adjusted(QUrl::RemoveFilename | QUrl::StripTrailingSlash);
    const QString name = fileURL.fileName();
    if (name.isEmpty()) {
        m_files.clear();
        PVLogWarning(QStringLiteral("No files set? (fileURL: %1)").arg(fileURL.toString()));
    } else {
        m_files = {name};
    }
    if (m_uid.isEmpty())
        m_uid = generateUID();
    clearCache();
}

QUrl PVDocument::fileURLWithFileName(const QString &fileName)
{
    std::lock_guard<std::mutex> guard(m_fileURLCacheLock);
    auto it = m_fileURLCache.constFind(fileName);
    if (it != m_fileURLCache.constEnd())
        return it.value();
    QUrl url;
    // QDir::filePath returns an absolute file name unchanged, so a file given with its full path
    // does not end up below the base.
    if (!m_basePath.isEmpty() && m_basePath.isLocalFile())
        url = QUrl::fromLocalFile(QDir(m_basePath.toLocalFile()).filePath(fileName));
    else if (!m_basePath.isEmpty())
        url = m_basePath.resolved(QUrl(m_basePath.path().endsWith(QLatin1Char('/')) ? fileName : m_basePath.fileName() + QLatin1Char('/') + fileName));
    else
        url = QUrl::fromLocalFile(fileName);
    m_fileURLCache.insert(fileName, url);
    return url;
}

void PVDocument::appendFile(const QString &path)
{
    if (path.isNull()) {
        PVLogWarning(QStringLiteral("appendFile called with nil argument!"));
        return;
    }
    QString name = path;
    if (!m_basePath.isEmpty())
        name.remove(m_basePath.toLocalFile() + QLatin1Char('/'));
    m_files.append(name);
    clearCache();
}

QString PVDocument::fileNameForIndex(quint64 index)
{
    const bool inFiles = index < quint64(m_files.size());
    // An index beyond the files, as with data blocks, falls back to the title, and an empty title
    // to the localized "Untitled".
    QString name = inFiles ? QFileInfo(m_files.at(qsizetype(index))).fileName() : title();
    if (name.isEmpty())
        name = PVLocalize(QStringLiteral("Untitled"));
    if (!name.toLower().endsWith(QLatin1String(".pdf")))
        name += QStringLiteral(".pdf");
    // Sources without a file name share one title, so the later ones are numbered from 2: the
    // title "Manual" gives "Manual.pdf" for index 0 and "Manual_2.pdf" for index 1.
    if (index > 0 && !inFiles)
        name.replace(QRegularExpression(QStringLiteral("\\.pdf"), QRegularExpression::CaseInsensitiveOption),
                     QStringLiteral("_%1.pdf").arg(index + 1));
    return name;
}

QString PVDocument::fileNameForPage(quint64 page)
{
    const qint64 index = fileIndexForPage(page);
    // A page no provider holds takes the name of the first source.
    return fileNameForIndex(index < 0 ? 0 : quint64(index));
}

// The index is the provider's position in the list, found by comparing pointers; -1 means that no
// provider holds the page.
qint64 PVDocument::fileIndexForPage(quint64 page)
{
    const std::shared_ptr<PVDocumentProvider> provider = documentProviderForPage(page);
    if (!provider)
        return -1;
    const QList<std::shared_ptr<PVDocumentProvider>> providers = documentProviders();
    for (qsizetype i = 0; i < providers.size(); ++i)
        if (providers.at(i) == provider)
            return qint64(i);
    return -1;
}

QUrl PVDocument::URLForFileIndex(qint64 index)
{
    if (index >= 0 && index < qint64(m_files.size()))
        return fileURLWithFileName(m_files.at(qsizetype(index)));
    // For data blocks and byte sources a missing file URL is normal, so the warning is kept for
    // documents that have neither.
    if (m_dataArray.isEmpty() && !m_dataProvider)
        PVLogWarning(QStringLiteral("Path for fileIndex %1 is missing!").arg(index));
    return {};
}

void PVDocument::setDataProvider(const std::shared_ptr<OVPDFByteSource> &dataProvider)
{
    m_dataProvider = dataProvider;
    // Decrypted pages must not reach the disk cache either.
    if (PVAESCryptoDataProvider::isAESCryptoDataProvider(dataProvider.get()))
        m_diskCacheStrategy = 0;
    clearCache();
}

// ---- Identity ----------------------------------------------------------------------------------

QString PVDocument::uidPrefixForFileName(const QString &fileName)
{
    QString prefix;
    for (const QChar c : PVStripPDFFileEnding(fileName))
        if (c.isLetterOrNumber() || c.isMark())
            prefix.append(c);
    return prefix.toLower() + QLatin1Char('_');
}

// Derives the identity as an MD5 digest of the first source kind present: data blocks, then the
// byte source, then the text of title, base path and file names. When there are files, the cleaned
// first name goes in front of the digest. It takes no lock and must not call UID(), which runs it
// while holding m_uidLock.
QString PVDocument::generateUID()
{
    QString text = m_title;
    if (!m_files.isEmpty()) {
        if (!m_basePath.isEmpty())
            text += m_basePath.toString(QUrl::FullyEncoded);
        for (const QString &file : m_files)
            text += file;
    }
    QByteArray bytes;
    bool haveBytes = false;
    if (!m_dataArray.isEmpty()) {
        bytes = m_dataArray.first().left(kPVDocumentUIDBytes);
        haveBytes = true;
    } else if (m_dataProvider) {
        // A byte source that returns nothing does not fall back to the title or file names; the
        // document gets a random UID.
        bytes = m_dataProvider->readAt(0, kPVDocumentUIDBytes);
        haveBytes = !bytes.isEmpty();
        if (!haveBytes)
            PVLogWarning(QStringLiteral("dataProvider to big to create a UID. Set one manually!"));
    } else if (!text.isEmpty()) {
        bytes = text.toUtf8();
        haveBytes = true;
    }
    if (!haveBytes) {
        PVLogWarning(QStringLiteral("Unable to infer a UID for document %1 - no content set. Using a random UID.")
                         .arg(quintptr(this), 0, 16));
        // A random UID differs on every call, so callers have to store the result for the identity
        // to hold.
        return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    }
    const QString digest = QString::fromLatin1(OVCrypto::md5(bytes).toHex());
    return m_files.isEmpty() ? digest : uidPrefixForFileName(m_files.first()) + digest;
}

QString PVDocument::UID()
{
    std::lock_guard<std::mutex> guard(m_uidLock);
    if (m_uid.isEmpty())
        m_uid = generateUID();
    return m_uid;
}

size_t PVDocument::hash()
{
    // Hashes the same value that isEqualToDocument compares, so equal documents have equal hashes.
    return qHash(UID());
}

bool PVDocument::isEqualToDocument(PVDocument *other)
{
    // UID() releases its lock before the other document is asked, so two threads comparing the
    // same pair in opposite directions do not block each other.
    return other && (other == this || UID() == other->UID());
}

// Asking for the page count can create the providers, so even logging a document may open its
// sources.
QString PVDocument::description()
{
    return QStringLiteral("<PVDocument UID:%1 files:%2 pageCount:%3 isValid:%4>")
        .arg(UID())
        .arg(m_files.size())
        .arg(pageCount())
        .arg(int(isValid()));
}

QString PVDocument::defaultAnnotationUsername() const
{
    std::lock_guard guard(m_defaultAnnotationUsernameLock);
    return m_defaultAnnotationUsername;
}

void PVDocument::setDefaultAnnotationUsername(const QString &name)
{
    {
        std::lock_guard guard(m_defaultAnnotationUsernameLock);
        if (m_defaultAnnotationUsername == name)
            return;
        m_defaultAnnotationUsername = name;
    }
    // Providers made later read the name from the document when they add annotations.
    QList<std::shared_ptr<PVDocumentProvider>> providers;
    {
        std::lock_guard<std::recursive_mutex> guard(m_documentProviderLock);
        // Providers that do not exist yet are not created just to receive a name.
        if (m_providersCreated && m_documentProviders)
            providers = *m_documentProviders;
    }
    for (const std::shared_ptr<PVDocumentProvider> &provider : std::as_const(providers))
        if (PVAnnotationParser *parser = provider->annotationParser())
            parser->fileAnnotationProvider()->setDefaultAnnotationUsername(name);
}

// ---- Providers ---------------------------------------------------------------------------------

QList<std::shared_ptr<PVDocumentProvider>> PVDocument::documentProviders()
{
    // The lock is recursive because createDocumentProviders takes it again on the same thread. The
    // list is returned by value, so callers can go through it after the lock is gone.
    std::lock_guard<std::recursive_mutex> guard(m_documentProviderLock);
    if (!m_providersCreated)
        createDocumentProviders();
    return m_documentProviders ? *m_documentProviders : QList<std::shared_ptr<PVDocumentProvider>>();
}

// Builds one provider for each source. Their order, byte source first, then data blocks, then
// files, fixes the page numbering of the whole document.
void PVDocument::createDocumentProviders()
{
    std::lock_guard<std::recursive_mutex> guard(m_documentProviderLock);
    if (m_providersCreated)
        return;
    QList<std::shared_ptr<PVDocumentProvider>> list;
    auto append = [&](const std::shared_ptr<PVDocumentProvider> &provider) {
        // Runs before the append, so list holds just the earlier providers, whose pages come
        // before this one's. The providers count as not created at this point, so the hook must
        // not ask for documentProviders(), which would start the creation again.
        didCreateDocumentProviderWithArray(provider, list);
        list.append(provider);
    };
    if (m_dataProvider)
        append(PVDocumentProvider::createWithDataProvider(m_dataProvider, this));
    for (const QByteArray &data : std::as_const(m_dataArray))
        append(PVDocumentProvider::createWithData(data, this));
    for (const QString &file : std::as_const(m_files))
        append(PVDocumentProvider::createWithFileURL(fileURLWithFileName(file), this));
    // Set before the callbacks below, so that one asking for documentProviders() on this thread
    // does not start a second creation; until the final list is stored it gets an empty one.
    m_providersCreated = true;
    QList<std::shared_ptr<PVDocumentProvider>> cleaned;
    for (const std::shared_ptr<PVDocumentProvider> &provider : std::as_const(list)) {
        if (m_didCreateDocumentProviderBlock)
            m_didCreateDocumentProviderBlock(provider);
        // An override can replace a provider by returning another, or leave it out by returning
        // null.
        if (std::shared_ptr<PVDocumentProvider> kept = didCreateDocumentProvider(provider))
            cleaned.append(kept);
    }
    m_documentProviders = cleaned.isEmpty() ? nullptr
                                            : std::make_shared<const QList<std::shared_ptr<PVDocumentProvider>>>(cleaned);
}

std::shared_ptr<PVDocumentProvider> PVDocument::didCreateDocumentProvider(const std::shared_ptr<PVDocumentProvider> &provider)
{
    return provider;
}

void PVDocument::didCreateDocumentProviderWithArray(const std::shared_ptr<PVDocumentProvider> &provider,
                                                    const QList<std::shared_ptr<PVDocumentProvider>> &earlier)
{
    // The range counts pages across the whole document before filtering, so the unfiltered counts
    // are needed to place this provider. With 10 pages before it, 8 of its own and the range 3,
    // 12, 15, it receives 2 and 5.
    if (m_pageRange) {
        quint64 base = 0;
        for (const std::shared_ptr<PVDocumentProvider> &before : earlier)
            base += before->pageCountUnfiltered();
        const quint64 count = provider->pageCountUnfiltered();
        QList<quint64> range;
        for (quint64 index : *m_pageRange)
            if (index >= base && index < base + count)
                range.append(index - base);
        provider->setPageRange(range);
    }
    if (!m_password.isEmpty())
        provider->setPassword(m_password);
}

void PVDocument::destroyDocumentProviders()
{
    std::shared_ptr<const QList<std::shared_ptr<PVDocumentProvider>>> dropped;
    {
        std::lock_guard<std::recursive_mutex> guard(m_documentProviderLock);
        // The list is moved out so that it stays alive for the notification check, while other
        // threads already see no providers.
        dropped = std::move(m_documentProviders);
        m_documentProviders.reset();
        m_providersCreated = false;
        // Someone else may still hold a provider; without its back pointer it no longer reaches a
        // document it is not part of.
        if (dropped)
            for (const std::shared_ptr<PVDocumentProvider> &provider : *dropped)
                provider->setDocument(nullptr);
    }
    // Posted after the lock is released, so an observer can use the document, and skipped when
    // there was no list to drop. The value is the document's address as a number.
    if (dropped)
        OVNotificationCenter::defaultCenter()->postNotificationWithValue(PVDocument::didDestroyDocumentProvidersNotification(),
                                                                         QVariant::fromValue(quintptr(this)));
}

std::shared_ptr<PVDocumentProvider> PVDocument::documentProviderForPage(quint64 page)
{
    const QList<std::shared_ptr<PVDocumentProvider>> providers = documentProviders();
    if (providers.isEmpty())
        return nullptr;
    // Page 0 goes to the first provider without asking its page count, so that the questions about
    // permissions, encryption and password get an answer even when it reports no pages.
    if (page == 0)
        return providers.first();
    quint64 offset = 0;
    for (const std::shared_ptr<PVDocumentProvider> &provider : providers) {
        const quint64 count = provider->pageCount();
        if (page < offset + count)
            return provider;
        offset += count;
    }
    return nullptr;
}

// Counts the pages of the providers before the one that holds the page. With providers of 10 and 5
// pages, page 12 gives 10; a page past the end gives the total, 15.
quint64 PVDocument::pageOffsetForPage(quint64 page)
{
    quint64 offset = 0;
    for (const std::shared_ptr<PVDocumentProvider> &provider : documentProviders()) {
        const quint64 count = provider->pageCount();
        if (page < offset + count)
            return offset;
        offset += count;
    }
    return offset;
}

quint64 PVDocument::pageOffsetForDocumentProvider(const PVDocumentProvider *provider)
{
    PVAssert(provider, QStringLiteral("Invalid parameter not satisfying: documentProvider"));
    quint64 offset = 0;
    for (const std::shared_ptr<PVDocumentProvider> &candidate : documentProviders()) {
        if (candidate.get() == provider)
            return offset;
        offset += candidate->pageCount();
    }
    PVLogWarning(QStringLiteral("documentProvider not found!"));
    return offset;
}

quint64 PVDocument::pageNumberForPage(quint64 page)
{
    // The number is counted from 1 within its own source: with 10 and 5 pages, page 12 is number 3
    // of the second.
    return page - pageOffsetForPage(page) + 1;
}

quint64 PVDocument::compensatedPageForPage(quint64 page)
{
    // The zero-based index the provider expects: page 12 after a first source of 10 pages becomes
    // 2.
    return page - pageOffsetForPage(page);
}

quint64 PVDocument::pageCount()
{
    const quint64 stored = m_pageCount.load();
    if (stored != kPageCountNotComputed)
        return stored;
    // A caller that asks while another thread counts waits for that count instead of taking 0.
    std::lock_guard<std::mutex> guard(m_pageCountLock);
    // Checked again under the lock, because another thread may have finished counting while this
    // one waited.
    if (m_pageCount.load() != kPageCountNotComputed)
        return m_pageCount.load();
    quint64 count = 0;
    for (const std::shared_ptr<PVDocumentProvider> &provider : documentProviders())
        count += provider->pageCount();
    m_pageCount.store(count);
    return count;
}

void PVDocument::setPageCount(quint64 pageCount)
{
    std::lock_guard<std::mutex> guard(m_pageCountLock);
    // The given count is returned without asking the providers until invalidatePageCount() resets
    // it.
    m_pageCount.store(pageCount);
    m_pageCountSetExplicitly = true;
}

void PVDocument::invalidatePageCount()
{
    std::lock_guard<std::mutex> guard(m_pageCountLock);
    m_pageCount.store(kPageCountNotComputed);
}

void PVDocument::setPageRange(const std::optional<QList<quint64>> &pageRange)
{
    std::optional<QList<quint64>> sorted = pageRange;
    // Sorting and removing duplicates makes ranges with the same pages compare equal: 5, 2, 5
    // becomes 2, 5. It also means that a range selects pages but cannot reorder them.
    if (sorted) {
        std::sort(sorted->begin(), sorted->end());
        sorted->erase(std::unique(sorted->begin(), sorted->end()), sorted->end());
    }
    if (sorted == m_pageRange)
        return;
    m_pageRange = sorted;
    invalidatePageCount();
    // The range is handed to a provider when it is created, so the existing ones have to go.
    destroyDocumentProviders();
}

// Turns a page of the full document into its position in the range: with the range 2, 5, page 5
// becomes 1 and page 3 gives kNotFound. Without a range the page is returned unchanged.
quint64 PVDocument::pageWithPageRange(quint64 page) const
{
    if (!m_pageRange)
        return page;
    const qsizetype at = m_pageRange->indexOf(page);
    return at < 0 ? kNotFound : quint64(at);
}

std::shared_ptr<const PVPageInfo> PVDocument::pageInfoForPage(quint64 page)
{
    const std::shared_ptr<PVDocumentProvider> provider = documentProviderForPage(page);
    if (!provider)
        return nullptr;
    return provider->pageInfoForPage(compensatedPageForPage(page));
}

std::shared_ptr<const PVPageInfo> PVDocument::pageInfoForPageNoFetching(quint64 page)
{
    const std::shared_ptr<PVDocumentProvider> provider = documentProviderForPage(page);
    if (!provider)
        return nullptr;
    // Asks just for what the provider already has, for callers that must not wait for a page to be
    // read.
    return provider->pageInfoForPageNoFetching(compensatedPageForPage(page));
}

std::shared_ptr<const PVPageInfo> PVDocument::nearestPageInfoForPage(quint64 page)
{
    // Walks back from the page to 0 and takes the first info already known. The counter is signed
    // so that it can fall below 0 and end the loop.
    for (qint64 candidate = qint64(page); candidate >= 0; --candidate)
        if (std::shared_ptr<const PVPageInfo> info = pageInfoForPageNoFetching(quint64(candidate)))
            return info;
    return nullptr;
}

QRectF PVDocument::rectBoxForPage(quint64 page)
{
    if (const std::shared_ptr<const PVPageInfo> info = pageInfoForPage(page))
        return info->rotatedPageRect();
    // An empty rectangle is expected from an invalid document, so the warning is limited to valid
    // ones.
    if (isValid())
        PVLogWarning(QStringLiteral("Returning empty rect for page %1.").arg(page));
    return {};
}

quint64 PVDocument::rotationForPage(quint64 page)
{
    if (const std::shared_ptr<const PVPageInfo> info = pageInfoForPage(page))
        return info->pageRotation();
    if (isValid())
        PVLogWarning(QStringLiteral("Returning 0 rotation for page %1.").arg(page));
    return 0;
}

void PVDocument::setPDFBox(int box)
{
    m_PDFBox = box;
    // Everything built with the previous box is dropped, page infos held by the providers
    // included.
    clearCache();
}

void PVDocument::fillPageInfoCache()
{
    for (const std::shared_ptr<PVDocumentProvider> &provider : documentProviders())
        provider->fillPageInfoCache();
}

void PVDocument::clearCache()
{
    // A screen that still holds the search keeps it alive; the document makes a new one next time.
    std::shared_ptr<PVTextSearch> search;
    {
        std::lock_guard guard(m_textSearchLock);
        // Swapped out under the lock and released after it, so that if this is the last reference,
        // the search is not destroyed while m_textSearchLock is held.
        search.swap(m_textSearch);
    }
    search.reset();
    {
        std::lock_guard<std::mutex> guard(m_fileURLCacheLock);
        m_fileURLCache.clear();
    }
    destroyDocumentProviders();
    // Comes after the providers are gone, so the next count is taken from newly created ones.
    invalidatePageCount();
}

QImage PVDocument::renderPage(quint64 page, const QSize &size, OVError *error)
{
    const std::shared_ptr<PVDocumentProvider> provider = documentProviderForPage(page);
    // The bounds check is needed besides the null check, because page 0 finds a provider even when
    // the document has no pages.
    if (!provider || page >= pageCount()) {
        OVError::fail(error, OVError(PVErrorDomain(), PVDocumentProvider::kErrorPageRef, QStringLiteral("Invalid page %1").arg(page)));
        return {};
    }
    return provider->renderPage(compensatedPageForPage(page), size, error);
}

// ---- Properties of the first provider ------------------------------------------------------------

QString PVDocument::title()
{
    return m_title;
}

void PVDocument::setTitle(const QString &title)
{
    m_title = title;
    // The title feeds the UID just while there is none; renaming the document later keeps its
    // identity and data folder.
    if (m_uid.isEmpty())
        m_uid = generateUID();
}

bool PVDocument::allowsCopying()
{
    const std::shared_ptr<PVDocumentProvider> provider = documentProviderForPage(0);
    return provider && provider->allowsCopying();
}

bool PVDocument::allowsPrinting()
{
    const std::shared_ptr<PVDocumentProvider> provider = documentProviderForPage(0);
    return provider && provider->allowsPrinting();
}

bool PVDocument::isEncrypted()
{
    const std::shared_ptr<PVDocumentProvider> provider = documentProviderForPage(0);
    return provider && provider->isEncrypted();
}

bool PVDocument::isLocked()
{
    const std::shared_ptr<PVDocumentProvider> provider = documentProviderForPage(0);
    return provider && provider->isLocked();
}

QString PVDocument::password()
{
    const std::shared_ptr<PVDocumentProvider> provider = documentProviderForPage(0);
    const QString providerPassword = provider ? provider->password() : QString();
    // A password held by the first provider wins over the one stored here, which is the fallback.
    return providerPassword.isEmpty() ? m_password : providerPassword;
}

void PVDocument::setPassword(const QString &password)
{
    if (password == m_password)
        return;
    m_password = password;
    // This creates the providers if there are none; later ones receive the stored password as they
    // are created.
    for (const std::shared_ptr<PVDocumentProvider> &provider : documentProviders())
        provider->setPassword(password);
    invalidatePageCount();
}

bool PVDocument::unlockWithPassword(const QString &password)
{
    bool unlocked = false;
    // The call stands before the "or" so that each provider is tried, even after an earlier one
    // has accepted the password.
    for (const std::shared_ptr<PVDocumentProvider> &provider : documentProviders())
        unlocked = provider->unlockWithPassword(password) || unlocked;
    if (unlocked && password != m_password) {
        // Kept once at least one provider accepted it, so that providers created again later start
        // with it. The page count is taken anew.
        m_password = password;
        invalidatePageCount();
    }
    return unlocked;
}

void PVDocument::setEditableAnnotationTypes(const QStringList &types)
{
    QStringList ordered;
    // The first occurrence of a type keeps its place, so the order given by the caller survives.
    for (const QString &type : types)
        if (!ordered.contains(type))
            ordered << type;
    m_editableAnnotationTypes = ordered;
}

// ---- Data folder ---------------------------------------------------------------------------------

QString PVDocument::dataDirectory() const
{
    if (!m_dataDirectory.isEmpty())
        return m_dataDirectory;
    const QString library = OVPathUtilities::applicationLibraryFolderPath();
    // Without a library folder the result is empty, and the callers then work without a data
    // folder.
    return library.isEmpty() ? QString() : QDir(library).filePath(QStringLiteral("PrivateDocuments/ZAZUVEda"));
}

QString PVDocument::dataFolderPath()
{
    const QString base = dataDirectory();
    const QString uid = UID();
    if (base.isEmpty() || uid.isEmpty())
        return {};
    // The folder is deleted with the document's data: a UID that is not one safe component
    // (a hash from a server, a title) must not name a folder elsewhere.
    const QString name = OVSafePath::isSafeComponent(uid) ? uid : QString::fromLatin1(OVCrypto::md5(uid.toUtf8()).toHex());
    if (name != uid)
        OVLog::warning(QStringLiteral("A PDF document's identity is not a safe folder name; its data folder is named %1").arg(name));
    return OVSafePath::childPath(base, name);
}

bool PVDocument::ensureDataDirectoryExistsWithError(OVError *error)
{
    const QString path = dataFolderPath();
    // mkpath creates missing parent folders too and succeeds when the folder is already there, so
    // calling this repeatedly does no harm.
    if (path.isEmpty() || !QDir().mkpath(path)) {
        PVLogError(QStringLiteral("Unable to create bookmark folder at %1: %2").arg(path, QStringLiteral("cannot create folder")));
        return OVError::fail(error, OVError(PVErrorDomain(), 1, QStringLiteral("Unable to create the data folder"), path));
    }
    return true;
}

PVBookmarkParser *PVDocument::bookmarkParser()
{
    // Tested before the one-time creation, so a parser can still be made when bookmarks are
    // enabled later.
    if (!m_bookmarksEnabled)
        return nullptr;
    // Made once for the life of the document, with the data folder of that moment; a later change
    // of UID or folder does not reach it. An empty folder path gives a parser that keeps its list
    // in memory. The document owns the parser, so callers must not keep the pointer longer than
    // the document.
    std::call_once(m_bookmarkOnce, [this] {
        m_bookmarkParser = createOverriddenInstance<PVBookmarkParser, QString>(QStringLiteral("PVBookmarkParser"), dataFolderPath());
        // Without a usable override the standard class is created, so the result is not null once
        // bookmarks are enabled.
        if (!m_bookmarkParser)
            m_bookmarkParser = std::make_unique<PVBookmarkParser>(dataFolderPath());
    });
    return m_bookmarkParser.get();
}

void PVDocument::didReceiveMemoryWarning()
{
    // A document on display keeps its providers; another one gives them up and creates them again
    // at the next page call.
    if (!m_displayingPdfController)
        destroyDocumentProviders();
}

// ---- Objects at a rect -----------------------------------------------------------------------------

PVPageObjects PVDocument::objectsAtPDFRect(const QRectF &rect, quint64 page, const QVariantMap &options)
{
    // The finder lives for this one call, so nothing is remembered between two queries.
    return PVPageObjectsFinder(*this).objectsAtPDFRect(rect, page, options);
}

PVPageObjects PVDocument::objectsAtPDFPoint(const QPointF &point, quint64 page, const QVariantMap &options)
{
    return PVPageObjectsFinder(*this).objectsAtPDFPoint(point, page, options);
}

// ---- Archiving -------------------------------------------------------------------------------------

QByteArray PVDocument::archivedData(OVError *error)
{
    return PVDocumentArchive::archivedData(*this, error);
}

std::unique_ptr<PVDocument> PVDocument::documentWithArchivedData(const QByteArray &data, OVError *error)
{
    return PVDocumentArchive::documentWithArchivedData(data, error);
}
