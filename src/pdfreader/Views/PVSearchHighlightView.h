#pragma once

#include "pdf/Search/PVSearchResult.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QWidget>

// One word of a marked search result: a rounded, tinted box.
class PVSingleSearchHighlightView : public QWidget
{
    Q_OBJECT
public:
    explicit PVSingleSearchHighlightView(QWidget *parent = nullptr);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
};

// A search result marked on its page: a frame over the result's selection in the page view's
// annotation container with one word view per word of the selection, each a point taller than
// its word at top and bottom. Follows the container's size. Click-through. Main thread.
class PVSearchHighlightView : public QWidget
{
    Q_OBJECT
public:
    explicit PVSearchHighlightView(const PVSearchResultRef &result, QWidget *parent = nullptr);

    const PVSearchResultRef &searchResult() const { return m_searchResult; }
    void setSearchResult(const PVSearchResultRef &result);
    QColor selectionBackgroundColor() const { return m_selectionBackgroundColor; }
    void setSelectionBackgroundColor(const QColor &color);
    QList<PVSingleSearchHighlightView *> searchViews() const;

    // Each word grows to twice its size and shrinks back over 0.6 s.
    void popupAnimation();
    // The page's frame changed: lay out again.
    void didChangePageFrame(const QRectF &frame);
    void layoutSubviews();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchParent();

    PVSearchResultRef m_searchResult;
    QColor m_selectionBackgroundColor{255, 255, 0, 128};
    QList<QPointer<PVSingleSearchHighlightView>> m_searchViews;
    QPointer<QWidget> m_watched;
};
