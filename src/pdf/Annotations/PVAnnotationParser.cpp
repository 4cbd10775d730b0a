/*
 * Loads, caches, adds and saves the annotations of one document file, and passes page queries and
 * changes on to annotation providers. PVFileAnnotationProvider keeps a cache by page index, filled
 * from the side file first and from the PDF's /Annots for a page not yet in it. PVAnnotationParser
 * owns such a store, can hold other providers beside it, and asks them in list order according to
 * their capabilities. Changes come back through the notification centre and go to the providers
 * that want them. In the store, m_sideFileLock and m_parseLock are taken before m_cacheLock, which
 * guards the cache itself.
 */
#include "pdf/Annotations/PVAnnotationParser.h"

#include "pdf/Annotations/PVAnnotationKinds.h"
#include "pdf/Annotations/PVFileAnnotation.h"
#include "pdf/Model/PVAction.h"
#include "pdf/Model/PVDocumentParser.h"
#include "platform/pdf/OVPDFDocumentRef.h"
#include "pdf/PVDocument.h"
#include "pdf/PVDocumentProvider.h"
#include "pdf/PVGlobals.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/foundation/OVPropertyList.h"
#include "platform/pdf/OVPDFObject.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Error codes of the side file, and of changes no provider can save.
const int kPVFileAnnotationProviderLoadError = 400;
const int kPVFileAnnotationProviderWriteError = 410;
const int kPVAnnotationParserNoSavingProviderError = 420;

// Marks an annotation as matching what was stored, keeping the time it was last changed.
void pvFileAnnotationProviderMarkClean(const PVAnnotationRef &annotation)
{
    // The time is read before the flag is cleared and written back last, so lastModified comes out
    // the same whatever the two steps do to it.
    const QDateTime modified = annotation->lastModified();
    annotation->setDirty(false);
    annotation->setLastModified(modified);
}

} // namespace

// ---- File annotation provider ---------------------------------------------------------------------

PVFileAnnotationProvider::PVFileAnnotationProvider(const std::shared_ptr<PVDocumentProvider> &documentProvider)
    : m_documentProvider(documentProvider)
{
    // Decoding the side file and parsing /Annots both look classes up in the registry, so the
    // classes have to be there before the first load.
    PVRegisterAnnotationClasses();
}

// The save mode is read from the document at each call, so a change of mode takes effect at once.
// With the provider or its document gone it is 0, which neither embeds nor uses the side file.
qint64 PVFileAnnotationProvider::saveMode() const
{
    const auto provider = m_documentProvider.lock();
    PVDocument *document = provider ? provider->document() : nullptr;
    return document ? document->annotationSaveMode() : 0;
}

// Modes 2 and 3 write into the PDF, modes 1 and 3 use the side file. Mode 3 therefore answers true
// both here and in shouldLoadSaveAnnotationExternally, and mode 0 in neither.
bool PVFileAnnotationProvider::shouldEmbedAnnotations() const
{
    const qint64 mode = saveMode();
    return mode == 2 || mode == 3;
}

bool PVFileAnnotationProvider::shouldLoadSaveAnnotationExternally() const
{
    const qint64 mode = saveMode();
    return mode == 1 || mode == 3;
}

void PVFileAnnotationProvider::setDefaultAnnotationUsername(const QString &user)
{
    std::lock_guard guard(m_cacheLock);
    m_defaultAnnotationUsername = user;
}

// Answers from the cache and parses the PDF only for a page with no entry. An entry with an empty
// list counts as loaded, so a page without annotations is parsed once. The annotations are shared
// with the cache: changing one changes what will be saved.
QList<PVAnnotationRef> PVFileAnnotationProvider::annotationsForPage(quint64 page)
{
    const auto provider = m_documentProvider.lock();
    if (!provider) {
        PVLogWarning(QStringLiteral("No document provider attached."));
        return {};
    }
    // This has to come before the cache lookup. A page stored in the side file gets its entry here
    // and so stands in for the page's /Annots; parsing first would show the PDF's annotations
    // instead.
    ensureSideFileLoaded();
    {
        std::lock_guard guard(m_cacheLock);
        const auto cached = m_annotationCache.constFind(page);
        if (cached != m_annotationCache.constEnd())
            return *cached;
    }
    // The cache is looked up again under the parse lock, because another thread may have parsed
    // the page while this one waited. Without the second look two threads could each get their own
    // objects for the same page, and changes to one set would be missing from the cache. The cache
    // lock is not held during the parse, so readers of other cached pages do not wait for it.
    std::lock_guard parsing(m_parseLock);
    {
        std::lock_guard guard(m_cacheLock);
        const auto cached = m_annotationCache.constFind(page);
        if (cached != m_annotationCache.constEnd())
            return *cached;
    }
    const QList<PVAnnotationRef> parsed = parseAnnotationsForPage(page, provider);
    std::lock_guard guard(m_cacheLock);
    m_annotationCache.insert(page, parsed);
    return parsed;
}

// Looks only at the cache and loads nothing, not even the side file, so a page stored there
// answers false until something has caused the load.
bool PVFileAnnotationProvider::hasLoadedAnnotationsForPage(quint64 page) const
{
    std::lock_guard guard(m_cacheLock);
    return m_annotationCache.contains(page);
}

// Builds the annotations in one pass over /Annots, then settles what needs the whole page: named
// destinations, the annotations media actions play, and the links' targets. It leaves the cache
// alone; annotationsForPage stores the result.
QList<PVAnnotationRef> PVFileAnnotationProvider::parseAnnotationsForPage(quint64 page, const std::shared_ptr<PVDocumentProvider> &provider)
{
    PVLogVerbose(QStringLiteral("fetching annotations for page %1").arg(page));
    QList<PVAnnotationRef> result;
    // Pages are counted from 0 here and from 1 in the provider: page 0 asks for number 1.
    const PVPageRef pageRef = provider->requestPageRefForPageNumber(page + 1);
    if (pageRef.isNull()) {
        provider->releasePageRef(pageRef);
        return result;
    }
    // The document reference is taken in the name of this object and must be given back with the
    // same owner, as is done after the last step that uses it.
    const auto document = provider->requestDocumentRefWithOwner(this);
    const PVOverrideClassNames overrides = provider->document() ? provider->document()->overrideClassNames() : PVOverrideClassNames();
    const OVPDFObject annots = pageRef.page.dictionaryValue("Annots");
    // A missing /Annots, or one that is not an array, counts as zero entries, and the page comes
    // out empty.
    const qint64 count = annots.type() == OVPDFObjectType::Array ? annots.count().value_or(0) : 0;
    QList<std::shared_ptr<PVActionGoTo>> named;
    QList<std::shared_ptr<PVLinkAnnotation>> links;
    // Rendition and rich-media commands find the annotation they play among this page's.
    QList<std::shared_ptr<PVActionMedia>> media;
    // Finds an annotation by the identity of the dictionary it was made from, which is how a media
    // action names its target. The target may stand later in /Annots than the action, so the
    // lookup waits until the loop is over.
    QHash<const void *, PVAnnotationRef> byDictionary;
    for (qint64 i = 0; i < count; ++i) {
        const OVPDFObject dictionary = annots.arrayItem(i);
        if (dictionary.type() != OVPDFObjectType::Dictionary)
            continue;
        // The popup is found by its place in /Annots; the array goes along for that only.
        const PVAnnotationRef annotation = PVAnnotationWithDictionary(dictionary, annots, document.get(), overrides);
        if (!annotation)
            continue;
        const auto link = std::dynamic_pointer_cast<PVLinkAnnotation>(annotation);
        // Only URL and go-to actions give a link its target; a media kind's rendition keeps what
        // its parse finds.
        if (link && link->action() && (link->action()->type() == PVActionTypeURL || link->action()->type() == PVActionTypeGoTo)) {
            // A URL is worked out now, since parse() below decides the link type from the action.
            // Go-to actions with a name are only gathered, so that one call after the loop
            // resolves them all. The link takes its target from the action at the very end.
            links << link;
            const auto action = link->action();
            if (action->type() == PVActionTypeURL)
                std::static_pointer_cast<PVActionURL>(action)->updateURLWithAnnotationParser(provider->annotationParser());
            else if (action->type() == PVActionTypeGoTo && !std::static_pointer_cast<PVActionGoTo>(action)->namedDestination().isEmpty())
                named << std::static_pointer_cast<PVActionGoTo>(action);
        }
        byDictionary.insert(dictionary.identity(), annotation);
        // Both links and widgets can carry a rendition or rich-media action, so the action is
        // fetched from either before its type is tested.
        std::shared_ptr<PVAction> action = link ? link->action() : nullptr;
        if (const auto widget = std::dynamic_pointer_cast<PVWidgetAnnotation>(annotation))
            action = widget->action();
        if (action && (action->type() == PVActionTypeRendition || action->type() == PVActionTypeRichMediaExecute))
            media << std::static_pointer_cast<PVActionMedia>(action);
        annotation->setPage(page);
        // The index is the place in /Annots, not in the result. If entry 0 is no dictionary and is
        // skipped, the annotation of entry 1 still gets index 1 although it is first in the list.
        annotation->setIndexOnPage(i);
        if (const auto [number, generation] = dictionary.indirectObjectID(); number > 0)
            annotation->setObjectReference({number, generation});
        annotation->setDocumentProvider(provider);
        // parse() runs after the page, the object reference and the provider are set, so a class
        // that overrides it can rely on them.
        annotation->parse();
        result.append(annotation);
    }
    if (!named.isEmpty() && document)
        PVActionGoTo::resolveActionsWithNamedDestinations(named, document.get());
    for (const auto &action : std::as_const(media)) {
        // An action without an address has no annotation to look for. One whose address is not
        // among this page's dictionaries is logged and keeps no target from here.
        const void *address = action->annotationAddress();
        if (!address)
            continue;
        if (const PVAnnotationRef target = byDictionary.value(address))
            action->setAnnotation(target);
        else
            PVLogWarning(QStringLiteral("Could not resolve annotation address 0x%1.").arg(quintptr(address), 0, 16));
        // The address is cleared whether or not it was found: it is a raw pointer used for this
        // one lookup, and must not be followed once the references below are released.
        action->setAnnotationAddress(nullptr);
    }
    // Runs after the named destinations are resolved. Earlier, a link to a named destination would
    // have copied a target page that was not known yet.
    for (const auto &link : std::as_const(links))
        link->updateFromAction();
    provider->releaseDocumentRef(document, this);
    provider->releasePageRef(pageRef);
    // Clears whatever the setters above marked. An annotation just read from the file is no
    // change, and one left dirty would put its whole page into the next save.
    for (const PVAnnotationRef &annotation : std::as_const(result))
        annotation->setDirty(false);
    return result;
}

// Appends the annotations to the page, fills in a missing user and creation date, and tells
// observers. An empty list succeeds without loading anything. Values already set are kept, and all
// the annotations of one call that lack a date get the same one.
bool PVFileAnnotationProvider::addAnnotations(const QList<PVAnnotationRef> &annotations, quint64 page)
{
    if (annotations.isEmpty())
        return true;
    // Called for its effect on the cache. If the page were not loaded yet, the append below would
    // create an entry with the new annotations alone, and that entry would then pass for the
    // complete page.
    annotationsForPage(page);
    const auto provider = m_documentProvider.lock();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QString user;
    {
        std::lock_guard guard(m_cacheLock);
        // The name is copied out so that the document can be asked for its own name without
        // holding the cache lock.
        user = m_defaultAnnotationUsername;
    }
    // The document's name, when this provider was made after it was set.
    if (user.isEmpty() && provider && provider->document())
        user = provider->document()->defaultAnnotationUsername();
    {
        std::lock_guard guard(m_cacheLock);
        for (const PVAnnotationRef &annotation : annotations) {
            if (annotation->user().isEmpty() && !user.isEmpty())
                annotation->setUser(user);
            if (!annotation->creationDate().isValid())
                annotation->setCreationDate(now);
        }
    }
    updateAnnotationsPageAndDocumentReference(annotations, page, provider);
    {
        std::lock_guard guard(m_cacheLock);
        m_annotationCache[page] += annotations;
    }
    // Posted after the lock is released and the cache holds the annotations: an observer that asks
    // for the page during the notification finds the new ones and does not meet a held lock.
    for (const PVAnnotationRef &annotation : annotations)
        OVNotificationCenter::defaultCenter()->postNotificationWithValue(kPVAnnotationAddedNotification, QVariant::fromValue(annotation));
    return true;
}

// Returns the pages cached so far, side file included; a page of the PDF that nobody has asked for
// is absent. The map and lists are copies, so the caller can walk them without the lock, but the
// annotations in them are the cached ones.
PVAnnotationsByPageIndex PVFileAnnotationProvider::annotations() const
{
    ensureSideFileLoaded();
    std::lock_guard guard(m_cacheLock);
    PVAnnotationsByPageIndex pages;
    for (auto it = m_annotationCache.cbegin(); it != m_annotationCache.cend(); ++it)
        pages.insert(it.key(), it.value());
    return pages;
}

// Gathers changed annotations from the cache without loading anything, since a page that is not
// cached has no change to report. Pages with nothing dirty are left out, so an empty map means
// there is nothing to save.
PVAnnotationsByPageIndex PVFileAnnotationProvider::dirtyAnnotations() const
{
    std::lock_guard guard(m_cacheLock);
    PVAnnotationsByPageIndex pages;
    for (auto it = m_annotationCache.cbegin(); it != m_annotationCache.cend(); ++it) {
        QList<PVAnnotationRef> dirty;
        for (const PVAnnotationRef &annotation : it.value()) {
            if (annotation->isDirty())
                dirty << annotation;
        }
        if (!dirty.isEmpty())
            pages.insert(it.key(), dirty);
    }
    return pages;
}

// Takes annotations marked deleted out of the cache and returns how many went. A page that loses
// its last one keeps an empty entry. That matters: without the entry the page would be parsed
// again and the PDF's annotations would return, and writeSideFileWithError stores the empty list
// for the same reason.
qsizetype PVFileAnnotationProvider::removeDeletedAnnotations()
{
    std::lock_guard guard(m_cacheLock);
    qsizetype removed = 0;
    for (auto it = m_annotationCache.begin(); it != m_annotationCache.end(); ++it)
        removed += it.value().removeIf([](const PVAnnotationRef &annotation) { return annotation->isDeleted(); });
    PVLog(QStringLiteral("Removed %1 deleted annotations.").arg(removed));
    return removed;
}

// Ties annotations that did not come from parseAnnotationsForPage to their page and provider. For
// a link with a URL action the URL is worked out again with this provider's parser, and the link
// type is decided anew when that call returns true.
void PVFileAnnotationProvider::updateAnnotationsPageAndDocumentReference(const QList<PVAnnotationRef> &annotations, quint64 page,
                                                                          const std::shared_ptr<PVDocumentProvider> &provider)
{
    for (const PVAnnotationRef &annotation : annotations) {
        annotation->setPage(page);
        annotation->setDocumentProvider(provider);
        const auto link = std::dynamic_pointer_cast<PVLinkAnnotation>(annotation);
        if (!link || !provider || !link->action() || link->action()->type() != PVActionTypeURL)
            continue;
        if (std::static_pointer_cast<PVActionURL>(link->action())->updateURLWithAnnotationParser(provider->annotationParser()))
            link->updateLinkTypeForCurrentAction();
    }
}

// Replaces what the cache holds for a page. An empty list means the page has no annotations; no
// list at all forgets the page, and the next annotationsForPage parses it from the PDF again. No
// notification is posted here.
void PVFileAnnotationProvider::setAnnotations(const std::optional<QList<PVAnnotationRef>> &annotations, quint64 page)
{
    if (annotations)
        updateAnnotationsPageAndDocumentReference(*annotations, page, m_documentProvider.lock());
    std::lock_guard guard(m_cacheLock);
    if (annotations)
        m_annotationCache.insert(page, *annotations);
    else
        m_annotationCache.remove(page);
}

// The side file is loaded first so that its one automatic load is used up. Otherwise the next
// access would fill the cache from it again; as it is, pages asked for after this are parsed from
// the PDF.
void PVFileAnnotationProvider::clearCache()
{
    ensureSideFileLoaded();
    std::lock_guard guard(m_cacheLock);
    m_annotationCache.clear();
}

// ---- Side file ------------------------------------------------------------------------------------

QString PVFileAnnotationProvider::annotationsPath() const
{
    // A path set by the caller wins over the document's data folder. The result is empty when
    // there is neither, and both reading and writing treat an empty path as a failure.
    QString chosen;
    {
        std::lock_guard guard(m_cacheLock);
        chosen = m_annotationsPath;
    }
    const auto provider = m_documentProvider.lock();
    PVDocument *document = provider ? provider->document() : nullptr;
    const QString folder = document ? document->dataFolderPath() : QString();
    if (!chosen.isEmpty())
        return chosen;
    if (folder.isEmpty())
        return {};
    // "annotations.zazuveda" holds the marks of the document's first file only: the other files
    // reading it would show the first one's marks and overwrite them on saving.
    const qint64 index = std::max<qint64>(0, document->documentProviders().indexOf(provider));
    const QString shared = QDir(folder).filePath(QStringLiteral("annotations.zazuveda"));
    // The first file uses the shared name only if that file exists, else a numbered one: index 0
    // gives "annotations_0.zazuveda", index 2 "annotations_2.zazuveda". A provider that is not in
    // the document's list (index -1) counts as the first. Since existence is tested at each call,
    // the path can change when the shared file is removed.
    if (index == 0 && QFileInfo::exists(shared))
        return shared;
    return QDir(folder).filePath(QStringLiteral("annotations_%1.zazuveda").arg(index));
}

// Switches to another side file and loads it at once. The cache is emptied first, changed
// annotations included, so pages not in the new file come from the PDF again. Setting the same
// path does nothing.
void PVFileAnnotationProvider::setAnnotationsPath(const QString &path)
{
    {
        std::lock_guard guard(m_cacheLock);
        if (path == m_annotationsPath)
            return;
        m_annotationsPath = path;
    }
    // Taken only after the cache lock above is released. ensureSideFileLoaded holds this lock
    // while the load takes the cache lock, so asking for the two in the opposite order could leave
    // two threads waiting for each other.
    std::lock_guard loading(m_sideFileLock);
    {
        std::lock_guard guard(m_cacheLock);
        m_annotationCache.clear();
    }
    // Loaded directly, because ensureSideFileLoaded would ask for the lock already held here.
    // Setting the flag afterwards keeps the next access from loading a second time over newer
    // changes.
    tryLoadAnnotationsFromFile();
    m_sideFileLoaded = true;
}

// Loads the side file at the first access. Other threads wait on the lock until the load is
// finished, so none sees a half-filled cache and parses a page the side file holds.
void PVFileAnnotationProvider::ensureSideFileLoaded() const
{
    std::lock_guard loading(m_sideFileLock);
    if (m_sideFileLoaded)
        return;
    // Set before the attempt and whatever its outcome: a file that is missing or damaged is not
    // tried again at every access.
    m_sideFileLoaded = true;
    tryLoadAnnotationsFromFile();
}

bool PVFileAnnotationProvider::tryLoadAnnotationsFromFile() const
{
    // A missing side file is the normal case of a new document: nothing is reported.
    OVError error;
    const std::optional<PVAnnotationsByPageIndex> pages = loadAnnotationsWithError(&error);
    // No pages and no error means the save mode does not use the side file, which counts as
    // success. After a real error the answer is false, and in both cases the cache stays as it
    // was.
    if (!pages)
        return error.domain().isEmpty();
    std::lock_guard guard(m_cacheLock);
    m_annotationCache.clear();
    for (auto it = pages->cbegin(); it != pages->cend(); ++it)
        m_annotationCache.insert(it.key(), it.value());
    return true;
}

// Reads and decodes the side file into new annotation objects without touching the cache, so
// dropSideFilePages can use it too. The file is a property list {"root": {"0": [archive, ...],
// "3": [...]}}, keyed by page index. One damaged entry fails the whole load; no partial result is
// returned.
std::optional<PVAnnotationsByPageIndex> PVFileAnnotationProvider::loadAnnotationsWithError(OVError *error) const
{
    if (!shouldLoadSaveAnnotationExternally())
        return std::nullopt;
    const QString path = annotationsPath();
    QFile file(path);
    // This failure sets the error but logs nothing, as a missing file is normal. Damaged content
    // goes through the lambda below, which does log.
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        const OVError readError(OVError::appDomain(), 0, QStringLiteral("The file could not be read."),
                                path.isEmpty() ? QStringLiteral("The document has no data folder.") : file.errorString());
        PVErrorWithUnderlyingError(kPVFileAnnotationProviderLoadError, QStringLiteral("Failed to load file."), &readError, error);
        return std::nullopt;
    }
    const auto failed = [error](const QString &reason) -> std::optional<PVAnnotationsByPageIndex> {
        PVLogError(QStringLiteral("Failed to load annotations: %1").arg(reason));
        PVErrorWithUnderlyingError(kPVFileAnnotationProviderLoadError, QStringLiteral("Failed to load annotations: %1").arg(reason),
                                   nullptr, error);
        return std::nullopt;
    };
    OVError readError;
    const std::optional<QVariant> plist = OVPropertyList::read(file.readAll(), &readError);
    if (!plist)
        return failed(readError.title());
    const QVariant root = plist->toMap().value(QStringLiteral("root"));
    if (plist->typeId() != QMetaType::QVariantMap || root.typeId() != QMetaType::QVariantMap)
        return failed(QStringLiteral("the root is not a dictionary"));
    const auto provider = m_documentProvider.lock();
    // The document's own annotation classes decode in place of the framework's.
    PVDocument *document = provider ? provider->document() : nullptr;
    const PVOverrideClassNames substitutes = document ? document->overrideClassNames() : PVOverrideClassNames();
    PVAnnotationsByPageIndex pages;
    const QVariantMap stored = root.toMap();
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        bool isNumber = false;
        // The key must be a whole number: "12" is page 12, while "12a" or a negative number fails
        // the load.
        const quint64 page = it.key().toULongLong(&isNumber);
        if (!isNumber || it.value().typeId() != QMetaType::QVariantList)
            return failed(QStringLiteral("page entry \"%1\" is damaged").arg(it.key()));
        QList<PVAnnotationRef> list;
        for (const QVariant &item : it.value().toList()) {
            OVError decodeError;
            std::unique_ptr<PVModel> model = PVModel::modelWithArchivedData(item.toByteArray(), QStringLiteral("PVAnnotation"), &decodeError,
                                                                            substitutes);
            // The type is checked while the unique_ptr still owns the model, so one that is no
            // annotation is freed on the early return. Only then does ownership pass to the shared
            // reference.
            auto *annotation = dynamic_cast<PVAnnotation *>(model.get());
            if (!annotation)
                return failed(QStringLiteral("an annotation of page %1 is damaged (%2)").arg(page).arg(decodeError.title()));
            model.release();
            PVAnnotationRef ref(annotation);
            ref->setPage(page);
            ref->setDocumentProvider(provider);
            // Done after the page and provider are set, so that loading does not leave the
            // annotation looking changed or with a new modification time.
            pvFileAnnotationProviderMarkClean(ref);
            list << ref;
        }
        pages.insert(page, list);
    }
    return pages;
}

// Writes every cached page to the side file, replacing its contents, and leaves out deleted
// annotations. A page with none left is stored as an empty list, so that it loads as empty instead
// of falling back to the PDF. The annotations are not marked clean here; the caller does that
// after success.
bool PVFileAnnotationProvider::writeSideFileWithError(OVError *error)
{
    const QString path = annotationsPath();
    const PVAnnotationsByPageIndex cached = annotations();
    QVariantMap pages;
    OVError writeError;
    for (auto it = cached.cbegin(); it != cached.cend() && writeError.domain().isEmpty(); ++it) {
        QVariantList items;
        for (const PVAnnotationRef &annotation : it.value()) {
            if (annotation->isDeleted())
                continue;
            // An empty archive counts as a failure even if no error was set, and an error is then
            // made up for it. The outer loop stops on that error too, so an incomplete set of
            // pages does not reach the disk.
            const QByteArray archive = annotation->archivedData(&writeError);
            if (archive.isEmpty()) {
                if (writeError.domain().isEmpty())
                    writeError = OVError(OVError::appDomain(), 0, QStringLiteral("An annotation could not be archived."));
                break;
            }
            items << archive;
        }
        pages.insert(QString::number(it.key()), items);
    }
    // The property list is written beside the file and renamed over it: a failed or cut write
    // leaves the previous side file as it was.
    if (writeError.domain().isEmpty()) {
        if (path.isEmpty())
            writeError = OVError(OVError::appDomain(), 0, QStringLiteral("The document has no data folder."));
        else if (OVPropertyList::writeFile(QVariantMap{{QStringLiteral("root"), pages}}, path, OVPropertyList::Format::Binary, &writeError))
            return true;
    }
    // All failures end here: an archive that failed, no path, or a write that failed. The caller
    // gets one write error with the cause beneath it.
    PVLogError(QStringLiteral("Failed to write annotations to %1: %2").arg(path, writeError.title()));
    PVErrorWithUnderlyingError(kPVFileAnnotationProviderWriteError,
                               QStringLiteral("Failed to write annotations: %1").arg(writeError.title()), &writeError, error);
    return false;
}

// Takes pages just written into the PDF out of the side file. It works on a fresh read of the
// file, not on the cache, so the other pages keep what was last stored for them. With pages 0 and
// 4 stored and page 4 saved, the file is rewritten with page 0 alone. Problems are only logged, as
// the save into the PDF has already succeeded.
void PVFileAnnotationProvider::dropSideFilePages(const PVAnnotationsByPage &pages)
{
    OVError error;
    std::optional<PVAnnotationsByPageIndex> stored = loadAnnotationsWithError(&error);
    if (!stored) {
        PVLogWarning(QStringLiteral("The side file could not be read to drop the saved pages: %1").arg(error.title()));
        return;
    }
    qsizetype dropped = 0;
    for (const auto &[page, annotations] : pages)
        dropped += stored->remove(page);
    // None of the saved pages was in the side file, so it is left as it is.
    if (dropped == 0)
        return;
    const QString path = annotationsPath();
    // With no page left the file itself is removed, so the next load does not find an empty one.
    if (stored->isEmpty()) {
        QFile::remove(path);
        return;
    }
    QVariantMap root;
    for (auto it = stored->cbegin(); it != stored->cend(); ++it) {
        QVariantList items;
        for (const PVAnnotationRef &annotation : it.value())
            items << annotation->archivedData();
        root.insert(QString::number(it.key()), items);
    }
    OVError writeError;
    if (!OVPropertyList::writeFile(QVariantMap{{QStringLiteral("root"), root}}, path, OVPropertyList::Format::Binary, &writeError))
        PVLogWarning(QStringLiteral("The side file could not drop the saved pages: %1").arg(writeError.title()));
}

// Tries to write into the PDF when the mode and the file allow it, and turns to the side file when
// that was not done or failed. In mode 0, or mode 2 with a file that cannot take an update,
// neither step runs, and the answer is false with no error set.
bool PVFileAnnotationProvider::saveAnnotationsWithError(OVError *error)
{
    const auto provider = m_documentProvider.lock();
    if (!provider) {
        PVLogWarning(QStringLiteral("No document provider attached."));
        return false;
    }
    // The marks stored in the side file must be in the cache before it is rewritten from there;
    // otherwise they would be lost from it.
    ensureSideFileLoaded();
    const bool canEmbed = provider->canEmbedAnnotations();
    PVLogVerbose(QStringLiteral("saving annotations. annotationSaveMode:%1 should embed:%2, can embed:%3")
                     .arg(saveMode())
                     .arg(int(shouldEmbedAnnotations()))
                     .arg(int(canEmbed)));
    // Holds the latest error even if the save succeeds in the end. When writing into the PDF fails
    // and the side file takes the changes, the caller gets true together with the error of the
    // first attempt.
    OVError kept;
    bool saved = false;
    if (shouldEmbedAnnotations() && canEmbed) {
        PVAnnotationsByPage pages;
        const PVAnnotationsByPageIndex cached = annotations();
        for (auto it = cached.cbegin(); it != cached.cend(); ++it) {
            // Only pages with a change go into the update (with all their annotations, whose
            // places may move); a save without changes appends nothing.
            if (std::none_of(it.value().cbegin(), it.value().cend(), [](const PVAnnotationRef &annotation) { return annotation->isDirty(); }))
                continue;
            QList<std::shared_ptr<PVSavableAnnotation>> list;
            for (const PVAnnotationRef &annotation : it.value())
                list << annotation;
            pages.append({it.key(), list});
        }
        // No changed page counts as saved, so the parser is not called and, in mode 3, the side
        // file is not rewritten either.
        saved = pages.isEmpty() || provider->documentParser()->saveAnnotations(pages, &kept);
        // Mode 3: pages now in the file leave the side file, which would otherwise stand in for
        // them when the document is opened again (a deletion coming back, a new mark hidden).
        if (saved && !pages.isEmpty() && shouldLoadSaveAnnotationExternally() && QFileInfo::exists(annotationsPath()))
            dropSideFilePages(pages);
    }
    // Modes 1 and 3: the side file, also when the file cannot take an update (appending to an
    // encrypted file would corrupt it).
    if (!saved && shouldLoadSaveAnnotationExternally()) {
        if (PVDocument *document = provider->document()) {
            OVError folderError;
            // A folder that cannot be made does not stop the save: the path may be one the caller
            // set elsewhere, so the write below decides.
            if (!document->ensureDataDirectoryExistsWithError(&folderError))
                kept = folderError;
        }
        removeDeletedAnnotations();
        OVError writeError;
        saved = writeSideFileWithError(&writeError);
        if (saved) {
            // Everything cached is in the side file now.
            const PVAnnotationsByPageIndex cached = annotations();
            // The side file holds all cached pages, not just the changed ones, so all of them are
            // marked clean; their modification times are kept.
            for (const QList<PVAnnotationRef> &list : cached)
                for (const PVAnnotationRef &annotation : list)
                    pvFileAnnotationProviderMarkClean(annotation);
        } else {
            kept = writeError;
        }
    }
    if (!saved) {
        PVLogWarning(QStringLiteral("Saving annotations failed. (error: %1)").arg(kept.title()));
        if (!kept.domain().isEmpty())
            OVError::fail(error, kept);
        return false;
    }
    // Deleted annotations leave the cache only now on the way through the PDF: they had to stay
    // until the update was written, since their dirty flag is what brought the page into it.
    removeDeletedAnnotations();
    if (!kept.domain().isEmpty())
        OVError::fail(error, kept);
    return true;
}

// ---- Parser -------------------------------------------------------------------------------------

namespace {

// The annotation store of a provider, of the class its document names for it.
std::shared_ptr<PVFileAnnotationProvider> pvAnnotationParserMakeStore(const std::shared_ptr<PVDocumentProvider> &documentProvider)
{
    // A replacement class comes from the document. Without a document, or when no instance is
    // made, the framework's own store is used, so the result is not null.
    std::unique_ptr<PVFileAnnotationProvider> store;
    if (PVDocument *document = documentProvider ? documentProvider->document() : nullptr)
        store = document->createOverriddenInstance<PVFileAnnotationProvider, std::shared_ptr<PVDocumentProvider>>(
            QStringLiteral("PVFileAnnotationProvider"), documentProvider);
    if (!store)
        store = std::make_unique<PVFileAnnotationProvider>(documentProvider);
    return std::shared_ptr<PVFileAnnotationProvider>(std::move(store));
}

} // namespace

PVAnnotationParser::PVAnnotationParser(const std::shared_ptr<PVDocumentProvider> &documentProvider)
    : m_documentProvider(documentProvider), m_fileAnnotationProvider(pvAnnotationParserMakeStore(documentProvider)),
      m_fileTypeTranslationTable(defaultFileTypeTranslationTable())
{
    // The store is installed like any other provider, which also makes this parser its delegate if
    // it takes one.
    setAnnotationProviders({m_fileAnnotationProvider});
    // The callback holds a plain pointer to this parser, so the destructor has to remove the
    // observer.
    m_observerToken = OVNotificationCenter::defaultCenter()->addObserver(
        nullptr, kPVAnnotationChangedNotification, [this](const OVNotification &note) { annotationsChanged(note.value, note.userInfo); });
}

PVAnnotationParser::~PVAnnotationParser()
{
    // Removed first, so that no change is delivered to a parser being taken apart.
    OVNotificationCenter::defaultCenter()->removeObserver(m_observerToken);
    for (const auto &provider : annotationProviders()) {
        // The delegate is cleared only if it is still this parser: a provider handed to another
        // parser meanwhile keeps the new one.
        if ((provider->capabilities() & PVAnnotationProvider::TakesDelegate) && provider->providerDelegate() == this)
            provider->setProviderDelegate(nullptr);
    }
}

// Starts over with a new store for the new provider. The whole provider list is replaced, so
// providers set by a caller must be set again, and what the old store had cached does not move
// over.
void PVAnnotationParser::setDocumentProvider(const std::shared_ptr<PVDocumentProvider> &documentProvider)
{
    m_documentProvider = documentProvider;
    m_fileAnnotationProvider = pvAnnotationParserMakeStore(documentProvider);
    setAnnotationProviders({m_fileAnnotationProvider});
}

// Returns a copy, so callers can loop over the providers without holding the lock and a provider
// may call back into this parser.
QList<std::shared_ptr<PVAnnotationProvider>> PVAnnotationParser::annotationProviders() const
{
    std::lock_guard guard(m_lock);
    return m_annotationProviders;
}

// Replaces the providers; null entries are dropped and the order is kept, as it decides who is
// asked first. New providers get this parser as delegate before the list is swapped, and old ones
// lose it afterwards, unless they are in the new list too or already have another delegate.
void PVAnnotationParser::setAnnotationProviders(const QList<std::shared_ptr<PVAnnotationProvider>> &providers)
{
    QList<std::shared_ptr<PVAnnotationProvider>> kept;
    for (const auto &provider : providers) {
        if (!provider)
            continue;
        if (provider->capabilities() & PVAnnotationProvider::TakesDelegate)
            provider->setProviderDelegate(this);
        kept << provider;
    }
    QList<std::shared_ptr<PVAnnotationProvider>> old;
    {
        std::lock_guard guard(m_lock);
        old = std::exchange(m_annotationProviders, kept);
    }
    for (const auto &provider : std::as_const(old)) {
        if (!kept.contains(provider) && (provider->capabilities() & PVAnnotationProvider::TakesDelegate) && provider->providerDelegate() == this)
            provider->setProviderDelegate(nullptr);
    }
}

// Joins the annotations of all providers in list order. The mask is a set of type bits: an
// annotation stays if its type shares at least one bit with it, so a mask of 0 returns none.
QList<PVAnnotationRef> PVAnnotationParser::annotationsForPage(quint64 page, quint64 typeMask)
{
    QList<PVAnnotationRef> annotations;
    for (const auto &provider : annotationProviders())
        annotations += provider->annotationsForPage(page);
    if (typeMask != PVAnnotationTypeAll)
        annotations.removeIf([typeMask](const PVAnnotationRef &annotation) { return (annotation->type() & typeMask) == 0; });
    const auto provider = m_documentProvider.lock();
    // Set for every provider's annotations, since one supplied by a caller may not know the
    // document provider, and didChangeAnnotation ignores annotations that do not belong to the
    // document.
    for (const PVAnnotationRef &annotation : std::as_const(annotations))
        annotation->setDocumentProvider(provider);
    return annotations;
}

// Goes through annotationsForPage for each page, so pages not yet cached are loaded, which can
// take long in a large document. Pages without a match are left out of the map.
PVAnnotationsByPageIndex PVAnnotationParser::allAnnotationsOfType(quint64 typeMask)
{
    PVAnnotationsByPageIndex pages;
    const auto provider = m_documentProvider.lock();
    if (!provider)
        return pages;
    const quint64 count = provider->pageCount();
    for (quint64 page = 0; page < count; ++page) {
        const QList<PVAnnotationRef> annotations = annotationsForPage(page, typeMask);
        if (!annotations.isEmpty())
            pages.insert(page, annotations);
    }
    return pages;
}

// One provider that has not loaded the page makes the answer false. Providers that cannot tell are
// passed over, so with none that can the answer is true.
bool PVAnnotationParser::hasLoadedAnnotationsForPage(quint64 page) const
{
    for (const auto &provider : annotationProviders()) {
        if ((provider->capabilities() & PVAnnotationProvider::AnswersHasLoaded) && !provider->hasLoadedAnnotationsForPage(page))
            return false;
    }
    return true;
}

// The first provider with a non-empty answer decides; otherwise the default for the kind is used.
// The document's class replacements are applied last, so they also affect a name a provider gave.
QString PVAnnotationParser::annotationViewClassForAnnotation(const PVAnnotation &annotation) const
{
    QString viewClass;
    for (const auto &provider : annotationProviders()) {
        if (provider->capabilities() & PVAnnotationProvider::AnswersViewClass) {
            viewClass = provider->annotationViewClassForAnnotation(annotation);
            if (!viewClass.isEmpty())
                break;
        }
    }
    if (viewClass.isEmpty())
        viewClass = defaultAnnotationViewClassForAnnotation(annotation);
    if (viewClass.isEmpty())
        return viewClass;
    const auto provider = m_documentProvider.lock();
    PVDocument *document = provider ? provider->document() : nullptr;
    return document ? PVClassForClassInDictionary(viewClass, document->overrideClassNames()) : viewClass;
}

QString PVAnnotationParser::defaultAnnotationViewClassForAnnotation(const PVAnnotation &annotation)
{
    if (const auto *link = dynamic_cast<const PVLinkAnnotation *>(&annotation)) {
        // A link shown as a plain link view is treated as type 1 whatever its own type is. A video
        // link (3) that opens modally thus gets PVLinkAnnotationView, not the video view.
        const int index = link->showAsLinkView() ? 1 : link->linkType();
        switch (index) {
        case 0: case 1: case 2: case 8: return QStringLiteral("PVLinkAnnotationView");
        case 3: case 5: return QStringLiteral("PVVideoAnnotationView");
        case 4: return QStringLiteral("PVYouTubeAnnotationView");
        case 6: return QStringLiteral("PVImageAnnotationView");
        case 7: return QStringLiteral("PVWebAnnotationView");
        default:
            PVLogVerbose(QStringLiteral("Annotation %1 not handled.").arg(annotation.description()));
            return {};
        }
    }
    if (annotation.type() == PVAnnotationTypeNote)
        return QStringLiteral("PVNoteAnnotationView");
    if (annotation.type() == PVAnnotationTypeFreeText)
        return QStringLiteral("PVFreeTextAnnotationView");
    return QStringLiteral("PVHostingAnnotationView");
}

// The first provider that accepts the annotations takes them all, and later ones are not asked.
// The page and document provider are set beforehand, so they stay set even when nobody accepts and
// the answer is false.
bool PVAnnotationParser::addAnnotations(const QList<PVAnnotationRef> &annotations, quint64 page)
{
    const auto provider = m_documentProvider.lock();
    for (const PVAnnotationRef &annotation : annotations) {
        annotation->setPage(page);
        annotation->setDocumentProvider(provider);
    }
    for (const auto &store : annotationProviders()) {
        if ((store->capabilities() & PVAnnotationProvider::AnswersAdd) && store->addAnnotations(annotations, page))
            return true;
    }
    return false;
}

PVAnnotationsByPageIndex PVAnnotationParser::dirtyAnnotations() const
{
    PVAnnotationsByPageIndex merged;
    for (const auto &provider : annotationProviders()) {
        if (!(provider->capabilities() & PVAnnotationProvider::AnswersDirty))
            continue;
        const PVAnnotationsByPageIndex pages = provider->dirtyAnnotations();
        // Two providers may have changes on the same page; their lists are joined, not replaced.
        for (auto it = pages.cbegin(); it != pages.cend(); ++it)
            merged[it.key()] += it.value();
    }
    return merged;
}

// Asks every provider that can save, even after one has failed, and succeeds only if all of them
// did. The caller's error is reset first, so an old one is not mistaken for a result of this call.
bool PVAnnotationParser::saveAnnotationsWithError(OVError *error)
{
    if (error)
        *error = OVError();
    bool saved = true;
    // Tells "nobody could save" from "all saved". With no saving provider the result is still true
    // if nothing is dirty, and an error if something is.
    bool asked = false;
    for (const auto &provider : annotationProviders()) {
        if (!(provider->capabilities() & PVAnnotationProvider::AnswersSave))
            continue;
        asked = true;
        OVError providerError;
        const bool ok = provider->saveAnnotationsWithError(&providerError);
        saved = saved && ok;
        if (!saved && !providerError.domain().isEmpty()) {
            PVLogWarning(QStringLiteral("Saving returned following error: %1").arg(providerError.title()));
            OVError::fail(error, providerError);
        }
    }
    // Changes no one can save are not saved: that is no success.
    if (!asked && !dirtyAnnotations().isEmpty()) {
        PVLogWarning(QStringLiteral("Saving returned following error: no annotation provider can save the changed annotations."));
        PVError(kPVAnnotationParserNoSavingProviderError, QStringLiteral("No annotation provider can save the changed annotations."), error);
        return false;
    }
    return saved;
}

// Maps file extensions to the link types of PVLinkAnnotation: "pdf" is 2 (another document), "mp4"
// 3 (video), "mp3" 5 (audio), "png" 6 (image). The keys are lower case. The table is built once,
// at the first call, and each parser starts with a copy it can replace.
const QHash<QString, int> &PVAnnotationParser::defaultFileTypeTranslationTable()
{
    static const QHash<QString, int> table = [] {
        QHash<QString, int> types{{QStringLiteral("pdf"), 2}};
        for (const char *extension : {"m3u8", "mov", "mpg", "avi", "m4v", "mp4"})
            types.insert(QString::fromLatin1(extension), 3);
        for (const char *extension : {"mp3", "mpa", "m4a", "aif", "aiff", "aifc", "caf"})
            types.insert(QString::fromLatin1(extension), 5);
        for (const char *extension : {"jpg", "jpeg", "tif", "tiff", "png", "gif", "cur", "bmp", "bmpf", "ico", "xbm"})
            types.insert(QString::fromLatin1(extension), 6);
        return types;
    }();
    return table;
}

QHash<QString, int> PVAnnotationParser::fileTypeTranslationTable() const
{
    std::lock_guard guard(m_lock);
    return m_fileTypeTranslationTable;
}

void PVAnnotationParser::setFileTypeTranslationTable(const QHash<QString, int> &table)
{
    std::lock_guard guard(m_lock);
    if (table == m_fileTypeTranslationTable)
        return;
    m_fileTypeTranslationTable = table;
    // The list of media extensions is derived from the table, so it is dropped here and built
    // again when next asked for. An equal table returns earlier and keeps it.
    m_mediaFileTypes.reset();
}

// Lists the extensions mapped to video (3) or audio (5), worked out at the first call and kept
// until the table changes. The order is that of a hash and must not be relied on.
QStringList PVAnnotationParser::mediaFileTypes() const
{
    std::lock_guard guard(m_lock);
    if (!m_mediaFileTypes) {
        QStringList types;
        for (auto it = m_fileTypeTranslationTable.cbegin(); it != m_fileTypeTranslationTable.cend(); ++it)
            if (it.value() == 3 || it.value() == 5)
                types << it.key();
        m_mediaFileTypes = types;
    }
    return *m_mediaFileTypes;
}

// Announces changed annotations and brings the displayed pages up to date. Each annotation is
// paired with its original by position, so the lists must be equally long; an empty list of
// originals means each annotation is its own original. Without a controller showing the document
// nothing happens, the notification included.
void PVAnnotationParser::updateAnnotations(const QList<PVAnnotationRef> &annotations, const QList<PVAnnotationRef> &originalAnnotations,
                                           bool animated)
{
    const QList<PVAnnotationRef> originals = originalAnnotations.isEmpty() ? annotations : originalAnnotations;
    if (originals.size() != annotations.size()) {
        PVLogWarning(QStringLiteral("Mismatch between annotations and originalAnnotation. Need to be the same amount of items!"));
        return;
    }
    // The work captures copies and a weak reference, not this parser, because it may run later
    // from the event loop, when the parser or the document may be gone.
    const std::weak_ptr<PVDocumentProvider> weakProvider = m_documentProvider;
    const auto update = [weakProvider, annotations, originals, animated] {
        const auto provider = weakProvider.lock();
        PVDocument *document = provider ? provider->document() : nullptr;
        auto *screen = document ? dynamic_cast<PVAnnotationViewUpdating *>(document->displayingPdfController()) : nullptr;
        if (!screen)
            return;
        for (qsizetype i = 0; i < annotations.size(); ++i) {
            const PVAnnotationRef &annotation = annotations.at(i);
            const PVAnnotationRef &original = originals.at(i);
            QVariantMap userInfo;
            if (original)
                userInfo.insert(kPVAnnotationChangedNotificationOriginalAnnotationKey, QVariant::fromValue(original));
            // Sent before the views are touched. This parser hears it too, and annotationsChanged
            // passes it on to the providers.
            OVNotificationCenter::defaultCenter()->postNotificationWithValue(kPVAnnotationChangedNotification,
                                                                             QVariant::fromValue(annotation), userInfo);
            // An annotation that is no overlay is part of the page's drawing, so its page view is
            // updated. An overlay has its own view, which is exchanged only if the annotation is
            // another object than the original; a deleted one loses the old view and gets no new
            // one.
            if (!annotation->isOverlay()) {
                screen->updatePageViewForAnnotation(annotation);
            } else if (annotation != original) {
                if (original)
                    screen->removeAnnotationView(original, animated);
                if (!annotation->isDeleted())
                    screen->addAnnotationView(annotation, animated);
            }
        }
    };
    QCoreApplication *application = QCoreApplication::instance();
    // Views are touched on the application's thread: a call from there runs at once, one from
    // another thread is queued and returns before the update is done. Without an application
    // object the update runs right here.
    if (!application || QThread::currentThread() == application->thread())
        update();
    else
        QMetaObject::invokeMethod(application, update, Qt::QueuedConnection);
}

// Unpacks the notification. A value that is not an annotation comes out null and is ignored; a
// missing original or key path list becomes null or empty, which didChangeAnnotation accepts.
void PVAnnotationParser::annotationsChanged(const QVariant &value, const QVariantMap &userInfo)
{
    const PVAnnotationRef annotation = value.value<PVAnnotationRef>();
    if (!annotation)
        return;
    didChangeAnnotation(annotation, userInfo.value(kPVAnnotationChangedNotificationOriginalAnnotationKey).value<PVAnnotationRef>(),
                        userInfo.value(kPVAnnotationChangedNotificationKeyPathKey).toStringList(), userInfo);
}

void PVAnnotationParser::didChangeAnnotation(const PVAnnotationRef &annotation, const PVAnnotationRef &originalAnnotation,
                                             const QStringList &keyPaths, const QVariantMap &options)
{
    const auto provider = m_documentProvider.lock();
    PVDocument *document = provider ? provider->document() : nullptr;
    // Changes of other documents arrive here too, as the notification is not tied to one parser.
    // With two documents open, this check keeps a change in one from the providers of the other.
    if (!annotation || !document || annotation->document() != document)
        return;
    // Without an original the annotation was changed in place and stands for both, so providers
    // are not handed a null one.
    const PVAnnotationRef original = originalAnnotation ? originalAnnotation : annotation;
    for (const auto &store : annotationProviders()) {
        if (store->capabilities() & PVAnnotationProvider::AnswersChanges)
            store->didChangeAnnotation(annotation, original, keyPaths, options);
    }
}
