#pragma once

#include <QString>
#include <functional>
#include <memory>

// One sentence to speak: the text, the rate (0 to 1, 0.5 the engine's normal speed) and the
// language as a BCP 47 tag ("en-US"); the engine's default voice where it has none for it.
struct OVSpeechUtterance
{
    QString text;
    float rate = 0.5f;
    QString language;
};

// Speaks one utterance at a time. speak() while speaking ends the current utterance first (as
// cancelled). An utterance that ends by itself reports through didFinishHandler, one that is
// stopped through didCancelHandler, one the engine cannot speak through didFailHandler; all run later on the thread that made the synthesizer, never
// inside the call that caused them. The engine has no word boundaries to stop or pause at, so a
// stop or pause at the next word takes effect at once.
//
// The engine is Qt TextToSpeech, in the on-demand module; make() gives it, or what a test
// installed with setMaker(). Main thread.
class OVSpeechSynthesizer
{
public:
    virtual ~OVSpeechSynthesizer() = default;

    virtual void speak(const OVSpeechUtterance &utterance) = 0;
    // Immediately, or at the next word boundary; false when nothing was being spoken.
    virtual bool stopSpeaking(bool immediate) = 0;
    virtual bool pauseSpeaking() = 0;
    virtual bool continueSpeaking() = 0;
    // True while an utterance is spoken or paused.
    virtual bool isSpeaking() const = 0;
    virtual bool isPaused() const = 0;

    std::function<void()> didFinishHandler;
    std::function<void()> didCancelHandler;
    // The engine cannot speak (none installed, or it broke off); the utterance is over.
    std::function<void(const QString &reason)> didFailHandler;

    using Maker = std::function<std::unique_ptr<OVSpeechSynthesizer>()>;
    // A new synthesizer from the installed maker, else from the on-demand module; null when
    // the module cannot give one.
    static std::unique_ptr<OVSpeechSynthesizer> make();
    static void setMaker(Maker maker);
    // The engine's rate for an utterance rate: 0 to 1 mapped onto -1 to 1.
    static double engineRate(float utteranceRate) { return qBound(-1.0, double(utteranceRate) * 2.0 - 1.0, 1.0); }
};
