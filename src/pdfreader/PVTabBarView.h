#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <limits>

class PVTabBarView;
class QScrollArea;

// What the tab bar shows: how many tabs and their titles.
class PVTabBarViewDataSource
{
public:
    virtual ~PVTabBarViewDataSource() = default;
    virtual quint64 numberOfTabsInTabBarView(PVTabBarView *tabBar) = 0;
    virtual QString tabBarViewTitleForTabAtIndex(PVTabBarView *tabBar, quint64 index) = 0;
};

// Told of taps on a tab and on a tab's close button.
class PVTabBarViewDelegate
{
public:
    virtual ~PVTabBarViewDelegate() = default;
    virtual void tabBarViewDidSelectTabAtIndex(PVTabBarView *tabBar, quint64 index) = 0;
    virtual void tabBarViewDidSelectCloseButtonOfTabAtIndex(PVTabBarView *tabBar, quint64 index) = 0;
};

// The cross at a tab's left end; white on a selected tab, dark grey otherwise.
class PVTabBarCloseButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit PVTabBarCloseButton(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// One tab: its title in bold white over a dark fill (darker when selected, the accent blue while
// pressed), the close button at its left end, as wide as the title needs within its minimum and
// maximum width. Its index is its tag.
class PVTabBarButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit PVTabBarButton(QWidget *parent = nullptr);

    quint64 tag() const { return m_tag; }
    void setTag(quint64 tag) { m_tag = tag; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    // Within 0.25 s when animated (a redraw here).
    void setSelected(bool selected, bool animated);
    bool showCloseButton() const { return m_showCloseButton; }
    void setShowCloseButton(bool show);
    PVTabBarCloseButton *closeButton() const { return m_closeButton; }
    double minTabWidth() const { return m_minTabWidth; }
    void setMinTabWidth(double width);
    double maxTabWidth() const { return m_maxTabWidth; }
    void setMaxTabWidth(double width) { m_maxTabWidth = width; }
    // The width the title needs, clamped to the minimum and maximum (the minimum wins).
    QSize sizeThatFits() const;
    void sizeToFit();
    // A point in the tab, or in its horizontal span up to 100 points above or below it.
    bool pointInside(const QPointF &point) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    quint64 m_tag = 0;
    bool m_selected = false;
    bool m_showCloseButton = true;
    double m_minTabWidth = 150;
    double m_maxTabWidth = 300;
    PVTabBarCloseButton *m_closeButton = nullptr;
};

// A strip of tabs, one per open document, that scrolls sideways when they do not fit. Built from
// its data source on reloadData; taps on a tab select it and tell the delegate, taps on a close
// button only tell it (the bar removes nothing itself). The bar takes touches only as far as its
// tabs reach: to the right of the last tab they pass through to what lies below. Neither the
// data source nor the delegate is owned. Main thread only.
class PVTabBarView : public QWidget
{
    Q_OBJECT
public:
    static constexpr quint64 kNotFound = std::numeric_limits<qint64>::max();

    explicit PVTabBarView(QWidget *parent = nullptr);
    ~PVTabBarView() override;

    PVTabBarViewDataSource *dataSource() const { return m_dataSource; }
    void setDataSource(PVTabBarViewDataSource *dataSource) { m_dataSource = dataSource; }
    PVTabBarViewDelegate *delegate() const { return m_delegate; }
    void setDelegate(PVTabBarViewDelegate *delegate) { m_delegate = delegate; }
    double minTabWidth() const { return m_minTabWidth; }
    // Rebuilds the tabs when it changes.
    void setMinTabWidth(double width);
    QScrollArea *scrollView() const { return m_scrollView; }

    void reloadData();
    void selectTabAtIndex(quint64 index, bool animated) { selectTabAtIndex(index, animated, false); }
    void selectTabAtIndex(quint64 index, bool animated, bool callDelegate);
    quint64 selectedTabIndex() const;
    void scrollToTabAtIndex(quint64 index, bool animated);
    void iterateTabButtonsWithBlock(const std::function<void(PVTabBarButton *, bool *)> &block) const;
    QList<PVTabBarButton *> tabButtons() const;
    // The width from the left that takes touches.
    double touchableWidth() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateTouchArea();

    PVTabBarViewDataSource *m_dataSource = nullptr;
    PVTabBarViewDelegate *m_delegate = nullptr;
    double m_minTabWidth = 0;
    QScrollArea *m_scrollView = nullptr;
    QWidget *m_strip = nullptr;
};
