#pragma once

#include "pdf/Annotations/PVAnnotation.h"

#include <QHash>
#include <QMap>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

class OVError;
class PVDocumentProvider;

// Annotations by page index within a provider.
using PVAnnotationsByPageIndex = QMap<quint64, QList<PVAnnotationRef>>;

// The store of one PDF file's annotations: reads a page's /Annots on first demand and keeps the
// annotations per page; takes new ones; saves the changed ones into the PDF as an appended update
// (save modes 2 and 3) when the file can take one, else into a side file in the document's data
// folder (modes 1 and 3). In modes 1 and 3 the side file is read before the first use, and the
// pages it holds take the place of the PDF's own annotations. Any thread may call; one lock guards
// the cache, and pages are parsed one at a time.
class PVFileAnnotationProvider
{
public:
    explicit PVFileAnnotationProvider(const std::shared_ptr<PVDocumentProvider> &documentProvider);
    virtual ~PVFileAnnotationProvider() = default;

    // The page's live list (annotations added later show up in it); empty without a provider.
    virtual QList<PVAnnotationRef> annotationsForPage(quint64 page);
    bool hasLoadedAnnotationsForPage(quint64 page) const;
    // Appends them to the page (after its annotations from the file) and posts
    // "PVAnnotationAddedNotification" for each.
    bool addAnnotations(const QList<PVAnnotationRef> &annotations, quint64 page);
    PVAnnotationsByPageIndex dirtyAnnotations() const;
    PVAnnotationsByPageIndex annotations() const;
    virtual bool saveAnnotationsWithError(OVError *error = nullptr);
    void setDefaultAnnotationUsername(const QString &user);
    bool shouldEmbedAnnotations() const;
    bool shouldLoadSaveAnnotationExternally() const;
    void clearCache();

    // Where the side file is read and written: the path set, else "annotations.zazuveda" in the
    // document's data folder when that exists, else "annotations_<n>.zazuveda" with n the file's
    // place among the document's providers. Empty when the document has no data folder.
    QString annotationsPath() const;
    // A different path empties the cache and reads the side file from there at once.
    void setAnnotationsPath(const QString &path);
    // The side file's pages (modes 1 and 3; none in the other modes, without an error).
    std::optional<PVAnnotationsByPageIndex> loadAnnotationsWithError(OVError *error = nullptr) const;

private:
    void ensureSideFileLoaded() const;
    bool tryLoadAnnotationsFromFile() const;
    bool writeSideFileWithError(OVError *error);
    QList<PVAnnotationRef> parseAnnotationsForPage(quint64 page, const std::shared_ptr<PVDocumentProvider> &provider);
    qint64 saveMode() const;
    void removeDeletedAnnotations();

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
// new annotations, the changed ones and saving them, through its file annotation provider.
class PVAnnotationParser
{
public:
    explicit PVAnnotationParser(const std::shared_ptr<PVDocumentProvider> &documentProvider);
    virtual ~PVAnnotationParser() = default;

    std::shared_ptr<PVDocumentProvider> documentProvider() const { return m_documentProvider.lock(); }
    // Detaches the parser; it answers nothing afterwards.
    void setDocumentProvider(const std::shared_ptr<PVDocumentProvider> &documentProvider);
    const QString &protocolString() const { return m_protocolString; }
    void setProtocolString(const QString &protocolString) { m_protocolString = protocolString; }
    PVFileAnnotationProvider *fileAnnotationProvider() const { return m_fileAnnotationProvider.get(); }

    // The page's annotations of the kinds in the mask (PVAnnotationTypeAll: every kind).
    virtual QList<PVAnnotationRef> annotationsForPage(quint64 page, quint64 typeMask);
    // Page index → annotations of the kinds in the mask; pages without any have no entry.
    PVAnnotationsByPageIndex allAnnotationsOfType(quint64 typeMask);
    bool addAnnotations(const QList<PVAnnotationRef> &annotations, quint64 page);
    PVAnnotationsByPageIndex dirtyAnnotations() const;
    bool saveAnnotationsWithError(OVError *error = nullptr);

private:
    std::weak_ptr<PVDocumentProvider> m_documentProvider;
    QString m_protocolString = QStringLiteral("zazuveda://");
    std::unique_ptr<PVFileAnnotationProvider> m_fileAnnotationProvider;
};
