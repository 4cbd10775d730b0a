#pragma once

#include "module/OVSynchronizerDownloadDelegate.h"

class Document;

// What a second-generation synchronizer that downloads documents tells the module driving it.
// Calls arrive on the main thread, except the end of an item's download and the count of running
// downloads that follows it, which come from the queue of the item's object context (the module
// moves to its own queue itself). didFinishDownload comes when the whole batch (downloads and
// confirmations) is over.
using OVTempSynchronizerDownloadDelegate = OVSynchronizerDownloadDelegate<Document>;
