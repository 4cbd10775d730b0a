#pragma once

#include <QUrl>

#include <functional>

class QWidget;

class PVWebViewController;

class PVWebViewControllerDelegate
{
public:
    virtual ~PVWebViewControllerDelegate() = default;
    // The screen that presents this one and takes it down.
    virtual QWidget *masterViewController() = 0;
    // An address the screen does not load itself (a scheme other than http, https and file):
    // true when the delegate takes it over; it runs done once it has. Without an answer of true
    // the address is refused.
    virtual bool handleExternalURL(const QUrl &url, const std::function<void()> &done)
    {
        Q_UNUSED(url);
        Q_UNUSED(done);
        return false;
    }
};
