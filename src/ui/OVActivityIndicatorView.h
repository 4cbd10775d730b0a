#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class QWidget;
class OVActivityIndicator;

// The loading overlay long-running screens put over their window or their own view: a dimmed
// layer with a dark rounded square holding a spinner, an optional progress bar, a text and an
// optional close button. A screen keeps one overlay and shows and hides it as often as needed.
class OVActivityIndicatorView : public QObject
{
    Q_OBJECT
public:
    explicit OVActivityIndicatorView(QObject *parent = nullptr);
    ~OVActivityIndicatorView() override;

    // Over the whole window of the given screen, or the active window when there is no screen;
    // nothing happens when there is no window at all.
    void showLoaderWithText(const std::optional<QString> &text, QWidget *parentViewController);
    // Over the given screen only.
    void showActivityIndicatorWithText(const std::optional<QString> &text, QWidget *parentViewController);
    void hideLoader();
    // Hides the overlay by itself 25 seconds from now. Showing or hiding cancels a pending
    // time-out, so it never removes a later showing.
    void activateTimer();
    void closeButtonTappedWithSender(QObject *sender);

    bool isShown() const;

    QWidget *containerView();
    QWidget *loadingView();
    OVActivityIndicator *activityIndicatorView();
    QLabel *loadingLabel();
    QPushButton *closeButton();
    QProgressBar *progressView();
    std::optional<QString> text() const { return m_text; }
    void setText(const std::optional<QString> &text);
    float progress() const { return m_progress; }
    void setProgress(float progress);
    // Shows or hides the progress bar under the text.
    void setProgressViewVisible(bool visible);
    QTimer *timer() { return &m_timer; }
    void setOnCloseHandler(std::function<void()> handler) { m_onCloseHandler = std::move(handler); }
    // Ends the busy look: the spinner stops and hides, the close button shows only when
    // `closable`, and the text takes `textColor` (a CSS colour).
    void showFinished(bool closable, const QString &textColor);

    static constexpr int timeoutMilliseconds = 25000;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showInHost(QWidget *host, const std::optional<QString> &text);
    // Centres the square in the host, wide enough that no text of the screen beneath it shows
    // partly beside it.
    void placeSquare();
    void arrangeStack();

    QPointer<QWidget> m_host;
    // The pieces go with the screen they are shown over if that screen is destroyed while the
    // overlay shows; they are built again on the next use.
    void ensureViews();
    QPointer<QWidget> m_containerView;
    QPointer<QWidget> m_loadingView;
    QPointer<QVBoxLayout> m_loadingStackView;
    QPointer<OVActivityIndicator> m_activityIndicatorView;
    QPointer<QLabel> m_loadingLabel;
    QPointer<QPushButton> m_closeButton;
    QPointer<QProgressBar> m_progressView;
    std::optional<QString> m_text;
    float m_progress = 0;
    QTimer m_timer;
    std::function<void()> m_onCloseHandler;
};
