#pragma once

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QMarginsF>
#include <QPointF>
#include <QPointer>
#include <QSizeF>

class QVariantAnimation;

// The scroll view of the PDF framework's screens: a content offset, a content size and insets
// around the content, as the reader's geometry is written; one content widget placed at -offset
// in the viewport (an inset lets the offset go below 0, which centres small content). Scroll bars
// stay off: pages move by dragging, flicks, the wheel and the keys. Offsets animate over 0.25 s
// when asked. Main thread only.
class PVBaseScrollView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    explicit PVBaseScrollView(QWidget *parent = nullptr);
    ~PVBaseScrollView() override;

    QPointF contentOffset() const { return m_contentOffset; }
    virtual void setContentOffset(const QPointF &offset, bool animated);
    void setContentOffset(const QPointF &offset) { setContentOffset(offset, false); }
    QSizeF contentSize() const { return m_contentSize; }
    void setContentSize(const QSizeF &size);
    QMarginsF contentInset() const { return m_contentInset; }
    void setContentInset(const QMarginsF &inset);
    // The visible area in content coordinates, as (offset, viewport size).
    QRectF bounds() const { return QRectF(m_contentOffset, QSizeF(viewport()->size())); }
    QSizeF boundsSizeOfViewport() const { return QSizeF(viewport()->size()); }
    bool isScrollEnabled() const { return m_scrollEnabled; }
    void setScrollEnabled(bool enabled) { m_scrollEnabled = enabled; }
    bool isDragging() const { return m_dragging; }
    bool isDecelerating() const { return m_decelerating; }
    bool isScrollAnimating() const;
    void stopScrollAnimation();
    // The offsets the content can take, insets included.
    QPointF minimumContentOffset() const;
    QPointF maximumContentOffset() const;
    QPointF clampedContentOffset(const QPointF &offset) const;
    QWidget *contentWidget() const { return m_contentWidget; }

protected:
    void setContentWidget(QWidget *widget);
    // Places the content widget; subclasses that zoom size it themselves first.
    virtual void layoutContentWidget();
    virtual void scrollViewDidScroll() {}
    virtual void scrollViewDidEndScrollingAnimation() {}
    // A scroll to the offset with the deceleration flag set while it runs (paging snaps).
    void decelerateToContentOffset(const QPointF &offset);
    virtual void scrollViewDidEndDecelerating() {}
    void setDragging(bool dragging) { m_dragging = dragging; }
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int, int) override {}

private:
    void animateToOffset(const QPointF &offset, bool decelerating);

    QPointer<QWidget> m_contentWidget;
    QPointF m_contentOffset;
    QSizeF m_contentSize;
    QMarginsF m_contentInset;
    bool m_scrollEnabled = true;
    bool m_dragging = false;
    bool m_decelerating = false;
    QVariantAnimation *m_offsetAnimation = nullptr;
};
