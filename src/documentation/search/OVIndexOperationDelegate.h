#pragma once

class OVIndexOperation;

// What an index operation reports to its indexer: the start on the operation's own thread, the
// finish and the cancellation on its item's context queue (so the receiver may touch the item).
class OVIndexOperationDelegate
{
public:
    virtual ~OVIndexOperationDelegate() = default;
    virtual void didStartOperation(OVIndexOperation *operation) = 0;
    virtual void didFinishOperation(OVIndexOperation *operation) = 0;
    virtual void didCancelOperation(OVIndexOperation *operation) = 0;
};
