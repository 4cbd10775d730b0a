#include "pdf/Annotations/PVAnnotationParser.h"

#include "pdf/Annotations/PVAnnotationKinds.h"
#include "pdf/Model/PVAction.h"
#include "pdf/Model/PVDocumentParser.h"
#include "platform/pdf/OVPDFDocumentRef.h"
#include "pdf/PVDocument.h"
#include "pdf/PVDocumentProvider.h"
#include "pdf/PVGlobals.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/foundation/OVPropertyList.h"
#include "platform/pdf/OVPDFObject.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Error codes of the side file.
const int kPVFileAnnotationProviderLoadError = 400;
const int kPVFileAnnotationProviderWriteError = 410;

// Marks an annotation as matching what was stored, keeping the time it was last changed.
void pvFileAnnotationProviderMarkClean(const PVAnnotationRef &annotation)
{
    const QDateTime modified = annotation->lastModified();
    annotation->setDirty(false);
    annotation->setLastModified(modified);
}

} // namespace

// ---- File annotation provider ---------------------------------------------------------------------

PVFileAnnotationProvider::PVFileAnnotationProvider(const std::shared_ptr<PVDocumentProvider> &documentProvider)
    : m_documentProvider(documentProvider)
{
    PVRegisterAnnotationClasses();
}

qint64 PVFileAnnotationProvider::saveMode() const
{
    const auto provider = m_documentProvider.lock();
    PVDocument *document = provider ? provider->document() : nullptr;
    return document ? document->annotationSaveMode() : 0;
}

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

QList<PVAnnotationRef> PVFileAnnotationProvider::annotationsForPage(quint64 page)
{
    const auto provider = m_documentProvider.lock();
    if (!provider) {
        PVLogWarning(QStringLiteral("No document provider attached."));
        return {};
    }
    ensureSideFileLoaded();
    {
        std::lock_guard guard(m_cacheLock);
        const auto cached = m_annotationCache.constFind(page);
        if (cached != m_annotationCache.constEnd())
            return *cached;
    }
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

bool PVFileAnnotationProvider::hasLoadedAnnotationsForPage(quint64 page) const
{
    std::lock_guard guard(m_cacheLock);
    return m_annotationCache.contains(page);
}

QList<PVAnnotationRef> PVFileAnnotationProvider::parseAnnotationsForPage(quint64 page, const std::shared_ptr<PVDocumentProvider> &provider)
{
    PVLogVerbose(QStringLiteral("fetching annotations for page %1").arg(page));
    QList<PVAnnotationRef> result;
    const PVPageRef pageRef = provider->requestPageRefForPageNumber(page + 1);
    if (pageRef.isNull()) {
        provider->releasePageRef(pageRef);
        return result;
    }
    const auto document = provider->requestDocumentRefWithOwner(this);
    const PVOverrideClassNames overrides = provider->document() ? provider->document()->overrideClassNames() : PVOverrideClassNames();
    const OVPDFObject annots = pageRef.page.dictionaryValue("Annots");
    const qint64 count = annots.type() == OVPDFObjectType::Array ? annots.count().value_or(0) : 0;
    QList<std::shared_ptr<PVActionGoTo>> named;
    QList<std::shared_ptr<PVLinkAnnotation>> links;
    for (qint64 i = 0; i < count; ++i) {
        const OVPDFObject dictionary = annots.arrayItem(i);
        if (dictionary.type() != OVPDFObjectType::Dictionary)
            continue;
        // The popup is found by its place in /Annots; the array goes along for that only.
        const PVAnnotationRef annotation = PVAnnotationWithDictionary(dictionary, annots, document.get(), overrides);
        if (!annotation)
            continue;
        if (const auto link = std::dynamic_pointer_cast<PVLinkAnnotation>(annotation); link && link->action()) {
            links << link;
            const auto action = link->action();
            if (action->type() == PVActionTypeURL)
                std::static_pointer_cast<PVActionURL>(action)->updateURLWithAnnotationParser(provider->annotationParser());
            else if (action->type() == PVActionTypeGoTo && !std::static_pointer_cast<PVActionGoTo>(action)->namedDestination().isEmpty())
                named << std::static_pointer_cast<PVActionGoTo>(action);
        }
        annotation->setPage(page);
        annotation->setIndexOnPage(i);
        annotation->setDocumentProvider(provider);
        result.append(annotation);
    }
    if (!named.isEmpty() && document)
        PVActionGoTo::resolveActionsWithNamedDestinations(named, document.get());
    for (const auto &link : std::as_const(links))
        link->updateFromAction();
    provider->releaseDocumentRef(document, this);
    provider->releasePageRef(pageRef);
    for (const PVAnnotationRef &annotation : std::as_const(result))
        annotation->setDirty(false);
    return result;
}

bool PVFileAnnotationProvider::addAnnotations(const QList<PVAnnotationRef> &annotations, quint64 page)
{
    if (annotations.isEmpty())
        return true;
    annotationsForPage(page);
    const auto provider = m_documentProvider.lock();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QString user;
    {
        std::lock_guard guard(m_cacheLock);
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
            annotation->setPage(page);
            annotation->setDocumentProvider(provider);
        }
        m_annotationCache[page] += annotations;
    }
    for (const PVAnnotationRef &annotation : annotations)
        OVNotificationCenter::defaultCenter()->postNotificationWithValue(kPVAnnotationAddedNotification, QVariant::fromValue(annotation));
    return true;
}

PVAnnotationsByPageIndex PVFileAnnotationProvider::annotations() const
{
    ensureSideFileLoaded();
    std::lock_guard guard(m_cacheLock);
    PVAnnotationsByPageIndex pages;
    for (auto it = m_annotationCache.cbegin(); it != m_annotationCache.cend(); ++it)
        pages.insert(it.key(), it.value());
    return pages;
}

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

void PVFileAnnotationProvider::removeDeletedAnnotations()
{
    std::lock_guard guard(m_cacheLock);
    qsizetype removed = 0;
    for (auto it = m_annotationCache.begin(); it != m_annotationCache.end(); ++it)
        removed += it.value().removeIf([](const PVAnnotationRef &annotation) { return annotation->isDeleted(); });
    PVLog(QStringLiteral("Removed %1 deleted annotations.").arg(removed));
}

void PVFileAnnotationProvider::clearCache()
{
    ensureSideFileLoaded();
    std::lock_guard guard(m_cacheLock);
    m_annotationCache.clear();
}

// ---- Side file ------------------------------------------------------------------------------------

QString PVFileAnnotationProvider::annotationsPath() const
{
    QString chosen;
    {
        std::lock_guard guard(m_cacheLock);
        chosen = m_annotationsPath;
    }
    const auto provider = m_documentProvider.lock();
    PVDocument *document = provider ? provider->document() : nullptr;
    const QString folder = document ? document->dataFolderPath() : QString();
    const QString shared = !chosen.isEmpty() ? chosen : folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral("annotations.zazuveda"));
    if (shared.isEmpty() || QFileInfo::exists(shared))
        return shared;
    if (!chosen.isEmpty())
        return chosen;
    const qint64 index = document->documentProviders().indexOf(provider);
    return QDir(folder).filePath(QStringLiteral("annotations_%1.zazuveda").arg(index < 0 ? 0 : index));
}

void PVFileAnnotationProvider::setAnnotationsPath(const QString &path)
{
    {
        std::lock_guard guard(m_cacheLock);
        if (path == m_annotationsPath)
            return;
        m_annotationsPath = path;
    }
    std::lock_guard loading(m_sideFileLock);
    {
        std::lock_guard guard(m_cacheLock);
        m_annotationCache.clear();
    }
    tryLoadAnnotationsFromFile();
    m_sideFileLoaded = true;
}

void PVFileAnnotationProvider::ensureSideFileLoaded() const
{
    std::lock_guard loading(m_sideFileLock);
    if (m_sideFileLoaded)
        return;
    m_sideFileLoaded = true;
    tryLoadAnnotationsFromFile();
}

bool PVFileAnnotationProvider::tryLoadAnnotationsFromFile() const
{
    // A missing side file is the normal case of a new document: nothing is reported.
    OVError error;
    const std::optional<PVAnnotationsByPageIndex> pages = loadAnnotationsWithError(&error);
    if (!pages)
        return error.domain().isEmpty();
    std::lock_guard guard(m_cacheLock);
    m_annotationCache.clear();
    for (auto it = pages->cbegin(); it != pages->cend(); ++it)
        m_annotationCache.insert(it.key(), it.value());
    return true;
}

std::optional<PVAnnotationsByPageIndex> PVFileAnnotationProvider::loadAnnotationsWithError(OVError *error) const
{
    if (!shouldLoadSaveAnnotationExternally())
        return std::nullopt;
    const QString path = annotationsPath();
    QFile file(path);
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
        const quint64 page = it.key().toULongLong(&isNumber);
        if (!isNumber || it.value().typeId() != QMetaType::QVariantList)
            return failed(QStringLiteral("page entry \"%1\" is damaged").arg(it.key()));
        QList<PVAnnotationRef> list;
        for (const QVariant &item : it.value().toList()) {
            OVError decodeError;
            std::unique_ptr<PVModel> model = PVModel::modelWithArchivedData(item.toByteArray(), QStringLiteral("PVAnnotation"), &decodeError,
                                                                            substitutes);
            auto *annotation = dynamic_cast<PVAnnotation *>(model.get());
            if (!annotation)
                return failed(QStringLiteral("an annotation of page %1 is damaged (%2)").arg(page).arg(decodeError.title()));
            model.release();
            PVAnnotationRef ref(annotation);
            ref->setPage(page);
            ref->setDocumentProvider(provider);
            pvFileAnnotationProviderMarkClean(ref);
            list << ref;
        }
        pages.insert(page, list);
    }
    return pages;
}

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
    PVLogError(QStringLiteral("Failed to write annotations to %1: %2").arg(path, writeError.title()));
    PVErrorWithUnderlyingError(kPVFileAnnotationProviderWriteError,
                               QStringLiteral("Failed to write annotations: %1").arg(writeError.title()), &writeError, error);
    return false;
}

bool PVFileAnnotationProvider::saveAnnotationsWithError(OVError *error)
{
    const auto provider = m_documentProvider.lock();
    if (!provider) {
        PVLogWarning(QStringLiteral("No document provider attached."));
        return false;
    }
    ensureSideFileLoaded();
    const bool canEmbed = provider->canEmbedAnnotations();
    PVLogVerbose(QStringLiteral("saving annotations. annotationSaveMode:%1 should embed:%2, can embed:%3")
                     .arg(saveMode())
                     .arg(int(shouldEmbedAnnotations()))
                     .arg(int(canEmbed)));
    OVError kept;
    bool saved = false;
    if (shouldEmbedAnnotations() && canEmbed) {
        PVAnnotationsByPage pages;
        const PVAnnotationsByPageIndex cached = annotations();
        for (auto it = cached.cbegin(); it != cached.cend(); ++it) {
            QList<std::shared_ptr<PVSavableAnnotation>> list;
            for (const PVAnnotationRef &annotation : it.value())
                list << annotation;
            pages.append({it.key(), list});
        }
        saved = provider->documentParser()->saveAnnotations(pages, &kept);
    }
    // Modes 1 and 3: the side file, also when the file cannot take an update (appending to an
    // encrypted file would corrupt it).
    if (!saved && shouldLoadSaveAnnotationExternally()) {
        if (PVDocument *document = provider->document()) {
            OVError folderError;
            if (!document->ensureDataDirectoryExistsWithError(&folderError))
                kept = folderError;
        }
        removeDeletedAnnotations();
        OVError writeError;
        saved = writeSideFileWithError(&writeError);
        if (saved) {
            // Everything cached is in the side file now.
            const PVAnnotationsByPageIndex cached = annotations();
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
    removeDeletedAnnotations();
    if (!kept.domain().isEmpty())
        OVError::fail(error, kept);
    return true;
}

// ---- Parser -------------------------------------------------------------------------------------

namespace {

// The annotation store of a provider, of the class its document names for it.
std::unique_ptr<PVFileAnnotationProvider> pvAnnotationParserMakeStore(const std::shared_ptr<PVDocumentProvider> &documentProvider)
{
    std::unique_ptr<PVFileAnnotationProvider> store;
    if (PVDocument *document = documentProvider ? documentProvider->document() : nullptr)
        store = document->createOverriddenInstance<PVFileAnnotationProvider, std::shared_ptr<PVDocumentProvider>>(
            QStringLiteral("PVFileAnnotationProvider"), documentProvider);
    return store ? std::move(store) : std::make_unique<PVFileAnnotationProvider>(documentProvider);
}

} // namespace

PVAnnotationParser::PVAnnotationParser(const std::shared_ptr<PVDocumentProvider> &documentProvider)
    : m_documentProvider(documentProvider), m_fileAnnotationProvider(pvAnnotationParserMakeStore(documentProvider))
{
}

void PVAnnotationParser::setDocumentProvider(const std::shared_ptr<PVDocumentProvider> &documentProvider)
{
    m_documentProvider = documentProvider;
    m_fileAnnotationProvider = pvAnnotationParserMakeStore(documentProvider);
}

QList<PVAnnotationRef> PVAnnotationParser::annotationsForPage(quint64 page, quint64 typeMask)
{
    QList<PVAnnotationRef> annotations = m_fileAnnotationProvider->annotationsForPage(page);
    if (typeMask != PVAnnotationTypeAll)
        annotations.removeIf([typeMask](const PVAnnotationRef &annotation) { return (annotation->type() & typeMask) == 0; });
    const auto provider = m_documentProvider.lock();
    for (const PVAnnotationRef &annotation : std::as_const(annotations))
        annotation->setDocumentProvider(provider);
    return annotations;
}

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

bool PVAnnotationParser::addAnnotations(const QList<PVAnnotationRef> &annotations, quint64 page)
{
    const auto provider = m_documentProvider.lock();
    for (const PVAnnotationRef &annotation : annotations) {
        annotation->setPage(page);
        annotation->setDocumentProvider(provider);
    }
    return m_fileAnnotationProvider->addAnnotations(annotations, page);
}

PVAnnotationsByPageIndex PVAnnotationParser::dirtyAnnotations() const
{
    return m_fileAnnotationProvider->dirtyAnnotations();
}

bool PVAnnotationParser::saveAnnotationsWithError(OVError *error)
{
    OVError providerError;
    const bool saved = m_fileAnnotationProvider->saveAnnotationsWithError(&providerError);
    if (!providerError.domain().isEmpty()) {
        PVLogWarning(QStringLiteral("Saving returned following error: %1").arg(providerError.title()));
        OVError::fail(error, providerError);
    }
    return saved;
}
