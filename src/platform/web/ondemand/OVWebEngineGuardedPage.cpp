/*
 * Puts web pages behind a rule on the addresses they request. The guard sits on the profile as its
 * request interceptor, so it sees the requests of the pages that use that profile, and logs and
 * blocks those it doesn't allow. The page itself denies feature permissions and narrows its own
 * settings.
 */
#include "platform/web/ondemand/OVWebEngineGuardedPage.h"

#include "platform/logging/OVLog.h"

#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>

OVWebEnginePageGuard::OVWebEnginePageGuard(QString pageName, std::function<bool(const QUrl &url)> rule)
    : m_pageName(std::move(pageName)), m_rule(std::move(rule))
{
}

void OVWebEnginePageGuard::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    if (allows(info.requestUrl()))
        return;
    // The address is cut to 200 characters, so a long one, such as a data URL, can't flood the
    // log.
    OVLog::warning(QStringLiteral("%1: refused %2").arg(m_pageName, info.requestUrl().toDisplayString().left(200)));
    info.block(true);
}

OVWebEngineGuardedPage::OVWebEngineGuardedPage(QWebEngineProfile *profile, const OVWebEnginePageGuard *guard, QObject *parent)
    : QWebEnginePage(profile, parent), m_guard(guard)
{
    QObject::connect(this, &QWebEnginePage::featurePermissionRequested, this,
                     [this](const QUrl &origin, QWebEnginePage::Feature feature) {
                         // Every request gets its answer at once, without asking the user.
                         setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
                     });
    // These settings belong to this page alone; other pages of the profile keep theirs.
    QWebEngineSettings *pageSettings = settings();
    pageSettings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    pageSettings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    pageSettings->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
    pageSettings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    pageSettings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    pageSettings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    pageSettings->setAttribute(QWebEngineSettings::HyperlinkAuditingEnabled, false);
    pageSettings->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
    // Set to true, unlike the rest, because this attribute is itself a restriction.
    pageSettings->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
    pageSettings->setAttribute(QWebEngineSettings::AllowRunningInsecureContent, false);
    pageSettings->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
}

// The profile has no parent, so the caller owns it. It doesn't own the guard, which must outlive
// its use there.
QWebEngineProfile *OVWebEngineGuardedPage::makeOffTheRecordProfile(OVWebEnginePageGuard *guard)
{
    auto *profile = new QWebEngineProfile;
    profile->setUrlRequestInterceptor(guard);
    profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    return profile;
}
