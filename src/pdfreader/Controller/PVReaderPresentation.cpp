// The reader screen's presentations: popover cards and sheets, the popover it keeps, and the
// screen that presents its sheets.
#include "pdfreader/Controller/PVReaderPresentation.h"

#include "core/OVDeviceIdiom.h"
#include "pdf/PVDocument.h"
#include "pdf/PVGlobals.h"
#include "pdfreader/Controller/PVPopoverController.h"
#include "pdfreader/Controller/PVReaderHUD.h"
#include "pdfreader/Controller/PVReaderStyle.h"
#include "pdfreader/Controller/PVViewController.h"
#include "pdfreader/Controller/PVViewControllerDelegate.h"
#include "pdfreader/Views/PVMenuController.h"
#include "platform/foundation/OVClockTimer.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "ui/OVNavigationController.h"
#include "ui/OVPopoverContentViewController.h"

#include <QApplication>

namespace {

// The topmost sheet shown in the window (sheets are raised as they come, so the last child).
PVPopoverController *presentationTopSheet(const QWidget *window)
{
    if (!window)
        return nullptr;
    PVPopoverController *top = nullptr;
    // The loop does not stop at the first match, so with several sheets up the last child wins.
    // Cards that are not modal and sheets that are hidden are passed over, and only direct
    // children of the window are looked at.
    for (QObject *child : window->children())
        if (auto *sheet = qobject_cast<PVPopoverController *>(child); sheet && sheet->isModal() && sheet->isPopoverVisible())
            top = sheet;
    return top;
}

} // namespace

PVReaderPresentation::PVReaderPresentation(PVViewController *reader) : QObject(reader), m_reader(reader)
{
}

PVReaderPresentation::~PVReaderPresentation() = default;

// Takes one of three routes: a request for a modal style goes to presentModalViewController, a
// narrow screen gets a sheet, and otherwise a card with an arrow is shown. Null does not prove
// that nothing will appear, since the modal route returns it too, even when its sheet is on the
// way.
QWidget *PVReaderPresentation::presentViewControllerModalOrPopover(OVPopoverContentViewController *controller, bool embeddedInNavigationController,
                                                                   bool withCloseButton, bool animated, QWidget *sender, const QVariantMap &options)
{
    if (!controller)
        return nullptr;
    // Options that are absent read as false and 0, so an empty map never forces the modal route.
    if (options.value(QStringLiteral("PVPresentOptionAlwaysModal")).toBool()
        || options.value(QStringLiteral("PVPresentOptionModalPresentationStyle")).toLongLong() != 0) {
        presentModalViewController(controller, embeddedInNavigationController, withCloseButton, animated, options);
        return nullptr;
    }
    if (!m_reader->window() || !m_reader->isVisible()) {
        PVLogError(QStringLiteral("Popovers cannot be presented from a view which does not have a window."));
        return nullptr;
    }
    // The delegate is asked before anything changes: after a refusal the current popover stays up
    // and the controller keeps its parent.
    if (!delegateShouldShowController(controller, nullptr, animated))
        return nullptr;
    // The screen goes with the reader once the popover hands it back.
    if (!controller->parentWidget())
        controller->setParent(m_reader);
    // The old popover goes before the new one is built. Listeners of popoverControllerChanged
    // therefore hear twice when one was up: first with no popover, then with the new one.
    dismissPopoverAnimated(false);
    PVReaderStyle *style = m_reader->style();
    style->applyStyleToViewController(controller, true);
    auto *popover = new PVPopoverController(controller);
    popover->setTitle(controller->titleText());
    // A valid tint colour of the style wins. The dark grey (0.2 of full, 51 of 255 in each
    // channel) is used only without one, and only when both the HUD and the theme's card are dark.
    if (style->shouldTintPopovers()) {
        if (style->tintColor().isValid())
            popover->setTintColor(style->tintColor());
        else if (style->isDarkHUD() && PVReaderStyle::themeCardIsDark())
            popover->setTintColor(QColor::fromRgbF(0.2, 0.2, 0.2, 1));
    }
    // Pass-through views: the option's (a list or one view), else the reader's navigation bar.
    QList<QWidget *> passthrough;
    const QVariant passthroughOption = options.value(QStringLiteral("PVPresentOptionPassthroughViews"));
    // A single view is wrapped in a list so that both forms run through the same loop. Entries
    // that are not widgets are dropped.
    for (const QVariant &view : passthroughOption.canConvert<QWidget *>() ? QVariantList{passthroughOption} : passthroughOption.toList())
        if (auto *widget = view.value<QWidget *>())
            passthrough.append(widget);
    // The presence of the key decides, not its content: an empty list given as the option still
    // replaces the navigation bar, and such a popover gets no pass-through views from here.
    const auto keep = [this, &options, &passthrough](PVPopoverController *shown) {
        if (options.contains(QStringLiteral("PVPresentOptionPassthroughViews")))
            setPopoverController(shown, passthrough);
        else
            setPopoverController(shown);
    };
    // Narrow screens show the screen as a sheet over the window, unless it must be a popover.
    if (!OVIsPadIdiom() && !options.value(QStringLiteral("PVPresentOptionAlwaysPopover")).toBool()) {
        popover->presentModallyOver(m_reader, withCloseButton);
        keep(popover);
        return popover;
    }
    // An absent option yields an invalid size, which fails this test and leaves the popover its
    // own size.
    if (const QSizeF size = options.value(QStringLiteral("PVPresentOptionPopoverContentSize")).toSizeF(); size.width() > 0 && size.height() > 0)
        popover->setPopoverContentSize(size);
    // Zero stands for no wish of the caller; each branch below then picks its own default
    // directions.
    const unsigned arrows = options.value(QStringLiteral("PVPresentOptionAllowedPopoverArrowDirections")).toUInt();
    // From a bar button the card hangs below (or stands above) it; otherwise from the target
    // rectangle in the reader.
    if (sender && sender != m_reader && sender->window()) {
        popover->presentPopoverFromBarButton(sender, arrows ? arrows : PVPopoverController::ArrowUp | PVPopoverController::ArrowDown, animated);
    } else {
        QRectF target = options.value(QStringLiteral("PVPresentOptionRect")).toRectF();
        if (target.isNull() && sender && sender != m_reader)
            target = QRectF(QPointF(sender->mapTo(m_reader, QPoint(0, 0))), QSizeF(sender->size()));
        const QSizeF viewSize(m_reader->size());
        // Only a rectangle the caller passed is clamped to the reader. One with zero width and
        // height counts as null wherever its origin lies, so it is treated as if none had been
        // given.
        const QRectF rect = popoverTargetRect(target, viewSize, options.contains(QStringLiteral("PVPresentOptionRect")) && !target.isNull());
        const bool landscape = m_reader->interfaceOrientation() == PVViewController::kInterfaceOrientationLandscape;
        popover->presentPopoverFromRect(rect, m_reader, arrows ? arrows : popoverArrowsForRect(rect, viewSize, landscape), animated);
    }
    keep(popover);
    if (options.contains(QStringLiteral("PVPresentOptionWillDismissBlock")))
        popover->setPopoverWillDismissAction(options.value(QStringLiteral("PVPresentOptionWillDismissBlock")).value<std::function<void(PVPopoverController *)>>());
    return popover;
}

// Turns a target in reader coordinates into the rectangle the arrow points at. With no target in a
// 400 by 600 view, the strip (0, 0, 400, 1) is wider than 320, 80 percent of the view, and so
// becomes a 1 by 1 point at (200, 0.5).
QRectF PVReaderPresentation::popoverTargetRect(const QRectF &target, const QSizeF &viewSize, bool fromOptions)
{
    QRectF rect = target;
    if (rect.isNull())
        rect = QRectF(0, 0, viewSize.width(), 1);
    if (fromOptions) {
        // A negative origin shifts the whole rectangle inwards before its size is cut. In a 400 by
        // 600 view, (380, 590, 100, 30) becomes 20 wide and 10 high. The lower bound of 1 keeps
        // the size positive when the origin lies beyond the far edge.
        rect.moveTo(std::max<qreal>(rect.x(), 0), std::max<qreal>(rect.y(), 0));
        rect.setWidth(std::max<qreal>(1, std::min(rect.width(), viewSize.width() - rect.x())));
        rect.setHeight(std::max<qreal>(1, std::min(rect.height(), viewSize.height() - rect.y())));
    }
    // A target as wide as the reader leaves the card no side to hang from: its centre instead.
    if (rect.width() > 0.8 * viewSize.width() || rect.height() > viewSize.height())
        rect = QRectF(rect.center(), QSizeF(1, 1));
    return rect;
}

unsigned PVReaderPresentation::popoverArrowsForRect(const QRectF &rect, const QSizeF &viewSize, bool landscape)
{
    // In a landscape view 768 high, a target at y 500 may use any arrow, while one at y 100 loses
    // the upward arrow. A target exactly at half height, 384, still counts as the upper part.
    if (!landscape || rect.y() > viewSize.height() / 2)
        return PVPopoverController::ArrowAny;
    return PVPopoverController::ArrowDown | PVPopoverController::ArrowLeft | PVPopoverController::ArrowRight;
}

// Tells whether a visible popover was closed. One that is already hidden is also let go and
// signalled, yet the result is false.
bool PVReaderPresentation::dismissPopoverAnimated(bool animated)
{
    PVPopoverController *popover = m_popoverController;
    if (popover) {
        // Let go first, so that the close keeps its own animation.
        m_popoverController = nullptr;
        Q_EMIT popoverControllerChanged();
    }
    if (!popover || !popover->isPopoverVisible())
        return false;
    popover->dismissPopoverAnimated(animated);
    return true;
}

// True means that a sheet is scheduled, not that it is showing. A delegate's refusal leaves the
// current popover alone, but a request turned down because another sheet is pending has already
// dismissed it.
bool PVReaderPresentation::presentModalViewController(OVPopoverContentViewController *controller, bool embeddedInNavigationController,
                                                      bool withCloseButton, bool animated, const QVariantMap &options)
{
    Q_UNUSED(embeddedInNavigationController);
    if (!controller)
        return false;
    if (controller->titleText().isEmpty() && m_reader->document())
        controller->setTitleText(m_reader->document()->title());
    if (!controller->parentWidget())
        controller->setParent(m_reader);
    m_reader->style()->applyStyleToViewController(controller, false);
    if (!delegateShouldShowController(controller, nullptr, animated))
        return false;
    dismissPopoverAnimated(animated);
    if (m_tryingToPresentController)
        return false;
    m_tryingToPresentController = true;
    const QSizeF size = options.value(QStringLiteral("PVPresentOptionPopoverContentSize")).toSizeF();
    // Only style 2 together with a positive size sets the geometry below; otherwise the sheet
    // keeps what presentModallyOver gave it.
    const bool formSheet = options.value(QStringLiteral("PVPresentOptionModalPresentationStyle")).toLongLong() == 2 && size.width() > 0
                           && size.height() > 0;
    // The sheet comes a second later, as the reader's sheets always have; the screen may have gone
    // by then, or the reader with it.
    QPointer<OVPopoverContentViewController> content(controller);
    // The timer is a child of this object, which is also the context of the connection, so the
    // lambda cannot run on a destroyed presentation.
    auto *timer = new OVClockTimer(this);
    connect(timer, &OVClockTimer::timeout, this, [this, timer, content, withCloseButton, animated, formSheet, size] {
        timer->deleteLater();
        // Cleared before the content is checked, so that a screen destroyed during the wait does
        // not block later sheets.
        m_tryingToPresentController = false;
        if (!content)
            return;
        auto *sheet = new PVPopoverController(content);
        sheet->setTitle(content->titleText());
        // The presenting screen is looked up now rather than at the request, since sheets may have
        // come or gone during the wait.
        sheet->presentModallyOver(masterViewController(), withCloseButton);
        if (formSheet) {
            // Each side is limited separately: 540 by 620 over a parent of 400 by 800 gives 400 by
            // 620. The frame is centred on the reader, which need not be the middle of the parent.
            QRect frame(QPoint(0, 0), size.toSize().boundedTo(sheet->parentWidget()->size()));
            frame.moveCenter(m_reader->mapTo(sheet->parentWidget(), m_reader->rect().center()));
            sheet->setGeometry(frame);
        }
        m_modalController = sheet;
        if (PVViewControllerDelegate *delegate = m_reader->delegate())
            delegate->pdfViewControllerDidShowController(m_reader, content, nullptr, animated);
    });
    timer->start(1000);
    return true;
}

void PVReaderPresentation::hidePageElementsAnimated(bool animated)
{
    OVNotificationCenter::defaultCenter()->postNotificationWithValue(PVViewController::hidePageHUDElementsNotification(), animated);
    dismissPopoverAnimated(animated);
    PVMenuController *menu = PVMenuController::sharedMenuController();
    if (menu->isMenuVisible())
        menu->setMenuVisible(false, animated);
}

// The result speaks for the controls alone; closing a popover or a menu does not make it true.
bool PVReaderPresentation::hideControlsAndPageElementsAnimated(bool animated)
{
    const bool hidden = m_reader->hud()->hideControlsAnimated(animated);
    hidePageElementsAnimated(animated);
    return hidden;
}

// Without a delegate every screen may be shown.
bool PVReaderPresentation::delegateShouldShowController(QWidget *controller, QWidget *embedded, bool animated)
{
    PVViewControllerDelegate *delegate = m_reader->delegate();
    return !delegate || delegate->pdfViewControllerShouldShowController(m_reader, controller, embedded, animated);
}

// Finds the screen a new sheet should cover, going from the window to its topmost sheet's content,
// and from a navigation controller to its top screen. A sheet requested while another is up
// therefore lands over that one.
QWidget *PVReaderPresentation::masterViewController()
{
    QWidget *window = QApplication::activeWindow();
    // The active window may be a different one, such as a dialog, that does not contain the
    // reader. A hidden reader gets no window here and falls through to its parent widget.
    if (!window || !window->isAncestorOf(m_reader))
        window = m_reader->isVisible() ? m_reader->window() : nullptr;
    QWidget *master = nullptr;
    if (window) {
        master = window;
        if (PVPopoverController *sheet = presentationTopSheet(window); sheet && sheet->contentViewController())
            master = sheet->contentViewController();
        if (auto *navigation = qobject_cast<OVNavigationController *>(master); navigation && navigation->topViewController())
            master = navigation->topViewController();
    }
    if (!master)
        master = m_reader->parentWidget();
    // A presenter that is hidden or absent is replaced by the reader itself, so the result is
    // never null.
    return master && master->isVisible() ? master : m_reader;
}

// Closes one sheet per call; of stacked sheets, those below stay.
void PVReaderPresentation::closeModalView()
{
    if (PVPopoverController *sheet = presentationTopSheet(m_reader->window()))
        sheet->dismissPopoverAnimated(true);
}

void PVReaderPresentation::setPopoverController(PVPopoverController *popover)
{
    // The bar stays usable beside the popover: its buttons switch or close it.
    QList<QWidget *> passthrough;
    if (OVNavigationController *navigation = OVNavigationController::navigationControllerOf(m_reader); navigation && navigation->navigationBar()) {
        // The outgoing popover's views are read before the other overload dismisses it, and so
        // carry over to its successor.
        if (m_popoverController)
            passthrough = m_popoverController->passthroughViews();
        passthrough.append(navigation->navigationBar());
    }
    setPopoverController(popover, passthrough);
}

void PVReaderPresentation::setPopoverController(PVPopoverController *popover, const QList<QWidget *> &passthroughViews)
{
    // Setting the same popover again does nothing: no signal is sent and the views passed with it
    // are not added.
    if (popover == m_popoverController)
        return;
    const QPointer<PVPopoverController> previous = m_popoverController;
    // The new popover is stored before the old one closes, so code that runs during the close
    // already finds the new one.
    m_popoverController = popover;
    if (previous && previous->isPopoverVisible())
        previous->dismissPopoverAnimated(false);
    if (popover)
        for (QWidget *view : passthroughViews)
            if (!popover->passthroughViews().contains(view))
                popover->addPassthroughView(view);
    // Sent last, when the pass-through views are in place. Null is a valid argument and announces
    // that no popover is kept.
    Q_EMIT popoverControllerChanged();
}
