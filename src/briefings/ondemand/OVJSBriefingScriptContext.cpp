#include "briefings/OVBriefingValidationPage.h"

#include "platform/foundation/OVOnDemandModule.h"

#include <QJSEngine>
#include <QJSValue>

#include <condition_variable>
#include <mutex>
#include <thread>

// The briefing's configuration scripts in a bare script engine: it has no network, file or
// module access of its own, and nothing of the app is exposed to it. A watchdog thread
// interrupts a script that runs past the time limit, so a package cannot hang the app.
class OVJSBriefingScriptContext : public OVBriefingScriptContext
{
public:
    OVJSBriefingScriptContext()
    {
        m_engine.evaluate(QStringLiteral("var console = { log: function () {} };"));
    }

    void setTimeLimit(int milliseconds) override { m_timeLimit = milliseconds; }

    bool evaluate(const QString &script, const QString &fileName) override
    {
        const QJSValue result = guarded([&] { return m_engine.evaluate(script, fileName); });
        return !result.isError() && !m_engine.hasError();
    }

    QVariant value(const QString &expression) override
    {
        const QJSValue result = guarded([&] { return m_engine.evaluate(expression); });
        if (result.isError() || result.isUndefined() || result.isNull())
            return {};
        return result.toVariant(QJSValue::ConvertJSObjects);
    }

private:
    template <typename Work>
    QJSValue guarded(Work work)
    {
        m_engine.setInterrupted(false);
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
        std::thread watchdog([&] {
            std::unique_lock<std::mutex> lock(mutex);
            if (!finished.wait_for(lock, std::chrono::milliseconds(m_timeLimit), [&] { return done; }))
                m_engine.setInterrupted(true);
        });
        QJSValue result = work();
        {
            std::lock_guard<std::mutex> lock(mutex);
            done = true;
        }
        finished.notify_one();
        watchdog.join();
        if (m_engine.isInterrupted()) {
            m_engine.setInterrupted(false);
            return QJSValue(QJSValue::UndefinedValue);
        }
        return result;
    }

    QJSEngine m_engine;
    int m_timeLimit = 5000;
};

OV_ONDEMAND_PROVIDE(OVBriefingScriptContext, OVJSBriefingScriptContext)
