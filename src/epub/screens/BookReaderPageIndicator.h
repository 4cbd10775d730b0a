#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>
#include <memory>

class BookReader;
class BookReaderConfig;
class QGraphicsDropShadowEffect;
class QLabel;
class QPropertyAnimation;

// The thin bar along the bottom of the reading view: minutes and screen pages left in the
// current chapter ("4 minutes ·" " 9 pages left"), centred as a pair, with an upward shadow in
// the bar colour (the configuration's night background at night, white by day). The centre
// sets the counters and asks it to redraw. Main thread only.
class BookReaderPageIndicator : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QColor shadowColor READ shadowColor WRITE setShadowColor)
public:
    static constexpr int shadowFadeMs = 600;

    BookReaderPageIndicator(std::shared_ptr<BookReaderConfig> config, BookReader *bookReader, QWidget *parent = nullptr);
    ~BookReaderPageIndicator() override;

    int totalMinutes = 0;
    int totalPages = 0;
    int currentPage = 1;

    QLabel *pagesLabel() const { return m_pagesLabel; }
    QLabel *minutesLabel() const { return m_minutesLabel; }
    // Lays the labels out; with updateShadow the colours are renewed too.
    void reloadView(bool updateShadow);
    // The day or night colours; the shadow fades to the bar colour.
    void reloadColors();
    // Both texts for the screen page, then the layout.
    void reloadPage(int page);
    QColor shadowColor() const;
    void setShadowColor(const QColor &color);
    QColor barColor() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    std::shared_ptr<BookReaderConfig> m_config;
    QPointer<BookReader> m_bookReader;
    QLabel *m_pagesLabel = nullptr;
    QLabel *m_minutesLabel = nullptr;
    QGraphicsDropShadowEffect *m_shadow = nullptr;
    QPointer<QPropertyAnimation> m_shadowFade;
};
