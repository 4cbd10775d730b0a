#include "epub/screens/OVViewerBookOpener.h"

#include "epub/screens/OVBookReader.h"
#include "ui/OVNavigationController.h"

namespace OVViewerBookOpener {

bool open(const OVDocumentViewer::BookOpening &opening)
{
    if (!opening.navigationController)
        return false;
    // The container takes the entry over, which lives as long as its reader screen; nothing here
    // keeps it.
    auto *entry = new OVBookReader;
    entry->confirmationAction = opening.confirmationAction;
    entry->openReader(opening.path, opening.unzipPath, opening.navigationController, opening.confirmationRequired, opening.exportable);
    return true;
}

}
