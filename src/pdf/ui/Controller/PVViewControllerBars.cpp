// The reader screen's bars: its transparent tool bars as the overrides make them, the long press
// on bar buttons, finding an item by class, and opening the search from the bar.
#include "pdf/ui/Controller/PVViewController.h"

#include "pdf/PVGlobals.h"
#include "pdf/ui/Controller/PVSearchViewController.h"
#include "pdf/ui/PVBarButtonItem.h"
#include "pdf/ui/PVBarButtonItems.h"
#include "pdf/ui/Views/PVBarLongPressRecognizer.h"
#include "pdf/ui/Views/PVPageView.h"
#include "pdf/ui/Views/PVTextSelectionView.h"
#include "pdf/ui/Views/PVTransparentToolbar.h"
#include "platform/foundation/OVDispatch.h"
#include "ui/OVNavigationController.h"
#include "ui/OVNavigationItem.h"

#include <QToolButton>

#include <mutex>

namespace {

void barsRegisterToolbarClass()
{
    static std::once_flag registered;
    std::call_once(registered, [] {
        PVRegisterClassWithArguments<PVTransparentToolbar, PVTransparentToolbar, QWidget *>(QStringLiteral("PVTransparentToolbar"), QString());
    });
}

} // namespace

PVTransparentToolbar *PVViewController::createTransparentToolbar()
{
    barsRegisterToolbarClass();
    PVTransparentToolbar *toolbar =
        PVCreateOverriddenInstance<PVTransparentToolbar, QWidget *>(QStringLiteral("PVTransparentToolbar"), m_overrideClassNames, nullptr);
    if (!toolbar)
        toolbar = new PVTransparentToolbar;
    toolbar->setTintColor(m_tintColor);
    auto *recognizer = new PVBarLongPressRecognizer(toolbar, this, [this](QWidget *button) { return longPressItemForBarButton(button); });
    connect(recognizer, &PVBarLongPressRecognizer::longPressBegan, this, &PVViewController::longPressGestureFired);
    return toolbar;
}

QAction *PVViewController::longPressItemForBarButton(QWidget *button) const
{
    QAction *item = nullptr;
    if (auto *toolButton = qobject_cast<QToolButton *>(button))
        item = toolButton->defaultAction();
    // A button the navigation bar made for an item placed there one by one (bordered style).
    if (!item) {
        if (OVNavigationController *navigation = OVNavigationController::navigationControllerOf(this)) {
            for (const QPointer<QAction> &placed : m_placedLeft + m_placedRight)
                if (placed && navigation->widgetForBarButtonItem(placed) == button)
                    item = placed;
        }
    }
    auto *barItem = qobject_cast<PVBarButtonItem *>(item);
    return barItem && barItem->isLongPressActionAvailable() ? barItem : nullptr;
}

PVBarLongPressRecognizer *PVViewController::navigationControllerLongPressGesture() const
{
    OVNavigationController *navigation = OVNavigationController::navigationControllerOf(this);
    return navigation ? PVBarLongPressRecognizer::recognizerOf(navigation->navigationBar(), this) : nullptr;
}

void PVViewController::longPressGestureFired(QAction *item, QWidget *button)
{
    if (auto *barItem = qobject_cast<PVBarButtonItem *>(item))
        barItem->longPressAction(button);
}

QAction *PVViewController::findBarButtonItemClass(const QString &className) const
{
    const QByteArray name = className.toLatin1();
    QList<QAction *> items = allToolbarButtons();
    for (const QPointer<QAction> &placed : m_placedLeft + m_placedRight)
        if (placed && !items.contains(placed.data()))
            items.append(placed);
    for (QAction *item : items)
        if (item && item->inherits(name.constData()))
            return item;
    return nullptr;
}

void PVViewController::searchForString(const QString &text, bool animated)
{
    if (!m_document)
        return;
    PVSearchViewController *search = makeSearchViewController();
    search->setSearchText(text);
    connect(search, &OVPopoverContentViewController::dismissed, search, &QObject::deleteLater);
    const QPointer<PVSearchViewController> guarded(search);
    const auto present = [this, guarded, animated] {
        if (!guarded)
            return;
        QWidget *sender = nullptr;
        if (auto *item = findBarButtonItemClass(QStringLiteral("PVSearchBarButtonItem")))
            if (auto *barItem = qobject_cast<PVBarButtonItem *>(item))
                sender = barItem->barButtonWidget();
        if (!sender && m_searchButtonItem)
            sender = m_searchButtonItem->barButtonWidget();
        // Pointing at the first line of a text selected on a visible page.
        QRectF target;
        for (PVPageView *pageView : visiblePageViews()) {
            PVTextSelectionView *selection = PVTextSelectionView::selectionViewForPageView(pageView, false);
            if (selection && !selection->selectedGlyphs().isEmpty()) {
                const QRectF line = selection->firstLineRect();
                target = QRectF(QPointF(selection->mapTo(this, line.topLeft().toPoint())), line.size());
                break;
            }
        }
        QVariantMap options;
        if (!target.isNull())
            options.insert(QStringLiteral("PVPresentOptionRect"), target);
        if (!presentViewControllerModalOrPopover(guarded, false, true, animated, sender, options) && !m_tryingToPresentController)
            guarded->deleteLater();
    };
    // With the bars hidden they come first, and the screen on the next turn.
    OVNavigationController *navigation = OVNavigationController::navigationControllerOf(this);
    if (!m_HUDVisible || (navigation && navigation->isNavigationBarHidden())) {
        showControlsAnimated(animated);
        const std::weak_ptr<bool> alive = m_alive;
        OVDispatch::async([alive, present] {
            if (!alive.expired())
                present();
        });
        return;
    }
    present();
}
