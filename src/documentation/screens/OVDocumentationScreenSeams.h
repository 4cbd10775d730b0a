#pragma once

// The documentation's own screens joined to the documentation: the document manager's snackbar and
// alert, the home strip's turn to the documentation's widget, the split screen's folder pane and
// versions screen, the grid tiles' download rings (the module's synchronisation) and the download
// list, a closable sheet over the screen that asks. Each is a seam because the logic that waits
// for it cannot see a screen; the app runs this once at start-up, as it fills the seams the
// documentation waits for from above. Main thread.
namespace OVDocumentationScreenSeams {

void fill();

}
