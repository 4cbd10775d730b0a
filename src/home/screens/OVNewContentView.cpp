/*
 * Builds a sheet with a title bar on top, a stack of pages in the middle and a page indicator
 * below. The constructor creates the widgets first, because buildPages() fills the stack and the
 * indicator, and applyThemeColors() then colours them together with the pages. Dots, swipes and
 * arrow keys lead to showPage(), which keeps the stack and the indicator on the same index and
 * ignores an index out of range. A change of the text tint colour rebuilds the pages and colours
 * the sheet again.
 */
#include "home/screens/OVNewContentView.h"

#include "core/OVLocalized.h"
#include "home/screens/BriefingView.h"
#include "home/screens/DocumentationView.h"
#include "home/screens/EFormsView.h"
#include "home/screens/OVNewContentModel.h"
#include "ui/NavigationConfigurator.h"
#include "ui/OVPageControl.h"
#include "ui/OVTemplateImage.h"
#include "ui/OVThemeColorsSwiftUI.h"
#include "ui/OVUIUtilities.h"
#include "ui/OVWidgetViewController.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A horizontal move of at least this many points between press and release turns the page.
constexpr int newContentSwipeDistance = 60;

}

OVNewContentView::OVNewContentView(std::function<void()> onDismiss, OVManagedObjectContext *context, QWidget *parent)
    : QWidget(parent), m_onDismiss(std::move(onDismiss)), m_context(context), m_themeColors(new OVThemeColorsSwiftUI(this))
{
    setObjectName(QStringLiteral("OVNewContentView"));
    // The sheet brings its own bar with its close button.
    setProperty("ovSheetHasCloseControl", true);
    m_bar = new QWidget(this);
    m_bar->setObjectName(QStringLiteral("navigationBar"));
    m_bar->setMinimumHeight(44);
    m_titleLabel = new QLabel(OVLocalizedString("Available for download"), m_bar);
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    m_titleLabel->setAlignment(Qt::AlignCenter);
    QFont font = m_titleLabel->font();
    font.setBold(true);
    m_titleLabel->setFont(font);
    m_closeButton = new QToolButton(m_bar);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_closeButton->setToolTip(OVLocalizedString("Close"));
    m_closeButton->setAutoRaise(true);
    m_closeButton->setIconSize(QSize(22, 22));
    // Calling an empty std::function throws, so a sheet made without a dismiss block ignores the
    // tap.
    connect(m_closeButton, &QToolButton::clicked, this, [this] {
        if (m_onDismiss)
            m_onDismiss();
    });
    auto *barLayout = new QHBoxLayout(m_bar);
    // The wide left margin offsets the close button on the right, so the centred title sits near
    // the middle of the bar.
    barLayout->setContentsMargins(44, 4, 8, 4);
    barLayout->addWidget(m_titleLabel, 1);
    barLayout->addWidget(m_closeButton);
    m_pageView = new QStackedWidget(this);
    m_pageView->setObjectName(QStringLiteral("pageView"));
    m_pageIndicator = new OVPageControl(this);
    m_pageIndicator->setObjectName(QStringLiteral("pageIndicator"));
    connect(m_pageIndicator, &OVPageControl::currentPageChanged, this, &OVNewContentView::showPage);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_bar);
    layout->addWidget(m_pageView, 1);
    layout->addWidget(m_pageIndicator);
    // The outer navigation controller's bar takes the sheet's colours too.
    NavigationConfigurator configurator{m_themeColors->navigationTintColor(), m_themeColors->navigationBarColor()};
    // Kept in a member so that applyThemeColors() can pass later colours to the same controller
    // instead of making another.
    m_navigationConfigurator = configurator.makeUIViewController(this);
    // A theme switch redraws the whole sheet, pages included.
    connect(m_themeColors, &OVThemeColorsSwiftUI::textTintColorChanged, this, [this] {
        // The rebuild comes first because applyThemeColors() walks m_pages and must find the new
        // pages there.
        buildPages();
        applyThemeColors();
    });
    // Without a focus policy the sheet would take no keyboard focus by click or tab, and
    // keyPressEvent() depends on it.
    setFocusPolicy(Qt::StrongFocus);
    buildPages();
    applyThemeColors();
}

OVNewContentView::~OVNewContentView() = default;

void OVNewContentView::buildPages()
{
    // Read before the removal, since taking pages out of the stack changes its current index. An
    // empty stack gives -1, which the bound below turns into 0.
    const int shown = m_pageView->currentIndex();
    for (OVNewContentPageView *page : std::as_const(m_pages)) {
        m_pageView->removeWidget(page);
        // removeWidget() leaves the page alive as a child of the stack. Deferred deletion lets an
        // event or signal still running in the page finish first.
        page->deleteLater();
    }
    m_pages.clear();
    if (OVNewContentModel::isModuleEnabled(QStringLiteral("OVModuleDocumentation")))
        m_pages.append(new DocumentationView(m_context, m_themeColors));
    if (OVNewContentModel::isModuleEnabled(QStringLiteral("OVModuleBriefing")))
        m_pages.append(new BriefingView(m_context, m_themeColors));
    if (OVNewContentModel::isModuleEnabled(QStringLiteral("OVModuleEForms")))
        m_pages.append(new EFormsView(m_context, m_themeColors));
    for (OVNewContentPageView *page : std::as_const(m_pages)) {
        // The stack becomes the parent of the page here and deletes it with the sheet, unless a
        // rebuild does so earlier.
        m_pageView->addWidget(page);
        // Mouse events over the rows arrive at the list's viewport, not at the list or the page,
        // so a swipe there needs a filter of its own.
        page->listView()->viewport()->installEventFilter(this);
        page->installEventFilter(this);
    }
    m_pageIndicator->setNumberOfPages(int(m_pages.size()));
    // Stays on the same index where it still exists: with index 2 shown and two pages left, the
    // bound gives 1. With no pages it gives 0, which showPage() rejects.
    showPage(qBound(0, shown, qMax(0, int(m_pages.size()) - 1)));
}

void OVNewContentView::showPage(int index)
{
    // Callers step by one without checking the ends, so a swipe past the last page or before the
    // first one lands here and changes nothing.
    if (index < 0 || index >= m_pages.size())
        return;
    m_pageView->setCurrentIndex(index);
    m_pageIndicator->setCurrentPage(index);
}

void OVNewContentView::applyThemeColors()
{
    const QColor background = m_themeColors->tableViewBackgroundColor();
    const QColor barColor = m_themeColors->navigationBarColor();
    const QColor tint = m_themeColors->navigationTintColor();
    OVWidgetViewController::applyBackgroundColor(this, background);
    OVWidgetViewController::applyBackgroundColor(m_pageView, background);
    OVWidgetViewController::applyBackgroundColor(m_bar, barColor);
    QPalette title = m_titleLabel->palette();
    title.setColor(QPalette::WindowText, tint);
    m_titleLabel->setPalette(title);
    const QIcon close = OVUIUtilities::closeIcon();
    // Without a valid tint the icon keeps its own colours.
    m_closeButton->setIcon(tint.isValid() ? OVTemplateImage::tinted(close, tint) : close);
    // The page indicator's background is always shown.
    m_pageIndicator->setBackgroundColor(barColor);
    m_pageIndicator->setCurrentPageIndicatorTintColor(tint);
    QColor dots = tint;
    dots.setAlpha(90);
    m_pageIndicator->setPageIndicatorTintColor(dots);
    if (auto *configuration = qobject_cast<NavigationConfigurationViewController *>(m_navigationConfigurator)) {
        NavigationConfigurator configurator{tint, barColor};
        configurator.updateUIViewController(configuration);
    }
    for (OVNewContentPageView *page : std::as_const(m_pages))
        page->applyThemeColors();
}

bool OVNewContentView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        // Global coordinates keep the distance right when press and release are seen by different
        // widgets.
        m_swipeStartX = int(static_cast<QMouseEvent *>(event)->globalPosition().x());
    } else if (event->type() == QEvent::MouseButtonRelease && m_swipeStartX >= 0) {
        const int dx = int(static_cast<QMouseEvent *>(event)->globalPosition().x()) - m_swipeStartX;
        // Used up before the page turns, so the same release travelling on from the viewport to
        // the page does not turn a second one.
        m_swipeStartX = -1;
        // A press at 300 released at 230 gives -70 and shows the next page; the same move to the
        // right shows the previous one.
        if (dx <= -newContentSwipeDistance)
            showPage(m_pageView->currentIndex() + 1);
        else if (dx >= newContentSwipeDistance)
            showPage(m_pageView->currentIndex() - 1);
    }
    // Nothing is swallowed, so the list still gets the presses and releases it scrolls with.
    return QWidget::eventFilter(watched, event);
}

void OVNewContentView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Right)
        showPage(m_pageView->currentIndex() + 1);
    else if (event->key() == Qt::Key_Left)
        showPage(m_pageView->currentIndex() - 1);
    else
        QWidget::keyPressEvent(event);
}
