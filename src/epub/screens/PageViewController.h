#pragma once

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class BookReader;
class BookReaderConfig;
class OVSegmentedControl;
class QToolButton;
class QVariantAnimation;

// The reader's contents screen: two pages side by side (the chapter list and the bookmark list)
// under a bar with the close control on the left and a segmented control as its title. A segment
// slides its page in (the first from the left, the second from the right) and is remembered in
// the book's settings as the page to show first next time; a horizontal swipe turns the page
// too, without being remembered. Both pages and the segment titles are set before show(); a
// remembered page other than the two shows the first. Main thread only.
class PageViewController : public QWidget
{
    Q_OBJECT
public:
    enum class Direction { forward, reverse };
    static constexpr int segmentWidth = 100;
    static constexpr int barHeight = 44;
    // A drag this far along the width (and mostly across) turns the page.
    static constexpr int swipeDistance = 60;
    static constexpr int slideMs = 250;

    PageViewController(BookReader *bookReader, BookReaderConfig *readerConfig, QWidget *parent = nullptr);

    QWidget *viewControllerOne = nullptr;
    QWidget *viewControllerTwo = nullptr;
    QStringList segmentedControlItems;
    // The title of the bar's right item that asks for the highlight list; none without it.
    QString highlightsTitle;

    const QList<QWidget *> &viewList() const { return m_viewList; }
    OVSegmentedControl *segmentedControl() const { return m_segmentedControl; }
    QToolButton *closeButton() const { return m_closeButton; }
    QToolButton *highlightsButton() const { return m_highlightsButton; }
    QWidget *navigationBar() const { return m_bar; }
    int index() const { return m_index; }
    // The page in view (after a slide, the one it moves to).
    int shownPage() const { return m_shownPage; }
    Direction lastDirection() const { return m_lastDirection; }
    bool isSliding() const;

    void configureNavBar();
    void didSwitchMenu();
    // Turns to the page after or before the one shown, as a swipe does; false at either end.
    bool swipe(bool towardsNext);

Q_SIGNALS:
    // The bar's highlights item was tapped.
    void highlightsRequested();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void viewDidLoad();
    void setViewController(int page, Direction direction, bool animated);
    void placePages(qreal offset);

    QToolButton *m_highlightsButton = nullptr;
    QRect contentRect() const;

    QPointer<BookReader> m_bookReader;
    BookReaderConfig *m_readerConfig = nullptr;
    QList<QWidget *> m_viewList;
    OVSegmentedControl *m_segmentedControl = nullptr;
    QToolButton *m_closeButton = nullptr;
    QWidget *m_bar = nullptr;
    QVariantAnimation *m_slide = nullptr;
    int m_index = 0;
    int m_shownPage = 0;
    Direction m_lastDirection = Direction::forward;
    bool m_loaded = false;
    QPoint m_pressPosition;
    bool m_pressed = false;
};
