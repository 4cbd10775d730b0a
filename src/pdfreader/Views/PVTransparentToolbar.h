#pragma once

#include <QColor>
#include <QToolBar>

class QWidgetAction;

// A tool bar that paints no background of its own (no bar behind the items, whatever the style
// or style sheet says), for items laid over other bars. With tinting on, item images are drawn
// as templates in the tint colour (set, else the bar tint of the navigation controller that shows
// the tool bar), and follow the theme. Main thread only.
class PVTransparentToolbar : public QToolBar
{
    Q_OBJECT
public:
    explicit PVTransparentToolbar(QWidget *parent = nullptr);

    bool tintsItemImages() const { return m_tintsItemImages; }
    void setTintsItemImages(bool tints);
    QColor tintColor() const;
    void setTintColor(const QColor &color);

    // Spaces between items: a fixed one of the given width, or a flexible one that takes what the
    // bar has left. Each may stand in one tool bar at a time.
    static QWidgetAction *fixedSpaceItem(int width, QObject *parent);
    static QWidgetAction *flexibleSpaceItem(QObject *parent);
    static bool isSpaceItem(const QAction *item);
    static bool isFlexibleSpaceItem(const QAction *item);
    // The items the bar holds, spaces left out.
    QList<QAction *> items() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void actionEvent(QActionEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void tintItem(QAction *item);
    void tintItems();

    bool m_tintsItemImages = false;
    QColor m_tintColor;
};
