#pragma once

#include "viewers/screens/OVDocumentViewer.h"

// The documentation viewer's ePub versions opened in the app's book reader, pushed on the
// opening's navigation stack; the reader's read confirmation is behind Confirm. False without a
// stack to push on. Main thread.
namespace OVViewerBookOpener {

bool open(const OVDocumentViewer::BookOpening &opening);

}
