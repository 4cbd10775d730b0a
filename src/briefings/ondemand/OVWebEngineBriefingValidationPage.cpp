#include "briefings/ondemand/OVWebEngineBriefingValidationPage.h"

#include "core/OVLocalized.h"
#include "platform/files/OVSafePath.h"
#include "platform/foundation/OVOnDemandModule.h"
#include "platform/logging/OVLog.h"
#include "ui/OVUIUtilities.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

OV_ONDEMAND_PROVIDE(OVBriefingValidationPage, OVWebEngineBriefingValidationPage)

// Lets through only what lies in the allowed folder.
class OVBriefingValidationPageGuard : public QWebEngineUrlRequestInterceptor
{
public:
    explicit OVBriefingValidationPageGuard(const QString &folder) : m_folder(folder) {}

    bool allows(const QUrl &url) const
    {
        const QString scheme = url.scheme().toLower();
        if (scheme == QLatin1String("data") || url.toString() == QLatin1String("about:blank"))
            return true;
        if (scheme != QLatin1String("file") || !url.host().isEmpty() || m_folder.isEmpty())
            return false;
        return OVSafePath::isInside(m_folder, url.toLocalFile());
    }

    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        if (allows(info.requestUrl()))
            return;
        OVLog::warning(QStringLiteral("Briefing validation page: refused %1").arg(info.requestUrl().toDisplayString().left(200)));
        info.block(true);
    }

private:
    QString m_folder;
};

// The page: navigates only inside the folder, opens no windows, grants nothing.
class OVBriefingValidationWebPage : public QWebEnginePage
{
public:
    OVBriefingValidationWebPage(QWebEngineProfile *profile, const OVBriefingValidationPageGuard *guard, QObject *parent)
        : QWebEnginePage(profile, parent), m_guard(guard)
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
    const OVBriefingValidationPageGuard *m_guard;
};

// The window; closing it is the user's way out.
class OVBriefingValidationPageWindow : public QWidget
{
public:
    std::function<void()> closedByUser;
    bool closingByApp = false;
    OVBriefingValidationPageGuard *guard = nullptr;
    QWebEngineProfile *profile = nullptr;
    OVBriefingValidationWebPage *page = nullptr;
    QWebEngineView *view = nullptr;

    // The page must go before its profile, and the profile before the guard it asks.
    ~OVBriefingValidationPageWindow() override
    {
        delete view;
        delete page;
        delete profile;
        delete guard;
    }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        QWidget::closeEvent(event);
        if (!closingByApp && closedByUser)
            closedByUser();
    }
};

OVWebEngineBriefingValidationPage::OVWebEngineBriefingValidationPage() : m_alive(std::make_shared<bool>(true)) {}

OVWebEngineBriefingValidationPage::~OVWebEngineBriefingValidationPage()
{
    *m_alive = false;
    close();
}

void OVWebEngineBriefingValidationPage::load(const QString &pageFile, const QString &allowedFolder,
                                             std::function<void(std::optional<OVError>)> loaded,
                                             std::function<void()> closedByUser)
{
    const QString folder = QFileInfo(allowedFolder).canonicalFilePath();
    m_window = new OVBriefingValidationPageWindow;
    m_window->guard = new OVBriefingValidationPageGuard(folder);
    m_window->setAttribute(Qt::WA_DeleteOnClose);
    m_window->setWindowTitle(OVLocalizedString("Finalize briefing"));
    m_window->closedByUser = std::move(closedByUser);
    m_window->resize(768, 900);

    // Off the record (no storage name): nothing the page stores outlives the window.
    m_profile = new QWebEngineProfile;
    m_window->profile = m_profile;
    m_profile->setUrlRequestInterceptor(m_window->guard);
    m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    m_page = new OVBriefingValidationWebPage(m_profile, m_window->guard, nullptr);
    m_window->page = m_page;
    QWebEngineSettings *settings = m_page->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    settings->setAttribute(QWebEngineSettings::HyperlinkAuditingEnabled, false);
    settings->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
    settings->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
    settings->setAttribute(QWebEngineSettings::AllowRunningInsecureContent, false);
    settings->setAttribute(QWebEngineSettings::AllowGeolocationOnInsecureOrigins, false);
    settings->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    settings->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
    settings->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);
    settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);

    auto *layout = new QVBoxLayout(m_window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *view = new QWebEngineView(m_window);
    m_window->view = view;
    view->setPage(m_page);
    view->setContextMenuPolicy(Qt::NoContextMenu);
    layout->addWidget(view);

    const std::weak_ptr<bool> alive = m_alive;
    auto once = std::make_shared<std::function<void(std::optional<OVError>)>>(std::move(loaded));
    QObject::connect(m_page, &QWebEnginePage::loadFinished, m_page, [alive, once, pageFile](bool ok) {
        if (alive.expired() || !*once)
            return;
        auto callback = std::move(*once);
        *once = nullptr;
        if (ok)
            callback(std::nullopt);
        else
            callback(OVError(OVError::appDomain(), -1, OVLocalizedString("Error finalizing briefing"),
                             QStringLiteral("The page %1 could not be loaded").arg(QFileInfo(pageFile).fileName())));
    });

    if (QWidget *root = OVUIUtilities::rootViewController())
        OVUIUtilities::centreWindowOverParent(m_window, root);
    m_window->show();
    m_page->load(QUrl::fromLocalFile(QFileInfo(pageFile).canonicalFilePath()));
}

void OVWebEngineBriefingValidationPage::evaluate(const QString &script, std::function<void(std::optional<QVariant> value)> done)
{
    if (!m_page) {
        done(std::nullopt);
        return;
    }
    const std::weak_ptr<bool> alive = m_alive;
    m_page->runJavaScript(script, [alive, done = std::move(done)](const QVariant &value) {
        if (alive.expired() || !*alive.lock())
            return;
        done(value.isValid() ? std::optional<QVariant>(value) : std::nullopt);
    });
}

void OVWebEngineBriefingValidationPage::close()
{
    m_page = nullptr;
    m_profile = nullptr;
    if (m_window) {
        m_window->closingByApp = true;
        m_window->close(); // deletes itself with the profile and the page
    }
    m_window = nullptr;
}
