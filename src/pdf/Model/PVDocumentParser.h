#pragma once

#include "platform/foundation/OVError.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include "pdf/Helper/PVOrderedDictionary.h"
#include "pdf/Model/PVPDFSyntax.h"

#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>

class PVDocumentProvider;
class QPainter;
class QRectF;

// One cross-reference entry of a PDF file.
struct PVXRefEntry
{
    qint64 objectNumber = 0;
    qint64 byteOffset = 0;          // offset of "N G obj"; 0 for compressed and deleted entries
    bool isCompressed = false;      // lives inside an object stream
    qint64 objectStreamNumber = 0;  // that object stream (compressed entries)
    bool isDeleted = false;         // free entry
    QString description() const;
};

using PVXRefTable = QHash<qint64, PVXRefEntry>;

// What the writer of incremental updates asks of an annotation it saves. Indexes are positions in
// the page's /Annots array, -1 for none.
class PVSavableAnnotation
{
public:
    static constexpr int kTypeStamp = 256;
    virtual ~PVSavableAnnotation() = default;
    virtual bool isDirty() const = 0;
    virtual void setDirty(bool dirty) = 0;
    virtual bool isDeleted() const = 0;
    virtual qint64 indexOnPage() const = 0;
    virtual void setIndexOnPage(qint64 index) = 0;
    virtual qint64 previousIndexOnPage() const = 0;
    virtual qint64 popupIndex() const = 0;
    // The /Annots entry it was read from; null for a new annotation, and for a dictionary written
    // directly into /Annots (which only its position tells). The writer finds the entries of a
    // page by these, so a delete or a change reaches its own object even when the file was saved
    // from elsewhere since it was read.
    virtual PVPDFReference objectReference() const { return {}; }
    virtual void setObjectReference(const PVPDFReference &) {}
    // Its pop-up's entry; null for none.
    virtual PVPDFReference popupReference() const { return {}; }
    // The entry of the annotation that this one replaces (an edited copy); null for none.
    virtual PVPDFReference previousObjectReference() const { return {}; }
    virtual bool hasAppearanceStream() const = 0;
    virtual quint64 type() const = 0;
    // Every number it would write is finite; the writer refuses one that is not.
    virtual bool hasFiniteGeometry() const { return true; }
    // The annotation dictionary first, then the objects it references, numbered on from
    // "kPVRepresentationFirstObjectNumber" of the options.
    virtual QList<QByteArray> pdfDataRepresentationsWithOptions(const QVariantMap &options) const = 0;
};

// Annotations to save, by page number of the document, in save order.
using PVAnnotationsByPage = QList<std::pair<quint64, QList<std::shared_ptr<PVSavableAnnotation>>>>;
using PVObjectsToWrite = PVOrderedDictionary<qint64, QByteArray>;

// Reads one PDF file as bytes, beside the platform's object model, for the writer of incremental
// updates: byte offsets, raw object text, raw stream bytes, the cross-reference table, trailer
// values and the page objects in order. Objects are handled as text (one character per byte, so
// positions in text are byte positions in the file) and never parsed into a tree, which keeps the
// writer byte-faithful. Everything read comes from an outside file: every loop is bounded (visited
// sets and depth limits on the /Prev chain and the page tree, capped inflation, widths and offsets
// checked against the data), and malformed input gives a null result, never a crash.
//
// Thread contract: parseDocument holds the parser lock; every other call reads shared state (the
// read handle's position, the tables) and must come from one thread at a time, normally the one
// that saves.
class PVDocumentParser
{
public:
    static constexpr qint64 kNotFound = std::numeric_limits<qint64>::max();
    static constexpr quint64 kToTheEnd = std::numeric_limits<quint64>::max();
    static constexpr int kErrorDocumentStructure = 700;
    // Decoded streams beyond this are refused (a small Flate stream may unpack to gigabytes).
    static constexpr qsizetype kMaxDecodedStreamSize = qsizetype(64) * 1024 * 1024;
    // Object texts that grow past this without an end marker are given up.
    static constexpr qsizetype kMaxObjectTextSize = qsizetype(64) * 1024 * 1024;
    static constexpr int kMaxSections = 4096;
    static constexpr int kMaxPageTreeDepth = 64;

    // The parser reads the provider's file, or its data; a provider with only a byte source
    // cannot be read.
    explicit PVDocumentParser(const std::shared_ptr<PVDocumentProvider> &documentProvider);
    static std::unique_ptr<PVDocumentParser> createWithFilePath(const QString &filePath);
    static std::unique_ptr<PVDocumentParser> createWithData(const QByteArray &data);
    virtual ~PVDocumentParser();
    PVDocumentParser(const PVDocumentParser &) = delete;
    PVDocumentParser &operator=(const PVDocumentParser &) = delete;

    // ---- File access ----
    bool openFileHandleIfNeeded(OVError *error = nullptr);
    void closeFileHandle();
    quint64 totalFileSize();
    // The bytes, or a null array; kToTheEnd reads to the end of the file.
    QByteArray dataAtOffset(quint64 offset, quint64 length);

    // ---- Objects (null arrays stand for "none") ----
    QByteArray indirectObjectWithByteOffset(qint64 offset);
    QByteArray indirectObjectDataWithByteOffset(qint64 offset);
    QByteArray indirectObjectWithObjectNumber(quint64 objectNumber);
    QByteArray indirectObjectDataWithObjectNumber(quint64 objectNumber);
    QByteArray indirectObjectWithEntry(const PVXRefEntry *entry, const PVXRefTable &table);
    QByteArray decodeStreamWithData(const QByteArray &data);

    // ---- Scanners over an object text ----
    QByteArray scanStringForKey(const QByteArray &key, const QByteArray &text, qint64 *dereferencedObjectNumber = nullptr);
    static qint64 scanIntegerForKey(const QByteArray &key, const QByteArray &text, qint64 defaultValue);
    static QByteArray scanNameForKey(const QByteArray &key, const QByteArray &text);

    // ---- Structure ----
    // True when pages were found. Safe to call repeatedly; after a save (setNeedsParsing) it reads
    // the grown file. A file whose structure cannot be read (no startxref or one past the end, no
    // root, no pages) fails with kErrorDocumentStructure.
    virtual bool parseDocument(OVError *error = nullptr);
    // Above the highest number in the table and at least the newest trailer's /Size.
    qint64 numberForNewObject() const;
    qint64 objectNumberForPageIndex(quint64 pageIndex) const;
    QByteArray objectDictionaryForPageIndex(quint64 pageIndex);
    bool isObjectCompressedForPageIndex(quint64 pageIndex) const;
    QByteArray objectDictionaryForNumber(quint64 objectNumber);
    QByteArray objectDataForNumber(quint64 objectNumber);
    qint64 objectNumberForAnnotationIndex(quint64 annotationIndex, quint64 pageIndex);
    // The numbers of the page's /Annots entries in order (also through an indirect array); 0 for
    // an entry that is no reference (a direct dictionary, a null).
    QList<qint64> annotationObjectNumbersForPageIndex(quint64 pageIndex);
    // The page's /Annots entries as the file writes them, through an indirect array; empty for
    // none, no value for an /Annots that cannot be read as an array.
    std::optional<QList<QByteArray>> annotsEntryTextsForPageText(const QByteArray &pageText);
    // The generation of an uncompressed object as written after its number ("N G obj"); 0 otherwise.
    qint64 generationForObjectNumber(quint64 objectNumber);

    // ---- Appearance streams ----
    // A drawing turned into objects to append: the Form XObject (number first + 1) drawn by
    // drawing in the rect's page coordinates, then its resources (first + 2) and everything they
    // reference (first + 3 on). Each entry is an object body without "N G obj" and "endobj";
    // empty on failure.
    using DrawingBlock = std::function<void(QPainter &painter)>;
    static QList<QByteArray> createAppearanceStreamWithRect(const QRectF &rect, qint64 firstFreeObjectNumber,
                                                            const DrawingBlock &drawing);
    // A one-page PDF in memory holding the drawing, its page the size of the rect.
    static QByteArray createAppearanceStreamDataWithRect(const QRectF &rect, const DrawingBlock &drawing);
    static QList<QByteArray> extractAppearanceStreamFromData(const QByteArray &data, const QRectF &rect,
                                                             qint64 firstFreeObjectNumber);
    // The still encoded bytes between "stream" and "endstream"; null when there are none.
    QByteArray streamDataForObjectNumber(quint64 objectNumber);
    // Every object reachable through "N 0 R" references, depth first in order of appearance,
    // without repeats and without the object itself.
    QList<qint64> referencedObjectNumbersForObjectNumber(quint64 objectNumber);
    QList<QByteArray> referencedObjectsForObjectNumber(quint64 objectNumber);
    // The object and everything reachable, renumbered from firstFreeObjectNumber on, indirect
    // stream lengths written inline (their objects are not copied).
    QList<QByteArray> objectAndReferencedObjectsForObjectNumber(quint64 objectNumber, qint64 firstFreeObjectNumber);
    QList<QByteArray> referencedObjectsForObjectNumber(quint64 objectNumber, bool rewireObjects, qint64 firstFreeObjectNumber);

    // ---- Incremental updates (written by PVIncrementalUpdateWriter) ----
    static constexpr int kErrorPageObjectEnd = 850;
    static constexpr int kErrorInvalidAnnotation = 852;
    static constexpr int kErrorWrite = 851;
    // A page whose dictionary or /Annots cannot be read as PDF objects: the save is refused.
    static constexpr int kErrorPageNotRewritable = 853;
    // Appends one update holding the changed annotations and their rewritten pages; bytes before
    // the old end of the file never change. Annotations become clean and get their index only
    // once the update is on disk (or the delegate declined it); a failed or short write cuts the
    // file back to its old length and leaves them dirty. Saves of one file are serialised.
    bool saveAnnotations(const PVAnnotationsByPage &annotations, OVError *error = nullptr);
    // Drops every /Watermark annotation from the pages' /Annots in one update; true also when
    // there was none (then nothing is appended).
    bool removeWatermarks(OVError *error = nullptr);
    // The bytes to append: marker, objects, cross-reference section and trailer.
    QByteArray generateTrailerWithObjects(const PVObjectsToWrite &objects, qint64 startObjectNumber);
    static QByteArray markerData();
    // The delegate: asked before the append (none means yes), told after it.
    void setAppendDelegate(std::function<bool(const QByteArray &)> shouldAppend, std::function<void(const QByteArray &)> didAppend)
    {
        m_shouldAppend = std::move(shouldAppend);
        m_didAppend = std::move(didAppend);
    }
    // The document held in memory, grown by the updates saved into it.
    const QByteArray &data() const { return m_data; }
    QVariantMap renderOptions() const { return m_renderOptions; }
    void setRenderOptions(const QVariantMap &options) { m_renderOptions = options; }

    bool needsParsing() const { return m_needsParsing; }
    void setNeedsParsing(bool needsParsing) { m_needsParsing = needsParsing; }
    const PVXRefTable &crossReferenceTable() const { return m_crossReferenceTable; }
    qint64 rootObjectNumber() const { return m_rootObjectNumber; }
    QString encryptionFilter() const { return m_encryptionFilter; }
    const QList<qint64> &pageObjectNumbers() const { return m_pageObjectNumbers; }
    quint64 prevXrefOffset() const { return m_prevXrefOffset; }
    qint64 infoObjectNumber() const { return m_infoObjectNumber; }
    qint64 encryptObjectNumber() const { return m_encryptObjectNumber; }
    QByteArray documentID() const { return m_documentID; }
    bool containsObjectStreams() const { return m_containsObjectStreams; }
    qint64 trailerSize() const { return m_trailerSize; }
    QString description() const;

private:
    PVDocumentParser(QString filePath, QByteArray data, bool hasDataProvider);
    struct WorkingTable
    {
        PVXRefTable objects;
        std::optional<qint64> root, info, encrypt, size;
        std::optional<QByteArray> id;
        QSet<quint64> visitedOffsets;
    };
    void parseXrefAtOffset(quint64 offset, WorkingTable &table, int depth);
    void parseClassicTable(const QByteArray &text, PVXRefTable &section);
    void parseXrefStream(const QByteArray &bytes, PVXRefTable &section);
    void readTrailerKeys(const QByteArray &text, WorkingTable &table);
    QList<qint64> orderedPageObjectNumbers(const QByteArray &rootText, const PVXRefTable &table);
    void parsePageNode(qint64 objectNumber, const PVXRefTable &table, QList<qint64> &pages, QSet<qint64> &visited, int depth);
    QByteArray readObjectFromOffset(qint64 offset, bool wantData);
    QByteArray objectFromObjectStream(const PVXRefEntry &entry, const PVXRefTable &table);

    std::mutex m_parserLock;
    // The file's size when it was parsed: a file grown by another document's save is parsed again.
    std::optional<quint64> m_parsedFileSize;
    // The file's size when parsed and how much of it the complete revisions take: a save cut
    // short by an older build leaves an unfinished update after them, which nothing reads.
    std::optional<std::pair<quint64, quint64>> m_completeLength;
    quint64 m_prevXrefOffset = 0;
    qint64 m_encryptObjectNumber = 0;
    qint64 m_infoObjectNumber = 0;
    qint64 m_trailerSize = 0;
    QByteArray m_documentID;
    std::optional<QHash<qint64, QByteArray>> m_cachedObjects;
    // Object streams being read, one inside the other (a /Length in an object stream).
    int m_objectStreamDepth = 0;
    bool m_containsObjectStreams = false;
    std::unique_ptr<QFile> m_handle;
    bool m_needsParsing = true;
    std::weak_ptr<PVDocumentProvider> m_documentProvider;
    QString m_encryptionFilter;
    QList<qint64> m_pageObjectNumbers;
    PVXRefTable m_crossReferenceTable;
    qint64 m_rootObjectNumber = 0;

    // Writes the updates; it reaches the file path, the data, the provider and the delegate.
    friend class PVIncrementalUpdateWriter;

    std::function<bool(const QByteArray &)> m_shouldAppend;
    std::function<void(const QByteArray &)> m_didAppend;
    QVariantMap m_renderOptions;
    QString m_filePath;
    QByteArray m_data;
    bool m_hasDataProvider = false;
};
