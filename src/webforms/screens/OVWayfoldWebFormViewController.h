#pragma once

#include "webforms/screens/OVWebLinkWebFormViewController.h"

// The page of the intranet's service-account links. It answers the server's HTTP authentication
// itself with the service account (the one stored, else the one configuration gives; user name
// and password chosen each on its own), and only when the challenge comes from the link's own
// host over HTTPS, once per navigation: a server that rejects the account sees it once and the
// page shows the server's answer. Without a service account it answers nothing. Its bar holds
// the close button alone. A navigation answered with "no content" (204) closes the page.
// Main thread only.
class OVWayfoldWebFormViewController : public OVWebLinkWebFormViewController
{
    Q_OBJECT
public:
    explicit OVWayfoldWebFormViewController(QWidget *parent = nullptr);

    void configureNavigationItems() override;
    std::optional<std::pair<QString, QString>> answerAuthenticationChallenge(const QUrl &url, const QString &realm) override;
    void didStartProvisionalNavigation() override;
    void didEndLoad(const OVWebLoadResult &result) override;

    // The service account to answer with: user name and password, each empty when none is
    // stored or configured.
    static std::pair<QString, QString> serviceAccount();

private:
    bool m_answeredThisNavigation = false;
};
