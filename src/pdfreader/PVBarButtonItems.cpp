/*
 * Implements the buttons of the reader's bars: close, more, brightness, search, outline, bookmark
 * and the page/grid switch. A tap normally goes through the base class's handleAction to
 * presentAnimated, which builds a new screen or sheet, hands it to the reader to show, and returns
 * null when nothing came up. The screens delete themselves once dismissed, so what must outlast
 * them, such as the outline's last tab, is kept in the item. Close, the bookmark toggle and the
 * view-mode switch act on the reader directly instead. PVSegmentedControl supplies the switch's
 * widget and swaps segment images as the selection moves.
 */
#include "pdfreader/PVBarButtonItems.h"

#include "pdf/PVGlobals.h"
#include "pdfreader/Controller/PVReaderBars.h"
#include "pdfreader/Controller/PVViewController.h"
#include "pdfreader/Helper/PVIconGenerator.h"
#include "pdfreader/PVActionSheet.h"
#include "ui/OVBrightnessPopUpButton.h"
#include "pdfreader/Controller/PVBrightnessViewController.h"
#include "pdfreader/Controller/PVSearchViewController.h"
#include "pdfreader/Controller/PVSideScreenHost.h"
#include "pdfreader/Controller/PVOutlineViewController.h"
#include "pdfreader/Controller/PVBookmarkViewController.h"
#include "pdfreader/Controller/PVAnnotationTableViewController.h"
#include "pdf/PVDocumentProvider.h"
#include "pdf/Model/PVOutlineParser.h"
#include "pdf/PVBookmarkParser.h"
#include "platform/foundation/OVClockTimer.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "ui/OVNavigationController.h"
#include "ui/OVNavigationItem.h"

#include <QApplication>
#include <QPainter>
#include <QVBoxLayout>
#include <QWidgetAction>

// ---- Close ----

PVCloseBarButtonItem::PVCloseBarButtonItem(PVViewController *pdfController, QObject *parent) : PVBarButtonItem(pdfController, parent)
{
    setObjectName(QStringLiteral("PVCloseBarButtonItem"));
    // This belongs in the subclass constructor: while the base constructor runs, virtual calls
    // still reach the base versions of image and actionName. The other items do the same.
    updateAppearance();
    // Drops whatever was connected to triggered before, so that a trigger closes the reader
    // instead of also presenting something. It has to come before the connect below, which it
    // would otherwise remove as well.
    disconnect(this, &QAction::triggered, nullptr, nullptr);
    connect(this, &QAction::triggered, this, &PVCloseBarButtonItem::closeReader);
}

QString PVCloseBarButtonItem::actionName() const
{
    return PVLocalize(QStringLiteral("Close"));
}

bool PVCloseBarButtonItem::isAvailable() const
{
    PVViewController *reader = pdfController();
    // The reader is held by a QPointer and may be gone before the item, so the methods here test
    // it before use.
    if (!reader)
        return false;
    // Without a navigation controller atRoot stays false and the button is offered; closeReader
    // then falls through to a plain close.
    OVNavigationController *navigation = OVNavigationController::navigationControllerOf(reader);
    // A reader at the root of the app has nothing to close to.
    const bool atRoot = navigation && navigation->rootViewController() == reader && !navigation->parentWidget()
        && QApplication::topLevelWidgets().indexOf(navigation) == 0;
    return !atRoot;
}

void PVCloseBarButtonItem::closeReader()
{
    // What is open may be anchored to the reader's bar, so it goes before the reader does.
    dismissPopoverAnimated(true);
    PVViewController *reader = pdfController();
    if (!reader)
        return;
    OVNavigationController *navigation = OVNavigationController::navigationControllerOf(reader);
    // Popping needs a screen underneath and this reader on top, either itself or through the
    // parent widget that embeds it. With a stack of two and the reader on top it is popped; with
    // the reader alone on the stack, size 1 fails the test and close() is called instead.
    if (navigation && navigation->viewControllers().size() > 1
        && (navigation->topViewController() == reader || navigation->topViewController() == reader->parentWidget())) {
        navigation->popViewControllerAnimated(true);
        return;
    }
    reader->close();
}

// ---- More ----

PVMoreBarButtonItem::PVMoreBarButtonItem(PVViewController *pdfController, QObject *parent) : PVBarButtonItem(pdfController, parent)
{
    setObjectName(QStringLiteral("PVMoreBarButtonItem"));
    updateAppearance();
    setToolTip(PVLocalize(QStringLiteral("More")));
}

QIcon PVMoreBarButtonItem::image() const
{
    return QIcon(QPixmap::fromImage(PVIconGenerator::systemActionImage()));
}

// Builds the sheet from the reader's additional items as they stand at the moment of the tap. Null
// means that no sheet was shown, either because no entry qualified or because the reader's
// delegate refused.
QWidget *PVMoreBarButtonItem::presentAnimated(bool animated, QWidget *sender)
{
    PVViewController *reader = pdfController();
    if (!reader)
        return nullptr;
    auto *sheet = new PVActionSheet(QString(), reader);
    m_sheetDismissing = false;
    // Without a sender the reader itself serves as the anchor, for the sheet and for the entries'
    // screens.
    QWidget *anchor = sender ? sender : reader;
    int buttons = 0;
    for (QAction *entry : reader->bars()->additionalBarButtonItems()) {
        if (!entry || !PVBarButtonItem::isAvailable(entry))
            continue;
        // A plain QAction has no actionName, so its text names the button.
        auto *item = qobject_cast<PVBarButtonItem *>(entry);
        const QString name = item ? item->actionName() : entry->text();
        // An entry without a name would give a blank button, so it is logged and left out, and
        // does not count towards the total below.
        if (name.isEmpty()) {
            PVLogWarning(QStringLiteral("%1 does not have an action name.").arg(QLatin1String(entry->metaObject()->className())));
            continue;
        }
        // The button's block runs later, when the entry or the anchor may already be deleted. A
        // vanished entry makes the block do nothing; a vanished anchor is passed on as null.
        QPointer<QAction> target(entry);
        QPointer<QWidget> from(anchor);
        sheet->addButtonWithTitle(name, 0, [target, from] {
            if (!target)
                return;
            // The entry's screen anchors at the More button.
            if (auto *barItem = qobject_cast<PVBarButtonItem *>(target.data()))
                barItem->action(from);
            else
                target->trigger();
        });
        ++buttons;
    }
    // This count leaves out the Cancel button, which is added further down; otherwise a sheet
    // offering nothing but Cancel could appear. No destroy block is set yet, so deleting the sheet
    // here does not run didDismiss.
    if (buttons == 0) {
        PVLogError(QStringLiteral("Not showing empty action sheet."));
        delete sheet;
        return nullptr;
    }
    QPointer<PVMoreBarButtonItem> self(this);
    // Ties the end of the sheet to the item's record: didDismiss clears the presentation, so the
    // next tap opens a new sheet. The sheet is created with the reader as its parent, not this
    // item, hence the guard on self.
    sheet->setDestroyBlock([self] {
        if (!self)
            return;
        self->m_sheetDismissing = true;
        self->didDismiss();
    });
    sheet->setCancelButtonWithTitle(PVLocalize(QStringLiteral("Cancel")), nullptr);
    if (!reader->delegateShouldShowController(sheet, nullptr, animated)) {
        // The block is taken off before the delete, because a sheet that was never shown must not
        // report a dismissal.
        sheet->setDestroyBlock(nullptr);
        delete sheet;
        return nullptr;
    }
    sheet->presentActionSheetInViewController(reader, anchor);
    // Kept until didDismiss sets it back to null.
    setActionSheet(sheet);
    return sheet;
}

void PVMoreBarButtonItem::didDismiss()
{
    PVBarButtonItem::didDismiss();
    setActionSheet(nullptr);
}

// ---- Brightness ----

PVBrightnessBarButtonItem::PVBrightnessBarButtonItem(PVViewController *pdfController, QObject *parent)
    : PVBarButtonItem(pdfController, parent)
{
    setObjectName(QStringLiteral("PVBrightnessBarButtonItem"));
    updateAppearance();
}

QIcon PVBrightnessBarButtonItem::image() const
{
    const QIcon icon = OVBrightnessPopUpButton::brightnessIcon();
    // The base class answers 0 for itemStyle and this class does not override it, so the etched
    // version is made only for a subclass that answers 1. A null icon is returned as it is, since
    // it has no pixmap to etch.
    if (itemStyle() != 1 || icon.isNull())
        return icon;
    return QIcon(QPixmap::fromImage(PVIconGenerator::etchedImage(icon.pixmap(24, 24).toImage())));
}

QString PVBrightnessBarButtonItem::actionName() const
{
    return PVLocalize(QStringLiteral("Brightness"));
}

QWidget *PVBrightnessBarButtonItem::presentAnimated(bool animated, QWidget *sender)
{
    PVViewController *reader = pdfController();
    if (!reader)
        return nullptr;
    // A new screen is made for each tap, and the customization block sees it before the reader
    // does, so its changes are in place when the screen first appears.
    PVBrightnessViewController *brightness = reader->makeBrightnessViewController();
    if (m_customization)
        m_customization(brightness);
    const QVariantMap options{{QStringLiteral("PVPresentOptionAlwaysPopover"), true}};
    QWidget *shown = reader->presentViewControllerModalOrPopover(brightness, false, true, animated, sender, options);
    // A screen that was not shown will not be dismissed either, so the clean-up connected below
    // would not run; it is deleted here instead. The search, outline and bookmark items follow the
    // same pattern.
    if (!shown) {
        brightness->deleteLater();
        return nullptr;
    }
    // A closed popover's screen goes; the next tap makes a new one.
    connect(brightness, &OVPopoverContentViewController::dismissed, brightness, &QObject::deleteLater);
    return shown;
}

// ---- Search ----

PVSearchBarButtonItem::PVSearchBarButtonItem(PVViewController *pdfController, QObject *parent) : PVBarButtonItem(pdfController, parent)
{
    setObjectName(QStringLiteral("PVSearchBarButtonItem"));
    updateAppearance();
}

QIcon PVSearchBarButtonItem::image() const
{
    // A magnifier in the bar's text colour.
    QPixmap pixmap(QSize(48, 48));
    // With a ratio of 2 the 48 by 48 pixels are drawn on as 24 by 24 units, so the coordinates
    // below run from 0 to 24. It must be set before the painter starts.
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The colour is read when the image is made, so an icon already made keeps its old colour
    // after a palette change until image() is called again.
    painter.setPen(QPen(QApplication::palette().color(QPalette::ButtonText), 2.2, Qt::SolidLine, Qt::RoundCap));
    painter.drawEllipse(QRectF(4, 4, 11, 11));
    // The lens has its centre at 9.5 and a radius of 5.5, so its rim on the diagonal lies at about
    // 9.5 + 5.5 × 0.707 = 13.4, which is where the handle starts.
    painter.drawLine(QPointF(13.5, 13.5), QPointF(20, 20));
    // Painting has to end before the pixmap is handed to the icon, as the painter would otherwise
    // still be active on it.
    painter.end();
    return QIcon(pixmap);
}

QString PVSearchBarButtonItem::actionName() const
{
    return PVLocalize(QStringLiteral("Search"));
}

bool PVSearchBarButtonItem::isAvailable() const
{
    const PVViewController *reader = pdfController();
    // A locked document is ruled out here, while the outline item asks only that the document be
    // valid.
    return reader && reader->document() && reader->document()->isValid() && !reader->document()->isLocked();
}

QWidget *PVSearchBarButtonItem::presentAnimated(bool animated, QWidget *sender)
{
    PVViewController *reader = pdfController();
    if (!reader || !reader->document())
        return nullptr;
    PVSearchViewController *search = reader->makeSearchViewController();
    QWidget *shown = reader->presentViewControllerModalOrPopover(search, false, true, animated, sender, {});
    if (!shown) {
        search->deleteLater();
        return nullptr;
    }
    connect(search, &OVPopoverContentViewController::dismissed, search, &QObject::deleteLater);
    return shown;
}

// ---- Outline ----

PVOutlineBarButtonItem::PVOutlineBarButtonItem(PVViewController *pdfController, QObject *parent) : PVBarButtonItem(pdfController, parent)
{
    setObjectName(QStringLiteral("PVOutlineBarButtonItem"));
    updateAppearance();
}

QIcon PVOutlineBarButtonItem::image() const
{
    QImage icon = PVIconGenerator::sharedGenerator()->iconForType(PVIconTypeOutline, itemStyle());
    // With a null icon the item has no image, and its action name stands in as text.
    return icon.isNull() ? QIcon() : QIcon(QPixmap::fromImage(icon));
}

QString PVOutlineBarButtonItem::actionName() const
{
    return PVLocalize(QStringLiteral("Outline"));
}

bool PVOutlineBarButtonItem::isAvailable() const
{
    // Bookmarks are always offered, so the item is too while the document can be read.
    const PVViewController *reader = pdfController();
    return reader && reader->document() && reader->document()->isValid();
}

// The animated argument is ignored: the screen is always presented with animation.
QWidget *PVOutlineBarButtonItem::presentAnimated(bool, QWidget *sender)
{
    PVViewController *reader = pdfController();
    if (!reader || !reader->document())
        return nullptr;
    const std::shared_ptr<PVDocument> document = reader->document();
    auto *container = new PVContainerViewController;
    container->setDelegate(this);
    const auto providers = document->documentProviders();
    // The outline tab depends on the first provider alone. It is left out when there is no
    // provider or parser, or when parsing has finished and found no outline.
    PVOutlineParser *parser = providers.isEmpty() ? nullptr : providers.first()->outlineParser();
    // An outline not parsed yet is offered: its screen parses it while it shows.
    if (parser && (!parser->isOutlineParsed() || parser->isOutlineAvailable()))
        container->addViewController(reader->makeOutlineViewController(), PVLocalize(QStringLiteral("Outline")));
    if (document->bookmarkParser() && document->isBookmarksEnabled())
        container->addViewController(new PVBookmarkViewController(document, reader), PVLocalize(QStringLiteral("Bookmarks")));
    if (document->isAnnotationsEnabled()) {
        auto *annotations = new PVAnnotationTableViewController(document, reader);
        // The cell class is looked up through the document, so that a class registered there in
        // place of PVAnnotationCell is used.
        annotations->setCellClass(document->classForClass(QStringLiteral("PVAnnotationCell")));
        container->addViewController(annotations, PVLocalize(QStringLiteral("Annotations")));
    }
    // The stored number is a position among the tabs, so this comes after all of them have been
    // added. It is 0 until the container reports another choice.
    container->setVisibleViewControllerIndex(m_lastSelectedIndex);
    auto *host = new PVSideScreenHost(container, QSize(480, 720));
    host->setTitleText(actionName());
    QWidget *shown = reader->presentViewControllerModalOrPopover(host, true, true, true, sender,
                                                                 {{QStringLiteral("PVPresentOptionPopoverContentSize"), QSize(480, 720)}});
    if (!shown) {
        host->deleteLater();
        return nullptr;
    }
    connect(host, &OVPopoverContentViewController::dismissed, host, &QObject::deleteLater);
    return shown;
}

void PVOutlineBarButtonItem::containerViewControllerDidUpdateSelectedIndex(PVContainerViewController *, quint64 index)
{
    // The container goes away with its popover; the item stays, and so carries the choice over to
    // the next tap.
    m_lastSelectedIndex = index;
}

// ---- Bookmark ----

PVBookmarkBarButtonItem::PVBookmarkBarButtonItem(PVViewController *pdfController, QObject *parent)
    : PVBarButtonItem(pdfController, parent)
    , m_refreshTimer(new OVClockTimer(this))
{
    setObjectName(QStringLiteral("PVBookmarkBarButtonItem"));
    connect(m_refreshTimer, &OVClockTimer::timeout, this, &PVBookmarkBarButtonItem::updateBarButtonItemIfStateChanged);
    OVNotificationCenter *center = OVNotificationCenter::defaultCenter();
    // Page changes come in runs: one refresh a moment after the last.
    center->addObserver(this, PVViewController::didShowPageViewNotification(), [this](const OVNotification &) {
        // The work is queued, and the item may be deleted before it runs, hence the QPointer. Page
        // changes at 0, 100 and 250 ms thus lead to one state check at about 450 ms.
        OVDispatch::async([self = QPointer<PVBookmarkBarButtonItem>(this)] {
            if (self)
                self->m_refreshTimer->start(200);
        });
    });
    center->addObserver(this, PVBookmarkParser::changedNotification(), [this](const OVNotification &note) {
        // The parser posts itself as the value.
        void *poster = note.value.value<void *>();
        // The poster is only compared with the current parser's address, never dereferenced, so it
        // may be gone by the time the block runs. Changes from another document's parser are
        // ignored. While m_updating is set the block does nothing, as handleAction refreshes by
        // itself when it is done.
        OVDispatch::async([self = QPointer<PVBookmarkBarButtonItem>(this), poster] {
            if (!self || self->m_updating || !poster)
                return;
            const PVViewController *reader = self->pdfController();
            if (reader && reader->document() && reader->document()->bookmarkParser() == poster)
                self->refresh();
        });
    });
    updateAppearance();
}

PVBookmarkBarButtonItem::~PVBookmarkBarButtonItem()
{
    // The observers capture this as a bare pointer, so they must be removed before the item is
    // gone.
    OVNotificationCenter::defaultCenter()->removeObserver(this);
}

void PVBookmarkBarButtonItem::setTapChangesBookmarkStatus(bool changes)
{
    m_tapChangesBookmarkStatus = changes;
    // The name depends on this setting: "Bookmarks" when a tap opens the list, otherwise "Add
    // Bookmark" or "Remove Bookmark".
    updateAppearance();
}

// Image, name, state check and tap all ask this one method, so that they agree on what counts as
// bookmarked. With pages 4 and 5 shown and a bookmark on 5 alone, the answer is 5. It is empty
// when no page shown has one, and also without a reader, document or parser.
std::optional<quint64> PVBookmarkBarButtonItem::bookmarkNumberForVisiblePages() const
{
    const PVViewController *reader = pdfController();
    PVBookmarkParser *parser = reader && reader->document() ? reader->document()->bookmarkParser() : nullptr;
    if (!parser)
        return std::nullopt;
    for (const quint64 page : reader->calculatedVisiblePageNumbers())
        if (parser->bookmarkForPage(page))
            return page;
    return std::nullopt;
}

QIcon PVBookmarkBarButtonItem::image() const
{
    // Although const, this method records the state it draws, in mutable fields, so that
    // updateBarButtonItemIfStateChanged can later tell whether the picture still fits.
    m_imageRan = true;
    m_lastShownBookmarked = bookmarkNumberForVisiblePages().has_value();
    const QImage icon = PVIconGenerator::sharedGenerator()->iconForType(m_lastShownBookmarked ? PVIconTypeBookmarkActive : PVIconTypeBookmark,
                                                                        itemStyle());
    return icon.isNull() ? QIcon() : QIcon(QPixmap::fromImage(icon));
}

QString PVBookmarkBarButtonItem::actionName() const
{
    if (!m_tapChangesBookmarkStatus)
        return PVLocalize(QStringLiteral("Bookmarks"));
    return PVLocalize(bookmarkNumberForVisiblePages() ? QStringLiteral("Remove Bookmark") : QStringLiteral("Add Bookmark"));
}

bool PVBookmarkBarButtonItem::isAvailable() const
{
    const PVViewController *reader = pdfController();
    return reader && reader->document() && reader->document()->isValid() && reader->document()->isBookmarksEnabled()
        && reader->document()->bookmarkParser() && reader->viewMode() == PVViewMode::Document;
}

bool PVBookmarkBarButtonItem::isLongPressActionAvailable() const
{
    const PVViewController *reader = pdfController();
    // When a tap already opens the list, a long press would add nothing, so it is offered only
    // while taps change bookmarks.
    return m_tapChangesBookmarkStatus && m_showBookmarkControllerOnLongPress && reader && reader->document() && reader->document()->isValid();
}

void PVBookmarkBarButtonItem::updateBarButtonItem()
{
    PVBarButtonItem::updateBarButtonItem();
    updateAppearance();
}

void PVBookmarkBarButtonItem::refresh()
{
    updateAppearance();
}

void PVBookmarkBarButtonItem::updateBarButtonItemIfStateChanged()
{
    // Going from one unmarked page to another leaves the state at false, so nothing is redrawn.
    // Until image() has run once there is no recorded state to compare with, and the refresh goes
    // ahead.
    if (m_imageRan && bookmarkNumberForVisiblePages().has_value() == m_lastShownBookmarked)
        return;
    refresh();
}

void PVBookmarkBarButtonItem::handleAction(QWidget *sender, bool isLongPress)
{
    // Opening the list is left to the base class, which ends up in presentAnimated below; the rest
    // of this method is the toggle.
    if (!m_tapChangesBookmarkStatus || isLongPress) {
        PVBarButtonItem::handleAction(sender, isLongPress);
        return;
    }
    PVViewController *reader = pdfController();
    PVBookmarkParser *parser = reader && reader->document() ? reader->document()->bookmarkParser() : nullptr;
    // The list this item opened is showing: the tap only closes it.
    const bool listShown = currentPresenter() == this;
    // The presenter was read above because this call takes down the very presentation it asks
    // about.
    dismissPopoverAnimated(true);
    if (listShown || !parser)
        return;
    // Marks the changes below as the item's own, to be followed by one refresh at the end instead
    // of one for each removed bookmark.
    m_updating = true;
    // The lookup is repeated after each removal: with pages 4 and 5 both marked it gives 4, then
    // 5, then nothing. The loop must stop at a failed removal, since the lookup would return the
    // same page again without end.
    if (const std::optional<quint64> marked = bookmarkNumberForVisiblePages()) {
        // Every page shown loses its bookmarks (both pages of a spread).
        for (std::optional<quint64> page = marked; page; page = bookmarkNumberForVisiblePages())
            if (!parser->removeBookmarkForPage(*page))
                break;
    } else {
        // Adding marks the reader's current page alone, even when a spread shows two, whereas
        // removing clears both.
        parser->addBookmarkForPage(reader->page(), reader->document()->pageCount());
    }
    m_updating = false;
    refresh();
}

QWidget *PVBookmarkBarButtonItem::presentAnimated(bool animated, QWidget *sender)
{
    PVViewController *reader = pdfController();
    if (!reader || !reader->document())
        return nullptr;
    // The list is wrapped in a host, and it is the host that the reader presents and that is
    // deleted on dismissal.
    auto *host = new PVSideScreenHost(new PVBookmarkViewController(reader->document(), reader), QSize(480, 720));
    host->setTitleText(PVLocalize(QStringLiteral("Bookmarks")));
    QWidget *shown = reader->presentViewControllerModalOrPopover(host, true, false, animated, sender, {});
    if (!shown) {
        host->deleteLater();
        return nullptr;
    }
    connect(host, &OVPopoverContentViewController::dismissed, host, &QObject::deleteLater);
    return shown;
}

// ---- View mode ----

PVSegmentedControl::PVSegmentedControl(const QStringList &titles, QWidget *parent) : OVSegmentedControl(titles, parent)
{
    // Gives both lists one entry for each segment made from the titles. Every insertion keeps this
    // up, because the lists are read by segment index.
    for (int i = 0; i < numberOfSegments(); ++i) {
        m_normalImages.append(imageForSegmentAtIndex(i));
        m_selectedImages.append(QImage());
    }
}

void PVSegmentedControl::insertSegmentWithImage(const QImage &image, int index)
{
    // An index outside the range is moved to the nearest end, so 99 in a control of two segments
    // inserts at 2. It is done once, up front, so that the control and both lists use the same
    // position.
    index = std::clamp(index, 0, numberOfSegments());
    // This has to be the base version: the one in this class would add a further entry to both
    // lists.
    OVSegmentedControl::insertSegmentWithTitle(QString(), index);
    OVSegmentedControl::setImageForSegmentAtIndex(image, index);
    m_normalImages.insert(index, image);
    m_selectedImages.insert(index, QImage());
    // No segment index is -2, so this makes the next applyImages go through all segments again.
    m_appliedIndex = -2;
}

void PVSegmentedControl::insertSegmentWithTitle(const QString &title, int index)
{
    index = std::clamp(index, 0, numberOfSegments());
    OVSegmentedControl::insertSegmentWithTitle(title, index);
    m_normalImages.insert(index, QImage());
    m_selectedImages.insert(index, QImage());
    m_appliedIndex = -2;
}

void PVSegmentedControl::setImage(const QImage &image, int index)
{
    if (index < 0 || index >= m_normalImages.size())
        return;
    m_normalImages[index] = image;
    // The normal image goes onto the segment at once, even if it is selected; the reset below lets
    // the next applyImages put the selected image back.
    OVSegmentedControl::setImageForSegmentAtIndex(image, index);
    m_appliedIndex = -2;
}

void PVSegmentedControl::setSelectedImage(const QImage &image, int index)
{
    if (index >= 0 && index < m_selectedImages.size())
        m_selectedImages[index] = image;
    // The new image is stored and appears when applyImages next runs, from selectSegment or a
    // paint.
    m_appliedIndex = -2;
}

void PVSegmentedControl::selectSegment(int index)
{
    setSelectedSegmentIndex(index);
    applyImages();
}

void PVSegmentedControl::applyImages()
{
    const int selected = selectedSegmentIndex();
    // paintEvent calls this at each paint, so it must stop early when nothing changed; setting
    // images from every paint could keep asking for further paints. With no selection the images
    // stay as they are.
    if (selected == m_appliedIndex || selected < 0)
        return;
    // Recorded before the images are set, so that a paint set off by the loop returns at the check
    // above.
    m_appliedIndex = selected;
    for (int i = 0; i < numberOfSegments() && i < m_normalImages.size(); ++i) {
        const QImage &image = i == selected ? m_selectedImages.at(i) : m_normalImages.at(i);
        // Moving from segment 0 to 1 gives 0 its normal image back and 1 its selected one. A null
        // entry leaves the segment with what it shows, and an image already in place is not set
        // again.
        if (!image.isNull() && image != imageForSegmentAtIndex(i))
            OVSegmentedControl::setImageForSegmentAtIndex(image, i);
    }
}

void PVSegmentedControl::paintEvent(QPaintEvent *event)
{
    // A tap changes the selection without telling anyone first: the images follow here.
    applyImages();
    OVSegmentedControl::paintEvent(event);
}

PVViewModeBarButtonItem::PVViewModeBarButtonItem(PVViewController *pdfController, QObject *parent) : PVBarButtonItem(pdfController, parent)
{
    setObjectName(QStringLiteral("PVViewModeBarButtonItem"));
    // Keeps the switch in step when the mode is changed from elsewhere. The segment itself is not
    // built here but on first use.
    if (pdfController)
        connect(pdfController, &PVViewController::viewModeChanged, this, [this] { updateBarButtonItem(); });
}

PVViewModeBarButtonItem::~PVViewModeBarButtonItem() = default;

bool PVViewModeBarButtonItem::isAvailable() const
{
    const PVViewController *reader = pdfController();
    return reader && reader->document() && reader->document()->isValid() && !reader->document()->isLocked();
}

PVSegmentedControl *PVViewModeBarButtonItem::viewModeSegment()
{
    // Building the segment is part of updateBarButtonItem, so the first request runs that, and
    // later ones return the same widget.
    if (!m_segment)
        updateBarButtonItem();
    return m_segment;
}

QWidgetAction *PVViewModeBarButtonItem::customViewAction()
{
    // Called for its effect: it makes sure that m_action exists before it is returned.
    viewModeSegment();
    return m_action;
}

void PVViewModeBarButtonItem::updateBarButtonItem()
{
    PVBarButtonItem::updateBarButtonItem();
    PVViewController *reader = pdfController();
    // Built once and then reused; m_segment is a QPointer, so it reads as null if the widget has
    // been deleted, and a new one is made.
    if (!m_segment) {
        auto *segment = new PVSegmentedControl;
        segment->setObjectName(QStringLiteral("PVViewModeSegment"));
        PVIconGenerator *icons = PVIconGenerator::sharedGenerator();
        const QColor shadow(0, 0, 0, 128);
        segment->insertSegmentWithImage(icons->iconForType(PVIconTypePage, QPointF(0, -1), shadow), 0);
        segment->insertSegmentWithImage(icons->iconForType(PVIconTypeThumbnails, QPointF(0, -1), shadow), 1);
        segment->setAccessibleName(PVLocalize(QStringLiteral("Page")) + QLatin1Char('/') + PVLocalize(QStringLiteral("Grid")));
        segment->setToolTip(PVLocalize(QStringLiteral("Page")) + QLatin1Char(' ') + QChar(0x2194) + QLatin1Char(' ') + PVLocalize(QStringLiteral("Grid")));
        // Setting the mode leads back here through viewModeChanged, but selectSegment reports no
        // change, so the exchange ends there. What is open is closed first, without animation,
        // before the view under it switches.
        connect(segment, &OVSegmentedControl::valueChanged, this, [this](int index) {
            PVBarButtonItem::dismissPopoverAnimated(false);
            if (PVViewController *owner = pdfController())
                owner->setViewMode(index == 0 ? PVViewMode::Document : PVViewMode::Thumbnails, true);
        });
        m_segment = segment;
        m_action = OVNavigationItem::barButtonItemWithCustomView(segment, nullptr);
        m_action->setParent(this);
    }
    if (reader) {
        // The mode's number is used directly as a segment index, so Document must be 0 and
        // Thumbnails 1, in the order the segments were inserted. Reordering either side breaks the
        // match.
        m_segment->selectSegment(int(reader->viewMode()));
        m_segment->setEnabled(reader->document() && reader->document()->isValid());
    }
    // Hiding follows isAvailable, which also asks that the document be unlocked, while the enabled
    // state above depends on validity alone.
    if (m_action)
        m_action->setVisible(isAvailable());
}
