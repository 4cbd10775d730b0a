#pragma once

// What the book reader reaches through the shell: the quote card's Take Photo uses the Transfer
// Area tab's camera and its capture screen (shown on a sheet over the quote screen), offered only
// while a camera the crew may use is there. Main thread, at start-up.
namespace OVBookReaderShellHooks {
void install();
}
