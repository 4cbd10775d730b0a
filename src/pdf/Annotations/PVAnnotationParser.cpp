#include "pdf/Annotations/PVAnnotationParser.h"

#include "pdf/Annotations/PVAnnotationKinds.h"
#include "pdf/Model/PVAction.h"
#include "pdf/Model/PVDocumentParser.h"
#include "platform/pdf/OVPDFDocumentRef.h"
#include "pdf/PVDocument.h"
#include "pdf/PVDocumentProvider.h"
#include "pdf/PVGlobals.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/pdf/OVPDFObject.h"

#include <QDateTime>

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
    const OVPDFObject annots = pageRef.page.dictionaryValue("Annots");
    const qint64 count = annots.type() == OVPDFObjectType::Array ? annots.count().value_or(0) : 0;
    QList<std::shared_ptr<PVActionGoTo>> named;
    QList<std::shared_ptr<PVLinkAnnotation>> links;
    for (qint64 i = 0; i < count; ++i) {
        const OVPDFObject dictionary = annots.arrayItem(i);
        if (dictionary.type() != OVPDFObjectType::Dictionary)
            continue;
        // The popup is found by its place in /Annots; the array goes along for that only.
        const PVAnnotationRef annotation = PVAnnotationWithDictionary(dictionary, annots, document.get());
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
    {
        std::lock_guard guard(m_cacheLock);
        for (const PVAnnotationRef &annotation : annotations) {
            if (annotation->user().isEmpty() && !m_defaultAnnotationUsername.isEmpty())
                annotation->setUser(m_defaultAnnotationUsername);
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
    std::lock_guard guard(m_cacheLock);
    m_annotationCache.clear();
}

bool PVFileAnnotationProvider::saveAnnotationsWithError(OVError *error)
{
    const auto provider = m_documentProvider.lock();
    if (!provider) {
        PVLogWarning(QStringLiteral("No document provider attached."));
        return false;
    }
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
    // The side file of modes 1 and 3 is not written yet; those modes count as saved without it,
    // so a file that cannot take an update (an encrypted one) is never appended to.
    if (!saved && shouldLoadSaveAnnotationExternally())
        saved = true;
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

PVAnnotationParser::PVAnnotationParser(const std::shared_ptr<PVDocumentProvider> &documentProvider)
    : m_documentProvider(documentProvider),
      m_fileAnnotationProvider(std::make_unique<PVFileAnnotationProvider>(documentProvider))
{
}

void PVAnnotationParser::setDocumentProvider(const std::shared_ptr<PVDocumentProvider> &documentProvider)
{
    m_documentProvider = documentProvider;
    m_fileAnnotationProvider = std::make_unique<PVFileAnnotationProvider>(documentProvider);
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
