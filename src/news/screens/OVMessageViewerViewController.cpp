#include "news/screens/OVMessageViewerViewController.h"

#include "core/OVUtilities.h"
#include "model/Message.h"
#include "news/OVMessageDataModel.h"
#include "news/OVMessagePage.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVSeams.h"
#include "platform/logging/OVLog.h"
#include "ui/OVActivityIndicator.h"
#include "ui/OVNavigationController.h"
#include "ui/OVNavigationItem.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"
#include "ui/OVUIUtilities.h"
#include "webforms/bridge/OVWebBridgeHooks.h"

#include <QAction>
#include <QChildEvent>
#include <QPointer>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

OVMessageViewerViewController::OVMessageViewerViewController(QWidget *parent) : OVWebFormViewController(parent) {}

OVMessageViewerViewController::~OVMessageViewerViewController() = default;

void OVMessageViewerViewController::viewDidLoad()
{
    OVWebFormViewController::viewDidLoad();
    setupNavigationItems();
    if (webView())
        watchUserInput(webView()->widget());
    if (!m_htmlString)
        return;
    m_htmlString = OVMessagePage::wrapHTML(*m_htmlString);
    if (!m_htmlString->isEmpty())
        loadHTMLString(*m_htmlString);
    customizeAppearance();
}

void OVMessageViewerViewController::setupNavigationItems()
{
    if (!m_closeButton) {
        m_closeButton = new QAction(OVUIUtilities::closeIcon(), tr("Close"), this);
        m_closeButton->setObjectName(QStringLiteral("closeButton"));
        connect(m_closeButton, &QAction::triggered, this, &OVMessageViewerViewController::closeAction);
    }
    OVNavigationItem::navigationItemOf(this)->setRightBarButtonItems({m_closeButton});
    // Pushed, the close button stands in the navigation bar; shown on its own the viewer
    // brings a bar for it.
    if (m_navigationBar || OVNavigationController::navigationControllerOf(this))
        return;
    m_navigationBar = new QToolBar(this);
    m_navigationBar->setObjectName(QStringLiteral("messageViewerNavigationBar"));
    m_navigationBar->setMovable(false);
    m_navigationBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_navigationBar->setMinimumHeight(44);
    auto *spacer = new QWidget(m_navigationBar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_navigationBar->addWidget(spacer);
    m_navigationBar->addAction(m_closeButton);
    if (auto *column = qobject_cast<QVBoxLayout *>(layout()))
        column->insertWidget(0, m_navigationBar);
}

void OVMessageViewerViewController::closeAction()
{
    Q_EMIT dismissed();
    OVUIUtilities::dismiss(this);
}

void OVMessageViewerViewController::dismissLater()
{
    if (m_dismissQueued)
        return;
    m_dismissQueued = true;
    // The engine waits for the decision: the viewer goes after it has returned.
    QPointer<OVMessageViewerViewController> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->closeAction();
    });
}

bool OVMessageViewerViewController::decidePolicyForNavigationAction(const OVWebNavigationAction &action)
{
    OV_ASSERT_MAIN_THREAD();
    const QString scheme = action.url.scheme().toLower();
    if (scheme == QLatin1String("file")) {
        OVLog::warning(QStringLiteral("Message viewer: a file link was refused."));
        return false;
    }
    // The engine calls a script's change of location a clicked link too: only one that follows a
    // person's click or key in the page counts as theirs.
    const bool clicked = action.type == OVWebNavigationType::LinkActivated && action.isMainFrame && takeUserActivation();
    if (clicked && scheme == QLatin1String("orvanta")) {
        // The bridge drops app links of a page that is no local file; one the user clicked in a
        // message (an attachment) is the app's to open.
        const auto &hooks = OVWebBridgeHooks::shared();
        if (OVSeams::filled(hooks.openAppURL, "OVWebBridgeHooks::openAppURL"))
            hooks.openAppURL(action.url);
        if (activityIndicator())
            activityIndicator()->stopAnimating();
        dismissLater();
        Q_EMIT appLinkOpened();
        return false;
    }
    const bool allowed = OVWebFormViewController::decidePolicyForNavigationAction(action);
    if (!allowed && clicked)
        dismissLater();
    return allowed;
}

void OVMessageViewerViewController::watchUserInput(QObject *widget)
{
    if (!widget || !widget->isWidgetType())
        return;
    widget->removeEventFilter(this);
    widget->installEventFilter(this);
    for (QObject *child : widget->children())
        watchUserInput(child);
}

bool OVMessageViewerViewController::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ChildAdded:
        // The engine makes the widget that takes the input once the page shows.
        watchUserInput(static_cast<QChildEvent *>(event)->child());
        break;
    case QEvent::MouseButtonRelease:
    case QEvent::KeyPress:
    case QEvent::TouchEnd:
        m_userActivation.start();
        break;
    default:
        break;
    }
    return OVWebFormViewController::eventFilter(watched, event);
}

bool OVMessageViewerViewController::takeUserActivation()
{
    // A link a person opens follows their input at once; a loaded machine gets some seconds.
    const bool recent = m_userActivation.isValid() && m_userActivation.elapsed() < 5000;
    m_userActivation.invalidate();
    return recent;
}

void OVMessageViewerViewController::didFinishNavigation()
{
    OVWebFormViewController::didFinishNavigation();
    customizeAppearance();
}

void OVMessageViewerViewController::customizeAppearance()
{
    OVWebFormViewController::customizeAppearance();
    if (webView()) {
        const QString retint = OVMessagePage::attachmentIconRetintScript();
        if (!retint.isEmpty())
            webView()->evaluateJavaScript(retint);
    }
    if (!m_navigationBar)
        return;
    if (OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme())
        theme->customizeNavigationBar(m_navigationBar);
}

std::optional<QString> OVMessageViewerRepresentableVC::htmlStringForMessage(const Message *message, const QString &couldNotBeLoadedString)
{
    if (!message || !message->type().isValid())
        return std::nullopt;
    switch (message->type().toInt()) {
    case OVMessageDataModel::statusMessageType: {
        const std::optional<QString> page = OVMessagePage::encodedMessagePage(message, couldNotBeLoadedString);
        return page ? OVUtilities::decodeBase64String(*page) : std::nullopt;
    }
    case OVMessageDataModel::pushMessageType:
        // A push text is plain: it never becomes markup or script.
        return OVMessagePage::plainTextHTML(message->text());
    default:
        return std::nullopt;
    }
}

OVMessageViewerViewController *OVMessageViewerRepresentableVC::makeUIViewController() const
{
    auto *viewer = new OVMessageViewerViewController();
    viewer->setHtmlString(htmlStringForMessage(message, couldNotBeLoadedString));
    if (messageStore)
        messageStore->markAsRead(message);
    return viewer;
}
