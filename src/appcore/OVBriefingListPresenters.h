#pragma once

#include "briefings/screens/BriefingListViewController.h"

// What the briefing list offers of the hand-over screens above it: the row actions "Copy data
// from other OFP version" (the data transfer sheet) and "Transfer active briefing to other
// device" (the store's target picker, while the store is enabled). Main thread only.
namespace OVBriefingListPresenters {

// The briefing list's hooks made of them; the app's root fills the list's seam with these.
BriefingListViewController::Hooks hooks();

}
