#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// How the app's logic shows alerts without touching a screen: the screen layer installs a
// presenter that shows message boxes and banners; tests install one that records. Without a
// presenter an alert is written to the log and a confirmation counts as declined, so nothing
// that needs the user's consent happens unattended.
class OVAlertPresenter
{
public:
    virtual ~OVAlertPresenter() = default;

    // A message alert with the one action "OK".
    virtual void showAlertWithTitle(const QString &title, const QString &message) = 0;
    // Asks the user; the completion hears true only when the user chose the confirming action.
    virtual void confirmWithTitle(const QString &title, const QString &message, const QString &confirmTitle,
                                  const QString &cancelTitle, std::function<void(bool confirmed)> completion) = 0;
    // The top-of-screen banner announcing new content.
    virtual void showMessageAlertOnTop() = 0;
    // A notice that asks nothing: it must never take a click or a key meant for the screen the
    // user works in, so the screen layer shows it as a banner. A presenter without banners says
    // it as a message alert.
    virtual void showNoticeWithTitle(const QString &title, const QString &message);
    // Asks the user to pick one of several actions; the completion hears the chosen index once,
    // cancelIndex when the alert closes any other way. A presenter that cannot ask answers
    // cancelIndex.
    virtual void chooseWithTitle(const QString &title, const QString &message, const QStringList &actionTitles,
                                 int cancelIndex, std::function<void(int chosen)> completion);

    static OVAlertPresenter *current();
    // Not owned; null removes the presenter.
    static void setCurrent(OVAlertPresenter *presenter);

    // Through the current presenter, or the fallbacks above.
    static void presentAlert(const QString &title, const QString &message);
    static void presentConfirmation(const QString &title, const QString &message, const QString &confirmTitle,
                                    const QString &cancelTitle, std::function<void(bool confirmed)> completion);
    static void presentMessageAlertOnTop();
    static void presentNotice(const QString &title, const QString &message);
    static void presentChoice(const QString &title, const QString &message, const QStringList &actionTitles,
                              int cancelIndex, std::function<void(int chosen)> completion);
};
