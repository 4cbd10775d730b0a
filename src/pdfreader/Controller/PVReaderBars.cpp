// The reader screen's bars: its own items (made once, as the overrides name them), the lists the
// reader places in its navigation item, and the two transparent tool bars that hold them.
#include "pdfreader/Controller/PVReaderBars.h"

#include "core/OVDeviceIdiom.h"
#include "pdf/PVDocument.h"
#include "pdf/PVGlobals.h"
#include "pdfreader/Controller/PVReaderStyle.h"
#include "pdfreader/Controller/PVShareBarButtonItems.h"
#include "pdfreader/Controller/PVViewController.h"
#include "pdfreader/Controller/PVViewControllerDelegate.h"
#include "pdfreader/PVAnnotationBarButtonItem.h"
#include "pdfreader/PVBarButtonItem.h"
#include "pdfreader/PVBarButtonItems.h"
#include "pdfreader/PVHUDView.h"
#include "pdfreader/Views/PVBarLongPressRecognizer.h"
#include "pdfreader/Views/PVTransparentToolbar.h"
#include "ui/OVNavigationController.h"
#include "ui/OVNavigationItem.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QLayout>
#include <QToolButton>
#include <QWidgetAction>

#include <cmath>
#include <mutex>

// The reader is the QObject parent as well as m_reader, so it owns the bars, and m_reader is used
// everywhere below without a null check.
PVReaderBars::PVReaderBars(PVViewController *reader) : QObject(reader), m_reader(reader) {}

PVReaderBars::~PVReaderBars() = default;


namespace {

// The constructor arguments registered here, the reader and a parent object, have to match those
// readerBarItem passes when it creates an instance by name.
template <typename Item>
void readerRegisterBarItem(const QString &name)
{
    PVRegisterClassWithArguments<PVBarButtonItem, Item, PVViewController *, QObject *>(name, QStringLiteral("PVBarButtonItem"));
}

// The reader's own item of a kind, made on first use as the class the overrides name for it (an
// app's subclass registered with the class registry), else as the stock class.
template <typename Item>
Item *readerBarItem(Item *&storage, PVViewController *reader, const QString &className, const PVOverrideClassNames &overrides)
{
    // The overrides are read only when an item is made. Changing them later has no effect on an
    // item already stored, until setUseBorderedToolbarStyle clears the pointer.
    if (storage)
        return storage;
    static std::once_flag registered;
    // The stock classes are registered before the creation below, which asks for its class by
    // name.
    std::call_once(registered, [] {
        readerRegisterBarItem<PVCloseBarButtonItem>(QStringLiteral("PVCloseBarButtonItem"));
        readerRegisterBarItem<PVMoreBarButtonItem>(QStringLiteral("PVMoreBarButtonItem"));
        readerRegisterBarItem<PVBrightnessBarButtonItem>(QStringLiteral("PVBrightnessBarButtonItem"));
        readerRegisterBarItem<PVSearchBarButtonItem>(QStringLiteral("PVSearchBarButtonItem"));
        readerRegisterBarItem<PVOutlineBarButtonItem>(QStringLiteral("PVOutlineBarButtonItem"));
        readerRegisterBarItem<PVPrintBarButtonItem>(QStringLiteral("PVPrintBarButtonItem"));
        readerRegisterBarItem<PVEmailBarButtonItem>(QStringLiteral("PVEmailBarButtonItem"));
        readerRegisterBarItem<PVOpenInBarButtonItem>(QStringLiteral("PVOpenInBarButtonItem"));
        readerRegisterBarItem<PVActivityBarButtonItem>(QStringLiteral("PVActivityBarButtonItem"));
        readerRegisterBarItem<PVBookmarkBarButtonItem>(QStringLiteral("PVBookmarkBarButtonItem"));
        readerRegisterBarItem<PVViewModeBarButtonItem>(QStringLiteral("PVViewModeBarButtonItem"));
        readerRegisterBarItem<PVAnnotationBarButtonItem>(QStringLiteral("PVAnnotationBarButtonItem"));
    });
    PVBarButtonItem *made = PVCreateOverriddenInstance<PVBarButtonItem, PVViewController *, QObject *>(className, overrides, reader, reader);
    // The cast gives null both when nothing was created and when the created object is of another
    // kind. Only the second case is logged, and the unsuitable object is deleted so that it does
    // not linger as a child of the reader.
    storage = qobject_cast<Item *>(made);
    if (!storage) {
        // A replacement of another kind: the stock item.
        if (made)
            PVLogError(QStringLiteral("Error! %1 is no %2. Using default %2 instead.")
                           .arg(QString::fromLatin1(made->metaObject()->className()), className));
        delete made;
        storage = new Item(reader, reader);
    }
    return storage;
}

} // namespace

// Before the first layout there are no tool bars, and storing the flag is enough:
// updateToolbarAnimated reads it through barNavigationItem.
void PVReaderBars::setUseParentNavigationBar(bool use)
{
    if (m_useParentNavigationBar == use)
        return;
    m_useParentNavigationBar = use;
    if (m_leftToolbar)
        updateToolbarAnimated(false);
}

// The choice is made afresh on every call, so a reader that gains or loses its parent widget can
// get a different item here. updateToolbarAnimated compares the result with the item it used last
// and moves the bars if they differ.
OVNavigationItem *PVReaderBars::barNavigationItem()
{
    if (m_useParentNavigationBar && m_reader->parentWidget())
        return OVNavigationItem::navigationItemOf(m_reader->parentWidget());
    return OVNavigationItem::navigationItemOf(m_reader);
}

void PVReaderBars::updateBarButtonItem(QAction *item, bool animated)
{
    PVAssert(item != nullptr, QStringLiteral("barButtonItem"));
    // A delegate that returns true has taken over showing the item, and the tool bars are not
    // touched in this step. The item's own update and the full layout below run in both cases.
    if (m_reader->delegate() && m_reader->delegate()->pdfViewControllerRequestsUpdateForBarButtonItem(m_reader, item, animated)) {
        // The delegate placed it.
    } else {
        // A tool bar that holds the item shows it anew.
        for (PVTransparentToolbar *toolbar : {m_leftToolbar, m_rightToolbar}) {
            if (!toolbar || !toolbar->actions().contains(item))
                continue;
            // The list is copied before the bar is cleared. Adding the same actions back in the
            // same order makes the bar build its buttons again, while the actions themselves live
            // on.
            const QList<QAction *> held = toolbar->actions();
            toolbar->clear();
            toolbar->addActions(held);
        }
    }
    if (auto *barItem = qobject_cast<PVBarButtonItem *>(item))
        barItem->updateBarButtonItem();
    updateToolbarAnimated(animated);
}

// Left bar first, then right; the list is empty before the first layout. In the bordered style
// updateToolbarAnimated empties both tool bars and places the items one by one, so a caller that
// needs those must look in m_placedLeft and m_placedRight too, as findBarButtonItemClass does.
QList<QAction *> PVReaderBars::allToolbarButtons() const
{
    QList<QAction *> all;
    for (PVTransparentToolbar *toolbar : {m_leftToolbar, m_rightToolbar})
        if (toolbar)
            all += toolbar->items();
    return all;
}

// This accessor and those after it hand their member to readerBarItem by reference, which fills it
// on the first call. Don't keep the returned pointer across setUseBorderedToolbarStyle, which can
// delete the item and have a new one made.
PVCloseBarButtonItem *PVReaderBars::closeButtonItem()
{
    return readerBarItem(m_closeButtonItem, m_reader, QStringLiteral("PVCloseBarButtonItem"), m_reader->overrideClassNames());
}

PVMoreBarButtonItem *PVReaderBars::moreButtonItem()
{
    return readerBarItem(m_moreButtonItem, m_reader, QStringLiteral("PVMoreBarButtonItem"), m_reader->overrideClassNames());
}

PVBrightnessBarButtonItem *PVReaderBars::brightnessButtonItem()
{
    return readerBarItem(m_brightnessButtonItem, m_reader, QStringLiteral("PVBrightnessBarButtonItem"), m_reader->overrideClassNames());
}

PVSearchBarButtonItem *PVReaderBars::searchButtonItem()
{
    return readerBarItem(m_searchButtonItem, m_reader, QStringLiteral("PVSearchBarButtonItem"), m_reader->overrideClassNames());
}

PVOutlineBarButtonItem *PVReaderBars::outlineButtonItem()
{
    return readerBarItem(m_outlineButtonItem, m_reader, QStringLiteral("PVOutlineBarButtonItem"), m_reader->overrideClassNames());
}

PVPrintBarButtonItem *PVReaderBars::printButtonItem()
{
    return readerBarItem(m_printButtonItem, m_reader, QStringLiteral("PVPrintBarButtonItem"), m_reader->overrideClassNames());
}

PVEmailBarButtonItem *PVReaderBars::emailButtonItem()
{
    return readerBarItem(m_emailButtonItem, m_reader, QStringLiteral("PVEmailBarButtonItem"), m_reader->overrideClassNames());
}

PVOpenInBarButtonItem *PVReaderBars::openInButtonItem()
{
    // The test stands here as well as in readerBarItem so that the print item is linked only when
    // the item is new. Asking for this item therefore also makes the print item. The bordered
    // style setter clears both pointers together, so the next pair is linked again.
    if (!m_openInButtonItem) {
        readerBarItem(m_openInButtonItem, m_reader, QStringLiteral("PVOpenInBarButtonItem"), m_reader->overrideClassNames());
        // The menu's "Print" goes to the reader's print item.
        m_openInButtonItem->setPrintItem(printButtonItem());
    }
    return m_openInButtonItem;
}

PVActivityBarButtonItem *PVReaderBars::activityButtonItem()
{
    return readerBarItem(m_activityButtonItem, m_reader, QStringLiteral("PVActivityBarButtonItem"), m_reader->overrideClassNames());
}

PVBookmarkBarButtonItem *PVReaderBars::bookmarkButtonItem()
{
    return readerBarItem(m_bookmarkButtonItem, m_reader, QStringLiteral("PVBookmarkBarButtonItem"), m_reader->overrideClassNames());
}

PVAnnotationBarButtonItem *PVReaderBars::annotationButtonItem()
{
    return readerBarItem(m_annotationButtonItem, m_reader, QStringLiteral("PVAnnotationBarButtonItem"), m_reader->overrideClassNames());
}

PVViewModeBarButtonItem *PVReaderBars::viewModeButtonItem()
{
    return readerBarItem(m_viewModeButtonItem, m_reader, QStringLiteral("PVViewModeBarButtonItem"), m_reader->overrideClassNames());
}

void PVReaderBars::setLeftBarButtonItems(const QList<QAction *> &items)
{
    m_leftBarButtonItems = items;
    // The flag tells a list set empty from one never set. After setLeftBarButtonItems({}) the left
    // side stays empty, where otherwise updateToolbarAnimated would put the close button there for
    // a root reader.
    m_leftBarButtonItemsSet = true;
    // While the reader is about to appear, the list is only stored; the next updateToolbarAnimated
    // picks it up.
    if (!m_reader->isViewWillAppearing())
        updateToolbarAnimated(false);
}

void PVReaderBars::setRightBarButtonItems(const QList<QAction *> &items)
{
    m_rightBarButtonItems = items;
    // An empty list set here keeps the default items out, because updateToolbarAnimated fills in
    // the defaults only while this flag is false.
    m_rightBarButtonItemsSet = true;
    if (!m_reader->isViewWillAppearing())
        updateToolbarAnimated(false);
}

// No flag is needed for this list, as it has no default: when none of its items is available, the
// layout leaves the More button out.
void PVReaderBars::setAdditionalBarButtonItems(const QList<QAction *> &items)
{
    m_additionalBarButtonItems = items;
    if (!m_reader->isViewWillAppearing())
        updateToolbarAnimated(false);
}

// The list matters only for plain actions. A PVBarButtonItem settles its own state in
// updateBarButtonItems and is not looked up here.
void PVReaderBars::setBarButtonItemsAlwaysEnabled(const QList<QAction *> &items)
{
    m_barButtonItemsAlwaysEnabled = items;
    if (!m_reader->isViewWillAppearing())
        updateToolbarAnimated(false);
}

void PVReaderBars::setUseBorderedToolbarStyle(bool bordered)
{
    m_useBorderedToolbarStyle = bordered;
    // The reader's own items are made anew in the new style on their next use; lists never set
    // take the new ones, lists set keep what they were given.
    QList<QObject *> dropped = {m_closeButtonItem, m_moreButtonItem, m_brightnessButtonItem, m_searchButtonItem,
                                m_outlineButtonItem, m_bookmarkButtonItem, m_viewModeButtonItem, m_printButtonItem,
                                m_emailButtonItem, m_openInButtonItem, m_activityButtonItem, m_annotationButtonItem};
    // The members are cleared before the layout at the end, so that the accessors make new items
    // there. The list above still holds the old ones for the deletion below.
    m_closeButtonItem = nullptr;
    m_moreButtonItem = nullptr;
    m_brightnessButtonItem = nullptr;
    m_searchButtonItem = nullptr;
    m_outlineButtonItem = nullptr;
    m_bookmarkButtonItem = nullptr;
    m_viewModeButtonItem = nullptr;
    m_printButtonItem = nullptr;
    m_emailButtonItem = nullptr;
    m_openInButtonItem = nullptr;
    m_activityButtonItem = nullptr;
    m_annotationButtonItem = nullptr;
    // An emptied right list makes updateToolbarAnimated fill in the defaults again; the left
    // default is worked out on each layout anyway.
    if (!m_leftBarButtonItemsSet)
        m_leftBarButtonItems.clear();
    if (!m_rightBarButtonItemsSet)
        m_rightBarButtonItems.clear();
    // An old item that still stands in one of the lists must survive. If an app put the search
    // item into its own right list, that object stays in the bar, while searchButtonItem() makes a
    // second one when next asked.
    const QList<QAction *> kept = m_leftBarButtonItems + m_rightBarButtonItems + m_additionalBarButtonItems;
    for (QObject *item : dropped) {
        // Deletion waits for the event loop, so the layout below can still take the old items out
        // of the bars first.
        if (item && !kept.contains(qobject_cast<QAction *>(item)))
            item->deleteLater();
    }
    if (!m_reader->isViewWillAppearing())
        updateToolbarAnimated(false);
}

// An estimate made without any button existing, used to size the tool bars. A title that measures
// 48 in the 15-pixel font counts as 80; an image, or a null item, counts as 40.
double PVReaderBars::approximateWidthForBarButtonItem(const QAction *item)
{
    // An item with an image shows no title in the bar.
    if (item && item->icon().isNull() && !item->text().isEmpty()) {
        QFont font = QApplication::font();
        font.setPixelSize(15);
        return QFontMetricsF(font).horizontalAdvance(item->text()) + 32;
    }
    // A widget that was given a size explicitly counts with that width, otherwise with its size
    // hint. One resized to 90 counts as 100.
    if (const auto *custom = qobject_cast<const QWidgetAction *>(item); custom && custom->defaultWidget()) {
        QWidget *view = custom->defaultWidget();
        return (view->testAttribute(Qt::WA_Resized) ? view->width() : view->sizeHint().width()) + 10;
    }
    return 40;
}

namespace {

// Null entries are dropped along with unavailable items, and the order is kept. Since null means a
// fixed space in the plans of updateToolbarAnimated, no null from a caller's list may get through.
QList<QAction *> availableBarItems(const QList<QAction *> &items)
{
    QList<QAction *> kept;
    for (QAction *item : items)
        if (item && PVBarButtonItem::isAvailable(item))
            kept.append(item);
    return kept;
}

// An action that is no PVBarButtonItem counts as not bordered, so the layout puts a space after
// it.
bool isBorderedBarItem(const QAction *item)
{
    const auto *barItem = qobject_cast<const PVBarButtonItem *>(item);
    return barItem && barItem->itemStyle() == 1;
}

// What a tool bar holds, spaces as markers: a null entry is a fixed space, the marker below a
// flexible one.
QAction *const flexibleSpaceMarker = reinterpret_cast<QAction *>(quintptr(1));

} // namespace

// Items are filtered as in updateToolbarAnimated, so a hidden item takes no width. Spaces are not
// added separately. Two image items on the right together with the More button come to 40 + 40 +
// 40 = 120.
void PVReaderBars::calculateToolbarWidths()
{
    double left = 0;
    for (QAction *item : availableBarItems(m_leftBarButtonItems))
        left += approximateWidthForBarButtonItem(item);
    double right = 0;
    for (QAction *item : availableBarItems(m_rightBarButtonItems))
        right += approximateWidthForBarButtonItem(item);
    // The More button.
    if (!m_additionalBarButtonItems.isEmpty())
        right += 40;
    m_minLeftToolbarWidth = left;
    m_minRightToolbarWidth = right;
}

// The one place that lays out the bars; the setters end here. It settles the default lists, plans
// both bars, makes or refills the tool bars, sizes them, merges the result into the navigation
// item and lastly updates the items' states. Calling it again with nothing changed leaves the tool
// bars' buttons and the navigation item's lists alone in the plain style.
void PVReaderBars::updateToolbarAnimated(bool animated)
{
    Q_UNUSED(animated);
    OVNavigationController *navigation = OVNavigationController::navigationControllerOf(m_reader);
    if (!m_leftBarButtonItemsSet) {
        // The left default is worked out every time, because the reader can become the root or
        // stop being it. A reader inside a container counts as root when its parent widget is the
        // root view controller.
        const bool root = navigation && (navigation->rootViewController() == m_reader || (m_reader->parentWidget() && navigation->rootViewController() == m_reader->parentWidget()));
        m_leftBarButtonItems = root ? QList<QAction *>{closeButtonItem()} : QList<QAction *>{};
    }
    // The right default is made once and then kept, since the list is no longer empty on the next
    // call.
    if (!m_rightBarButtonItemsSet && m_rightBarButtonItems.isEmpty())
        m_rightBarButtonItems = {outlineButtonItem(), searchButtonItem(), brightnessButtonItem(), activityButtonItem(),
                                 viewModeButtonItem()->customViewAction()};
    calculateToolbarWidths();

    // The plans of both bars: each item followed by a 5-point space unless it is bordered, the
    // More button where the first More item stands, else first on the right.
    const bool offersMore = !availableBarItems(m_additionalBarButtonItems).isEmpty();
    // Shared by both plans, so at most one More button is placed across the two bars. The left bar
    // is planned first and wins if both lists name one.
    bool morePlaced = false;
    const auto addMore = [&](QList<QAction *> &plan) {
        if (!offersMore || morePlaced)
            return;
        morePlaced = true;
        plan.append(moreButtonItem());
        if (!isBorderedBarItem(moreButtonItem()))
            plan.append(nullptr);
    };
    const auto addItems = [&](QList<QAction *> &plan, const QList<QAction *> &items) {
        for (QAction *item : availableBarItems(items)) {
            // A More item in a list only marks the position: the button placed is the reader's own
            // moreButtonItem(). With no additional item available, the mark is dropped.
            if (qobject_cast<PVMoreBarButtonItem *>(item)) {
                addMore(plan);
                continue;
            }
            plan.append(item);
            if (!isBorderedBarItem(item))
                plan.append(nullptr);
        }
    };
    QList<QAction *> leftPlan;
    addItems(leftPlan, m_leftBarButtonItems);
    QList<QAction *> rightPlan;
    // Without its own mark in the right list, the More button goes first on the right, unless the
    // left plan has already placed it. If the mark is there, addItems places the button at that
    // position.
    if (!m_rightBarButtonItems.contains(moreButtonItem()))
        addMore(rightPlan);
    addItems(rightPlan, m_rightBarButtonItems);
    // The flexible space pushes the right items to the outer edge, and a closing space is cut so
    // the last item ends there. Two plain items A and B give [flexible, A, space, B]. With no
    // items the plan is [flexible], which the cut leaves empty, and an empty plan means no width
    // and no place in the navigation item. The marker is not a real object: it may be compared but
    // not dereferenced.
    rightPlan.prepend(flexibleSpaceMarker);
    if (rightPlan.last() == flexibleSpaceMarker || rightPlan.last() == nullptr)
        rightPlan.removeLast();

    if (!m_leftToolbar) {
        const auto createToolbar = [this] {
            PVTransparentToolbar *toolbar = createTransparentToolbar();
            // m_leftToolbar is still null while the first bar is being made, and this is how the
            // two get their different names. The left bar must therefore be created and assigned
            // before the right one.
            toolbar->setObjectName(m_leftToolbar ? QStringLiteral("PVRightToolbar") : QStringLiteral("PVLeftToolbar"));
            toolbar->setTintsItemImages(true);
            toolbar->setIconSize(QSize(24, 24));
            toolbar->setFixedHeight(44);
            // Buttons as narrow as the widths the bar is sized from (40 an image, the space included).
            toolbar->setStyleSheet(toolbar->styleSheet()
                                   + QStringLiteral(" QToolBar { spacing: 0; padding: 0; }"
                                                    " QToolButton { min-width: 27px; min-height: 44px; padding: 0 4px; }"));
            toolbar->setContentsMargins(0, 0, 0, 0);
            if (QLayout *layout = toolbar->layout()) {
                layout->setContentsMargins(0, 0, 0, 0);
                layout->setSpacing(0);
            }
            // Over the HUD container that lets touches beside its buttons through.
            auto *wrapper = new PVHUDView;
            wrapper->setObjectName(toolbar->objectName() + QStringLiteral("Container"));
            wrapper->setFixedHeight(44);
            // The wrapper, not the tool bar, is what the navigation item holds. The place step
            // further down relies on the tool bar's parent being this wrapper.
            toolbar->setParent(wrapper);
            return std::make_pair(toolbar, OVNavigationItem::barButtonItemWithCustomView(wrapper, m_reader));
        };
        std::tie(m_leftToolbar, m_leftToolbarItem) = createToolbar();
        std::tie(m_rightToolbar, m_rightToolbarItem) = createToolbar();
    }
    // A bar is filled again only when what it holds changes (its buttons stay otherwise).
    const auto planOf = [](const PVTransparentToolbar *toolbar) {
        // Space actions are new objects after each refill, so they are turned back into markers
        // before comparing. Otherwise two equal plans would never match.
        QList<QAction *> plan;
        for (QAction *item : toolbar->actions())
            plan.append(PVTransparentToolbar::isFlexibleSpaceItem(item) ? flexibleSpaceMarker
                        : PVTransparentToolbar::isSpaceItem(item)       ? nullptr
                                                                        : item);
        return plan;
    };
    // Both comparisons have to come before old spaces are deleted, as deleting an action also
    // takes it out of the bar.
    const bool refillLeft = planOf(m_leftToolbar) != leftPlan;
    const bool refillRight = planOf(m_rightToolbar) != rightPlan;
    // Spaces are kept only while they stand in a bar that is not refilled. The others are deleted
    // here; being made with the reader as parent, they would otherwise pile up with each refill
    // for as long as it lives.
    QList<QPointer<QAction>> keptSpaces;
    for (const QPointer<QAction> &space : std::as_const(m_toolbarSpaces)) {
        const bool inLeft = space && m_leftToolbar->actions().contains(space.data());
        const bool inRight = space && m_rightToolbar->actions().contains(space.data());
        if ((inLeft && !refillLeft) || (inRight && !refillRight))
            keptSpaces.append(space);
        else
            delete space.data();
    }
    m_toolbarSpaces = keptSpaces;
    const auto fill = [this](PVTransparentToolbar *toolbar, const QList<QAction *> &plan) {
        toolbar->clear();
        for (QAction *entry : plan) {
            QAction *item = entry;
            if (entry == flexibleSpaceMarker)
                item = PVTransparentToolbar::flexibleSpaceItem(m_reader);
            else if (!entry)
                item = PVTransparentToolbar::fixedSpaceItem(5, m_reader);
            // Only spaces differ from their plan entry, so just the actions made here are recorded
            // for later deletion. The real items belong to others.
            if (item != entry)
                m_toolbarSpaces.append(item);
            toolbar->addAction(item);
        }
    };
    if (refillLeft)
        fill(m_leftToolbar, leftPlan);
    if (refillRight)
        fill(m_rightToolbar, rightPlan);

    // Widths: each bar at most half the bar's width; on a phone a nearly empty left bar gives the
    // right one at least 60 % when it holds five entries or more.
    const int barWidth = navigation && navigation->navigationBar()->isVisible() && navigation->navigationBar()->width() > 0
                             ? navigation->navigationBar()->width()
                             : m_reader->width();
    // With a bar 375 wide, half is round(187.5) = 188. A side that needs 240 gets 188, and one
    // that needs 120 keeps 120.
    const double halfWidth = std::round(barWidth / 2.0);
    double leftWidth = leftPlan.isEmpty() ? 0 : std::min(halfWidth, m_minLeftToolbarWidth);
    double rightWidth = rightPlan.isEmpty() ? 0 : std::min(halfWidth, m_minRightToolbarWidth);
    // The sizes count plan entries, spaces included: a lone close button is 2 entries, three plain
    // items on the right are 6. For the 375 wide bar the right side then gets at least round(188 *
    // 1.2) = 226, or its full needed width if that is more, even beyond half.
    if (!OVIsPadIdiom() && leftPlan.size() <= 3 && rightPlan.size() >= 5 && !leftPlan.contains(m_viewModeButtonItem ? m_viewModeButtonItem->customViewAction() : nullptr))
        rightWidth = std::max(std::round(halfWidth * 1.2), m_minRightToolbarWidth);
    const int inset = OVIsPadIdiom() ? 7 : 6;
    // Wrapper and tool bar get the same width, and the tool bar is then shifted by the inset
    // inside the wrapper: the left one to the left, the right one to the right.
    const auto place = [](PVTransparentToolbar *toolbar, double width, int x) {
        QWidget *wrapper = toolbar->parentWidget();
        wrapper->setFixedWidth(int(std::lround(width)));
        toolbar->setGeometry(x, 0, int(std::lround(width)), 44);
    };
    place(m_leftToolbar, leftWidth, -inset);
    place(m_rightToolbar, rightWidth, inset);

    // The reader's items first, then what others placed in the navigation item.
    QList<QAction *> left;
    QList<QAction *> right;
    // In the bordered style the navigation item gets the single actions, fixed spaces included.
    // The flexible space is left out, as it only served to push items aside within the tool bar.
    if (m_useBorderedToolbarStyle) {
        for (QAction *item : m_leftToolbar->actions())
            if (!PVTransparentToolbar::isFlexibleSpaceItem(item))
                left.append(item);
        for (QAction *item : m_rightToolbar->actions())
            if (!PVTransparentToolbar::isFlexibleSpaceItem(item))
                right.append(item);
        // In the navigation item the spaces stand as their own widgets: out of the tool bars.
        m_leftToolbar->clear();
        m_rightToolbar->clear();
        // Holds on the items are then heard on the navigation bar itself.
        if (navigation && navigation->navigationBar() && !navigationControllerLongPressGesture()) {
            auto *recognizer = new PVBarLongPressRecognizer(navigation->navigationBar(), m_reader,
                                                            [this](QWidget *button) { return longPressItemForBarButton(button); });
            connect(recognizer, &PVBarLongPressRecognizer::longPressBegan, this, &PVReaderBars::longPressGestureFired);
        }
    } else {
        // A side with an empty plan is not placed, so no empty container takes up room in the
        // navigation bar.
        if (!leftPlan.isEmpty())
            left.append(m_leftToolbarItem);
        if (!rightPlan.isEmpty())
            right.append(m_rightToolbarItem);
    }
    OVNavigationItem *navigationItem = barNavigationItem();
    if (m_placedItem && m_placedItem != navigationItem) {
        // The bars moved to another navigation item: they leave the one they stood in.
        const auto without = [](QList<QAction *> items, const QList<QPointer<QAction>> &placed) {
            for (const QPointer<QAction> &item : placed)
                items.removeAll(item.data());
            return items;
        };
        // Only what the reader placed is removed; items that others put into the old navigation
        // item stay. With the placed lists cleared, nothing in the new item is mistaken for the
        // reader's.
        m_placedItem->setLeftBarButtonItems(without(m_placedItem->leftBarButtonItems(), m_placedLeft));
        m_placedItem->setRightBarButtonItems(without(m_placedItem->rightBarButtonItems(), m_placedRight));
        m_placedLeft.clear();
        m_placedRight.clear();
    }
    m_placedItem = navigationItem;
    // The reader's own items come first, then foreign ones in their present order. Items placed
    // last time but no longer wanted drop out. With own [A, B], current [A, C, X] and placed
    // before [A, C], the result is [A, B, X].
    const auto merged = [](const QList<QAction *> &own, const QList<QAction *> &current, const QList<QPointer<QAction>> &placedBefore) {
        QList<QAction *> items = own;
        for (QAction *item : current) {
            bool ours = false;
            for (const QPointer<QAction> &placed : placedBefore)
                ours = ours || placed == item;
            if (!ours && !items.contains(item))
                items.append(item);
        }
        return items;
    };
    // Both merges must run before the placed lists are cleared, since those lists tell the
    // reader's items from foreign ones.
    const QList<QAction *> newLeft = merged(left, navigationItem->leftBarButtonItems(), m_placedLeft);
    const QList<QAction *> newRight = merged(right, navigationItem->rightBarButtonItems(), m_placedRight);
    m_placedLeft.clear();
    m_placedRight.clear();
    for (QAction *item : left)
        m_placedLeft.append(item);
    for (QAction *item : right)
        m_placedRight.append(item);
    // The lists are set only when they differ, so an unchanged layout does not disturb the
    // navigation item.
    if (navigationItem->leftBarButtonItems() != newLeft)
        navigationItem->setLeftBarButtonItems(newLeft);
    if (navigationItem->rightBarButtonItems() != newRight)
        navigationItem->setRightBarButtonItems(newRight);
    updateBarButtonItems();
}

// Without a valid document, plain actions are disabled unless they are in the always enabled list;
// a PVBarButtonItem decides for itself. The More item is read from its member and not through the
// accessor, so this call does not create one.
void PVReaderBars::updateBarButtonItems()
{
    const bool valid = m_reader->document() && m_reader->document()->isValid();
    QList<QAction *> all = m_leftBarButtonItems + m_rightBarButtonItems + m_additionalBarButtonItems;
    if (m_moreButtonItem)
        all.append(m_moreButtonItem);
    for (QAction *item : all) {
        // The lists come from callers and may hold null entries or spaces, which have no state to
        // update.
        if (!item || PVTransparentToolbar::isSpaceItem(item))
            continue;
        if (auto *barItem = qobject_cast<PVBarButtonItem *>(item))
            barItem->updateBarButtonItem();
        else
            item->setEnabled(valid || m_barButtonItemsAlwaysEnabled.contains(item));
    }
}

namespace {

void barsRegisterToolbarClass()
{
    static std::once_flag registered;
    std::call_once(registered, [] {
        PVRegisterClassWithArguments<PVTransparentToolbar, PVTransparentToolbar, QWidget *>(QStringLiteral("PVTransparentToolbar"), QString());
    });
}

} // namespace

// Falls back to the stock class when the overrides yield no tool bar. The bar is made without a
// parent, and updateToolbarAnimated puts it into its wrapper. The recognizer asks
// longPressItemForBarButton which action a held button stands for.
PVTransparentToolbar *PVReaderBars::createTransparentToolbar()
{
    barsRegisterToolbarClass();
    PVTransparentToolbar *toolbar =
        PVCreateOverriddenInstance<PVTransparentToolbar, QWidget *>(QStringLiteral("PVTransparentToolbar"), m_reader->overrideClassNames(), nullptr);
    if (!toolbar)
        toolbar = new PVTransparentToolbar;
    toolbar->setTintColor(m_reader->style()->tintColor());
    auto *recognizer = new PVBarLongPressRecognizer(toolbar, m_reader, [this](QWidget *button) { return longPressItemForBarButton(button); });
    connect(recognizer, &PVBarLongPressRecognizer::longPressBegan, this, &PVReaderBars::longPressGestureFired);
    return toolbar;
}

// Tool buttons name their action directly. For other widgets the placed items are searched for the
// one whose widget in the navigation bar is this button. The result is null when the action is no
// PVBarButtonItem or has no long press action at the moment, so only items that can respond are
// returned.
QAction *PVReaderBars::longPressItemForBarButton(QWidget *button) const
{
    QAction *item = nullptr;
    if (auto *toolButton = qobject_cast<QToolButton *>(button))
        item = toolButton->defaultAction();
    // A button the navigation bar made for an item placed there one by one (bordered style).
    if (!item) {
        if (OVNavigationController *navigation = OVNavigationController::navigationControllerOf(m_reader)) {
            for (const QPointer<QAction> &placed : m_placedLeft + m_placedRight)
                if (placed && navigation->widgetForBarButtonItem(placed) == button)
                    item = placed;
        }
    }
    auto *barItem = qobject_cast<PVBarButtonItem *>(item);
    return barItem && barItem->isLongPressActionAvailable() ? barItem : nullptr;
}

// Finds the recognizer that updateToolbarAnimated installs on the navigation bar for this reader
// in the bordered style. Null means there is none yet, or no navigation controller.
PVBarLongPressRecognizer *PVReaderBars::navigationControllerLongPressGesture() const
{
    OVNavigationController *navigation = OVNavigationController::navigationControllerOf(m_reader);
    return navigation ? PVBarLongPressRecognizer::recognizerOf(navigation->navigationBar(), m_reader) : nullptr;
}

// Both kinds of recognizer, on the tool bars and on the navigation bar, end up here. The signal
// carries a plain action, hence the cast; the held button is passed on to the item.
void PVReaderBars::longPressGestureFired(QAction *item, QWidget *button)
{
    if (auto *barItem = qobject_cast<PVBarButtonItem *>(item))
        barItem->longPressAction(button);
}

QAction *PVReaderBars::findBarButtonItemClass(const QString &className) const
{
    // Kept in a local because inherits() below reads its bytes on each turn of the loop.
    const QByteArray name = className.toLatin1();
    QList<QAction *> items = allToolbarButtons();
    // In the bordered style the tool bars are empty and the items are found only through the
    // placed lists.
    for (const QPointer<QAction> &placed : m_placedLeft + m_placedRight)
        if (placed && !items.contains(placed.data()))
            items.append(placed);
    // inherits() also accepts subclasses, so asking for PVSearchBarButtonItem finds an app's
    // override of it. With several matches the first one wins, tool bar items before placed ones.
    for (QAction *item : items)
        if (item && item->inherits(name.constData()))
            return item;
    return nullptr;
}
