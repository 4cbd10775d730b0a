#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class OVModuleIndexer;

// The one full-text index manager: the registered module indexers and the indexing state
// across them (0 not started, 1 indexing, 2 finished) with its progress.
class OVIndexManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int indexState READ indexState NOTIFY indexStateChanged)
    Q_PROPERTY(double indexProgress READ indexProgress NOTIFY indexProgressChanged)
public:
    static OVIndexManager *sharedIndexManager();
    static void resetSharedIndexManager();

    int indexState() const { return m_indexState; }
    double indexProgress() const { return m_indexProgress; }

    // A second registration of the same indexer is ignored.
    void registerModuleIndexer(OVModuleIndexer *indexer);
    QList<OVModuleIndexer *> moduleIndexers() const;
    // Nothing while indexing runs or without indexers; otherwise progress 0 and every indexer starts.
    void startAll();
    // Only while indexing runs: stops every indexer and finalises the state.
    void stopAll();

Q_SIGNALS:
    void indexStateChanged(int state);
    void indexProgressChanged(double progress);

private:
    OVIndexManager();
    void setIndexState(int state);
    void indexerStateChanged();

    QList<QPointer<OVModuleIndexer>> m_indexers;
    int m_indexState = 0;
    double m_indexProgress = 0;
};
