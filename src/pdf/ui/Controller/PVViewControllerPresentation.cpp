// The reader screen's presentation helpers: the navigation bar it manages while it shows, the
// screen that presents its sheets, and the screens and players that PDF actions call up.
#include "pdf/ui/Controller/PVViewController.h"
#include "pdf/ui/Controller/PVReaderSearch.h"
#include "pdf/ui/Controller/PVReaderBars.h"

#include "pdf/Model/PVAction.h"
#include "pdf/PVDocumentProvider.h"
#include "pdf/PVGlobals.h"
#include "pdf/ui/Controller/PVBrightnessViewController.h"
#include "pdf/ui/Controller/PVNavigationAppearanceSnapshot.h"
#include "pdf/ui/Controller/PVOutlineViewController.h"
#include "pdf/ui/Controller/PVPopoverController.h"
#include "pdf/ui/Controller/PVSearchViewController.h"
#include "pdf/ui/Controller/PVSideScreenHost.h"
#include "pdf/ui/Annotations/PVVideoAnnotationView.h"
#include "pdf/ui/Views/PVFadeTransition.h"
#include "pdf/ui/Views/PVPageView.h"
#include "pdf/ui/Views/PVSearchHighlightView.h"
#include "platform/media/OVVideoPlayer.h"
#include "ui/OVNavigationController.h"

#include <QApplication>

#include <mutex>

namespace {

// The screen of the stack that is the reader or holds it.
QWidget *presentationStackScreen(const OVNavigationController *navigation, const QWidget *reader)
{
    // A reader outside any navigation stack has no screen in one.
    if (!navigation)
        return nullptr;
    // QWidget::isAncestorOf is false for the widget itself, so a reader that stands directly on
    // the stack is found by the equality test and one nested in another screen by the second test.
    for (QWidget *screen : navigation->viewControllers())
        if (screen == reader || screen->isAncestorOf(reader))
            return screen;
    return nullptr;
}

// The topmost sheet shown in the window (sheets are raised as they come, so the last child).
PVPopoverController *presentationTopSheet(const QWidget *window)
{
    if (!window)
        return nullptr;
    PVPopoverController *top = nullptr;
    // The loop runs on after a match: with sheets A and B both showing, in that order, B is
    // returned. Hidden sheets and popovers that are not modal are passed over.
    for (QObject *child : window->children())
        if (auto *sheet = qobject_cast<PVPopoverController *>(child); sheet && sheet->isModal() && sheet->isPopoverVisible())
            top = sheet;
    return top;
}

} // namespace

// Takes over the bar of the surrounding stack and gives it the reader's style. Without a stack, or
// when the bar belongs to another screen, the bar is left as it is.
void PVViewController::prepareNavigationBarForAppearance()
{
    OVNavigationController *navigation = OVNavigationController::navigationControllerOf(this);
    QWidget *stackScreen = presentationStackScreen(navigation, this);
    // Inside another screen of the stack the bar is that screen's, unless the reader is to use it.
    if (stackScreen && stackScreen != this && !m_bars->useParentNavigationBar())
        navigation = nullptr;
    // Stored even when null, so that a controller from an earlier appearance is not kept.
    m_internalNavigationController = navigation;
    if (!navigation)
        return;
    // While a snapshot exists it is kept: one taken on a later appearance could record the
    // reader's own style as the look to put back.
    const bool firstTime = !m_navigationAppearanceSnapshot;
    if (firstTime)
        m_navigationAppearanceSnapshot = std::make_unique<PVNavigationAppearanceSnapshot>(navigation);
    // Pushed onto a stack whose bar had another look: the change fades in.
    if (firstTime && PVAnimationsAllowed() && navigation->viewControllers().size() > 1
        && (navigation->barStyle() != int(m_navigationBarStyle) || navigation->isTranslucent() != m_transparentHUD))
        PVFadeTransition::addToWidget(navigation->navigationBar());
    // Runs last, because the snapshot and the comparison above both need the bar as it was before
    // the reader's style reaches it.
    updateNavigationBarStyle();
}

// Counterpart of prepareNavigationBarForAppearance(): puts the snapshot back on the controller
// stored there.
void PVViewController::restoreNavigationBarOnDisappearance()
{
    OVNavigationController *navigation = internalNavigationController();
    if (!navigation) {
        m_internalNavigationController = nullptr;
        return;
    }
    // Only when a screen was pushed over the reader or the reader left the stack, not when the
    // tab or window holding it merely went out of sight.
    QWidget *top = navigation->topViewController();
    // With the stack [list, reader] the top is still the reader's screen, so nothing changes and
    // the controller stays stored. With [list, reader, editor], or with [list] after the reader
    // has left, the two differ and the bar is restored. An empty stack also ends here.
    if (!top || top == presentationStackScreen(navigation, this))
        return;
    if (m_shouldRestoreNavigationBarStyle && m_navigationAppearanceSnapshot) {
        const bool animated = PVAnimationsAllowed() && m_navigationAppearanceSnapshot->shouldAnimateAgainstNavigationController(navigation);
        m_navigationAppearanceSnapshot->restoreForNavigationController(navigation, animated);
    }
    // Let go even when nothing was restored; the next appearance looks the controller up afresh.
    m_internalNavigationController = nullptr;
}

// Finds the screen to present on by narrowing down: the window, then the content of its topmost
// sheet, then the top screen if that is a navigation controller. A sheet holding a navigation
// controller with screens A and B gives B.
QWidget *PVViewController::masterViewController()
{
    QWidget *window = QApplication::activeWindow();
    // The active window may be one that does not hold the reader, such as a separate dialog; then
    // the reader's own window counts, provided the reader is visible.
    if (!window || !window->isAncestorOf(this))
        window = isVisible() ? this->window() : nullptr;
    QWidget *master = nullptr;
    if (window) {
        master = window;
        if (PVPopoverController *sheet = presentationTopSheet(window); sheet && sheet->contentViewController())
            master = sheet->contentViewController();
        if (auto *navigation = qobject_cast<OVNavigationController *>(master); navigation && navigation->topViewController())
            master = navigation->topViewController();
    }
    // Reached when the reader is hidden and lies outside the active window.
    if (!master)
        master = parentWidget();
    // A missing or hidden candidate gives way to the reader itself, so the result is never null.
    return master && master->isVisible() ? master : this;
}

// Closes the topmost sheet alone; sheets beneath it stay, and without a sheet nothing happens.
void PVViewController::closeModalView()
{
    if (PVPopoverController *sheet = presentationTopSheet(window()))
        sheet->dismissPopoverAnimated(true);
}

void PVViewController::setPopoverController(PVPopoverController *popover)
{
    // The bar stays usable beside the popover: its buttons switch or close it.
    QList<QWidget *> passthrough;
    if (OVNavigationController *navigation = OVNavigationController::navigationControllerOf(this); navigation && navigation->navigationBar()) {
        // The views that the outgoing popover let clicks through to are carried over. They have to
        // be read here, before the call below replaces the member.
        if (m_popoverController)
            passthrough = m_popoverController->passthroughViews();
        passthrough.append(navigation->navigationBar());
    }
    setPopoverController(popover, passthrough);
}

void PVViewController::setPopoverController(PVPopoverController *popover, const QList<QWidget *> &passthroughViews)
{
    // Setting the current popover again neither dismisses it nor emits the signal.
    if (popover == m_popoverController)
        return;
    const QPointer<PVPopoverController> previous = m_popoverController;
    // Replaced before the old popover is dismissed, so that code run by the dismissal already
    // finds the new one in the member.
    m_popoverController = popover;
    if (previous && previous->isPopoverVisible())
        previous->dismissPopoverAnimated(false);
    if (popover)
        for (QWidget *view : passthroughViews)
            if (!popover->passthroughViews().contains(view))
                popover->addPassthroughView(view);
    // Also emitted when the popover is cleared with null.
    Q_EMIT popoverControllerChanged();
}

// ---- Screens and views made through the overrides ----

namespace {

// Registers the classes that the make methods below create by name. Each of them calls this first,
// and the once flag lets the registration run a single time. Names and argument types here must
// match those in the make methods, so change both together.
void readerRegisterSideScreens()
{
    static std::once_flag once;
    std::call_once(once, [] {
        PVRegisterClass<PVBrightnessViewController, PVBrightnessViewController>(QStringLiteral("PVBrightnessViewController"), QString());
        PVRegisterClassWithArguments<PVSearchViewController, PVSearchViewController, std::shared_ptr<PVDocument>, PVSearchViewControllerDelegate *>(
            QStringLiteral("PVSearchViewController"), QString());
        PVRegisterClassWithArguments<PVOutlineViewController, PVOutlineViewController, std::shared_ptr<PVDocument>, PVOutlineViewControllerDelegate *>(
            QStringLiteral("PVOutlineViewController"), QString());
        PVRegisterClassWithArguments<PVSearchHighlightView, PVSearchHighlightView, PVSearchResultRef, QWidget *>(
            QStringLiteral("PVSearchHighlightView"), QString());
        PVRegisterClass<PVDocument, PVDocument>(QStringLiteral("PVDocument"), QString());
        PVOutlineCell::registerClass();
    });
}

} // namespace

PVBrightnessViewController *PVViewController::makeBrightnessViewController()
{
    readerRegisterSideScreens();
    return PVCreateOverriddenInstance<PVBrightnessViewController>(QStringLiteral("PVBrightnessViewController"), m_overrideClassNames);
}

PVSearchViewController *PVViewController::makeSearchViewController()
{
    readerRegisterSideScreens();
    // The search helper is passed as the delegate here, whereas the outline screen gets the reader
    // itself.
    return PVCreateOverriddenInstance<PVSearchViewController, std::shared_ptr<PVDocument>, PVSearchViewControllerDelegate *>(
        QStringLiteral("PVSearchViewController"), m_overrideClassNames, m_document, m_search);
}

PVOutlineViewController *PVViewController::makeOutlineViewController()
{
    readerRegisterSideScreens();
    PVOutlineViewController *outline = PVCreateOverriddenInstance<PVOutlineViewController, std::shared_ptr<PVDocument>, PVOutlineViewControllerDelegate *>(
        QStringLiteral("PVOutlineViewController"), m_overrideClassNames, m_document, this);
    // The cell class goes through the reader's class lookup as well, so the rows can be replaced
    // like the screen. Creation may yield null, hence the test.
    if (outline)
        outline->setCellClass(classForClass(QStringLiteral("PVOutlineCell")));
    return outline;
}

PVSearchHighlightView *PVViewController::makeSearchHighlightView(const PVSearchResultRef &result, QWidget *parent)
{
    readerRegisterSideScreens();
    return PVCreateOverriddenInstance<PVSearchHighlightView, PVSearchResultRef, QWidget *>(QStringLiteral("PVSearchHighlightView"),
                                                                                          m_overrideClassNames, result, parent);
}

std::shared_ptr<PVDocument> PVViewController::makeDocumentWithURL(const QUrl &fileURL) const
{
    readerRegisterSideScreens();
    // Created without arguments, owned by the shared pointer at once, and given its file only
    // afterwards. A failed creation returns an empty pointer.
    std::shared_ptr<PVDocument> document(PVCreateOverriddenInstance<PVDocument>(QStringLiteral("PVDocument"), m_overrideClassNames));
    if (document)
        document->setFileURL(fileURL);
    return document;
}

