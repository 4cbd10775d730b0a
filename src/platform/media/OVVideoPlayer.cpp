/*
 * Chooses who makes a video player: the installed maker if there is one, otherwise the on-demand
 * module.
 */
#include "platform/media/OVVideoPlayer.h"

#include "platform/foundation/OVOnDemandModule.h"

namespace {

// A function-local static exists from its first use, whatever the order of static initialisation.
OVVideoPlayer::Maker &installedVideoPlayerMaker()
{
    static OVVideoPlayer::Maker maker;
    return maker;
}

}

std::unique_ptr<OVVideoPlayer> OVVideoPlayer::make()
{
    if (const Maker &maker = installedVideoPlayerMaker())
        return maker();
    return OVOnDemandModule::create<OVVideoPlayer>();
}

void OVVideoPlayer::setMaker(Maker maker)
{
    installedVideoPlayerMaker() = std::move(maker);
}
