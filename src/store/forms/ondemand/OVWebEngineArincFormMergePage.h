#pragma once

#include "store/forms/OVArincFormMergePage.h"

#include <QUrl>

#include <memory>

class OVWebEngineGuardedPage;
class OVWebEnginePageGuard;
class QWebEngineProfile;

// The merge page in the web engine: a page without a view, in an off-the-record profile of its
// own. Every request but the page file itself is refused, and so are navigations, windows and
// permissions; the page has no web channel.
class OVWebEngineArincFormMergePage : public OVArincFormMergePage
{
public:
    OVWebEngineArincFormMergePage();
    ~OVWebEngineArincFormMergePage() override;

    void load(const QString &pageFile, std::function<void(bool ok)> loaded) override;
    void evaluate(const QString &expression, std::function<void(const Result &result)> done) override;

private:
    // Destroyed in reverse: the page before its profile, the profile before the guard it asks.
    std::shared_ptr<bool> m_alive;
    QUrl m_pageUrl;
    std::unique_ptr<OVWebEnginePageGuard> m_guard;
    std::unique_ptr<QWebEngineProfile> m_profile;
    std::unique_ptr<OVWebEngineGuardedPage> m_page;
};
