// The speech synthesizer over Qt TextToSpeech, in the on-demand module (Debian's flite engine).
//
// The process has one engine, made at the first synthesizer and never destroyed: an engine that
// has spoken frees its audio sink twice on its own thread when it is destroyed (the app went
// down as a reader that had read aloud closed, or at exit). Synthesizers share it; the one that
// spoke last owns what the engine reports, and one that is taken over ends its utterance as
// cancelled.
#include "platform/foundation/OVOnDemandModule.h"
#include "platform/speech/OVSpeechSynthesizer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLocale>
#include <QTextToSpeech>
#include <QThread>
#include <QTimer>

namespace {

QTextToSpeech *textToSpeechEngine = nullptr;

QTextToSpeech &sharedTextToSpeechEngine()
{
    if (!textToSpeechEngine) {
        textToSpeechEngine = new QTextToSpeech;
        qAddPostRoutine([] {
            // Never destroyed (see above); it winds down what it was saying before the sound
            // system's clean-up at exit.
            textToSpeechEngine->stop();
            QDeadlineTimer idle(2000);
            while (textToSpeechEngine->state() == QTextToSpeech::Speaking && !idle.hasExpired())
                QThread::msleep(10);
            QThread::msleep(200);
        });
    }
    return *textToSpeechEngine;
}

class OVTextToSpeechSynthesizer;
OVTextToSpeechSynthesizer *textToSpeechSpeaker = nullptr;
QString textToSpeechLanguage;
bool textToSpeechLanguageChosen = false;

class OVTextToSpeechSynthesizer : public OVSpeechSynthesizer
{
public:
    OVTextToSpeechSynthesizer() : m_speech(sharedTextToSpeechEngine())
    {
        // Through a context of this synthesizer's own, so that nothing reaches it once gone.
        QObject::connect(&m_speech, &QTextToSpeech::stateChanged, &m_context,
                         [this](QTextToSpeech::State state) { stateChanged(state); });
    }

    ~OVTextToSpeechSynthesizer() override
    {
        if (textToSpeechSpeaker == this) {
            textToSpeechSpeaker = nullptr;
            if (m_utteranceActive)
                m_speech.stop();
        }
    }

    void speak(const OVSpeechUtterance &utterance) override
    {
        if (isSpeaking())
            stopSpeaking(true);
        if (textToSpeechSpeaker && textToSpeechSpeaker != this)
            textToSpeechSpeaker->takenOver();
        textToSpeechSpeaker = this;
        chooseLocale(utterance.language);
        m_speech.setRate(engineRate(utterance.rate));
        if (m_speech.state() == QTextToSpeech::Error) {
            fail(m_speech.errorString());
            return;
        }
        m_utteranceActive = true;
        m_speech.say(utterance.text);
        if (utterance.text.trimmed().isEmpty()) {
            // An empty sentence is spoken in no time; engines may not change state for it.
            m_utteranceActive = false;
            report(didFinishHandler);
        }
    }

    bool stopSpeaking(bool) override
    {
        if (!m_utteranceActive)
            return false;
        m_utteranceActive = false;
        m_paused = false;
        if (textToSpeechSpeaker == this)
            m_speech.stop();
        report(didCancelHandler);
        return true;
    }

    bool pauseSpeaking() override
    {
        if (!m_utteranceActive || m_paused)
            return false;
        m_paused = true;
        m_speech.pause();
        return true;
    }

    bool continueSpeaking() override
    {
        if (!m_paused)
            return false;
        m_paused = false;
        m_speech.resume();
        return true;
    }

    bool isSpeaking() const override { return m_utteranceActive; }
    bool isPaused() const override { return m_paused; }

private:
    // Another synthesizer speaks now: this one's utterance is over.
    void takenOver()
    {
        if (!m_utteranceActive)
            return;
        m_utteranceActive = false;
        m_paused = false;
        report(didCancelHandler);
    }

    void chooseLocale(const QString &language)
    {
        if (textToSpeechLanguageChosen && language == textToSpeechLanguage)
            return;
        textToSpeechLanguageChosen = true;
        textToSpeechLanguage = language;
        const QLocale wanted(QString(language).replace(QLatin1Char('-'), QLatin1Char('_')));
        const QList<QLocale> locales = m_speech.availableLocales();
        for (const QLocale &locale : locales) {
            if (locale == wanted) {
                m_speech.setLocale(locale);
                return;
            }
        }
        for (const QLocale &locale : locales) {
            if (locale.language() == wanted.language()) {
                m_speech.setLocale(locale);
                return;
            }
        }
    }

    void stateChanged(QTextToSpeech::State state)
    {
        if (textToSpeechSpeaker != this)
            return;
        if (state == QTextToSpeech::Ready && m_utteranceActive && !m_paused) {
            m_utteranceActive = false;
            report(didFinishHandler);
        } else if (state == QTextToSpeech::Error && m_utteranceActive) {
            m_utteranceActive = false;
            m_paused = false;
            fail(m_speech.errorString());
        }
    }

    void fail(const QString &reason)
    {
        if (didFailHandler)
            QTimer::singleShot(0, &m_context, [handler = didFailHandler, reason] { handler(reason); });
    }

    void report(const std::function<void()> &handler)
    {
        if (!handler)
            return;
        QTimer::singleShot(0, &m_context, handler);
    }

    QTextToSpeech &m_speech;
    QObject m_context;
    bool m_utteranceActive = false;
    bool m_paused = false;
};

}

OV_ONDEMAND_PROVIDE(OVSpeechSynthesizer, OVTextToSpeechSynthesizer)
