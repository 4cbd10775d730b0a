#pragma once

#include "authentication/OVAuthorizationFlowPresenter.h"

#include <QPointer>
#include <QWidget>

class OVActivityIndicator;
class OVOAuthLoopbackFlow;
class QDialog;
class QLabel;
class QPushButton;

// The screen that tells the crew member to finish signing in in the browser, with "Open browser
// again" and "Cancel"; it closes itself when the flow ends. Main thread.
class OVAuthorizationWaitViewController : public QWidget
{
    Q_OBJECT
public:
    explicit OVAuthorizationWaitViewController(std::weak_ptr<OVOAuthLoopbackFlow> flow, QWidget *parent = nullptr);

    QLabel *messageLabel() const { return m_messageLabel; }
    QPushButton *reopenButton() const { return m_reopenButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    void applyTheme();

private:
    std::weak_ptr<OVOAuthLoopbackFlow> m_flow;
    QLabel *m_titleLabel = nullptr;
    QLabel *m_messageLabel = nullptr;
    QPushButton *m_reopenButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    OVActivityIndicator *m_activityIndicator = nullptr;
};

// The single sign-on presenter of the desktop app: the authorisation-code flow in the desktop's
// browser with a loopback redirect (OVOAuthLoopbackFlow) while a sheet over the window waits for
// it, and the sign-out at the identity provider over the app's URL session. Installed by the
// sign-in screens' installer; main thread.
class OVBrowserAuthorizationFlowPresenter : public OVAuthorizationFlowPresenter
{
public:
    std::shared_ptr<OVAuthorizationFlowSession> presentAuthorizationRequest(const OVOAuthAuthorizationRequest &request,
                                                                            AuthorizationCallback callback) override;
    std::shared_ptr<OVAuthorizationFlowSession> presentEndSessionRequest(const OVOAuthEndSessionRequest &request,
                                                                         EndSessionCallback callback) override;

    // The waiting sheet of the flow in progress (null when none).
    static QDialog *currentSheet();
};
