#pragma once

#include <QObject>
#include <atomic>

// A module's full-text indexer as the index manager drives it: started, stopped and reset, with
// an observable state (0 not started, 1 indexing, 2 finished or stopped) and progress (0.0 to
// 1.0). start, stop and reset come from the GUI thread; state and progress may change on any
// thread (the signals then come on that thread), and both are safe to read from any thread.
class OVModuleIndexer : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int indexState READ indexState NOTIFY indexStateChanged)
    Q_PROPERTY(double indexProgress READ indexProgress NOTIFY indexProgressChanged)
public:
    enum IndexState { NotStarted = 0, Indexing = 1, Finished = 2 };

    explicit OVModuleIndexer(QObject *parent = nullptr) : QObject(parent) {}

    int indexState() const { return m_indexState.load(); }
    double indexProgress() const { return m_indexProgress.load(); }
    // The base has nothing to index: a start finishes at once.
    virtual void startIndexing()
    {
        setIndexProgress(1.0);
        setIndexState(Finished);
    }
    virtual void stopIndexing()
    {
        if (indexState() == Indexing)
            setIndexState(Finished);
    }
    // Marks every item of the module as not indexed, so the next run writes it again.
    virtual void reset() {}

Q_SIGNALS:
    void indexStateChanged(int state);
    void indexProgressChanged(double progress);

protected:
    void setIndexState(int state)
    {
        if (m_indexState.exchange(state) == state)
            return;
        Q_EMIT indexStateChanged(state);
    }
    void setIndexProgress(double progress)
    {
        if (m_indexProgress.exchange(progress) == progress)
            return;
        Q_EMIT indexProgressChanged(progress);
    }

private:
    std::atomic<int> m_indexState{NotStarted};
    std::atomic<double> m_indexProgress{0.0};
};
