/*
 * Runs a browser sign-in behind a waiting sheet. Presenting a request starts the loopback flow
 * and, unless that has already ended, shows a screen whose buttons reopen the browser or cancel.
 * The flow's callback closes the sheet and passes the result on, while a sheet destroyed by other
 * means cancels the flow. A single process-wide pointer tracks the sheet, so a new request first
 * closes the previous one. Sign-out takes a separate path without a sheet.
 */
#include "authentication/screens/OVBrowserAuthorizationFlowPresenter.h"

#include "authentication/OVOAuthEndSession.h"
#include "authentication/OVOAuthLoopbackFlow.h"
#include "core/OVLocalized.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "ui/OVActivityIndicator.h"
#include "ui/OVThemeFonts.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUIUtilities.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The one slot for the waiting sheet. QPointer does not own the dialog and turns null when it is
// destroyed, so a reader sees either a live sheet or nothing, never a dangling pointer.
QPointer<QDialog> &browserPresenterSheet()
{
    static QPointer<QDialog> sheet;
    return sheet;
}

}

// The screen holds the flow weakly: it can steer a running sign-in but does not prolong its life,
// and a sheet left open does not keep the loopback flow going.
OVAuthorizationWaitViewController::OVAuthorizationWaitViewController(std::weak_ptr<OVOAuthLoopbackFlow> flow, QWidget *parent)
    : QWidget(parent), m_flow(std::move(flow))
{
    setObjectName(QStringLiteral("authorizationWaitViewController"));
    // A plain QWidget subclass does not paint a style sheet background without this attribute; the
    // colour set in applyTheme would have no effect.
    setAttribute(Qt::WA_StyledBackground);
    setWindowTitle(OVLocalizedString("Sign in"));
    setProperty("ovSheetHasCloseControl", true);
    // Wrapped text gets no height from a window's layout: the sheet keeps a size that holds it.
    setMinimumSize(440, 270);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 28, 32, 24);
    layout->setSpacing(14);
    m_titleLabel = new QLabel(OVLocalizedString("Sign in with your browser"), this);
    QFont title = m_titleLabel->font();
    title.setBold(true);
    title = OVThemeFonts::scaledFont(title, 1.2);
    m_titleLabel->setFont(title);
    m_titleLabel->setAlignment(Qt::AlignCenter);
    m_messageLabel = new QLabel(OVLocalizedString("The sign-in page of your organisation has opened in your browser. "
                                                  "Finish signing in there; Orvanta continues by itself."),
                                this);
    m_messageLabel->setWordWrap(true);
    m_messageLabel->setAlignment(Qt::AlignCenter);
    m_reopenButton = new QPushButton(OVLocalizedString("Open browser again"), this);
    m_cancelButton = new QPushButton(OVLocalizedString("Cancel"), this);
    for (QPushButton *button : {m_reopenButton, m_cancelButton}) {
        button->setMinimumHeight(36);
        button->setCursor(Qt::PointingHandCursor);
    }
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_reopenButton);
    // Shows that the app is waiting for the browser.
    m_activityIndicator = new OVActivityIndicator(OVActivityIndicator::Style::Medium, this);
    m_activityIndicator->startAnimating();
    layout->addWidget(m_titleLabel);
    layout->addWidget(m_messageLabel);
    layout->addStretch(1);
    layout->addWidget(m_activityIndicator, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    layout->addLayout(buttons);
    // The weak pointer is locked at each click. Once the flow has been released both buttons do
    // nothing, and during the call the locked pointer keeps the flow alive even if the action ends
    // it.
    connect(m_reopenButton, &QPushButton::clicked, this, [this] {
        if (auto flow = m_flow.lock())
            flow->reopenBrowser();
    });
    connect(m_cancelButton, &QPushButton::clicked, this, [this] {
        if (auto flow = m_flow.lock())
            flow->cancel();
    });
    applyTheme();
    OVNotificationCenter::defaultCenter()->addObserver(this, OVThemeManager::colorSchemaChangedNotification(),
                                                       [this](const OVNotification &) { applyTheme(); });
}

// Runs at construction and after each colour scheme change, so it must be repeatable. Without a
// theme nothing is touched, and an invalid colour leaves the previous style in place.
void OVAuthorizationWaitViewController::applyTheme()
{
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    if (!theme)
        return;
    const QColor background = theme->colorForName(QStringLiteral("newsTickerBackgroundColor"));
    const QColor text = theme->colorForName(QStringLiteral("textColor"));
    // The selector names this widget's object name, so the background applies to the screen itself
    // and is not inherited by the labels and buttons. It must stay equal to the name set in the
    // constructor.
    if (background.isValid())
        setStyleSheet(QStringLiteral("QWidget#authorizationWaitViewController { background-color: %1; }").arg(background.name()));
    for (QLabel *label : {m_titleLabel, m_messageLabel}) {
        if (text.isValid())
            label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(text.name()));
    }
    theme->customizeActivityIndicator(m_activityIndicator);
    theme->customizeFullColoredButton(m_reopenButton);
    theme->customizeButton(m_cancelButton);
}

// Starts the flow first and shows the sheet second, then returns the flow so that the caller
// shares ownership. The sheet and its screen keep weak references.
std::shared_ptr<OVAuthorizationFlowSession> OVBrowserAuthorizationFlowPresenter::presentAuthorizationRequest(
    const OVOAuthAuthorizationRequest &request, AuthorizationCallback callback)
{
    OV_ASSERT_MAIN_THREAD();
    if (QDialog *old = browserPresenterSheet())
        old->close();
    std::shared_ptr<OVOAuthLoopbackFlow> flow = OVOAuthLoopbackFlow::start(
        request, [callback](const std::optional<OVOAuthAuthState> &state, const std::optional<OVError> &error) {
            // The sheet is asked to close before the caller hears the result, so the callback can
            // put up its own window without the waiting sheet in front.
            if (QDialog *sheet = browserPresenterSheet())
                sheet->close();
            if (callback)
                callback(state, error);
        });
    // The flow may already have ended by the time start returns, for instance on an immediate
    // failure. Its callback has then run, and a sheet shown now would have nothing left to close
    // it.
    if (!flow->isFinished()) {
        auto *screen = new OVAuthorizationWaitViewController(flow);
        QDialog *sheet = OVUIUtilities::showControllerAsFormSheet(screen, nullptr);
        if (sheet) {
            // expandedTo takes the larger value in each direction: a minimum hint of 500 x 200
            // gives 500 x 274. The floor lies just above the screen's own minimum of 440 x 270.
            sheet->resize(sheet->minimumSizeHint().expandedTo(QSize(444, 274)));
            OVUIUtilities::centreWindowOverParent(sheet, nullptr);
            // Closing the sheet any other way (Escape, the window's own button) cancels the sign-in.
            std::weak_ptr<OVOAuthLoopbackFlow> weak = flow;
            QObject::connect(sheet, &QObject::destroyed, [weak] {
                // destroyed is emitted from inside the dialog's destructor, so the cancel is
                // deferred to a later turn, when the flow's callback no longer meets a
                // half-destroyed sheet. After a normal end the flow may be gone, and the lock then
                // yields nothing.
                OVDispatch::async([weak] {
                    if (auto running = weak.lock())
                        running->cancel();
                });
            });
        }
        // Also stores null if no sheet could be shown, so currentSheet does not report an earlier
        // one.
        browserPresenterSheet() = sheet;
    }
    return flow;
}

std::shared_ptr<OVAuthorizationFlowSession> OVBrowserAuthorizationFlowPresenter::presentEndSessionRequest(
    const OVOAuthEndSessionRequest &request, EndSessionCallback callback)
{
    OVOAuthEndSession::perform(request, std::move(callback));
    // There is no session object to hold or cancel here, so the result is null and callers must
    // not dereference it. The outcome arrives through the callback alone.
    return {};
}

QDialog *OVBrowserAuthorizationFlowPresenter::currentSheet() { return browserPresenterSheet().data(); }
