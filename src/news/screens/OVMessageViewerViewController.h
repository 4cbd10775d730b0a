#pragma once

#include "webforms/screens/OVWebFormViewController.h"

#include <QElapsedTimer>
#include <QString>
#include <optional>

class Message;
class OVMessageDataModel;
class QToolBar;

// Shows one stored message as a page: its HTML (or escaped plain text) with the theme's CSS, a
// 28 px body font and the app's orvanta.js, loaded as an HTML text without a base. Its close
// button is the trailing item of its navigation item, in the bar of the navigation controller
// that holds it; a viewer shown outside one brings a bar of its own for it. Set htmlString
// before the screen is first shown.
//
// Links: an ordinary web link loads here; a link of the app's own scheme that the user clicked
// in the page goes to the app's URL handler and the viewer closes (and says so, for its host to
// close the sheet it stands in: the screen the link opened is under it), as it does for a mail,
// message or telephone link the bridge hands to the system. Links that scripts make go to the
// bridge, which drops the app links of a page that is no local file; file links are refused
// (a page of the file system would get the bridge's file functions). Main thread only.
class OVMessageViewerViewController : public OVWebFormViewController
{
    Q_OBJECT
public:
    explicit OVMessageViewerViewController(QWidget *parent = nullptr);
    ~OVMessageViewerViewController() override;

    const std::optional<QString> &htmlString() const { return m_htmlString; }
    void setHtmlString(const std::optional<QString> &html) { m_htmlString = html; }
    QAction *closeButton() const { return m_closeButton; }
    // The viewer's own bar, null while a navigation controller's bar shows its close button.
    QToolBar *navigationBar() const { return m_navigationBar; }

    void setupNavigationItems();
    void closeAction();

    bool decidePolicyForNavigationAction(const OVWebNavigationAction &action) override;
    void didFinishNavigation() override;
    void customizeAppearance() override;

Q_SIGNALS:
    // The viewer is going away after a link it handed on or its close button.
    void dismissed();
    // A link of the app's own scheme the user clicked went to the app: what it opens is in the
    // main window, so a host that is a sheet closes.
    void appLinkOpened();

protected:
    void viewDidLoad() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void dismissLater();
    // Watches the page's widgets for a person's clicks and keys.
    void watchUserInput(QObject *widget);
    // Whether a person clicked or typed in the page a moment ago; taken by the link it caused.
    bool takeUserActivation();

    QAction *m_closeButton = nullptr;
    QToolBar *m_navigationBar = nullptr;
    std::optional<QString> m_htmlString;
    bool m_dismissQueued = false;
    QElapsedTimer m_userActivation;
};

// The destination of a message row: makes the viewer with the message's page and marks the
// message read (at once, before the page shows).
struct OVMessageViewerRepresentableVC
{
    Message *message = nullptr;
    OVMessageDataModel *messageStore = nullptr;
    QString couldNotBeLoadedString;

    OVMessageViewerViewController *makeUIViewController() const;
    // The viewer's content for a message: a status message's page, a push message's escaped
    // text, nothing for any other type.
    static std::optional<QString> htmlStringForMessage(const Message *message, const QString &couldNotBeLoadedString);
};
