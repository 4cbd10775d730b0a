/*
 * Runs a local page in a window of its own and passes its load result and script values back
 * through callbacks. load() builds the guard, then the profile, the page and the view, and hands
 * them to the window, which deletes them when it closes. The guard's filter limits file URLs to
 * one folder. A shared flag tells callbacks that arrive late whether the object still exists, and
 * close() marks the window so that the app's own closing is not reported as the user's.
 */
#include "briefings/ondemand/OVWebEngineBriefingValidationPage.h"

#include "core/OVLocalized.h"
#include "platform/foundation/OVSafePath.h"
#include "platform/foundation/OVOnDemandModule.h"
#include "platform/web/ondemand/OVWebEngineGuardedPage.h"
#include "ui/OVUIUtilities.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QVBoxLayout>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

OV_ONDEMAND_PROVIDE(OVBriefingValidationPage, OVWebEngineBriefingValidationPage)

namespace {

// Lets through only what lies in the folder (and data URLs).
bool briefingValidationPageAllows(const QString &folder, const QUrl &url)
{
    // The data and about:blank cases are settled before the folder is looked at, so they pass even
    // with an empty folder.
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("data") || url.toString() == QLatin1String("about:blank"))
        return true;
    if (scheme != QLatin1String("file") || !url.host().isEmpty() || folder.isEmpty())
        return false;
    return OVSafePath::isInside(folder, url.toLocalFile());
}

} // namespace

// The window; closing it is the user's way out.
class OVBriefingValidationPageWindow : public QWidget
{
public:
    std::function<void()> closedByUser;
    bool closingByApp = false;
    OVWebEnginePageGuard *guard = nullptr;
    QWebEngineProfile *profile = nullptr;
    OVWebEngineGuardedPage *page = nullptr;
    QWebEngineView *view = nullptr;

    // The page must go before its profile, and the profile before the guard it asks.
    ~OVBriefingValidationPageWindow() override
    {
        // The view is also a child of the window; deleting it here takes it off the child list, so
        // QWidget's destructor does not delete it again.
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

// The flag is lowered before close(), so a script result that arrives while the window goes is
// dropped.
OVWebEngineBriefingValidationPage::~OVWebEngineBriefingValidationPage()
{
    *m_alive = false;
    close();
}

void OVWebEngineBriefingValidationPage::load(const QString &pageFile, const QString &allowedFolder,
                                             std::function<void(std::optional<OVError>)> loaded,
                                             std::function<void()> closedByUser)
{
    // Resolved once, with links followed; a folder that does not exist gives an empty string,
    // which the filter refuses.
    const QString folder = QFileInfo(allowedFolder).canonicalFilePath();
    m_window = new OVBriefingValidationPageWindow;
    m_window->guard = new OVWebEnginePageGuard(QStringLiteral("Briefing validation page"),
                                                  [folder](const QUrl &url) { return briefingValidationPageAllows(folder, url); });
    m_window->setAttribute(Qt::WA_DeleteOnClose);
    m_window->setWindowTitle(OVLocalizedString("Finalize briefing"));
    m_window->closedByUser = std::move(closedByUser);
    m_window->resize(768, 900);

    m_profile = OVWebEngineGuardedPage::makeOffTheRecordProfile(m_window->guard);
    m_window->profile = m_profile;
    // No parent: the window's destructor decides when the page goes.
    m_page = new OVWebEngineGuardedPage(m_profile, m_window->guard, nullptr);
    m_window->page = m_page;
    QWebEngineSettings *settings = m_page->settings();
    settings->setAttribute(QWebEngineSettings::AllowGeolocationOnInsecureOrigins, false);
    settings->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    settings->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
    settings->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);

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
        // The callback is moved out and the holder emptied before the call, so a later
        // loadFinished, such as after a navigation in the page, reports nothing more.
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
    // There is no page before load() or after close(); the caller then gets its answer inside this
    // call.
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
        // Set before close(), because closeEvent runs inside it and would otherwise call
        // closedByUser.
        m_window->closingByApp = true;
        m_window->close(); // deletes itself with the profile and the page
    }
    m_window = nullptr;
}
