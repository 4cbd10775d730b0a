#pragma once

#include <QWidget>

// A container that takes a touch only where one of its visible, enabled children lies; anywhere
// else the touch reaches what lies below it (the pages under the HUD). Main thread only.
class PVHUDView : public QWidget
{
    Q_OBJECT
public:
    explicit PVHUDView(QWidget *parent = nullptr);
    // Whether a child that takes touches holds the point (in this view's coordinates).
    bool pointInside(const QPoint &point) const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void childEvent(QChildEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateMask();
};

// The content container over the area below the bars; it hosts the password view.
class PVContentView : public PVHUDView
{
    Q_OBJECT
public:
    using PVHUDView::PVHUDView;
};
