#include "platform/pdf/qpdf/OVQpdfBackend.h"

#include "platform/pdf/OVPDFDocumentRef.h"
#include "platform/pdf/qpdf/OVPDFDocumentCore_p.h"

#include <QFile>

#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <set>
#include <mutex>
#include <stdexcept>

namespace {

bool ovQpdfWritePagesFail(OVError *error, const QString &text)
{
    return OVError::fail(error, OVError(QStringLiteral("OVPDFDocumentRef"), OVPDFDocumentRef::kErrorCannotWritePages,
                                        QStringLiteral("Cannot write PDF"), text));
}

// A page's own value of an attribute pages inherit, or the nearest ancestor's; each node once.
QPDFObjectHandle ovQpdfInheritedValue(QPDFObjectHandle page, const std::string &key)
{
    std::set<QPDFObjGen> seen;
    for (QPDFObjectHandle node = page; node.isDictionary(); node = node.getKey("/Parent")) {
        if (node.isIndirect() && !seen.insert(node.getObjGen()).second)
            break;
        if (node.hasKey(key))
            return node.getKey(key);
    }
    return {};
}

// Mends a tree that libqpdf refused in place: one node over the pages it reaches, each page
// holding what it inherited. (Copying the pages into another file would not do: libqpdf walks
// the source's tree for that first.)
void ovQpdfMendPageTree(const OVPDFDocumentCore &core)
{
    QPDFObjectHandle node = core.qpdf->makeIndirectObject(QPDFObjectHandle::newDictionary());
    node.replaceKey("/Type", QPDFObjectHandle::newName("/Pages"));
    QPDFObjectHandle kids = QPDFObjectHandle::newArray();
    for (QPDFObjectHandle page : core.pages) {
        for (const char *key : {"/MediaBox", "/CropBox", "/Resources", "/Rotate"}) {
            if (page.hasKey(key))
                continue;
            QPDFObjectHandle inherited = ovQpdfInheritedValue(page, key);
            if (inherited.isInitialized())
                page.replaceKey(key, inherited);
        }
        page.replaceKey("/Parent", node);
        kids.appendItem(page);
    }
    node.replaceKey("/Kids", kids);
    node.replaceKey("/Count", QPDFObjectHandle::newInteger(static_cast<long long>(core.pages.size())));
    core.qpdf->getRoot().replaceKey("/Pages", node);
    core.qpdf->updateAllPagesCache();
    core.pageTreeMended = true;
}

} // namespace

QByteArray OVQpdfBackend::pagesWithSoundTree(const OVPDFDocumentCore &core, OVError *error)
{
    std::lock_guard<std::recursive_mutex> guard(core.mutex);
    if (!core.pageTreeBroken)
        return {};
    try {
        if (!core.pageTreeMended)
            ovQpdfMendPageTree(core);
        QPDFWriter writer(*core.qpdf);
        writer.setOutputMemory();
        writer.setPreserveEncryption(false);
        writer.write();
        std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
        return QByteArray(reinterpret_cast<const char *>(buffer->getBuffer()), qsizetype(buffer->getSize()));
    } catch (const std::exception &e) {
        ovQpdfWritePagesFail(error, QString::fromUtf8(e.what()));
        return {};
    }
}

bool OVQpdfBackend::writePages(const QList<std::pair<const OVPDFDocumentCore *, qint64>> &pages,
                               const QString &destinationPath, const QMap<QByteArray, QString> &info,
                               const std::function<void(qsizetype)> &pageStarted, OVError *error)
{
    // Copied pages read their streams from the sources while the file is written, so every source
    // stays locked until then; locks are taken in one order so two writers cannot deadlock.
    std::vector<const OVPDFDocumentCore *> cores;
    for (const auto &page : pages) {
        if (!page.first || !page.first->qpdf)
            return ovQpdfWritePagesFail(error, QStringLiteral("a document is not open"));
        cores.push_back(page.first);
    }
    std::sort(cores.begin(), cores.end());
    cores.erase(std::unique(cores.begin(), cores.end()), cores.end());
    std::vector<std::unique_lock<std::recursive_mutex>> locks;
    for (const OVPDFDocumentCore *core : cores)
        locks.emplace_back(core->mutex);

    const QString partial = destinationPath + QStringLiteral(".part");
    try {
        QPDF output;
        output.emptyPDF();
        QPDFPageDocumentHelper outputPages(output);
        for (qsizetype position = 0; position < pages.size(); ++position) {
            const auto &[core, pageNumber] = pages.at(position);
            if (pageStarted)
                pageStarted(position);
            // A copy takes the pages as the whole tree has them (inherited attributes are pushed
            // down the tree first), so the tree is walked.
            ovQpdfWalkPages(*core);
            if (pageNumber < 1 || pageNumber > qint64(core->pages.size()))
                return ovQpdfWritePagesFail(error, QStringLiteral("page %1 is not in the document").arg(pageNumber));
            QPDFObjectHandle page = core->pages[size_t(pageNumber - 1)];
            core->qpdf->pushInheritedAttributesToPage();
            QPDFObjectHandle copied = output.copyForeignObject(page);
            outputPages.addPage(QPDFPageObjectHelper(copied), false);
        }
        if (!info.isEmpty()) {
            QPDFObjectHandle infoDictionary = QPDFObjectHandle::newDictionary();
            for (auto entry = info.cbegin(); entry != info.cend(); ++entry)
                infoDictionary.replaceKey("/" + entry.key().toStdString(),
                                          QPDFObjectHandle::newUnicodeString(entry.value().toStdString()));
            output.getTrailer().replaceKey("/Info", output.makeIndirectObject(infoDictionary));
        }
        // The writer keeps the file name until write(): the bytes must outlive the statement.
        const QByteArray partialName = QFile::encodeName(partial);
        QPDFWriter writer(output, partialName.constData());
        writer.write();
    } catch (const std::exception &e) {
        QFile::remove(partial);
        return ovQpdfWritePagesFail(error, QString::fromUtf8(e.what()));
    }
    locks.clear();
    QFile::remove(destinationPath);
    if (!QFile::rename(partial, destinationPath)) {
        QFile::remove(partial);
        return ovQpdfWritePagesFail(error, QStringLiteral("the file cannot be moved into place"));
    }
    return true;
}
