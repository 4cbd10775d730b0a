/*
 * Shows up to two pages under a bar and slides between them. The owner fills the public page and
 * title fields, and the first show event builds the bar and adopts the pages from them. Segment
 * choices and swipes both go through setViewController, which sets the page in view and starts an
 * animation whose value is a fractional page position. placePages turns that position into
 * geometry, so slides, resizes and plain jumps share one layout. Only a segment choice is written
 * back to the book reader.
 */
#include "epub/screens/PageViewController.h"

#include "core/OVLocalized.h"
#include "epub/reader/BookReader.h"
#include "epub/reader/BookReaderConfig.h"
#include "epub/screens/BookReaderMenu.h"
#include "ui/OVSegmentedControl.h"
#include "ui/OVTemplateImage.h"
#include "ui/OVUIUtilities.h"

#include <QAbstractScrollArea>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPixmap>
#include <QToolButton>
#include <QVariantAnimation>

// Starts from the page the book remembers, or 0 without a reader; the index is checked against the
// real pages in viewDidLoad. The configuration is held as a plain pointer, so its owner must keep
// it alive as long as this widget.
PageViewController::PageViewController(BookReader *bookReader, BookReaderConfig *readerConfig, QWidget *parent)
    : QWidget(parent)
    , m_bookReader(bookReader)
    , m_readerConfig(readerConfig)
{
    setObjectName(QStringLiteral("bookReaderContentsPager"));
    // The pager draws its own bar with its close control.
    setProperty("ovSheetHasCloseControl", true);
    m_index = bookReader ? int(bookReader->currentTOCMenu()) : 0;
    m_slide = new QVariantAnimation(this);
    m_slide->setDuration(slideMs);
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) { placePages(value.toReal()); });
}

bool PageViewController::isSliding() const
{
    return m_slide->state() == QAbstractAnimation::Running;
}

// The content is built once, on the first show, but the bar is coloured on every show, so a change
// between day and night mode made in the meantime is picked up.
void PageViewController::showEvent(QShowEvent *event)
{
    if (!m_loaded)
        viewDidLoad();
    configureNavBar();
    QWidget::showEvent(event);
}

// Reads the page, title and highlight fields this one time; setting them afterwards changes
// nothing on screen.
void PageViewController::viewDidLoad()
{
    m_loaded = true;
    m_bar = new QWidget(this);
    m_bar->setObjectName(QStringLiteral("contentsNavigationBar"));
    m_bar->setAutoFillBackground(true);
    auto *barLayout = new QHBoxLayout(m_bar);
    barLayout->setContentsMargins(8, 0, 8, 0);
    m_closeButton = new QToolButton(m_bar);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_closeButton->setToolTip(OVLocalizedString("Close"));
    m_closeButton->setAutoRaise(true);
    m_closeButton->setIconSize(QSize(24, 24));
    connect(m_closeButton, &QToolButton::clicked, this, [this] { OVUIUtilities::dismiss(this); });
    barLayout->addWidget(m_closeButton);
    barLayout->addStretch(1);
    m_segmentedControl = new OVSegmentedControl(segmentedControlItems, m_bar);
    m_segmentedControl->setObjectName(QStringLiteral("contentsSegmentedControl"));
    // Two titles make a control 200 wide; with none it still gets the width of one segment, 100.
    m_segmentedControl->setFixedSize(segmentWidth * qMax(1, int(segmentedControlItems.size())), 30);
    m_segmentedControl->setTitleFont(BookReaderMenu::menuFont(14));
    connect(m_segmentedControl, &OVSegmentedControl::valueChanged, this, [this] { didSwitchMenu(); });
    barLayout->addWidget(m_segmentedControl);
    barLayout->addStretch(1);
    // The highlight list, on the right when the screen offers one.
    if (!highlightsTitle.isEmpty()) {
        m_highlightsButton = new QToolButton(m_bar);
        m_highlightsButton->setObjectName(QStringLiteral("highlightsButton"));
        m_highlightsButton->setText(highlightsTitle);
        m_highlightsButton->setAutoRaise(true);
        m_highlightsButton->setMinimumSize(44, 44);
        connect(m_highlightsButton, &QToolButton::clicked, this, &PageViewController::highlightsRequested);
        barLayout->addWidget(m_highlightsButton);
    } else {
        // Balances the close button so that the control stands in the middle.
        barLayout->addSpacing(m_closeButton->sizeHint().width());
    }
    // Children added while the parent is already being shown stay hidden until they are shown
    // explicitly.
    m_bar->show();

    m_viewList.clear();
    // A null page is skipped and leaves no gap: with only viewControllerTwo set, that page gets
    // index 0.
    for (QWidget *page : {viewControllerOne, viewControllerTwo}) {
        if (!page)
            continue;
        page->setParent(this);
        // setParent hides a widget, so the page must be shown again.
        page->show();
        m_viewList.append(page);
        // Mouse events in a scroll area go to its viewport, so the swipe filter sits there. Scroll
        // areas a page creates after this point are not watched.
        for (QAbstractScrollArea *area : page->findChildren<QAbstractScrollArea *>())
            area->viewport()->installEventFilter(this);
    }
    if (m_index < 0 || m_index >= m_viewList.size())
        m_index = 0;
    m_segmentedControl->setSelectedSegmentIndex(m_index);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    setViewController(m_index, Direction::forward, false);
}

QRect PageViewController::contentRect() const
{
    // A 400 by 600 widget gives its pages 400 by 556 starting at y 44; one lower than the bar
    // gives height 0, not a negative one.
    return QRect(0, barHeight, width(), qMax(0, height() - barHeight));
}

// The offset counts in pages. With a width of 400 and offset 0.25, page 0 stands at x -100 and
// page 1 at 300, both visible. At offset 1, page 0 is a whole page away and is hidden.
void PageViewController::placePages(qreal offset)
{
    const QRect content = contentRect();
    if (m_bar)
        m_bar->setGeometry(0, 0, width(), barHeight);
    for (int i = 0; i < m_viewList.size(); ++i) {
        const int x = qRound((i - offset) * content.width());
        m_viewList.at(i)->setGeometry(QRect(QPoint(x, content.top()), content.size()));
        m_viewList.at(i)->setVisible(qAbs(i - offset) < 1.0);
    }
}

void PageViewController::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // During a slide the next animation step lays the pages out with the new width; placing them
    // here would make them jump to the end position.
    if (!isSliding())
        placePages(m_shownPage);
}

void PageViewController::setViewController(int page, Direction direction, bool animated)
{
    if (page < 0 || page >= m_viewList.size())
        return;
    m_lastDirection = direction;
    // Read before the slide is stopped and m_shownPage changes, so that an interrupted slide
    // continues from where the pages stand. Turning back to page 0 at position 0.4 starts at 0.4,
    // not at 1.
    const qreal from = isSliding() ? m_slide->currentValue().toReal() : qreal(m_shownPage);
    m_shownPage = page;
    m_slide->stop();
    if (!animated || from == page) {
        placePages(page);
        return;
    }
    // The reverse direction brings the page in from the left, the forward one from the right.
    const qreal start = direction == Direction::reverse ? qMin(from, qreal(page) + 1) : qMax(from, qreal(page) - 1);
    m_slide->setStartValue(start);
    m_slide->setEndValue(qreal(page));
    m_slide->start();
}

// Does nothing before viewDidLoad has made the bar. An invalid bar colour becomes white, and the
// tint is asked for against the colour really used, so both fallbacks must stay alike.
void PageViewController::configureNavBar()
{
    if (!m_bar || !m_readerConfig)
        return;
    const bool night = m_bookReader && m_bookReader->nightMode();
    const QColor barColor = night ? m_readerConfig->nightModeMenuBackground : m_readerConfig->daysModeNavBackground;
    QPalette palette = m_bar->palette();
    palette.setColor(QPalette::Window, barColor.isValid() ? barColor : QColor(Qt::white));
    m_bar->setPalette(palette);
    const QColor tint = m_readerConfig->tintColorOn(barColor.isValid() ? barColor : QColor(Qt::white));
    const QImage close = BookReaderConfig::bundleImage(QStringLiteral("icon-navbar-close"));
    // Without the bundled image the common close icon is used, and that one is not tinted here.
    const QIcon closeIcon = close.isNull() ? OVUIUtilities::closeIcon() : QIcon(QPixmap::fromImage(OVTemplateImage::tinted(close, tint)));
    m_closeButton->setIcon(closeIcon);
    if (m_highlightsButton) {
        QPalette buttonPalette = m_highlightsButton->palette();
        buttonPalette.setColor(QPalette::ButtonText, tint);
        m_highlightsButton->setPalette(buttonPalette);
        m_highlightsButton->setStyleSheet(QStringLiteral("QToolButton { color: %1; }").arg(tint.name(QColor::HexArgb)));
    }
    m_segmentedControl->setTitleTextColor(night ? QColor(Qt::white) : QColor(Qt::black));
    m_segmentedControl->setSelectedTitleTextColor(Qt::black);
}

// Segment 0 always slides in from the left and any other from the right. The choice is passed to
// the reader last, and a missing reader only means it isn't remembered.
void PageViewController::didSwitchMenu()
{
    m_index = m_segmentedControl->selectedSegmentIndex();
    setViewController(m_index, m_index == 0 ? Direction::reverse : Direction::forward, true);
    if (m_bookReader)
        m_bookReader->setCurrentTOCMenu(m_index);
}

bool PageViewController::swipe(bool towardsNext)
{
    // m_shownPage is already the target while a slide runs, so a second quick swipe counts from
    // the page being moved to. From page 0 backwards the target is -1 and the answer is false.
    const int target = m_shownPage + (towardsNext ? 1 : -1);
    if (target < 0 || target >= m_viewList.size())
        return false;
    setViewController(target, towardsNext ? Direction::forward : Direction::reverse, true);
    // The control follows the page; only a segment choice is remembered.
    m_segmentedControl->setSelectedSegmentIndex(target);
    return true;
}

// Watches presses and releases on the lists' viewports and lets the presses through. A drag of
// (-80, 30) turns to the next page, since 80 reaches 60 and exceeds twice 30; (-80, 45) does not,
// since 80 is below 90. The release is swallowed only when a page really turned, so the list still
// gets its own clicks and drags.
bool PageViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        m_pressPosition = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
        m_pressed = true;
    } else if (event->type() == QEvent::MouseButtonRelease && m_pressed) {
        m_pressed = false;
        const QPoint delta = static_cast<QMouseEvent *>(event)->globalPosition().toPoint() - m_pressPosition;
        if (qAbs(delta.x()) >= swipeDistance && qAbs(delta.x()) > 2 * qAbs(delta.y())) {
            // A drag to the left brings the next page, one to the right the previous; a drag
            // towards no page is the list's own (a row's actions).
            if (swipe(delta.x() < 0))
                return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
