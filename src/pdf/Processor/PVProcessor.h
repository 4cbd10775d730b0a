#pragma once

#include "platform/foundation/OVError.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>

#include <functional>

class PVDocument;

// Makes new PDF files from the pages of an open document (what the reader's print, open-in and
// e-mail items pass on). The chosen pages are copied as they are in the file, so their text stays
// text and each keeps its boxes and rotation. The file is written beside its place as
// "<name>.part" and renamed into place on success: a failure leaves nothing half-written and any
// earlier file untouched. The new file's /Info holds the creator and the document's title.
//
// Thread contract: no state; any thread. A call blocks until the file is complete, so callers on
// the main thread should hand it to a worker.
class PVProcessor
{
public:
    // The output file cannot be opened or written.
    static constexpr int kErrorCannotWrite = 800;
    // An empty or out-of-range page range, or no usable output.
    static constexpr int kErrorInvalidArguments = 810;
    // The document has no pages (not loaded, locked or not a PDF).
    static constexpr int kErrorDocumentNotValid = 820;

    static PVProcessor *defaultProcessor();

    // The document info of new files: the creator (this framework's version text) and, when the
    // title is not empty, the title. Passwords never go here.
    static QMap<QByteArray, QString> documentInfoWithTitle(const QString &title);
    static QMap<QByteArray, QString> documentInfoForDocument(PVDocument *document);

    // The pages of pageRange (zero-based indexes of the document, taken once each in ascending
    // order) written into a new PDF at outputFileURL, which must be a local file URL. False, with
    // the error, when the range is empty or reaches past the document, the document is not
    // valid, or the file cannot be written.
    // progressBlock, when given, runs on the main thread (at once when called there, else queued)
    // before each page with the page index, the number of pages written so far and the number of
    // pages in the range.
    using ProgressBlock = std::function<void(quint64 pageIndex, quint64 written, quint64 count)>;
    bool generatePDFFromDocument(PVDocument *document, const QList<quint64> &pageRange, const QUrl &outputFileURL,
                                 const ProgressBlock &progressBlock = {}, OVError *error = nullptr);
};
