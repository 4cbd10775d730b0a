#pragma once

#include "pdf/PVDocument.h"
#include "pdf/Processor/PVConversionOperation.h"
#include "platform/foundation/OVError.h"

#include <QByteArray>
#include <QList>
#include <QMarginsF>
#include <QRectF>
#include <QMap>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class OVOperationQueue;

// Option keys of the processor (absent keys take the default).
// Mask of annotation types (PVAnnotationType) gathered from the document; 0, the default, gathers
// none, and flattened pages then show what the document draws by itself.
inline const QString kPVProcessorAnnotationTypes = QStringLiteral("kPVProcessorAnnotationTypes");
// A PVAnnotationsByPageIndex (QVariant::fromValue) drawn instead of the document's own.
inline const QString kPVProcessorAnnotationDict = QStringLiteral("kPVProcessorAnnotationDict");
// False (default): annotations drawn into the page content. True: pages bare and the annotations
// written into the new file as annotation objects (as links only when the file is encrypted).
inline const QString kPVProcessorAnnotationAsDictionary = QStringLiteral("kPVProcessorAnnotationAsDictionary");
// Conversions of HTML and web pages.
inline const QString kPVProcessorPageRect = QStringLiteral("kPVProcessorPageRect");
inline const QString kPVProcessorNumberOfPages = QStringLiteral("kPVProcessorNumberOfPages");
inline const QString kPVProcessorPageBorderMargin = QStringLiteral("kPVProcessorPageBorderMargin");
inline const QString kPVProcessorAdditionalDelay = QStringLiteral("kPVProcessorAdditionalDelay");
inline const QString kPVProcessorDocumentTitle = QStringLiteral("kPVProcessorDocumentTitle");
// The new file's passwords: with either one the file is encrypted with AES-256. They never reach
// the document info.
inline const QString kPVProcessorUserPassword = QStringLiteral("UserPassword");
inline const QString kPVProcessorOwnerPassword = QStringLiteral("OwnerPassword");
// Render option handed on to the annotations' own drawing while they are flattened.
inline const QString kPVAnnotationDrawFlattened = QStringLiteral("kPVAnnotationDrawFlattened");

// Makes new PDF files from the pages of an open document (what the reader's print, open-in and
// e-mail items pass on). Each chosen page is placed upright on a page of its turned size, its
// content kept as it is in the file, so its text stays text; annotations are either drawn over it
// (flattened) or written into the new file as annotation objects. A file is written beside its
// place as "<name>.part" and renamed into place on success: a failure leaves nothing half-written
// and any earlier file untouched. The new file's /Info holds the creator, the document's title and
// the options' "Title", "Author", "Subject", "Keywords" and "Creator" texts, nothing else.
//
// Thread contract: no state; any thread. A call blocks until the file is complete, so callers on
// the main thread should hand it to a worker.
class PVProcessor
{
public:
    // The output file cannot be opened or written, or the annotations could not be written.
    static constexpr int kErrorCannotWrite = 800;
    // An empty or out-of-range page range, or no usable output.
    static constexpr int kErrorInvalidArguments = 810;
    // The document has no pages (not loaded, locked or not a PDF).
    static constexpr int kErrorDocumentNotValid = 820;

    static PVProcessor *defaultProcessor();

    // The document info of new files: the creator (this framework's version text) and, when the
    // title is not empty, the title. Passwords never go here.
    static QMap<QByteArray, QString> baseDocumentInfo();
    static QMap<QByteArray, QString> documentInfoWithTitle(const QString &title);
    static QMap<QByteArray, QString> documentInfoForDocument(PVDocument *document);
    // The info above with the options' info texts added.
    static QMap<QByteArray, QString> documentInfoWithOptions(QMap<QByteArray, QString> info, const QVariantMap &options);

    // The annotations of those types on the pages of the range, keyed by page index, in ascending
    // order; pages for which the document has no answer have no entry. A mask of 0 gives none
    // without asking the document.
    static PVAnnotationsByPageIndex annotationsForDocument(PVDocument *document, quint64 typeMask,
                                                           const QList<quint64> &pageRange);

    // progressBlock, when given, runs on the main thread (at once when called there, else queued)
    // before each page with the page index, the number of pages written so far and the number of
    // pages in the range.
    using ProgressBlock = std::function<void(quint64 pageIndex, quint64 written, quint64 count)>;

    // The pages of pageRange (zero-based indexes of the document, taken once each in ascending
    // order) written into a new PDF: at outputFileURL when it is a local file URL, else into
    // *outputData. False, with the error, when the range is empty or reaches past the document
    // (810), there is no usable output (810), the document is not valid (820), or the file or
    // its annotations cannot be written (800).
    bool generatePDFFromDocument(PVDocument *document, const QList<quint64> &pageRange, const QUrl &outputFileURL,
                                 QByteArray *outputData, const QVariantMap &options, const ProgressBlock &progressBlock,
                                 OVError *error = nullptr);
    bool generatePDFFromDocument(PVDocument *document, const QList<quint64> &pageRange, const QUrl &outputFileURL,
                                 const QVariantMap &options, const ProgressBlock &progressBlock, OVError *error = nullptr);
    bool generatePDFFromDocument(PVDocument *document, const QList<quint64> &pageRange, const QUrl &outputFileURL,
                                 const QVariantMap &options, OVError *error = nullptr);
    // The new PDF's bytes; none on failure.
    std::optional<QByteArray> generatePDFFromDocument(PVDocument *document, const QList<quint64> &pageRange,
                                                      const QVariantMap &options, const ProgressBlock &progressBlock,
                                                      OVError *error = nullptr);
    std::optional<QByteArray> generatePDFFromDocument(PVDocument *document, const QList<quint64> &pageRange,
                                                      const QVariantMap &options, OVError *error = nullptr);

    // The HTML laid out on pages of kPVProcessorPageRect (A4, 595 x 842, by default) within
    // kPVProcessorPageBorderMargin (5 on every side), as many pages as it needs, into a new PDF
    // at outputFileURL (a local file, written whole or not at all). Its title is
    // kPVProcessorDocumentTitle when given. Synchronous; false, with the error, when the URL is
    // not a local file (810) or the file cannot be written (800).
    bool generatePDFFromHTMLString(const QString &html, const QUrl &outputFileURL, const QVariantMap &options,
                                   OVError *error = nullptr);

    // The web page (http, https, or a file of the app's own) converted to a PDF at outputFileURL
    // by a conversion queued on conversionOperationQueue (see PVConversionOperation); null, with
    // the completion block called at once on the calling thread with error 800, when the output
    // is not a local file.
    std::shared_ptr<PVConversionOperation> generatePDFFromURL(const QUrl &inputURL, const QUrl &outputFileURL,
                                                              const QVariantMap &options,
                                                              const PVConversionOperation::CompletionBlock &completionBlock);
    // Runs one conversion at a time; made on first use, never destroyed.
    static OVOperationQueue *conversionOperationQueue();

    // The page rect, page count and margins of HTML and web page conversions, with their defaults.
    static QRectF pageRectForOptions(const QVariantMap &options, bool *isDefault = nullptr);
    static int numberOfPagesForOptions(const QVariantMap &options);
    static QMarginsF marginsForOptions(const QVariantMap &options, bool *isDefault = nullptr);
};
