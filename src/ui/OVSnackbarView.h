#pragma once

#include <QIcon>
#include <QString>
#include <QWidget>

class QLabel;

// What a snackbar shows: a text and, optionally, a small icon on its left.
struct OVSnackbarViewModel
{
    QString text;
    QIcon image;
};

// A short message near the bottom of a screen, over its content: a rounded box 60 px high in the
// theme's selected-item colour at 0.9 opacity, its text (at most two lines, wrapped at words) and
// icon in the theme's text colour. Its width is the text's natural width plus 60, or the window's
// width less 30 when the window is no wider than that; it stands centred on its host, its bottom
// edge 100 px above the host's. With an icon (30 × 30, 6 px from the left edge) the text is
// left-aligned 40 px from the left edge; without one it is centred over the whole box. The host
// is the screen's own view, except for a screen that hosts declarative content (its class name
// says HostingController), where it is the screen's parent, else its window. It follows the
// theme while shown, does not take the focus and blocks the screen below only where it lies.
// OVUIUtilities::showSnackbarOnViewController shows one and takes it away after a few seconds.
// Main thread only.
class OVSnackbarView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int boxHeight = 60;
    static constexpr int horizontalPadding = 60;
    static constexpr int windowMargin = 30;
    static constexpr int bottomDistance = 100;
    static constexpr int iconSize = 30;
    static constexpr int iconLeft = 6;
    static constexpr int textGap = 10;
    static constexpr double viewAlpha = 0.9;
    static constexpr int cornerRadius = 8;
    static constexpr int maximumLines = 2;

    explicit OVSnackbarView(const QString &text, const QIcon &image = QIcon(), QWidget *parent = nullptr);
    ~OVSnackbarView() override;

    const OVSnackbarViewModel &viewModel() const { return m_viewModel; }
    QString text() const { return m_viewModel.text; }
    QLabel *titleLabel() const { return m_titleLabel; }
    QLabel *imageView() const { return m_imageView; }
    QColor backgroundColor() const { return m_backgroundColor; }

    // Places the snackbar on the host view of that screen (the app's root screen when none is
    // given) and shows it; without a screen or a host nothing happens.
    void showOn(QWidget *viewController);
    // Where a snackbar for that screen goes (see the class comment); null for no screen.
    static QWidget *hostViewForViewController(QWidget *viewController);
    void updateColors();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setupViews();
    // The text's width on one line, as the label would need it.
    int naturalTextWidth() const;
    void placeInHost();
    void layoutSubviews();

    OVSnackbarViewModel m_viewModel;
    QLabel *m_titleLabel;
    QLabel *m_imageView;
    QColor m_backgroundColor;
    int m_observerToken = 0;
};
