// The speech synthesizer over Qt TextToSpeech, in the on-demand module (Debian's flite engine).
#include "platform/foundation/OVOnDemandModule.h"
#include "platform/speech/OVSpeechSynthesizer.h"

#include <QLocale>
#include <QPointer>
#include <QTextToSpeech>
#include <QTimer>

namespace {

class OVTextToSpeechSynthesizer : public OVSpeechSynthesizer
{
public:
    OVTextToSpeechSynthesizer()
    {
        QObject::connect(&m_speech, &QTextToSpeech::stateChanged, &m_speech,
                         [this](QTextToSpeech::State state) { stateChanged(state); });
    }

    ~OVTextToSpeechSynthesizer() override { QObject::disconnect(&m_speech, nullptr, &m_speech, nullptr); }

    void speak(const OVSpeechUtterance &utterance) override
    {
        if (isSpeaking())
            stopSpeaking(true);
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
    void chooseLocale(const QString &language)
    {
        if (language == m_language)
            return;
        m_language = language;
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
            QTimer::singleShot(0, &m_speech, [handler = didFailHandler, reason] { handler(reason); });
    }

    void report(const std::function<void()> &handler)
    {
        if (!handler)
            return;
        QTimer::singleShot(0, &m_speech, handler);
    }

    QTextToSpeech m_speech;
    QString m_language;
    bool m_utteranceActive = false;
    bool m_paused = false;
};

}

OV_ONDEMAND_PROVIDE(OVSpeechSynthesizer, OVTextToSpeechSynthesizer)
