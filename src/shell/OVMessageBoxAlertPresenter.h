#pragma once

#include "core/OVAlertPresenter.h"

// Shows the app logic's alerts on screen: message boxes with the standard look, confirmations
// with the confirming and the cancelling button, and the new-content banner and the notices as
// banners on the main window. Installed by the app at start.
class OVMessageBoxAlertPresenter : public OVAlertPresenter
{
public:
    void showAlertWithTitle(const QString &title, const QString &message) override;
    void confirmWithTitle(const QString &title, const QString &message, const QString &confirmTitle,
                          const QString &cancelTitle, std::function<void(bool confirmed)> completion) override;
    void showMessageAlertOnTop() override;
    void showNoticeWithTitle(const QString &title, const QString &message) override;
    void chooseWithTitle(const QString &title, const QString &message, const QStringList &actionTitles, int cancelIndex,
                         std::function<void(int chosen)> completion) override;
};
