#pragma once

#include <QtGlobal>
#include <memory>

class OVSynchronizer;

// The news' part of a server-status check of the second generation: the news metadata only (the
// files come with a synchronisation), while the news ticker of that generation is on; and the
// counts the check's badges show, read from the app's store (0 before it is open).
namespace OVNewsStatusCheck {

// A new synchronizer for one check; none while the news ticker is off.
std::shared_ptr<OVSynchronizer> makeNewsSynchronizer();
// The news entries whose files are not on the device.
qint64 missingNewsCount();
// The status messages not read yet.
qint64 newMessagesCount();

}
