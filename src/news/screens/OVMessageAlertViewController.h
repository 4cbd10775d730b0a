#pragma once

#include <QMargins>
#include <QPointer>
#include <QWidget>
#include <optional>
#include <utility>

class OVClockTimer;
class QLabel;
class QPropertyAnimation;
class QToolButton;

// The banner at the top of the main window that says new content, new notifications or an app
// update wait. It takes a band of its own along the host's top edge while it is up: the host's
// screens (their bars, a logo, a list's first row) move down under it, so it covers nothing (a
// sheet over the window keeps its own bar clear: the banner stays in the main window). Three
// lines (hidden when there is nothing to say), a close button; it stays 4 s on
// the app's clock, and a swipe up or the close button take it away sooner. One banner at a time:
// a raise while one is attached or about to be attached does nothing, and without a main window
// there is no banner.
class OVMessageAlertViewController : public QWidget
{
    Q_OBJECT
public:
    static constexpr int bannerHeight = 61;
    static constexpr int parkedOffset = 80;
    static constexpr int horizontalInset = 259;
    static constexpr int restingTop = 5;
    // The band the banner takes from the top of its host: the banner and a margin above and below.
    static constexpr int bandHeight = bannerHeight + 2 * restingTop;
    static constexpr int animationMilliseconds = 400;
    static constexpr int shownMilliseconds = 4000;

    // Raises a banner over the host (the main window's root screen when none is given, also while
    // a sheet is over it).
    static void showMessageAlertOnTop(QWidget *host = nullptr);
    // Raises a banner that says a notice of the app's (its title over its message) in place of
    // the three lines; it takes no click and has no close button. A notice is not dropped:
    // raised while another banner is up it follows once that one has gone, unless that one
    // says the same notice.
    static void showNoticeOnTop(const QString &title, const QString &message, QWidget *host = nullptr);
    // The banner attached to the host, if any.
    static OVMessageAlertViewController *attachedBanner(QWidget *host = nullptr);

    QLabel *messageLabel() const { return m_messageLabel; }
    QLabel *contentLabel() const { return m_contentLabel; }
    QLabel *appUpdateAlertLabel() const { return m_appUpdateAlertLabel; }
    QToolButton *closeButton() const { return m_closeButton; }
    void hideMessageAlert();
    // Where the banner rests over a host of this width (full width in a compact layout), its top
    // edge at top.
    static QRect restingGeometry(int hostWidth, bool compact, int top = restingTop);

protected:
    void closeEvent(QCloseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    explicit OVMessageAlertViewController(QWidget *host);
    void presentBanner();
    void updateLabels();
    void applyThemeColors(bool attached);
    bool saysNotice(const QString &title, const QString &message) const;
    void emboldenNoticeTitle();
    void reserveBand();
    void releaseBand();
    QPointer<QWidget> m_bandHost;
    QMargins m_hostMargins;
    bool m_hiding = false;
    std::optional<std::pair<QString, QString>> m_notice;
    QPointF m_pressAt;
    QColor m_background;
    QLabel *m_messageLabel = nullptr;
    QLabel *m_contentLabel = nullptr;
    QLabel *m_appUpdateAlertLabel = nullptr;
    QToolButton *m_closeButton = nullptr;
    OVClockTimer *m_timer = nullptr;
    QPointer<QPropertyAnimation> m_animation;
};
