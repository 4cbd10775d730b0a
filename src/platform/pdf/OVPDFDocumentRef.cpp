/*
 * Opens a PDF through the shared backend and answers queries from the parsed core it returns. The
 * create functions record where the bytes come from and run process with an empty password;
 * unlockWithPassword runs the same step again with the user's. Until there is a core, page and
 * object queries give zero, false or empty values. Drawing takes a second path: under
 * m_rasterizerMutex a separate rasteriser is opened on first use, and a page's contents are
 * measured before it is asked to draw them. The static write functions collect the cores of
 * several documents and pass them to the backend.
 */
#include "platform/pdf/OVPDFDocumentRef.h"

#include "platform/pdf/OVPDFBackend.h"
#include "platform/pdf/OVPDFByteSource.h"
#include "platform/pdf/OVPDFByteSourceDevice.h"
#include "platform/pdf/OVPDFContentScanner.h"
#include "platform/pdf/OVPDFRasterizer.h"
#include "platform/pdf/OVPDFRevision.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kOVPDFDocumentRefErrorDomain = QStringLiteral("OVPDFDocumentRef");

// Drawing failures go through here as well, so they carry kErrorCannotOpen too, and only the text
// tells them apart from a failed open.
bool ovPDFDocumentRefFail(OVError *error, const QString &text)
{
    return OVError::fail(error, OVError(kOVPDFDocumentRefErrorDomain, OVPDFDocumentRef::kErrorCannotOpen,
                                        QStringLiteral("Cannot open PDF"), text));
}

// The first bytes of a file, up to the end of its last complete revision.
class OVPDFFilePrefix : public OVPDFByteSource
{
public:
    // The length is taken as given and reported by size in place of the file's real one, so a
    // reader that keeps to size stops before the unfinished update.
    OVPDFFilePrefix(const QString &path, qint64 length) : m_file(path), m_length(length) {}
    bool open() { return m_file.open(QIODevice::ReadOnly); }
    qint64 size() const override { return m_length; }

protected:
    qint64 readBytes(qint64 offset, char *buffer, qint64 length) override
    {
        // Each read seeks first, so reads may come in any order; a failed seek gives 0 bytes.
        return m_file.seek(offset) ? m_file.read(buffer, length) : 0;
    }

private:
    QFile m_file;
    qint64 m_length;
};

}

// Where the bytes come from; reopened on every unlock attempt.
struct OVPDFDocumentRef::Source : OVPDFDocumentInput
{
    // Makes a new device on each call, so the rasteriser can own one without disturbing other
    // readers. The order matters: a byte source wins over a path, and the data in memory is used
    // only when neither is set.
    std::unique_ptr<QIODevice> device() const
    {
        if (byteSource)
            return std::make_unique<OVPDFByteSourceDevice>(byteSource);
        if (!path.isEmpty())
            return std::make_unique<QFile>(path);
        auto buffer = std::make_unique<QBuffer>();
        buffer->setData(data);
        return buffer;
    }
};

OVPDFDocumentRef::OVPDFDocumentRef(std::shared_ptr<Source> source) : m_source(std::move(source)) {}

// Defined here, where OVPDFRasterizer is a complete type, as destroying the unique_ptr to it
// requires.
OVPDFDocumentRef::~OVPDFDocumentRef() = default;

std::shared_ptr<OVPDFDocumentRef> OVPDFDocumentRef::createWithFile(const QString &path, OVError *error)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists()) {
        ovPDFDocumentRefFail(error, QStringLiteral("the file does not exist"));
        return nullptr;
    }
    if (!info.isFile() || info.size() == 0) {
        ovPDFDocumentRefFail(error, info.isFile() ? QStringLiteral("the file is empty") : QStringLiteral("not a file"));
        return nullptr;
    }
    OVPDFRevision::removeAbandonedPart(path);
    auto source = std::make_shared<Source>();
    // A save that an older build had cut short left an update without an end: the file opens as
    // it was before that save.
    const qint64 complete = OVPDFRevision::completeLength(path);
    // A file of 5000 bytes whose last complete revision ends at 4200 is read through a prefix of
    // 4200 bytes. When the two lengths agree there is no prefix, and the file is opened by its
    // path.
    auto prefix = complete < info.size() ? std::make_shared<OVPDFFilePrefix>(path, complete) : nullptr;
    // A prefix that cannot be opened is given up for the path, which means the whole file with its
    // unfinished end.
    if (prefix && prefix->open())
        source->byteSource = std::move(prefix);
    else
        source->path = path;
    // The constructor is private and out of reach for std::make_shared, hence the plain new.
    std::shared_ptr<OVPDFDocumentRef> document(new OVPDFDocumentRef(source));
    // A file that needs a password counts as a success here: process returns true and the document
    // is handed out locked.
    return document->process({}, error) ? document : nullptr;
}

std::shared_ptr<OVPDFDocumentRef> OVPDFDocumentRef::createWithData(const QByteArray &data, OVError *error)
{
    if (data.isEmpty()) {
        ovPDFDocumentRefFail(error, QStringLiteral("no PDF data"));
        return nullptr;
    }
    auto source = std::make_shared<Source>();
    // QByteArray shares its bytes by reference count, so a large document is not duplicated here.
    source->data = data;
    std::shared_ptr<OVPDFDocumentRef> document(new OVPDFDocumentRef(source));
    return document->process({}, error) ? document : nullptr;
}

std::shared_ptr<OVPDFDocumentRef> OVPDFDocumentRef::createWithByteSource(const std::shared_ptr<OVPDFByteSource> &byteSource,
                                                                        OVError *error)
{
    if (!byteSource || byteSource->size() <= 0) {
        ovPDFDocumentRefFail(error, QStringLiteral("no PDF data"));
        return nullptr;
    }
    auto source = std::make_shared<Source>();
    source->byteSource = byteSource;
    std::shared_ptr<OVPDFDocumentRef> document(new OVPDFDocumentRef(source));
    return document->process({}, error) ? document : nullptr;
}

// Opens the source with the password and stores one of three outcomes: a core, and the document is
// unlocked; no core but locked set, and it stays open as encrypted; neither, and the call fails.
// True therefore does not mean that the password fitted.
bool OVPDFDocumentRef::process(const QByteArray &password, OVError *error)
{
    OVPDFBackend *backend = OVPDFBackend::shared(error);
    if (!backend)
        return false;
    bool locked = false;
    QByteArray filter;
    std::shared_ptr<OVPDFDocumentCore> core = backend->openDocument(*m_source, password, &locked, error, &filter);
    // Stored before the core is looked at, so that a locked document can name its handler too.
    m_encryptionFilter = QString::fromLatin1(filter);
    if (!core) {
        if (!locked)
            return false;
        // Encrypted with a user password: stays open, locked, until one fits.
        m_encrypted = true;
        return true;
    }
    // An encrypted file with an empty user password opens at once, so encryption is asked of the
    // core and not inferred from locked.
    m_encrypted = backend->isEncrypted(*core);
    m_unlocked = true;
    // Kept for the rasteriser, which opens the bytes again by itself and needs the same password.
    m_password = password;
    m_core = std::move(core);
    return true;
}

bool OVPDFDocumentRef::isEncrypted() const
{
    return m_encrypted;
}

QString OVPDFDocumentRef::encryptionFilter() const
{
    return m_encryptionFilter;
}

bool OVPDFDocumentRef::isUnlocked() const
{
    return m_unlocked;
}

bool OVPDFDocumentRef::unlockWithPassword(const QString &password)
{
    if (m_unlocked)
        return true;
    // The empty password was already tried when the document was created.
    if (password.isEmpty())
        return false;
    // The result is ignored because it is also true for a document that stays locked; m_unlocked
    // tells whether the password fitted.
    process(password.toUtf8(), nullptr);
    return m_unlocked;
}

// A document with a core is open (and the backend loaded); a locked one answers as empty.

bool OVPDFDocumentRef::allowsPrinting() const
{
    // False stands for a locked document as well as for a denied right; isUnlocked tells the two
    // apart.
    return m_core && OVPDFBackend::loaded()->allowsPrinting(*m_core);
}

bool OVPDFDocumentRef::allowsCopying() const
{
    return m_core && OVPDFBackend::loaded()->allowsCopying(*m_core);
}

qint64 OVPDFDocumentRef::pageCount() const
{
    return m_core ? OVPDFBackend::loaded()->pageCount(*m_core) : 0;
}

bool OVPDFDocumentRef::pageCountIsTheTrees() const
{
    return m_core && OVPDFBackend::loaded()->pageTreeWalked(*m_core);
}

void OVPDFDocumentRef::walkPageTree() const
{
    if (m_core)
        OVPDFBackend::loaded()->walkPageTree(*m_core);
}

OVPDFObject OVPDFDocumentRef::page(qint64 pageNumber) const
{
    // The core is passed as a shared pointer, not by reference as in the count and box queries,
    // because the returned object keeps it and may outlive this document.
    return m_core ? OVPDFBackend::loaded()->page(m_core, pageNumber) : OVPDFObject();
}

QRectF OVPDFDocumentRef::boxRect(qint64 pageNumber, OVPDFBox box) const
{
    return m_core ? OVPDFBackend::loaded()->boxRect(*m_core, pageNumber, box) : QRectF();
}

int OVPDFDocumentRef::rotationAngle(qint64 pageNumber) const
{
    return m_core ? OVPDFBackend::loaded()->rotationAngle(*m_core, pageNumber) : 0;
}

OVPDFObject OVPDFDocumentRef::catalog() const
{
    return m_core ? OVPDFBackend::loaded()->catalog(m_core) : OVPDFObject();
}

OVPDFObject OVPDFDocumentRef::trailer() const
{
    return m_core ? OVPDFBackend::loaded()->trailer(m_core) : OVPDFObject();
}

OVPDFObject OVPDFDocumentRef::info() const
{
    // A locked document needs no check: its trailer has no core, so the lookup gives an object of
    // type Invalid. An /Info entry that is not a dictionary is treated as absent.
    const OVPDFObject info = trailer().dictionaryValue("Info");
    return info.type() == OVPDFObjectType::Dictionary ? info : OVPDFObject();
}

// m_rasterizer and m_rasterizerFailed tell three states apart: not tried, open, and failed. A
// failed open is not tried again, while a locked document or an absent drawing backend leaves both
// unset, so a later call starts afresh.
OVPDFRasterizer *OVPDFDocumentRef::rasterizerLocked(OVError *error)
{
    if (!m_unlocked) {
        ovPDFDocumentRefFail(error, QStringLiteral("the document is locked"));
        return nullptr;
    }
    if (!m_rasterizer && !m_rasterizerFailed) {
        std::unique_ptr<OVPDFRasterizer> rasterizer = OVPDFRasterizer::create();
        if (!rasterizer) {
            ovPDFDocumentRefFail(error, QStringLiteral("no PDF drawing backend is installed"));
            return nullptr;
        }
        // A page tree that loops is walked without end by the drawing library: it gets the
        // pages the tree reaches, under a plain tree of their own.
        OVError copyError;
        // Three outcomes: bytes, which are drawn instead of the source; no bytes but an error,
        // which leaves no device and so ends in failure; neither, and the source is opened as it
        // is.
        const QByteArray sound = m_core ? OVPDFBackend::loaded()->pagesWithSoundTree(*m_core, &copyError) : QByteArray();
        std::unique_ptr<QIODevice> device;
        if (!sound.isEmpty()) {
            auto buffer = std::make_unique<QBuffer>();
            buffer->setData(sound);
            device = std::move(buffer);
        } else if (!copyError.domain().isEmpty()) {
            OVError::fail(error, copyError);
        } else {
            device = m_source->device();
        }
        // The rebuilt copy is opened with no password; the source gets the one that unlocked it,
        // turned back from UTF-8.
        if (device && rasterizer->open(std::move(device), sound.isEmpty() ? QString::fromUtf8(m_password) : QString(), error))
            m_rasterizer = std::move(rasterizer);
        else
            m_rasterizerFailed = true;
    }
    // Later calls after a failed open come straight here, so they report an error as well.
    if (!m_rasterizer)
        ovPDFDocumentRefFail(error, QStringLiteral("the PDF cannot be drawn"));
    return m_rasterizer.get();
}

bool OVPDFDocumentRef::pageFitsBudgetLocked(int pageIndex)
{
    // Counted once per page: the drawing library would decode the whole of it before drawing.
    const auto known = m_pageFitsBudget.constFind(pageIndex);
    if (known != m_pageFitsBudget.constEnd())
        return known.value();
    // Indexes count from 0 and page from 1, so index 0 measures page 1. Callers run
    // rasterizerLocked first, which refuses a locked document, so no result is stored before there
    // is a core.
    const bool fits = OVPDFContentScanner::fitsBudget(page(pageIndex + 1));
    m_pageFitsBudget.insert(pageIndex, fits);
    return fits;
}

QImage OVPDFDocumentRef::renderPage(int pageIndex, const QSize &size, OVError *error)
{
    // Held for the whole drawing: it guards the rasteriser and the budget results, and lets one
    // drawing run at a time per document.
    std::lock_guard<std::mutex> guard(m_rasterizerMutex);
    OVPDFRasterizer *rasterizer = rasterizerLocked(error);
    if (!rasterizer)
        return {};
    if (!pageFitsBudgetLocked(pageIndex)) {
        // A page beyond the budget is not reported as a failure: the caller gets a blank image of
        // the size it asked for.
        QImage empty(size, QImage::Format_ARGB32_Premultiplied);
        empty.fill(Qt::white);
        return empty;
    }
    QImage image = rasterizer->renderPage(pageIndex, size);
    if (image.isNull())
        ovPDFDocumentRefFail(error, QStringLiteral("page %1 cannot be drawn").arg(pageIndex + 1));
    return image;
}

QImage OVPDFDocumentRef::renderPageArea(int pageIndex, const QSize &fullSize, const QRect &clip, int extraRotation,
                                        OVError *error)
{
    std::lock_guard<std::mutex> guard(m_rasterizerMutex);
    OVPDFRasterizer *rasterizer = rasterizerLocked(error);
    if (!rasterizer)
        return {};
    if (!pageFitsBudgetLocked(pageIndex)) {
        // The size is the clip's, not fullSize: a clip of 256 by 256 from a page drawn at 2000 by
        // 3000 gives 256 by 256 pixels. It is transparent, like unpainted parts of an area, where
        // renderPage gives white.
        QImage empty(clip.size(), QImage::Format_ARGB32_Premultiplied);
        empty.fill(Qt::transparent);
        return empty;
    }
    QImage image = rasterizer->renderPageArea(pageIndex, fullSize, clip, extraRotation);
    if (image.isNull())
        ovPDFDocumentRefFail(error, QStringLiteral("page %1 cannot be drawn").arg(pageIndex + 1));
    return image;
}

QByteArray OVPDFDocumentRef::formXObjectAsPage(const OVPDFObject &form, QRectF *pageBox, OVError *error)
{
    // A static call has no core to prove that the backend is loaded, so it asks shared, which can
    // fail, and not loaded.
    OVPDFBackend *backend = OVPDFBackend::shared(error);
    if (!backend)
        return {};
    return backend->formXObjectAsPage(form, pageBox, error);
}

// Every document is checked before the backend is called, so a locked one fails the call before
// any writing starts. Page numbers are passed on unchecked.
bool OVPDFDocumentRef::writePages(const QList<std::pair<const OVPDFDocumentRef *, qint64>> &pages, const QString &path,
                                  const QMap<QByteArray, QString> &info,
                                  const std::function<void(qsizetype)> &pageStarted, OVError *error)
{
    OVPDFBackend *backend = OVPDFBackend::shared(error);
    if (!backend)
        return false;
    QList<std::pair<const OVPDFDocumentCore *, qint64>> corePages;
    corePages.reserve(pages.size());
    for (const auto &[document, pageNumber] : pages) {
        if (!document || !document->m_core)
            return OVError::fail(error, OVError(QStringLiteral("OVPDFDocumentRef"), kErrorCannotWritePages,
                                                QStringLiteral("Cannot write PDF"),
                                                QStringLiteral("a document is locked or not open")));
        // The pointer is borrowed: the caller's documents must live until the backend returns.
        corePages.append({document->m_core.get(), pageNumber});
    }
    return backend->writePages(corePages, path, info, pageStarted, error);
}

bool OVPDFDocumentRef::writeUprightPages(const QList<OVPDFUprightPage> &pages, const OVPDFWriteSettings &settings,
                                         const QString &path, QByteArray *data,
                                         const std::function<void(qsizetype)> &pageStarted, OVError *error)
{
    OVPDFBackend *backend = OVPDFBackend::shared(error);
    if (!backend)
        return false;
    // Runs parallel to pages: entry i is the core of page i's document, repeated when pages share
    // one. The order and length of the two lists must stay equal.
    QList<const OVPDFDocumentCore *> cores;
    cores.reserve(pages.size());
    for (const OVPDFUprightPage &page : pages) {
        if (!page.document || !page.document->m_core)
            return OVError::fail(error, OVError(QStringLiteral("OVPDFDocumentRef"), kErrorCannotWritePages,
                                                QStringLiteral("Cannot write PDF"),
                                                QStringLiteral("a document is locked or not open")));
        cores.append(page.document->m_core.get());
    }
    return backend->writeUprightPages(cores, pages, settings, path, data, pageStarted, error);
}

bool OVPDFDocumentRef::hasOpenRasterizer() const
{
    // Waits for a drawing in progress. The mutex is not recursive, so code that already holds it
    // must not call this.
    std::lock_guard<std::mutex> guard(m_rasterizerMutex);
    return bool(m_rasterizer);
}
