#include "pdf/Processor/PVProcessor.h"

#include "pdf/PVDocument.h"
#include "pdf/PVDocumentProvider.h"
#include "pdf/PVGlobals.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVSharedInstance.h"
#include "platform/pdf/OVPDFDocumentRef.h"

#include <QDir>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

PVProcessor *PVProcessor::defaultProcessor()
{
    return OVSharedInstance<PVProcessor>::get([] { return new PVProcessor; });
}

QMap<QByteArray, QString> PVProcessor::documentInfoWithTitle(const QString &title)
{
    QMap<QByteArray, QString> info{{QByteArrayLiteral("Creator"), PVVersionString()}};
    if (!title.isEmpty())
        info.insert(QByteArrayLiteral("Title"), title);
    return info;
}

QMap<QByteArray, QString> PVProcessor::documentInfoForDocument(PVDocument *document)
{
    return documentInfoWithTitle(document->title());
}

bool PVProcessor::generatePDFFromDocument(PVDocument *document, const QList<quint64> &pageRange,
                                          const QUrl &outputFileURL, const ProgressBlock &progressBlock,
                                          OVError *error)
{
    Q_ASSERT(document);
    if (pageRange.isEmpty()) {
        PVError(kErrorInvalidArguments, QStringLiteral("Called with invalid arguments"), error);
        return false;
    }
    if (!document || !document->isValid()) {
        PVError(kErrorDocumentNotValid, QStringLiteral("Document is not valid."), error);
        return false;
    }
    if (!outputFileURL.isLocalFile()) {
        PVError(kErrorInvalidArguments, QStringLiteral("Need either fileURL or data to proceed."), error);
        return false;
    }
    QList<quint64> pages = pageRange;
    std::sort(pages.begin(), pages.end());
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    if (pages.last() >= document->pageCount()) {
        PVError(kErrorInvalidArguments, QStringLiteral("Called with invalid arguments"), error);
        return false;
    }

    // Each page comes from the provider that holds it; the providers' files stay open (and
    // retained, with this call's own list as the owner) until the new file is written.
    struct Retained
    {
        std::shared_ptr<PVDocumentProvider> provider;
        std::shared_ptr<OVPDFDocumentRef> documentRef;
    };
    std::vector<Retained> retained;
    QList<std::pair<const OVPDFDocumentRef *, qint64>> sources;
    const QString path = QDir::toNativeSeparators(outputFileURL.toLocalFile());
    auto releaseAll = [&retained] {
        for (const Retained &entry : retained)
            entry.provider->releaseDocumentRef(entry.documentRef, &retained);
    };
    for (const quint64 page : pages) {
        std::shared_ptr<PVDocumentProvider> provider = document->documentProviderForPage(page);
        if (!provider)
            break;
        auto found = std::find_if(retained.begin(), retained.end(),
                                  [&provider](const Retained &entry) { return entry.provider == provider; });
        if (found == retained.end()) {
            retained.push_back({provider, provider->requestDocumentRefWithOwner(&retained)});
            found = retained.end() - 1;
        }
        if (!found->documentRef)
            break;
        const quint64 localPage = page - document->pageOffsetForDocumentProvider(provider.get());
        sources.append({found->documentRef.get(), qint64(provider->translateCappedPageToRealPage(localPage)) + 1});
    }
    std::function<void(qsizetype)> pageStarted;
    if (progressBlock) {
        pageStarted = [&pages, progressBlock](qsizetype position) {
            const quint64 page = pages.at(position);
            const quint64 written = quint64(position);
            const quint64 count = quint64(pages.size());
            if (OVDispatch::isMainThread())
                progressBlock(page, written, count);
            else
                OVDispatch::async([progressBlock, page, written, count] { progressBlock(page, written, count); });
        };
    }
    OVError writeError;
    const bool written = sources.size() == pages.size()
                         && OVPDFDocumentRef::writePages(sources, path, documentInfoForDocument(document), pageStarted,
                                                                     &writeError);
    releaseAll();
    if (!written) {
        const QString message = QStringLiteral("Context is nil, file location %1 could not be opened.").arg(path);
        OVError failure = PVError(kErrorCannotWrite, message, nullptr);
        if (writeError.code() != -1)
            failure.setUnderlyingError(writeError);
        OVError::fail(error, failure);
        return false;
    }
    return true;
}
