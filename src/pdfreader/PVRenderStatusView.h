#pragma once

#include <QWidget>

class QTimer;

// A small grey spinner: twelve spokes, the brightest turning once a second while animating.
class PVRenderActivityIndicator : public QWidget
{
    Q_OBJECT
public:
    explicit PVRenderActivityIndicator(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {20, 20}; }
    bool isAnimating() const;
    void startAnimating();
    void stopAnimating();
    int step() const { return m_step; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QTimer *m_timer = nullptr;
    int m_step = 0;
};

// The view a page view shows while it waits for its render: transparent, with a grey activity
// indicator, sized to fit, hidden and already animating; the page view unhides and places it.
// GUI thread only.
class PVRenderStatusView : public QWidget
{
    Q_OBJECT
public:
    explicit PVRenderStatusView(QWidget *parent = nullptr);
    PVRenderActivityIndicator *activityIndicator() const { return m_activityIndicator; }

private:
    void loadActivityIndicator();

    PVRenderActivityIndicator *m_activityIndicator = nullptr;
};
