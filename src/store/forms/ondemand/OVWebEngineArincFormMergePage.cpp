#include "store/forms/ondemand/OVWebEngineArincFormMergePage.h"

#include "platform/foundation/OVOnDemandModule.h"
#include "platform/web/ondemand/OVWebEngineGuardedPage.h"

#include <QFileInfo>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>

OV_ONDEMAND_PROVIDE(OVArincFormMergePage, OVWebEngineArincFormMergePage)

OVWebEngineArincFormMergePage::OVWebEngineArincFormMergePage() : m_alive(std::make_shared<bool>(true))
{
    // Lets through the page file and nothing else.
    m_guard = std::make_unique<OVWebEnginePageGuard>(QStringLiteral("Form merge page"), [this](const QUrl &url) {
        if (url.toString() == QLatin1String("about:blank"))
            return true;
        return !m_pageUrl.isEmpty() && url.adjusted(QUrl::RemoveFragment) == m_pageUrl;
    });
    m_profile.reset(OVWebEngineGuardedPage::makeOffTheRecordProfile(m_guard.get()));
    m_page = std::make_unique<OVWebEngineGuardedPage>(m_profile.get(), m_guard.get());
    QWebEngineSettings *settings = m_page->settings();
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::AutoLoadImages, false);
}

OVWebEngineArincFormMergePage::~OVWebEngineArincFormMergePage()
{
    *m_alive = false;
}

void OVWebEngineArincFormMergePage::load(const QString &pageFile, std::function<void(bool ok)> loaded)
{
    const QUrl url = QUrl::fromLocalFile(QFileInfo(pageFile).absoluteFilePath());
    m_pageUrl = url;
    auto once = std::make_shared<std::function<void(bool)>>(std::move(loaded));
    QObject::connect(m_page.get(), &QWebEnginePage::loadFinished, m_page.get(), [once](bool ok) {
        if (!*once)
            return;
        auto callback = std::move(*once);
        *once = nullptr;
        callback(ok);
    });
    m_page->load(url);
}

void OVWebEngineArincFormMergePage::evaluate(const QString &expression, std::function<void(const Result &result)> done)
{
    // The value travels in an object, so that a throw can be told from a value.
    const QString wrapped = QStringLiteral("(function () { try { return { value: (%1) }; } catch (e) { return { error: String(e) || 'error' }; } })()")
                                .arg(expression);
    const std::weak_ptr<bool> alive = m_alive;
    m_page->runJavaScript(wrapped, QWebEngineScript::MainWorld, [alive, done = std::move(done)](const QVariant &answer) {
        if (alive.expired())
            return;
        Result result;
        const QVariantMap map = answer.toMap();
        if (map.contains(QStringLiteral("error")))
            result.error = map.value(QStringLiteral("error")).toString();
        else if (!answer.isValid())
            result.error = QStringLiteral("the page gave no answer");
        else if (map.contains(QStringLiteral("value")))
            result.value = map.value(QStringLiteral("value"));
        done(result);
    });
}
