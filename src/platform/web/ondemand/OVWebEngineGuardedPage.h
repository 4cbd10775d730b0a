#pragma once

#include <QString>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineUrlRequestInterceptor>

#include <functional>

class QWebEngineProfile;

// The guard of a hidden or helper page: lets through what its rule allows and refuses (and logs,
// under the page's name) every other request of the profile it is installed in. Main thread; it
// must outlive the profile that asks it.
class OVWebEnginePageGuard : public QWebEngineUrlRequestInterceptor
{
public:
    OVWebEnginePageGuard(QString pageName, std::function<bool(const QUrl &url)> rule);

    bool allows(const QUrl &url) const { return m_rule && m_rule(url); }
    void interceptRequest(QWebEngineUrlRequestInfo &info) override;

private:
    QString m_pageName;
    std::function<bool(const QUrl &url)> m_rule;
};

// A page that navigates only where its guard allows, opens no windows, grants no permission and
// keeps its console to itself. Its settings start locked down (no windows, clipboard, plugins,
// PDF viewer, remote access from local content, insecure content, link auditing, DNS prefetch,
// error pages; WebRTC on public interfaces only); a caller locks more as its page needs.
class OVWebEngineGuardedPage : public QWebEnginePage
{
public:
    OVWebEngineGuardedPage(QWebEngineProfile *profile, const OVWebEnginePageGuard *guard, QObject *parent = nullptr);

    // A profile off the record (no storage name: nothing a page stores outlives it) whose every
    // request goes through the guard. The caller owns it and deletes it before the guard.
    static QWebEngineProfile *makeOffTheRecordProfile(OVWebEnginePageGuard *guard);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool) override { return m_guard->allows(url); }
    QWebEnginePage *createWindow(WebWindowType) override { return nullptr; }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &, int, const QString &) override {}

private:
    const OVWebEnginePageGuard *m_guard;
};
