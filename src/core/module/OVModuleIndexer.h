#pragma once

#include <QObject>

// A module's full-text indexer as the index manager drives it: started and stopped, with an
// observable state (0 not started, 1 indexing, 2 finished).
class OVModuleIndexer : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int indexState READ indexState NOTIFY indexStateChanged)
public:
    enum IndexState { NotStarted = 0, Indexing = 1, Finished = 2 };

    explicit OVModuleIndexer(QObject *parent = nullptr) : QObject(parent) {}

    int indexState() const { return m_indexState; }
    // The base has nothing to index: a start finishes at once.
    virtual void startIndexing() { setIndexState(Finished); }
    virtual void stopIndexing()
    {
        if (m_indexState == Indexing)
            setIndexState(Finished);
    }

Q_SIGNALS:
    void indexStateChanged(int state);

protected:
    void setIndexState(int state)
    {
        if (m_indexState == state)
            return;
        m_indexState = state;
        Q_EMIT indexStateChanged(state);
    }

private:
    int m_indexState = NotStarted;
};
