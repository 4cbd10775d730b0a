/*
 * Creates speech synthesizers through the installed maker or, without one, through the on-demand
 * module, logging when that gives none.
 */
#include "platform/speech/OVSpeechSynthesizer.h"

#include "platform/foundation/OVOnDemandModule.h"
#include "platform/logging/OVLog.h"

namespace {

OVSpeechSynthesizer::Maker &installedSpeechSynthesizerMaker()
{
    // Built on first use, so it exists however early setMaker() is called.
    static OVSpeechSynthesizer::Maker maker;
    return maker;
}

}

std::unique_ptr<OVSpeechSynthesizer> OVSpeechSynthesizer::make()
{
    // An empty maker tests false, which selects the on-demand module.
    if (const Maker &maker = installedSpeechSynthesizerMaker())
        return maker();
    OVError error;
    std::unique_ptr<OVSpeechSynthesizer> synthesizer = OVOnDemandModule::create<OVSpeechSynthesizer>(&error);
    if (!synthesizer)
        OVLog::error(QStringLiteral("No speech synthesizer: ") + error.description());
    return synthesizer;
}

void OVSpeechSynthesizer::setMaker(Maker maker)
{
    installedSpeechSynthesizerMaker() = std::move(maker);
}
