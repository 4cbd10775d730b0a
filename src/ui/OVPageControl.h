/*
 * The widget's state is a page count, a zero-based index and three colours, read through inline
 * getters and changed through setters that ask for a repaint.
 */
#pragma once

#include <QColor>
#include <QWidget>

// A row of page dots, the current one in its own colour; a click on a dot selects its page.
class OVPageControl : public QWidget
{
    Q_OBJECT
public:
    explicit OVPageControl(QWidget *parent = nullptr);

    int numberOfPages() const { return m_numberOfPages; }
    void setNumberOfPages(int count);
    int currentPage() const { return m_currentPage; }
    void setCurrentPage(int page);

    QColor pageIndicatorTintColor() const { return m_pageIndicatorTintColor; }
    void setPageIndicatorTintColor(const QColor &color);
    QColor currentPageIndicatorTintColor() const { return m_currentPageIndicatorTintColor; }
    void setCurrentPageIndicatorTintColor(const QColor &color);
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &color);

    QSize sizeHint() const override;

Q_SIGNALS:
    // Sent once the new index is stored, and not when setCurrentPage is given the page already
    // shown.
    void currentPageChanged(int page);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPointF dotCentre(int index) const;

    int m_numberOfPages = 0;
    // Kept between 0 and the count minus 1, and at 0 while there are no pages, so set the count
    // before the page.
    int m_currentPage = 0;
    QColor m_pageIndicatorTintColor = QColor(255, 255, 255, 80);
    QColor m_currentPageIndicatorTintColor = Qt::white;
    // An invalid colour given to the setter is stored as transparent.
    QColor m_backgroundColor = Qt::transparent;
};
