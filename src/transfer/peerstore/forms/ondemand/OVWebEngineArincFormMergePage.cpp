/*
 * Loads one local page file in an off-the-record web engine page and evaluates JavaScript
 * expressions in it, handing back a value or an error text. load tells the guard which file it is;
 * the profile then asks the guard about requests, and the page asks it about navigations. Both
 * results arrive through callbacks. evaluate does not wait for a load, so a caller whose
 * expression needs the page's own scripts must first wait for loaded.
 */
#include "transfer/peerstore/forms/ondemand/OVWebEngineArincFormMergePage.h"

#include "platform/foundation/OVOnDemandModule.h"
#include "platform/logging/OVLog.h"

#include <QFileInfo>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>

OV_ONDEMAND_PROVIDE(OVArincFormMergePage, OVWebEngineArincFormMergePage)

// Lets through the page file and nothing else.
class OVArincFormMergePageGuard : public QWebEngineUrlRequestInterceptor
{
public:
    // Set by load; while it is empty only about:blank passes.
    QUrl pageUrl;

    bool allows(const QUrl &url) const
    {
        if (url.toString() == QLatin1String("about:blank"))
            return true;
        return !pageUrl.isEmpty() && url.adjusted(QUrl::RemoveFragment) == pageUrl;
    }

    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        if (allows(info.requestUrl()))
            return;
        // The address is cut to 200 characters, as a data URL can be of any length.
        OVLog::warning(QStringLiteral("Form merge page: refused %1").arg(info.requestUrl().toDisplayString().left(200)));
        info.block(true);
    }
};

// Applies the guard to navigations as well, and answers everything a page could ask of a user
// (permissions, new windows) with a refusal, since nobody is there to reply.
class OVArincFormMergeWebPage : public QWebEnginePage
{
public:
    // The guard is borrowed, not owned: it must outlive the page.
    OVArincFormMergeWebPage(QWebEngineProfile *profile, const OVArincFormMergePageGuard *guard)
        : QWebEnginePage(profile, nullptr), m_guard(guard)
    {
        QObject::connect(this, &QWebEnginePage::featurePermissionRequested, this,
                         [this](const QUrl &origin, QWebEnginePage::Feature feature) {
                             setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
                         });
    }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool) override { return m_guard->allows(url); }
    QWebEnginePage *createWindow(WebWindowType) override { return nullptr; }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &, int, const QString &) override {}

private:
    const OVArincFormMergePageGuard *m_guard;
};

OVWebEngineArincFormMergePage::OVWebEngineArincFormMergePage()
    : m_alive(std::make_shared<bool>(true)), m_guard(std::make_unique<OVArincFormMergePageGuard>())
{
    // Off the record (no storage name): nothing the page stores outlives it.
    m_profile = std::make_unique<QWebEngineProfile>();
    // The profile does not take ownership of the interceptor, so m_guard must live as long as the
    // profile uses it.
    m_profile->setUrlRequestInterceptor(m_guard.get());
    m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    // The page runs on this profile, which therefore has to exist first and be destroyed last.
    m_page = std::make_unique<OVArincFormMergeWebPage>(m_profile.get(), m_guard.get());
    QWebEngineSettings *settings = m_page->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    // The page is itself a local file; this keeps its scripts from reading other files on the
    // disk.
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    settings->setAttribute(QWebEngineSettings::HyperlinkAuditingEnabled, false);
    settings->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
    settings->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
    settings->setAttribute(QWebEngineSettings::AllowRunningInsecureContent, false);
    settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    settings->setAttribute(QWebEngineSettings::AutoLoadImages, false);
}

OVWebEngineArincFormMergePage::~OVWebEngineArincFormMergePage()
{
    *m_alive = false;
}

void OVWebEngineArincFormMergePage::load(const QString &pageFile, std::function<void(bool ok)> loaded)
{
    const QUrl url = QUrl::fromLocalFile(QFileInfo(pageFile).absoluteFilePath());
    // Must precede m_page->load below: the guard compares the navigation with this address and
    // would refuse it otherwise.
    m_guard->pageUrl = url;
    // Shared, because the connection outlives this call and loadFinished can fire again; the
    // callback is to run at most once.
    auto once = std::make_shared<std::function<void(bool)>>(std::move(loaded));
    QObject::connect(m_page.get(), &QWebEnginePage::loadFinished, m_page.get(), [once](bool ok) {
        if (!*once)
            return;
        // Moved out and cleared before the call, so that a callback which itself starts another
        // load is not run a second time by that load's end.
        auto callback = std::move(*once);
        *once = nullptr;
        callback(ok);
    });
    m_page->load(url);
}

// The text is placed inside parentheses, so it must be one expression, not statements. For "1 + 1"
// the page returns { value: 2 } and result.value is 2; an expression that throws gives { error:
// ... }. One that does not parse never reaches the catch and ends as an invalid answer.
void OVWebEngineArincFormMergePage::evaluate(const QString &expression, std::function<void(const Result &result)> done)
{
    // The value travels in an object, so that a throw can be told from a value.
    const QString wrapped = QStringLiteral("(function () { try { return { value: (%1) }; } catch (e) { return { error: String(e) || 'error' }; } })()")
                                .arg(expression);
    const std::weak_ptr<bool> alive = m_alive;
    m_page->runJavaScript(wrapped, QWebEngineScript::MainWorld, [alive, done = std::move(done)](const QVariant &answer) {
        // An answer that comes once m_alive has been released is dropped, and done is not called.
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
