/*
 * Hands out audio players from an installed maker or, when that is empty, from the on-demand
 * module; setMaker() affects only later make() calls.
 */
#include "platform/media/OVAudioPlayer.h"

#include "platform/foundation/OVOnDemandModule.h"

namespace {

OVAudioPlayer::Maker &installedAudioPlayerMaker()
{
    static OVAudioPlayer::Maker maker;
    return maker;
}

}

std::unique_ptr<OVAudioPlayer> OVAudioPlayer::make(OVError *error)
{
    if (const Maker &maker = installedAudioPlayerMaker())
        return maker();
    return OVOnDemandModule::create<OVAudioPlayer>(error);
}

void OVAudioPlayer::setMaker(Maker maker)
{
    installedAudioPlayerMaker() = std::move(maker);
}
