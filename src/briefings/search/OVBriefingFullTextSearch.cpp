/*
 * Searches the document files of one briefing for a term and reports to a delegate. startSearch
 * turns each usable document into one operation on a shared queue; a match travels from the
 * operation's completion block through OVDispatch to the delegate. The end is reported separately,
 * when the queue's operation count falls to zero, or directly when there was nothing to queue.
 */
#include "briefings/search/OVBriefingFullTextSearch.h"

#include "briefings/model/BriefingPackage.h"
#include "documentation/search/OVFileReaderOperation.h"
#include "model/Briefing.h"
#include "model/BriefingDocument.h"
#include "model/BriefingSection.h"
#include "model/arinc/ArincDocument.h"
#include "platform/foundation/OVSafePath.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVOperationQueue.h"
#include "platform/logging/OVLog.h"

#include <QPointer>

OVBriefingFullTextSearch::OVBriefingFullTextSearch(QObject *parent)
    : QObject(parent), m_searchQueue(std::make_unique<OVOperationQueue>())
{
    m_searchQueue->setMaxConcurrentOperationCount(4);
    m_searchQueue->setName(QStringLiteral("BriefingSearchQueue"));
    // Queued, so reportFinish runs from this object's own event loop and not inside the queue's
    // signal. It reacts to the count alone and does not tell a finished search from a cancelled
    // one.
    connect(m_searchQueue.get(), &OVOperationQueue::operationCountChanged, this, [this](int count) {
        if (count == 0)
            reportFinish();
    }, Qt::QueuedConnection);
}

OVBriefingFullTextSearch::OVBriefingFullTextSearch(Briefing *briefing, const QString &searchTerm, QObject *parent)
    : OVBriefingFullTextSearch(parent)
{
    m_briefing = OVStoredObjectRef<Briefing>(briefing);
    m_searchTerm = searchTerm;
}

OVBriefingFullTextSearch::~OVBriefingFullTextSearch()
{
    // Cancelling first keeps the wait short; the wait ensures that no operation is still running
    // when the queue is destroyed.
    m_searchQueue->cancelAllOperations();
    m_searchQueue->waitUntilAllOperationsAreFinished();
}

void OVBriefingFullTextSearch::startSearch()
{
    OV_ASSERT_MAIN_THREAD();
    QList<OVOperation::Pointer> operations;
    Briefing *briefing = m_briefing.get();
    const QString folder = briefing ? BriefingPackage::effWorkingFolderPath(briefing) : QString();
    if (briefing && !folder.isEmpty()) {
        for (BriefingSection *section : briefing->sections()) {
            for (BriefingDocument *document : section->documents()) {
                ArincDocument *arinc = document->arincDocument();
                if (!arinc)
                    continue;
                // The file name comes from the flight folder: one name inside the folder, nothing else.
                OVError error;
                const QString path = OVSafePath::childPath(folder, arinc->file(), &error);
                // A refused name skips just this document; the others are still searched.
                if (path.isEmpty()) {
                    OVLog::error(QStringLiteral("Refused a briefing document name in the search: %1").arg(error.description()));
                    continue;
                }
                auto operation = std::make_shared<OVBriefingFullTextSearchOperation>(path);
                operation->setSearchString(m_searchTerm);
                // The completion block is stored in the operation, so a strong pointer here would
                // make the operation own itself and never be freed.
                std::weak_ptr<OVBriefingFullTextSearchOperation> weakOperation = operation;
                QPointer<OVBriefingFullTextSearch> self(this);
                // Taken at the start: matches go to this delegate even if setDelegate is called
                // later, whereas reportFinish uses the delegate set at that moment.
                OVBriefingFullTextSearchDelegate *delegate = m_delegate;
                const OVStoredObjectRef<BriefingDocument> found(document);
                operation->setCompletionBlock([self, delegate, weakOperation, found] {
                    const auto finished = weakOperation.lock();
                    if (!self || !delegate || !finished || !finished->searchResult())
                        return;
                    // The document is the store's: it is looked up again where the store lives.
                    const QString searchString = finished->searchString();
                    // The search object may go away between this dispatch and its execution, so
                    // self is tested a second time inside before the document is resolved.
                    OVDispatch::async([self, delegate, found, searchString] {
                        if (BriefingDocument *live = self ? found.get() : nullptr)
                            delegate->didFindText(searchString, live);
                    });
                });
                operations.append(operation);
            }
        }
    }
    if (operations.isEmpty()) {
        // No operation means no count change to wait for, so the finish is posted here; queued, it
        // reaches the delegate only after startSearch has returned.
        QMetaObject::invokeMethod(this, &OVBriefingFullTextSearch::reportFinish, Qt::QueuedConnection);
        return;
    }
    m_searchQueue->addOperations(operations, false);
}

void OVBriefingFullTextSearch::cancelSearch()
{
    m_searchQueue->cancelAllOperations();
}

void OVBriefingFullTextSearch::reportFinish()
{
    if (m_delegate)
        m_delegate->didFinishSearchForTerm(m_searchTerm);
}
