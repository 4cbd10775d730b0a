/*
 * Runs several module indexers as one job and folds their states into a single state and progress.
 * startAll() opens a run, each indexer's state signal leads to a recount, and the run closes when
 * none is indexing any more or stopAll() ends it. Signals that arrive outside a run change
 * nothing.
 */
#include "documentation/OVIndexManager.h"

#include "core/module/OVModuleIndexer.h"
#include "platform/foundation/OVSharedInstance.h"

OVIndexManager *OVIndexManager::sharedIndexManager()
{
    return OVSharedInstance<OVIndexManager>::get([] { return new OVIndexManager; });
}

void OVIndexManager::resetSharedIndexManager()
{
    OVSharedInstance<OVIndexManager>::reset();
}

OVIndexManager::OVIndexManager() = default;

void OVIndexManager::registerModuleIndexer(OVModuleIndexer *indexer)
{
    if (!indexer)
        return;
    for (const QPointer<OVModuleIndexer> &known : std::as_const(m_indexers))
        if (known == indexer)
            return;
    m_indexers.append(indexer);
    connect(indexer, &OVModuleIndexer::indexStateChanged, this, &OVIndexManager::indexerStateChanged);
}

QList<OVModuleIndexer *> OVIndexManager::moduleIndexers() const
{
    // Destroyed indexers leave null entries in the list, which are skipped here and so drop out of
    // every count.
    QList<OVModuleIndexer *> indexers;
    for (const QPointer<OVModuleIndexer> &indexer : m_indexers)
        if (indexer)
            indexers.append(indexer);
    return indexers;
}

void OVIndexManager::setIndexState(int state)
{
    if (m_indexState == state)
        return;
    m_indexState = state;
    Q_EMIT indexStateChanged(state);
}

void OVIndexManager::startAll()
{
    const QList<OVModuleIndexer *> indexers = moduleIndexers();
    if (m_indexState == OVModuleIndexer::Indexing || indexers.isEmpty())
        return;
    m_indexProgress = 0;
    Q_EMIT indexProgressChanged(0);
    setIndexState(OVModuleIndexer::Indexing);
    for (OVModuleIndexer *indexer : indexers)
        indexer->startIndexing();
    // Recounts once by hand, so a run in which no indexer stayed busy closes even if none sent a
    // signal.
    indexerStateChanged();
}

void OVIndexManager::stopAll()
{
    if (m_indexState != OVModuleIndexer::Indexing)
        return;
    for (OVModuleIndexer *indexer : moduleIndexers())
        indexer->stopIndexing();
    // Does nothing if the signals of the stopped indexers already closed the run.
    setIndexState(OVModuleIndexer::Finished);
}

void OVIndexManager::indexerStateChanged()
{
    if (m_indexState != OVModuleIndexer::Indexing)
        return;
    const QList<OVModuleIndexer *> indexers = moduleIndexers();
    int finished = 0;
    for (OVModuleIndexer *indexer : indexers)
        if (indexer->indexState() != OVModuleIndexer::Indexing)
            ++finished;
    if (!indexers.isEmpty()) {
        // With four live indexers of which three are not indexing, progress is 3 / 4 = 0.75.
        m_indexProgress = double(finished) / indexers.size();
        Q_EMIT indexProgressChanged(m_indexProgress);
    }
    if (finished == indexers.size())
        setIndexState(OVModuleIndexer::Finished);
}
