#pragma once

#include "module/OVSynchronizerDownloadDelegate.h"

class EReport;

// What the second-generation eForms synchronizer tells the module driving it. The start and
// progress of a download and the end of the run arrive on the main thread; the end of an item (a
// download or an upload, with its error) and the count of running downloads come from a worker
// thread (the queue of the item's object context or the transfer's), so the module moves to its
// own queue itself. didFinishDownload comes exactly once per run, also after a stop, when the
// whole run (uploads, downloads and confirmations) is over.
using OVEFormsDownloadDelegate = OVSynchronizerDownloadDelegate<EReport>;
