#pragma once

#include "pdf/PVAnnotationSaveMode.h"
#include "pdf/Annotations/PVAnnotation.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

class OVError;
class PVDocumentProvider;

// Annotations by page index within a provider.
using PVAnnotationsByPageIndex = QMap<quint64, QList<PVAnnotationRef>>;

// What a provider hands up to the annotation parser of its document provider: annotations it
// changed by itself, to be shown again.
class PVAnnotationProviderChangeNotifier
{
public:
    virtual ~PVAnnotationProviderChangeNotifier() = default;
    // originals empty: the annotations stand for their own originals.
    virtual void updateAnnotations(const QList<PVAnnotationRef> &annotations, const QList<PVAnnotationRef> &originalAnnotations,
                                   bool animated) = 0;
    virtual std::shared_ptr<PVDocumentProvider> parentDocumentProvider() const = 0;
};

// A source of annotations for the annotation parser. annotationsForPage is required; the other
// operations are asked only of a provider whose capabilities name them.
class PVAnnotationProvider
{
public:
    enum Capability : quint32 {
        AnswersHasLoaded = 1,
        AnswersViewClass = 2,
        AnswersAdd = 4,
        AnswersSave = 8,
        AnswersDirty = 16,
        AnswersChanges = 32,
        TakesDelegate = 64,
    };
    virtual ~PVAnnotationProvider() = default;
    virtual quint32 capabilities() const { return 0; }
    virtual QList<PVAnnotationRef> annotationsForPage(quint64 page) = 0;
    virtual bool hasLoadedAnnotationsForPage(quint64 page) const { return true; }
    // The registered class name of the view that shows it; empty leaves the choice to others.
    virtual QString annotationViewClassForAnnotation(const PVAnnotation &) const { return {}; }
    virtual bool addAnnotations(const QList<PVAnnotationRef> &, quint64) { return false; }
    virtual bool saveAnnotationsWithError(OVError * = nullptr) { return true; }
    virtual PVAnnotationsByPageIndex dirtyAnnotations() const { return {}; }
    virtual void didChangeAnnotation(const PVAnnotationRef &, const PVAnnotationRef &, const QStringList &, const QVariantMap &) {}
    virtual PVAnnotationProviderChangeNotifier *providerDelegate() const { return m_providerDelegate; }
    virtual void setProviderDelegate(PVAnnotationProviderChangeNotifier *delegate) { m_providerDelegate = delegate; }

private:
    PVAnnotationProviderChangeNotifier *m_providerDelegate = nullptr;
};

// What the reader screen does for PVAnnotationParser::updateAnnotations: the page view of the
// page redraws, or loses and gains the views of overlay annotations. The screen that shows a
// document (PVDocument::displayingPdfController) takes part by implementing it.
class PVAnnotationViewUpdating
{
public:
    virtual ~PVAnnotationViewUpdating() = default;
    virtual void updatePageViewForAnnotation(const PVAnnotationRef &annotation) = 0;
    virtual void removeAnnotationView(const PVAnnotationRef &annotation, bool animated) = 0;
    virtual void addAnnotationView(const PVAnnotationRef &annotation, bool animated) = 0;
};

// The store of one PDF file's annotations: reads a page's /Annots on first demand and keeps the
// annotations per page; takes new ones; saves the changed ones into the PDF as an appended update
// (save modes 2 and 3) when the file can take one, else into a side file in the document's data
// folder (modes 1 and 3). In modes 1 and 3 the side file is read before the first use, and the
// pages it holds take the place of the PDF's own annotations. Any thread may call; one lock guards
// the cache, and pages are parsed one at a time.
class PVFileAnnotationProvider : public PVAnnotationProvider
{
public:
    explicit PVFileAnnotationProvider(const std::shared_ptr<PVDocumentProvider> &documentProvider);
    ~PVFileAnnotationProvider() override = default;

    quint32 capabilities() const override { return AnswersHasLoaded | AnswersAdd | AnswersSave | AnswersDirty | TakesDelegate; }
    // A snapshot of the page's annotations (callers read again on "PVAnnotationAddedNotification");
    // empty without a provider.
    QList<PVAnnotationRef> annotationsForPage(quint64 page) override;
    bool hasLoadedAnnotationsForPage(quint64 page) const override;
    // Appends them to the page (after its annotations from the file) and posts
    // "PVAnnotationAddedNotification" for each.
    bool addAnnotations(const QList<PVAnnotationRef> &annotations, quint64 page) override;
    PVAnnotationsByPageIndex dirtyAnnotations() const override;
    PVAnnotationsByPageIndex annotations() const;
    // Replaces the page's list (each annotation taking the page and this provider's document);
    // none drops the page, so the next read parses the file again.
    void setAnnotations(const std::optional<QList<PVAnnotationRef>> &annotations, quint64 page);
    // Drops every annotation marked deleted from the lists; how many went.
    qsizetype removeDeletedAnnotations();
    bool saveAnnotationsWithError(OVError *error = nullptr) override;
    void setDefaultAnnotationUsername(const QString &user);
    bool shouldEmbedAnnotations() const;
    bool shouldLoadSaveAnnotationExternally() const;
    void clearCache();

    // Where the side file is read and written: the path set, else, for the document's first file,
    // "annotations.zazuveda" in the document's data folder when that exists, else
    // "annotations_<n>.zazuveda" with n the file's place among the document's providers. Empty
    // when the document has no data folder.
    QString annotationsPath() const;
    // A different path empties the cache and reads the side file from there at once.
    void setAnnotationsPath(const QString &path);
    // The side file's pages (modes 1 and 3; none in the other modes, without an error).
    std::optional<PVAnnotationsByPageIndex> loadAnnotationsWithError(OVError *error = nullptr) const;

private:
    void ensureSideFileLoaded() const;
    bool tryLoadAnnotationsFromFile() const;
    bool writeSideFileWithError(OVError *error);
    // Removes the pages from the side file (the file goes when none is left).
    void dropSideFilePages(const PVAnnotationsByPage &pages);
    QList<PVAnnotationRef> parseAnnotationsForPage(quint64 page, const std::shared_ptr<PVDocumentProvider> &provider);
    PVAnnotationSaveMode saveMode() const;
    // Page and document for each; a link's URL action rewrites an address of the app's own.
    void updateAnnotationsPageAndDocumentReference(const QList<PVAnnotationRef> &annotations, quint64 page,
                                                   const std::shared_ptr<PVDocumentProvider> &provider);

    std::weak_ptr<PVDocumentProvider> m_documentProvider;
    mutable std::mutex m_cacheLock;
    std::mutex m_parseLock;
    // Held while the side file is read in; set once that has happened.
    mutable std::mutex m_sideFileLock;
    mutable bool m_sideFileLoaded = false;
    mutable QHash<quint64, QList<PVAnnotationRef>> m_annotationCache;
    QString m_defaultAnnotationUsername;
    QString m_annotationsPath;
};

// The annotation access of one document provider: the annotations of a page, filtered by kind,
// the view class of an annotation, new annotations, the changed ones and saving them, through an
// ordered list of providers (by default its file annotation provider alone), whose answers it
// merges. It relays "PVAnnotationChangedNotification" of its document to the providers and holds
// the table of file extensions to link types. The provider list is read and replaced atomically;
// each operation works on the list it read at its start.
class PVAnnotationParser : public PVAnnotationProviderChangeNotifier
{
public:
    explicit PVAnnotationParser(const std::shared_ptr<PVDocumentProvider> &documentProvider);
    ~PVAnnotationParser() override;

    std::shared_ptr<PVDocumentProvider> documentProvider() const { return m_documentProvider.lock(); }
    std::shared_ptr<PVDocumentProvider> parentDocumentProvider() const override { return documentProvider(); }
    // Detaches the parser; it answers nothing afterwards.
    void setDocumentProvider(const std::shared_ptr<PVDocumentProvider> &documentProvider);
    const QString &protocolString() const { return m_protocolString; }
    void setProtocolString(const QString &protocolString) { m_protocolString = protocolString; }
    PVFileAnnotationProvider *fileAnnotationProvider() const { return m_fileAnnotationProvider.get(); }

    QList<std::shared_ptr<PVAnnotationProvider>> annotationProviders() const;
    // The providers of the new list that take a delegate get the parser; those of the old list
    // that are not in the new one lose it.
    void setAnnotationProviders(const QList<std::shared_ptr<PVAnnotationProvider>> &providers);

    // The page's annotations of the kinds in the mask (PVAnnotationTypeAll: every kind), of all
    // providers in list order; a snapshot.
    virtual QList<PVAnnotationRef> annotationsForPage(quint64 page, quint64 typeMask);
    // Page index → annotations of the kinds in the mask; pages without any have no entry.
    PVAnnotationsByPageIndex allAnnotationsOfType(quint64 typeMask);
    bool hasLoadedAnnotationsForPage(quint64 page) const;
    // The first class a provider names, else the built-in choice; then the document's overrides.
    // Empty for a link type no view shows.
    QString annotationViewClassForAnnotation(const PVAnnotation &annotation) const;
    static QString defaultAnnotationViewClassForAnnotation(const PVAnnotation &annotation);
    // Sets page and provider of each, then offers them to the providers until one takes them.
    bool addAnnotations(const QList<PVAnnotationRef> &annotations, quint64 page);
    PVAnnotationsByPageIndex dirtyAnnotations() const;
    // Asks every provider that saves; false when one failed, with the last error. Changed
    // annotations that no provider can save give false and an error.
    bool saveAnnotationsWithError(OVError *error = nullptr);

    // File extension (lower case) → link type.
    static const QHash<QString, int> &defaultFileTypeTranslationTable();
    QHash<QString, int> fileTypeTranslationTable() const;
    void setFileTypeTranslationTable(const QHash<QString, int> &table);
    // The extensions of the table whose link type is video (3) or audio (5).
    QStringList mediaFileTypes() const;

    // Posts "PVAnnotationChangedNotification" for each (with its original) and has the reader
    // screen of the document redraw or swap its views, on the main thread.
    void updateAnnotations(const QList<PVAnnotationRef> &annotations, const QList<PVAnnotationRef> &originalAnnotations,
                           bool animated) override;
    // Tells the providers that answer about a change of an annotation of this parser's document.
    void didChangeAnnotation(const PVAnnotationRef &annotation, const PVAnnotationRef &originalAnnotation, const QStringList &keyPaths,
                             const QVariantMap &options);

private:
    void annotationsChanged(const QVariant &value, const QVariantMap &userInfo);

    std::weak_ptr<PVDocumentProvider> m_documentProvider;
    QString m_protocolString = QStringLiteral("zazuveda://");
    std::shared_ptr<PVFileAnnotationProvider> m_fileAnnotationProvider;
    mutable std::mutex m_lock;
    QList<std::shared_ptr<PVAnnotationProvider>> m_annotationProviders;
    QHash<QString, int> m_fileTypeTranslationTable;
    mutable std::optional<QStringList> m_mediaFileTypes;
    int m_observerToken = 0;
};
