/*
 * Lays the widgets of the enabled modules side by side in a horizontal scroll area, one page per
 * widget, and loads them on first show or first request. The page control holds the current page:
 * a drag updates it from the scroll offset, while a tapped dot or bringToFront() sets it first and
 * scrolls afterwards. Layout always returns to that page unless a drag is under way. Mouse events
 * reach the strip through an event filter on the scroll area's contents, where a release without a
 * drag opens the new-content sheet.
 */
#include "home/screens/OVWidgetManagerViewController.h"

#include "core/OVAppCoreServices.h"
#include "documentation/OVModuleDocumentation.h"
#include "home/screens/OVSwiftUIBridge.h"
#include "module/OVModule.h"
#include "platform/foundation/OVFirstPaintGate.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "ui/OVNavigationController.h"
#include "ui/OVPageControl.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"
#include "ui/OVUIUtilities.h"
#include "ui/OVWidgetViewController.h"

#include <QDialog>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

namespace {

// A press that moves further than this is a drag, not a tap.
constexpr int widgetStripDragThreshold = 8;
constexpr int widgetStripPageAnimationMs = 250;

}

OVWidgetManagerViewController::OVWidgetManagerViewController(QWidget *parent)
    : QWidget(parent), m_scrollView(new QScrollArea(this)), m_contentView(new QWidget), m_pageControl(new OVPageControl(this))
{
    setObjectName(QStringLiteral("widgetManager"));
    m_scrollView->setObjectName(QStringLiteral("scrollView"));
    m_scrollView->setFrameShape(QFrame::NoFrame);
    m_scrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content is sized by setupScrollView() to the width of all pages together; a resizable
    // content widget would be fitted to the viewport instead.
    m_scrollView->setWidgetResizable(false);
    m_contentView->setObjectName(QStringLiteral("scrollContentView"));
    // The content widget was made without a parent; the scroll area owns it from here.
    m_scrollView->setWidget(m_contentView);
    m_pageControl->setObjectName(QStringLiteral("pageControl"));
    m_offsetAnimation = new QPropertyAnimation(m_scrollView->horizontalScrollBar(), "value", this);
    m_offsetAnimation->setDuration(widgetStripPageAnimationMs);
    m_offsetAnimation->setEasingCurve(QEasingCurve::OutCubic);
    // Qt emits finished when the animation runs to its end, not when stop() is called, so code
    // that interrupts the settling has to clear the flag itself.
    connect(m_offsetAnimation, &QPropertyAnimation::finished, this, [this] { m_decelerating = false; });
    // This fires for scrolling by code as well; scrollViewDidScroll() uses the flags to tell the
    // cases apart.
    connect(m_scrollView->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { scrollViewDidScroll(); });
    // The page control's own action: only a person's tap on a dot, not the pages the strip sets.
    connect(m_pageControl, &OVPageControl::currentPageChanged, this, [this] {
        if (!m_settingPage)
            changePage();
    });
    watchForTapsAndDrags(m_scrollView->viewport());
    watchForTapsAndDrags(m_contentView);
    OVNotificationCenter::defaultCenter()->addMainQueueObserver(this, OVThemeManager::colorSchemaChangedNotification(),
                                                                [this](const OVNotification &) { updateColorScheme(); });
}

OVWidgetManagerViewController::~OVWidgetManagerViewController()
{
    OVNotificationCenter::defaultCenter()->removeObserver(this);
    m_offsetAnimation->stop();
    for (const QPointer<OVWidgetViewController> &widget : std::as_const(m_widgetControllers)) {
        // A widget its module has already deleted leaves a null pointer in the list.
        if (!widget)
            continue;
        // Another object may have become the delegate since, and its registration must stay.
        if (widget->delegate() == this)
            widget->setDelegate(nullptr);
        // The module owns its widget: it leaves the strip with the strip.
        widget->hide();
        // Still parented, the widget would be deleted with the strip's children.
        widget->setParent(nullptr);
    }
    if (m_sheet)
        m_sheet->deleteLater();
}

QList<OVWidgetViewController *> OVWidgetManagerViewController::widgetControllers()
{
    loadViewIfNeeded();
    QList<OVWidgetViewController *> widgets;
    for (const QPointer<OVWidgetViewController> &widget : std::as_const(m_widgetControllers))
        if (widget)
            widgets.append(widget.data());
    return widgets;
}

void OVWidgetManagerViewController::loadViewIfNeeded()
{
    if (m_loaded)
        return;
    // Set before the setup, so a call that comes back here while the modules are asked for their
    // widgets returns at once.
    m_loaded = true;
    setupWidgetControllers();
    // Needs the list filled by the step before, as the number of dots is its size.
    setupPageControl();
    updateColorScheme();
}

void OVWidgetManagerViewController::showEvent(QShowEvent *event)
{
    loadViewIfNeeded();
    QWidget::showEvent(event);
    setupScrollView();
    // The look may have changed while the strip was hidden; the colours are applied again only if
    // the recorded look is out of date.
    if (!m_appliedLook.isCurrentFor(this))
        updateColorScheme();
}

void OVWidgetManagerViewController::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The dots take a strip of their own below the pages, so they cover no row; a collapsed panel
    // has no room for them and shows only its first row.
    const QSize control = m_pageControl->sizeHint();
    // With a control 20 points high the dots need a height of 68, which leaves 48 for the pages.
    const bool dots = height() >= 2 * control.height() + 28;
    m_pageControl->setVisible(dots);
    // The inset narrows the scroll area and with it the page width, while the dots below stay
    // centred on the full width.
    m_scrollView->setGeometry(0, 0, std::max(0, width() - m_trailingInset), dots ? height() - control.height() : height());
    m_pageControl->setGeometry(0, height() - control.height(), width(), control.height());
    m_pageControl->raise();
    setupScrollView();
}

void OVWidgetManagerViewController::setupWidgetControllers()
{
    QList<OVWidgetViewController *> working;
    const auto &modules = OVAppCoreServices::current().modules;
    for (OVModule *module : modules ? modules() : QList<OVModule *>()) {
        auto *widget = qobject_cast<OVWidgetViewController *>(module ? module->widgetViewController() : nullptr);
        // A null module yields a null widget, so the first test ends the condition before the
        // module is used. The last test keeps a widget shared by two modules from taking two
        // pages.
        if (!widget || !module->isEnabled() || working.contains(widget))
            continue;
        widget->setDelegate(this);
        working.append(widget);
    }
    // Widgets with the same sort ID keep the order of their modules.
    std::stable_sort(working.begin(), working.end(),
                     [](const OVWidgetViewController *a, const OVWidgetViewController *b) { return a->sortID() < b->sortID(); });
    m_widgetControllers.clear();
    for (OVWidgetViewController *widget : working)
        m_widgetControllers.append(widget);
    // The page in view comes with the first screen; the strip's other pages, out of view until a
    // swipe, are put in once it has painted.
    const qsizetype inView = std::clamp<qsizetype>(m_pageControl->currentPage(), 0, std::max<qsizetype>(working.size() - 1, 0));
    if (inView < working.size())
        putInStrip(working.at(inView));
    OVFirstPaintGate::runAfterFirstPaint(this, [this] {
        bool added = false;
        for (const QPointer<OVWidgetViewController> &widget : std::as_const(m_widgetControllers)) {
            // The widget put in at once already has this parent and is passed over; one deleted in
            // the meantime is null.
            if (widget && widget->parentWidget() != m_contentView) {
                putInStrip(widget);
                added = true;
            }
        }
        if (added)
            setupScrollView();
    });
}

void OVWidgetManagerViewController::putInStrip(OVWidgetViewController *widget)
{
    widget->setParent(m_contentView);
    // setParent() hides a widget, so it has to be shown again.
    widget->show();
    watchForTapsAndDrags(widget);
}

void OVWidgetManagerViewController::setupPageControl()
{
    m_pageControl->setNumberOfPages(int(m_widgetControllers.size()));
}

void OVWidgetManagerViewController::setTrailingInset(int inset)
{
    if (m_trailingInset == inset)
        return;
    m_trailingInset = inset;
    // Laid out again as a resize would.
    QResizeEvent resize(size(), size());
    resizeEvent(&resize);
}

int OVWidgetManagerViewController::pageWidth() const
{
    // Excludes the trailing inset, so offsets and page positions agree with what is visible.
    return m_scrollView->width();
}

void OVWidgetManagerViewController::setupScrollView()
{
    const int width = pageWidth();
    const int height = m_scrollView->height();
    int index = 0;
    for (const QPointer<OVWidgetViewController> &widget : std::as_const(m_widgetControllers)) {
        if (widget)
            widget->setGeometry(index * width, 0, width, height);
        // Counted for a deleted widget too, so the remaining ones keep the position that matches
        // their dot. At a width of 300 the third page starts at 600.
        ++index;
    }
    m_contentView->resize(width * int(m_widgetControllers.size()), height);
    // A new layout keeps the page that was showing.
    if (m_offsetAnimation->state() == QAbstractAnimation::Running && !m_dragging && !m_decelerating)
        m_offsetAnimation->stop();
    // During a drag the offset belongs to the pointer, and moving it here would make the strip
    // jump.
    if (!m_dragging)
        scrollToOffset(m_pageControl->currentPage() * width, false);
}

int OVWidgetManagerViewController::contentOffset() const
{
    return m_scrollView->horizontalScrollBar()->value();
}

QSize OVWidgetManagerViewController::contentSize() const
{
    return m_contentView->size();
}

void OVWidgetManagerViewController::scrollViewDidScroll()
{
    // Scrolling started by code already has its target page in the page control, so only a drag or
    // its settling may change it.
    if (!m_dragging && !m_decelerating)
        return;
    const int width = pageWidth();
    // The panel narrows to nothing while the news ticker is switched: no page to work out.
    if (width <= 0)
        return;
    const double offset = contentOffset();
    // Rounds to the nearest page. At a width of 300, offset 140 gives floor(-0.03) + 1 = 0 and
    // offset 160 gives floor(0.03) + 1 = 1.
    setCurrentPageQuietly(int(std::floor((offset - width / 2.0) / width)) + 1);
}

void OVWidgetManagerViewController::setCurrentPageQuietly(int page)
{
    // The flag marks the change as the strip's own, so the page control's signal does not start a
    // scroll.
    m_settingPage = true;
    m_pageControl->setCurrentPage(page);
    m_settingPage = false;
}

void OVWidgetManagerViewController::bringToFront(OVWidgetViewController *widget)
{
    const qsizetype index = m_widgetControllers.indexOf(QPointer<OVWidgetViewController>(widget));
    // A widget not in the strip is ignored, as is any widget before the strip has loaded, when the
    // list is still empty.
    if (index < 0)
        return;
    setCurrentPageQuietly(int(index));
    changePage();
}

void OVWidgetManagerViewController::changePage()
{
    // Left set, the flag would let the scroll positions passed on the way overwrite the target:
    // going from page 0 to page 2 would first put the page back to 0.
    m_decelerating = false;
    scrollToOffset(m_pageControl->currentPage() * pageWidth(), true);
}

void OVWidgetManagerViewController::scrollToOffset(int offset, bool animated)
{
    QScrollBar *bar = m_scrollView->horizontalScrollBar();
    // The bar's range follows the content size on the next layout; the offset must not wait.
    bar->setRange(0, std::max(0, m_contentView->width() - m_scrollView->viewport()->width()));
    // A running animation would overwrite the new offset on its next step.
    m_offsetAnimation->stop();
    // A hidden strip jumps straight to the offset, so no animation runs and no finished signal
    // follows.
    if (!animated || !isVisible()) {
        bar->setValue(offset);
        return;
    }
    m_offsetAnimation->setStartValue(bar->value());
    m_offsetAnimation->setEndValue(offset);
    m_offsetAnimation->start();
}

void OVWidgetManagerViewController::showNewContentView()
{
    // One sheet at a time: further taps do nothing while it exists.
    if (m_sheet)
        return;
    // The block is held by the sheet's view and may run after the strip is gone, hence the guarded
    // pointer.
    QPointer<OVWidgetManagerViewController> self(this);
    OVNavigationController *navigation = OVSwiftUIBridge::createNewContentViewControllerWithDismiss([self] {
        if (self)
            self->dismiss();
    });
    m_presented = navigation;
    m_sheet = OVUIUtilities::showNavigationControllerAsFormSheet(navigation, this);
}

void OVWidgetManagerViewController::dismiss()
{
    if (m_sheet)
        m_sheet->close();
}

void OVWidgetManagerViewController::updateColorScheme()
{
    // Recorded so that showEvent() can skip the work while this look is still current.
    m_appliedLook.markApplied(this);
    const QColor background = OVWidgetViewController::themeColor("newsTickerBackgroundColor");
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    if (theme) {
        theme->customizeView(this);
        theme->customizeView(m_scrollView);
    }
    // Applied after the theme's own styling so that this background is the one that remains; it is
    // also set when there is no theme.
    OVWidgetViewController::applyBackgroundColor(this, background);
    OVWidgetViewController::applyBackgroundColor(m_scrollView, background);
    OVWidgetViewController::applyBackgroundColor(m_scrollView->viewport(), background);
    OVWidgetViewController::applyBackgroundColor(m_contentView, background);
    if (theme)
        theme->customizePageControl(m_pageControl);
}

void OVWidgetManagerViewController::watchForTapsAndDrags(QWidget *view)
{
    if (!view)
        return;
    view->installEventFilter(this);
    // Covers descendants at any depth. Repeated calls for the same widget are harmless, since Qt
    // moves an installed filter instead of adding it twice.
    for (QWidget *child : view->findChildren<QWidget *>())
        child->installEventFilter(this);
}

bool OVWidgetManagerViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (!watched->isWidgetType())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::ChildAdded: {
        // Rows made later (a widget's cells) are watched too.
        auto *child = static_cast<QChildEvent *>(event)->child();
        // The child may still be under construction at this point, so it is used as a plain
        // QWidget and nothing more specific.
        if (child->isWidgetType())
            watchForTapsAndDrags(static_cast<QWidget *>(child));
        break;
    }
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        // The press is noted but passed on, since it is not yet known whether it becomes a tap or
        // a drag.
        m_tracking = true;
        m_dragging = false;
        m_pressPosition = mouse->globalPosition().toPoint();
        m_pressOffset = contentOffset();
        break;
    }
    case QEvent::MouseMove: {
        if (!m_tracking)
            break;
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Measured in global coordinates because the pages move under the pointer, which would
        // distort local ones.
        const int dx = mouse->globalPosition().toPoint().x() - m_pressPosition.x();
        // A move of 8 points is still a tap and 9 starts a drag. Once started it lasts until the
        // release, even if the pointer returns to where it began.
        if (!m_dragging && std::abs(dx) > widgetStripDragThreshold) {
            m_dragging = true;
            m_offsetAnimation->stop();
        }
        if (m_dragging) {
            // Counted from the offset at the press: pressed at offset 300 and moved 40 to the
            // left, the strip stands at 340. The move is consumed so the rows do not react to it.
            m_scrollView->horizontalScrollBar()->setValue(m_pressOffset - dx);
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (!m_tracking || mouse->button() != Qt::LeftButton)
            break;
        // Cleared first, so the same release travelling on to a watched parent does not open the
        // sheet again.
        m_tracking = false;
        if (m_dragging) {
            // The strip settles on the page the drag selected.
            m_dragging = false;
            // Set before the scroll starts, so the page keeps following the offset while the strip
            // settles.
            m_decelerating = true;
            scrollToOffset(m_pageControl->currentPage() * pageWidth(), true);
            // If the scroll jumped instead of animating, no finished signal will clear the flag.
            if (m_offsetAnimation->state() != QAbstractAnimation::Running)
                m_decelerating = false;
            return true;
        }
        // No drag took place, so this was a tap; the release still goes on to the widget under it.
        showNewContentView();
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
