#include "platform/pdf/qpdf/OVQpdfBackend.h"

#include "platform/pdf/OVPDFByteSource.h"
#include "platform/pdf/OVPDFDocumentRef.h"
#include "platform/pdf/OVPDFFileMerger.h"
#include "platform/pdf/qpdf/OVPDFDocumentCore_p.h"

#include <QFile>

#include <qpdf/BufferInputSource.hh>
#include <qpdf/FileInputSource.hh>
#include <qpdf/InputSource.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <cstring>
#include <set>
#include <stdexcept>

namespace {

// libqpdf's input over a byte source. qpdf reads in small pieces and backs up a lot, so a window
// of the source is kept; every refill is one read through the source's mutex.
class OVQpdfByteSourceInput : public InputSource
{
public:
    explicit OVQpdfByteSourceInput(std::shared_ptr<OVPDFByteSource> source)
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

bool ovQpdfOpenFail(OVError *error, const QString &text)
{
    return OVError::fail(error, OVError(QStringLiteral("OVPDFDocumentRef"), OVPDFDocumentRef::kErrorCannotOpen,
                                        QStringLiteral("Cannot open PDF"), text));
}

bool ovQpdfMergeFail(OVError *error, const QString &text)
{
    return OVError::fail(error, OVError(QStringLiteral("OVPDFFileMerger"), OVPDFFileMerger::kErrorCannotWrite,
                                        QStringLiteral("Cannot write PDF"), text));
}

// Bytes in memory are read from the core's copy of them (the same bytes, shared).
std::shared_ptr<InputSource> ovQpdfInputFor(const OVPDFDocumentInput &input, const OVPDFDocumentCore &core)
{
    if (input.byteSource)
        return std::make_shared<OVQpdfByteSourceInput>(input.byteSource);
    if (!input.path.isEmpty()) {
        auto file = std::make_shared<FileInputSource>();
        file->setFilename(QFile::encodeName(input.path).constData());
        return file;
    }
    // qpdf copies nothing: the core keeps the bytes as long as the parse lives.
    return std::make_shared<BufferInputSource>(
        "PDF data",
        new Buffer(reinterpret_cast<unsigned char *>(const_cast<char *>(core.data.constData())), size_t(core.data.size())),
        true);
}

// The /Filter name of the trailer's /Encrypt dictionary, without its slash; empty without one.
QByteArray ovQpdfEncryptionFilter(QPDF &qpdf)
{
    try {
        QPDFObjectHandle filter = qpdf.getTrailer().getKey("/Encrypt").getKey("/Filter");
        if (!filter.isName())
            return {};
        const std::string name = filter.getName();
        return QByteArray::fromStdString(name.size() > 1 ? name.substr(1) : std::string());
    } catch (const std::exception &) {
        return {};
    }
}

// The pages a page tree reaches, each node once, for trees that libqpdf's own walk refuses (a kid
// that points back at an ancestor): a node with /Kids is walked, any other node typed /Page (or
// untyped) is a page. Depth is bounded; a file may nest without end.
void ovQpdfReachablePages(QPDFObjectHandle node, std::vector<QPDFObjectHandle> &pages, std::set<QPDFObjGen> &seen, int depth)
{
    constexpr int kMaxDepth = 64;
    if (depth > kMaxDepth || !node.isDictionary())
        return;
    if (node.isIndirect() && !seen.insert(node.getObjGen()).second)
        return;
    QPDFObjectHandle kids = node.getKey("/Kids");
    if (kids.isArray()) {
        for (int i = 0; i < kids.getArrayNItems(); ++i)
            ovQpdfReachablePages(kids.getArrayItem(i), pages, seen, depth + 1);
        return;
    }
    QPDFObjectHandle type = node.getKey("/Type");
    if (!type.isName() || type.getName() == "/Page")
        pages.push_back(node);
}

constexpr int kOVQpdfMaxTreeDepth = 64;
// A tree that states no more pages than this is walked when the file opens: it costs little, and
// its count is then the tree's from the start.
constexpr qint64 kOVQpdfWalkedAtOpen = 64;

// How many pages a kid of a page tree node stands for, as the walk above counts them: its /Count
// for an inner node, 1 for a page, 0 for what the walk skips; -1 for an inner node without a
// usable /Count.
qint64 ovQpdfKidCount(QPDFObjectHandle kid)
{
    if (!kid.isDictionary())
        return 0;
    if (kid.getKey("/Kids").isArray()) {
        QPDFObjectHandle count = kid.getKey("/Count");
        if (!count.isInteger())
            return -1;
        const long long value = count.getIntValue();
        return value < 0 ? -1 : qint64(value);
    }
    QPDFObjectHandle type = kid.getKey("/Type");
    return !type.isName() || type.getName() == "/Page" ? 1 : 0;
}

// The page at index (0-based) below node, which states count pages, found by going down the kids
// by their counts. Every node on the way must list kids that add up to its count and may be met
// only once; otherwise an uninitialised handle, and the caller walks the tree.
QPDFObjectHandle ovQpdfDescend(QPDFObjectHandle node, qint64 count, qint64 index)
{
    std::set<QPDFObjGen> path;
    for (int depth = 0; depth <= kOVQpdfMaxTreeDepth; ++depth) {
        if (!node.isDictionary() || (node.isIndirect() && !path.insert(node.getObjGen()).second))
            return {};
        QPDFObjectHandle kids = node.getKey("/Kids");
        if (!kids.isArray())
            return {};
        const int kidCount = kids.getArrayNItems();
        qint64 sum = 0;
        int target = -1;
        qint64 targetIndex = 0;
        for (int i = 0; i < kidCount; ++i) {
            const qint64 kidPages = ovQpdfKidCount(kids.getArrayItem(i));
            // Compared before adding, so no sum of hostile counts overflows.
            if (kidPages < 0 || kidPages > count - sum)
                return {};
            if (target < 0 && index < sum + kidPages) {
                target = i;
                targetIndex = index - sum;
            }
            sum += kidPages;
        }
        if (sum != count || target < 0)
            return {};
        QPDFObjectHandle kid = kids.getArrayItem(target);
        if (!kid.getKey("/Kids").isArray()) {
            // A page of the path itself (a node listed as its own kid) is a loop.
            if (kid.isIndirect() && path.count(kid.getObjGen()))
                return {};
            return kid;
        }
        node = kid;
        count = ovQpdfKidCount(kid);
        index = targetIndex;
    }
    return {};
}

// The root's /Count when it can stand for the tree until the tree is walked: an integer no
// larger than the file's number of objects (each page is an object of its own), no larger than
// what walking at once costs little for, and matched by the root's kids. -1 otherwise.
qint64 ovQpdfPlausibleCount(QPDF &qpdf, QPDFObjectHandle root)
{
    QPDFObjectHandle count = root.getKey("/Count");
    QPDFObjectHandle kids = root.getKey("/Kids");
    if (!count.isInteger() || !kids.isArray())
        return -1;
    const long long value = count.getIntValue();
    // The cross-reference table as read: libqpdf's object count resolves every object first.
    if (value <= kOVQpdfWalkedAtOpen || value > qint64(qpdf.getXRefTable().size()))
        return -1;
    qint64 sum = 0;
    for (int i = 0; i < kids.getArrayNItems(); ++i) {
        const qint64 kidPages = ovQpdfKidCount(kids.getArrayItem(i));
        if (kidPages < 0 || kidPages > value - sum)
            return -1;
        sum += kidPages;
    }
    return sum == value ? qint64(value) : -1;
}

QRectF ovQpdfRectFromArray(QPDFObjectHandle array, bool *ok)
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

void ovQpdfWalkPages(const OVPDFDocumentCore &core)
{
    if (core.pagesWalked)
        return;
    core.pages.clear();
    try {
        core.pages = core.qpdf->getAllPages();
    } catch (const std::exception &) {
        // The pages it reaches, as other readers show them, rather than none.
        core.pages.clear();
        core.pageTreeBroken = true;
        try {
            std::set<QPDFObjGen> seen;
            ovQpdfReachablePages(core.qpdf->getRoot().getKey("/Pages"), core.pages, seen, 0);
        } catch (const std::exception &) {
            core.pages.clear();
        }
    }
    core.descended.clear();
    core.pageCount = qint64(core.pages.size());
    core.pagesWalked = true;
}

QPDFObjectHandle ovQpdfPage(const OVPDFDocumentCore &core, qint64 pageNumber)
{
    if (!core.pagesWalked && pageNumber >= 1 && pageNumber <= core.pageCount) {
        if (auto found = core.descended.find(pageNumber); found != core.descended.end())
            return found->second;
        QPDFObjectHandle page;
        try {
            page = ovQpdfDescend(core.qpdf->getRoot().getKey("/Pages"), core.pageCount, pageNumber - 1);
        } catch (const std::exception &) {
            page = QPDFObjectHandle();
        }
        if (page.isInitialized()) {
            core.descended.emplace(pageNumber, page);
            return page;
        }
        // The tree does not add up where this page should be: the tree itself tells.
        ovQpdfWalkPages(core);
    }
    if (!core.pagesWalked || pageNumber < 1 || pageNumber > qint64(core.pages.size()))
        return {};
    return core.pages[size_t(pageNumber - 1)];
}

std::shared_ptr<OVPDFDocumentCore> OVQpdfBackend::openDocument(const OVPDFDocumentInput &input, const QByteArray &password,
                                                               bool *locked, OVError *error, QByteArray *encryptionFilter)
{
    *locked = false;
    if (encryptionFilter)
        encryptionFilter->clear();
    auto core = std::make_shared<OVPDFDocumentCore>();
    core->data = input.data;
    core->qpdf = std::make_unique<QPDF>();
    core->qpdf->setSuppressWarnings(true);
    try {
        core->qpdf->processInputSource(ovQpdfInputFor(input, *core), password.constData());
    } catch (const QPDFExc &exception) {
        if (exception.getErrorCode() == qpdf_e_password) {
            // The trailer was read before the password was tried; the encryption dictionary is
            // never encrypted itself.
            if (encryptionFilter)
                *encryptionFilter = ovQpdfEncryptionFilter(*core->qpdf);
            *locked = true;
            return nullptr;
        }
        ovQpdfOpenFail(error, QString::fromUtf8(exception.what()));
        return nullptr;
    } catch (const std::exception &exception) {
        ovQpdfOpenFail(error, QString::fromUtf8(exception.what()));
        return nullptr;
    }
    qint64 stated = -1;
    try {
        stated = ovQpdfPlausibleCount(*core->qpdf, core->qpdf->getRoot().getKey("/Pages"));
    } catch (const std::exception &) {
        stated = -1;
    }
    if (stated >= 0)
        core->pageCount = stated;
    else
        ovQpdfWalkPages(*core);
    if (encryptionFilter)
        *encryptionFilter = ovQpdfEncryptionFilter(*core->qpdf);
    return core;
}

#define OV_QPDF_CORE_LOCK(core) std::lock_guard<std::recursive_mutex> ovQpdfCoreGuard((core).mutex)

bool OVQpdfBackend::isEncrypted(const OVPDFDocumentCore &core)
{
    OV_QPDF_CORE_LOCK(core);
    return core.qpdf->isEncrypted();
}

bool OVQpdfBackend::allowsPrinting(const OVPDFDocumentCore &core)
{
    OV_QPDF_CORE_LOCK(core);
    try {
        return core.qpdf->allowPrintLowRes();
    } catch (const std::exception &) {
        return false;
    }
}

bool OVQpdfBackend::allowsCopying(const OVPDFDocumentCore &core)
{
    OV_QPDF_CORE_LOCK(core);
    try {
        return core.qpdf->allowExtractAll();
    } catch (const std::exception &) {
        return false;
    }
}

qint64 OVQpdfBackend::pageCount(const OVPDFDocumentCore &core)
{
    return core.pageCount;
}

bool OVQpdfBackend::pageTreeWalked(const OVPDFDocumentCore &core)
{
    return core.pagesWalked;
}

void OVQpdfBackend::walkPageTree(const OVPDFDocumentCore &core)
{
    OV_QPDF_CORE_LOCK(core);
    ovQpdfWalkPages(core);
}

OVPDFObject OVQpdfBackend::page(const std::shared_ptr<OVPDFDocumentCore> &core, qint64 pageNumber)
{
    OV_QPDF_CORE_LOCK(*core);
    return OVPDFObjectAccess::make(core, ovQpdfPage(*core, pageNumber));
}

QRectF OVQpdfBackend::boxRect(const OVPDFDocumentCore &core, qint64 pageNumber, OVPDFBox box)
{
    OV_QPDF_CORE_LOCK(core);
    const QPDFObjectHandle handle = ovQpdfPage(core, pageNumber);
    if (!handle.isInitialized())
        return {};
    try {
        QPDFPageObjectHelper page(handle);
        bool ok = false;
        QRectF media = ovQpdfRectFromArray(page.getAttribute("/MediaBox", false), &ok);
        if (!ok || media.isEmpty())
            media = QRectF(0, 0, 612, 792);
        if (box == OVPDFBox::Media)
            return media;
        QRectF crop = ovQpdfRectFromArray(page.getAttribute("/CropBox", false), &ok);
        crop = ok ? crop.intersected(media) : media;
        if (crop.isEmpty())
            crop = media;
        if (box == OVPDFBox::Crop)
            return crop;
        const char *key = box == OVPDFBox::Bleed ? "/BleedBox" : box == OVPDFBox::Trim ? "/TrimBox" : "/ArtBox";
        QRectF rect = ovQpdfRectFromArray(page.getObjectHandle().getKey(key), &ok);
        rect = ok ? rect.intersected(media) : crop;
        return rect.isEmpty() ? crop : rect;
    } catch (const std::exception &) {
        return QRectF(0, 0, 612, 792);
    }
}

int OVQpdfBackend::rotationAngle(const OVPDFDocumentCore &core, qint64 pageNumber)
{
    OV_QPDF_CORE_LOCK(core);
    const QPDFObjectHandle handle = ovQpdfPage(core, pageNumber);
    if (!handle.isInitialized())
        return 0;
    try {
        QPDFPageObjectHelper page(handle);
        long long angle = 0;
        if (!page.getAttribute("/Rotate", false).getValueAsInt(angle) || angle % 90 != 0)
            return 0;
        angle %= 360;
        return int(angle < 0 ? angle + 360 : angle);
    } catch (const std::exception &) {
        return 0;
    }
}

OVPDFObject OVQpdfBackend::catalog(const std::shared_ptr<OVPDFDocumentCore> &core)
{
    OV_QPDF_CORE_LOCK(*core);
    try {
        return OVPDFObjectAccess::make(core, core->qpdf->getRoot());
    } catch (const std::exception &) {
        return {};
    }
}

OVPDFObject OVQpdfBackend::trailer(const std::shared_ptr<OVPDFDocumentCore> &core)
{
    OV_QPDF_CORE_LOCK(*core);
    return OVPDFObjectAccess::make(core, core->qpdf->getTrailer());
}

bool OVQpdfBackend::mergeFiles(const QStringList &sourcePaths, const QString &destinationPath, QStringList *skipped,
                               OVError *error)
{
    // The sources stay open until the merged file is written: its pages refer into them.
    std::vector<std::unique_ptr<QPDF>> sources;
    const QString partial = destinationPath + QStringLiteral(".part");
    try {
        QPDF merged;
        merged.emptyPDF();
        QPDFPageDocumentHelper pages(merged);
        for (const QString &source : sourcePaths) {
            auto pdf = std::make_unique<QPDF>();
            pdf->setSuppressWarnings(true);
            try {
                pdf->processFile(QFile::encodeName(source).constData());
                for (QPDFPageObjectHelper &page : QPDFPageDocumentHelper(*pdf).getAllPages())
                    pages.addPage(page, false);
            } catch (const std::exception &e) {
                if (skipped)
                    skipped->append(source + QStringLiteral(": ") + QString::fromUtf8(e.what()));
                continue;
            }
            sources.push_back(std::move(pdf));
        }
        // The writer keeps the file name until write(): the bytes must outlive the statement.
        const QByteArray partialName = QFile::encodeName(partial);
        QPDFWriter writer(merged, partialName.constData());
        writer.write();
    } catch (const std::exception &e) {
        QFile::remove(partial);
        return ovQpdfMergeFail(error, QString::fromUtf8(e.what()));
    }
    QFile::remove(destinationPath);
    if (!QFile::rename(partial, destinationPath)) {
        QFile::remove(partial);
        return ovQpdfMergeFail(error, QStringLiteral("the file cannot be moved into place"));
    }
    return true;
}

// The module's entry point (see OVPDFBackend). Its one backend is never destroyed: objects of PDF
// files kept by other statics may reach it while the process ends.
extern "C" __attribute__((visibility("default"))) OVPDFBackend *ovPDFQpdfBackend()
{
    static OVPDFBackend *const backend = new OVQpdfBackend;
    return backend;
}
