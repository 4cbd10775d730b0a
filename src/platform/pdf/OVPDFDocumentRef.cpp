#include "platform/pdf/OVPDFDocumentRef.h"

#include "platform/pdf/OVPDFByteSource.h"
#include "platform/pdf/OVPDFByteSourceDevice.h"
#include "platform/pdf/OVPDFDocumentCore_p.h"
#include "platform/pdf/OVPDFRasterizer.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>

#include <qpdf/BufferInputSource.hh>
#include <qpdf/FileInputSource.hh>
#include <qpdf/InputSource.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <algorithm>
#include <cstring>

namespace {

const QString kOVPDFDocumentRefErrorDomain = QStringLiteral("OVPDFDocumentRef");

// libqpdf's input over a byte source. qpdf reads in small pieces and backs up a lot, so a window
// of the source is kept; every refill is one read through the source's mutex.
class OVPDFByteSourceInput : public InputSource
{
public:
    explicit OVPDFByteSourceInput(std::shared_ptr<OVPDFByteSource> source)
        : m_source(std::move(source)), m_size(m_source->size())
    {
    }

    qpdf_offset_t findAndSkipNextEOL() override
    {
        while (m_position < m_size) {
            const char c = byteAt(m_position);
            if (c == '\r' || c == '\n') {
                const qpdf_offset_t eol = m_position;
                while (m_position < m_size && (byteAt(m_position) == '\r' || byteAt(m_position) == '\n'))
                    ++m_position;
                return eol;
            }
            ++m_position;
        }
        return m_size;
    }
    std::string const &getName() const override { return m_name; }
    qpdf_offset_t tell() override { return m_position; }
    void seek(qpdf_offset_t offset, int whence) override
    {
        qpdf_offset_t target = offset;
        if (whence == SEEK_CUR)
            target = m_position + offset;
        else if (whence == SEEK_END)
            target = m_size + offset;
        if (target < 0)
            throw std::runtime_error("seek before the start of the PDF bytes");
        m_position = target;
    }
    void rewind() override { m_position = 0; }
    size_t read(char *buffer, size_t length) override
    {
        last_offset = m_position;
        size_t done = 0;
        while (done < length && m_position < m_size) {
            if (!fill(m_position))
                break;
            const qint64 inWindow = m_windowStart + m_window.size() - m_position;
            const size_t take = std::min<size_t>(length - done, size_t(inWindow));
            std::memcpy(buffer + done, m_window.constData() + (m_position - m_windowStart), take);
            done += take;
            m_position += qpdf_offset_t(take);
        }
        return done;
    }
    void unreadCh(char) override
    {
        if (m_position > 0)
            --m_position;
    }

private:
    static constexpr qint64 kWindow = 64 * 1024;

    bool fill(qint64 offset)
    {
        if (offset >= m_windowStart && offset < m_windowStart + m_window.size())
            return true;
        m_windowStart = offset;
        m_window = m_source->readAt(offset, kWindow);
        return !m_window.isEmpty();
    }
    char byteAt(qint64 offset) { return fill(offset) ? m_window.at(qsizetype(offset - m_windowStart)) : '\0'; }

    std::shared_ptr<OVPDFByteSource> m_source;
    const qint64 m_size;
    qint64 m_position = 0;
    qint64 m_windowStart = 0;
    QByteArray m_window;
    std::string m_name = "PDF byte source";
};

bool ovPDFDocumentRefFail(OVError *error, const QString &text)
{
    return OVError::fail(error, OVError(kOVPDFDocumentRefErrorDomain, OVPDFDocumentRef::kErrorCannotOpen,
                                        QStringLiteral("Cannot open PDF"), text));
}

QRectF ovPDFRectFromArray(QPDFObjectHandle array, bool *ok)
{
    *ok = false;
    if (!array.isRectangle())
        return {};
    const QPDFObjectHandle::Rectangle r = array.getArrayAsRectangle();
    *ok = true;
    return QRectF(QPointF(std::min(r.llx, r.urx), std::min(r.lly, r.ury)),
                  QPointF(std::max(r.llx, r.urx), std::max(r.lly, r.ury)));
}

}

// Where the bytes come from; reopened on every unlock attempt.
struct OVPDFDocumentRef::Source
{
    QString path;
    QByteArray data;
    std::shared_ptr<OVPDFByteSource> byteSource;

    std::shared_ptr<InputSource> input() const
    {
        if (byteSource)
            return std::make_shared<OVPDFByteSourceInput>(byteSource);
        if (!path.isEmpty()) {
            auto file = std::make_shared<FileInputSource>();
            file->setFilename(QFile::encodeName(path).constData());
            return file;
        }
        // qpdf copies nothing: the data outlives the parse because the document keeps it.
        return std::make_shared<BufferInputSource>(
            "PDF data", new Buffer(reinterpret_cast<unsigned char *>(const_cast<char *>(data.constData())), size_t(data.size())),
            true);
    }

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
    auto source = std::make_shared<Source>();
    source->path = path;
    std::shared_ptr<OVPDFDocumentRef> document(new OVPDFDocumentRef(source));
    return document->process({}, error) ? document : nullptr;
}

std::shared_ptr<OVPDFDocumentRef> OVPDFDocumentRef::createWithData(const QByteArray &data, OVError *error)
{
    if (data.isEmpty()) {
        ovPDFDocumentRefFail(error, QStringLiteral("no PDF data"));
        return nullptr;
    }
    auto source = std::make_shared<Source>();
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

bool OVPDFDocumentRef::process(const QByteArray &password, OVError *error)
{
    auto core = std::make_shared<OVPDFDocumentCore>();
    core->qpdf = std::make_unique<QPDF>();
    core->qpdf->setSuppressWarnings(true);
    try {
        core->qpdf->processInputSource(m_source->input(), password.constData());
    } catch (const QPDFExc &exception) {
        if (exception.getErrorCode() == qpdf_e_password) {
            // Encrypted with a user password: stays open, locked, until one fits.
            m_encrypted = true;
            return true;
        }
        return ovPDFDocumentRefFail(error, QString::fromUtf8(exception.what()));
    } catch (const std::exception &exception) {
        return ovPDFDocumentRefFail(error, QString::fromUtf8(exception.what()));
    }
    try {
        core->pages = core->qpdf->getAllPages();
    } catch (const std::exception &) {
        core->pages.clear();
    }
    m_encrypted = core->qpdf->isEncrypted();
    m_unlocked = true;
    m_password = password;
    m_core = std::move(core);
    return true;
}

bool OVPDFDocumentRef::isEncrypted() const
{
    return m_encrypted;
}

bool OVPDFDocumentRef::isUnlocked() const
{
    return m_unlocked;
}

bool OVPDFDocumentRef::unlockWithPassword(const QString &password)
{
    if (m_unlocked)
        return true;
    if (password.isEmpty())
        return false;
    process(password.toUtf8(), nullptr);
    return m_unlocked;
}

#define OV_PDF_DOCUMENT_LOCK(failure)                                                               \
    if (!m_core)                                                                                    \
        return failure;                                                                             \
    std::lock_guard<std::recursive_mutex> ovPdfDocumentGuard(m_core->mutex)

bool OVPDFDocumentRef::allowsPrinting() const
{
    OV_PDF_DOCUMENT_LOCK(false);
    try {
        return m_core->qpdf->allowPrintLowRes();
    } catch (const std::exception &) {
        return false;
    }
}

bool OVPDFDocumentRef::allowsCopying() const
{
    OV_PDF_DOCUMENT_LOCK(false);
    try {
        return m_core->qpdf->allowExtractAll();
    } catch (const std::exception &) {
        return false;
    }
}

qint64 OVPDFDocumentRef::pageCount() const
{
    OV_PDF_DOCUMENT_LOCK(0);
    return qint64(m_core->pages.size());
}

OVPDFObject OVPDFDocumentRef::page(qint64 pageNumber) const
{
    OV_PDF_DOCUMENT_LOCK({});
    if (pageNumber < 1 || pageNumber > qint64(m_core->pages.size()))
        return {};
    return OVPDFObject(m_core, m_core->pages[size_t(pageNumber - 1)]);
}

QRectF OVPDFDocumentRef::boxRect(qint64 pageNumber, OVPDFBox box) const
{
    OV_PDF_DOCUMENT_LOCK({});
    if (pageNumber < 1 || pageNumber > qint64(m_core->pages.size()))
        return {};
    try {
        QPDFPageObjectHelper page(m_core->pages[size_t(pageNumber - 1)]);
        bool ok = false;
        QRectF media = ovPDFRectFromArray(page.getAttribute("/MediaBox", false), &ok);
        if (!ok || media.isEmpty())
            media = QRectF(0, 0, 612, 792);
        if (box == OVPDFBox::Media)
            return media;
        QRectF crop = ovPDFRectFromArray(page.getAttribute("/CropBox", false), &ok);
        crop = ok ? crop.intersected(media) : media;
        if (crop.isEmpty())
            crop = media;
        if (box == OVPDFBox::Crop)
            return crop;
        const char *key = box == OVPDFBox::Bleed ? "/BleedBox" : box == OVPDFBox::Trim ? "/TrimBox" : "/ArtBox";
        QRectF rect = ovPDFRectFromArray(page.getObjectHandle().getKey(key), &ok);
        rect = ok ? rect.intersected(media) : crop;
        return rect.isEmpty() ? crop : rect;
    } catch (const std::exception &) {
        return QRectF(0, 0, 612, 792);
    }
}

int OVPDFDocumentRef::rotationAngle(qint64 pageNumber) const
{
    OV_PDF_DOCUMENT_LOCK(0);
    if (pageNumber < 1 || pageNumber > qint64(m_core->pages.size()))
        return 0;
    try {
        QPDFPageObjectHelper page(m_core->pages[size_t(pageNumber - 1)]);
        long long angle = 0;
        if (!page.getAttribute("/Rotate", false).getValueAsInt(angle) || angle % 90 != 0)
            return 0;
        angle %= 360;
        return int(angle < 0 ? angle + 360 : angle);
    } catch (const std::exception &) {
        return 0;
    }
}

OVPDFObject OVPDFDocumentRef::catalog() const
{
    OV_PDF_DOCUMENT_LOCK({});
    try {
        return OVPDFObject(m_core, m_core->qpdf->getRoot());
    } catch (const std::exception &) {
        return {};
    }
}

OVPDFObject OVPDFDocumentRef::trailer() const
{
    OV_PDF_DOCUMENT_LOCK({});
    return OVPDFObject(m_core, m_core->qpdf->getTrailer());
}

OVPDFObject OVPDFDocumentRef::info() const
{
    const OVPDFObject info = trailer().dictionaryValue("Info");
    return info.type() == OVPDFObjectType::Dictionary ? info : OVPDFObject();
}

QImage OVPDFDocumentRef::renderPage(int pageIndex, const QSize &size, OVError *error)
{
    std::lock_guard<std::mutex> guard(m_rasterizerMutex);
    if (!m_unlocked) {
        ovPDFDocumentRefFail(error, QStringLiteral("the document is locked"));
        return {};
    }
    if (!m_rasterizer && !m_rasterizerFailed) {
        std::unique_ptr<OVPDFRasterizer> rasterizer = OVPDFRasterizer::create();
        if (!rasterizer) {
            ovPDFDocumentRefFail(error, QStringLiteral("no PDF drawing backend is installed"));
            return {};
        }
        if (rasterizer->open(m_source->device(), QString::fromUtf8(m_password), error))
            m_rasterizer = std::move(rasterizer);
        else
            m_rasterizerFailed = true;
    }
    if (!m_rasterizer) {
        ovPDFDocumentRefFail(error, QStringLiteral("the PDF cannot be drawn"));
        return {};
    }
    QImage image = m_rasterizer->renderPage(pageIndex, size);
    if (image.isNull())
        ovPDFDocumentRefFail(error, QStringLiteral("page %1 cannot be drawn").arg(pageIndex + 1));
    return image;
}

bool OVPDFDocumentRef::hasOpenRasterizer() const
{
    std::lock_guard<std::mutex> guard(m_rasterizerMutex);
    return bool(m_rasterizer);
}
