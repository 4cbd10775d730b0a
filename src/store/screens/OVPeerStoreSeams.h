#pragma once

// The store's own parts joined to the store manager, all of one folder: its transfer hooks (the
// radio session, TCP mode, the receiver of store packages), the makers of its full collection
// managers and the target picker of a briefing's transfer. The app runs this once at start-up, as
// it fills the seams the store waits for from above. Main thread.
namespace OVPeerStoreSeams {

void fill();

}
