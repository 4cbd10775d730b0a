/*
 * Runs text parsing for page views on a small thread pool and keeps track of which views have a
 * load under way. A load is represented by a child object of the page view: its presence means
 * loading, and it is deleted on the main thread after the work or on cancelling. The worker itself
 * touches just a shared cancel flag and a weak document reference.
 */
#include "pdfreader/Selection/PVTextPreloader.h"

#include "pdf/PVDocument.h"
#include "pdf/TextParser/PVTextParser.h"
#include "pdfreader/Controller/PVReaderLocks.h"
#include "pdfreader/Controller/PVViewController.h"
#include "pdfreader/Views/PVPageView.h"
#include "platform/foundation/OVDispatch.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include <atomic>
#include <memory>

namespace {

// The page views' pool for text parsing: four workers.
QThreadPool &textPreloadPool()
{
    static QThreadPool *pool = [] {
        auto *made = new QThreadPool;
        made->setMaxThreadCount(4);
        made->setObjectName(QStringLiteral("com.ZAZUVEda.PageViewQueue"));
        // The parsers read tables that live until the process ends: when the application goes, no
        // load may still run while those are being destroyed.
        qAddPostRoutine([] {
            // Clearing first drops the loads still queued, so the wait is for the running ones.
            textPreloadPool().clear();
            textPreloadPool().waitForDone();
        });
        return made;
    }();
    return *pool;
}

// The load of one page view: cancelled by the page view, cleared once done.
class TextPreloadOperation : public QObject
{
public:
    explicit TextPreloadOperation(PVPageView *pageView)
        : QObject(pageView)
    {
        setObjectName(QStringLiteral("PVTextParserLoadOperation"));
    }
    // Shared with the worker, which may still read it after this object is deleted, and atomic
    // because the main thread writes it meanwhile.
    std::shared_ptr<std::atomic_bool> cancelled = std::make_shared<std::atomic_bool>(false);
};

TextPreloadOperation *textPreloadOperation(const PVPageView *pageView)
{
    // The class has no Q_OBJECT, so by type alone any QObject child would match; the name picks
    // out the operation.
    return pageView ? pageView->findChild<TextPreloadOperation *>(QStringLiteral("PVTextParserLoadOperation"), Qt::FindDirectChildrenOnly)
                    : nullptr;
}

}

bool PVTextPreloader::preloadTextParser(PVPageView *pageView)
{
    PVViewController *reader = pageView ? pageView->pdfController() : nullptr;
    const std::shared_ptr<PVDocument> document = pageView ? pageView->document() : nullptr;
    // Either text selection or smart zoom is enough. A document of 1000 pages is still loaded, one
    // of 1001 is not.
    if (!reader || !document || (!reader->locks()->isTextSelectionEnabled() && !reader->documentController()->isSmartZoomEnabled())
        || document->pageCount() > kMaximumPageCount || textPreloadOperation(pageView))
        return false;
    auto *operation = new TextPreloadOperation(pageView);
    const std::shared_ptr<std::atomic_bool> cancelled = operation->cancelled;
    // A queued load does not keep a closed document alive; the lock in the worker holds it for the
    // length of the parse.
    const std::weak_ptr<PVDocument> weakDocument = document;
    const quint64 page = pageView->page();
    const QPointer<TextPreloadOperation> weakOperation(operation);
    // Higher numbers run first. The priority is fixed when the load is queued and does not follow
    // later page turns.
    const int priority = reader->page() == page ? 0 : -8;
    textPreloadPool().start([cancelled, weakDocument, page, weakOperation] {
        // Cancelling is checked before the parse begins; a parse already running goes on to its
        // end.
        if (!*cancelled)
            if (const auto strong = weakDocument.lock())
                if (const auto parser = strong->textParserForPage(page))
                    parser->words();
        // The operation belongs to the main thread, so it is deleted there.
        OVDispatch::async([cancelled, weakOperation] {
            if (!*cancelled && weakOperation)
                delete weakOperation.data();
        });
    }, priority);
    return true;
}

bool PVTextPreloader::isLoading(const PVPageView *pageView)
{
    return textPreloadOperation(pageView) != nullptr;
}

void PVTextPreloader::cancel(PVPageView *pageView)
{
    if (TextPreloadOperation *operation = textPreloadOperation(pageView)) {
        *operation->cancelled = true;
        // isLoading turns false at once, and a new load may start while the old worker is still
        // finishing.
        delete operation;
    }
}
