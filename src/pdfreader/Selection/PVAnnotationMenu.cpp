/*
 * Builds and shows the pop-up menus of the PDF reader's page: the menu of a mark already on the
 * page, its style submenus, and the menu that creates, pastes or signs something new. A tap goes
 * through a hit test to a list of entries, which the reader's delegate may change before the
 * shared PVMenuController shows them. The entries are blocks that run later, so they hold the page
 * weakly and look up the page's current mark when chosen. Edits go through editProperty, which may
 * swap the mark for a copy, posts the change and moves the selection on to the copy. Most new
 * marks are sized and centred by centeredBox, added to the document and then to the page view, and
 * selected last, because the menu that follows reads the selection.
 */
#include "pdfreader/Selection/PVAnnotationMenu.h"

#include "core/OVDeviceIdiom.h"
#include "pdf/Annotations/PVAnnotationKinds.h"
#include "pdf/Annotations/PVFileAnnotation.h"
#include "pdf/Annotations/PVFreeTextAnnotation.h"
#include "pdf/Annotations/PVInkAnnotation.h"
#include "pdf/Annotations/PVLineAnnotation.h"
#include "pdf/Annotations/PVSignatureStore.h"
#include "pdf/Annotations/PVStampAnnotation.h"
#include "pdf/Helper/PVColor.h"
#include "pdf/Helper/PVGeometry.h"
#include "pdf/Helper/PVUtilities.h"
#include "pdf/Model/PVStyleManager.h"
#include "pdf/PVDocument.h"
#include "pdf/PVGlobals.h"
#include "pdf/PVPageInfo.h"
#include "pdfreader/Annotations/PVFreeTextAnnotationView.h"
#include "pdfreader/ColorPicker/PVColorSelectionViewController.h"
#include "pdfreader/ColorPicker/PVSimplePageViewController.h"
#include "pdfreader/Controller/PVFontSelectorViewController.h"
#include "pdfreader/Controller/PVFilePreviewController.h"
#include "pdfreader/Controller/PVNoteAnnotationController.h"
#include "pdfreader/Controller/PVViewController.h"
#include "pdfreader/PVActionSheet.h"
#include "pdfreader/Toolbar/PVAnnotationToolbar.h"
#include "pdfreader/Toolbar/PVSignatureViewController.h"
#include "pdfreader/Toolbar/PVStampViewController.h"
#include "pdfreader/Views/PVPageView.h"
#include "pdfreader/Views/PVResizableView.h"
#include "pdfreader/Views/PVScrollView.h"
#include "pdfreader/Views/PVTextSelectionView.h"
#include "pdfreader/Selection/PVMenuImages.h"
#include "pdfreader/Selection/PVPageViewPickerDelegate.h"
#include "ui/OVNavigationController.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "ui/OVPhotoLibrary.h"
#include "ui/OVPopoverContentViewController.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTextEdit>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The clipboard's last colours chosen in these menus, newest first.
QList<QColor> &annotationMenuRecentColors()
{
    // Built on first use and shared by all pages until the program ends. Callers get a reference,
    // so addRecentColor edits this very list.
    static QList<QColor> colors;
    return colors;
}

// The untranslated key doubles as the identifier unless one is given, so an entry can be
// recognised whatever language its title is in. A null image picks the constructor without a
// picture, and keepColors then has no effect.
PVMenuItemRef annotationMenuItem(const QString &key, std::function<void()> block, const QString &identifier = QString(),
                                 const QImage &image = QImage(), bool keepColors = false)
{
    // Looked up once, when the entry is built; the block does not depend on the title.
    const QString title = PVLocalize(key);
    if (image.isNull())
        return std::make_shared<PVMenuItem>(title, std::move(block), identifier.isEmpty() ? key : identifier);
    return std::make_shared<PVMenuItem>(title, image, std::move(block), identifier.isEmpty() ? key : identifier, keepColors);
}

// The edited mark travels as the notification's value and the name of the changed property in its
// info. The original is added when there is one, so a listener can tell which mark a copy has
// replaced.
void annotationMenuPostChange(const PVAnnotationRef &edited, const PVAnnotationRef &original, const QString &property)
{
    QVariantMap info{{kPVAnnotationChangedNotificationKeyPathKey, QStringList{property}}};
    if (original)
        info.insert(kPVAnnotationChangedNotificationOriginalAnnotationKey, QVariant::fromValue(original));
    OVNotificationCenter::defaultCenter()->postNotificationWithValue(kPVAnnotationChangedNotification, QVariant::fromValue(edited), info);
}

// The stamp picker in a popover card, for stamps asked for from the page's create menu.
class AnnotationMenuStampHost : public OVPopoverContentViewController
{
public:
    // The picker is built first because its size becomes the popover's preferred size. As a child
    // widget of the host it is destroyed together with it.
    AnnotationMenuStampHost()
    {
        setObjectName(QStringLiteral("PVStampPickerPopover"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_picker = new PVStampViewController(this);
        layout->addWidget(m_picker);
        setTitleText(PVLocalize(QStringLiteral("Stamp")));
        setPreferredContentSize(m_picker->size());
    }
    // Still owned by the host: the pointer is good for as long as the host lives.
    PVStampViewController *picker() const { return m_picker; }

private:
    PVStampViewController *m_picker = nullptr;
};

// Whether the crew is typing into a text on this page (a free-text box being edited).
bool annotationMenuTypingInPage(PVPageView *pageView)
{
    // Two things must hold: the focus is in a text widget, and that widget lies somewhere below
    // the page's scroll view. isAncestorOf stays within one window, so typing in a separate window
    // does not count.
    QWidget *focus = QApplication::focusWidget();
    if (!focus || !pageView || !pageView->scrollView())
        return false;
    const bool text = qobject_cast<QLineEdit *>(focus) || qobject_cast<QTextEdit *>(focus) || qobject_cast<QPlainTextEdit *>(focus);
    return text && pageView->scrollView()->isAncestorOf(focus);
}

// Accepts null, so a block can pass its weak page pointer straight in and test just the reader
// that comes back.
PVViewController *annotationMenuReader(PVPageView *pageView)
{
    return pageView ? pageView->pdfController() : nullptr;
}

// The page rect the new annotations of the page view lie in.
QRectF annotationMenuPageRect(PVPageView *pageView)
{
    // An empty rect stands for a page view that is missing or has no page info yet.
    return pageView && pageView->pageInfo() ? pageView->pageInfo()->pageRect() : QRectF();
}

// In degrees; an unknown page counts as unrotated.
int annotationMenuRotation(PVPageView *pageView)
{
    return pageView && pageView->pageInfo() ? int(pageView->pageInfo()->pageRotation()) : 0;
}

// The page view must not be null here, since its bounds are read directly. The point is in the
// page view's own coordinates, before zoom.
QPointF annotationMenuPDFPoint(PVPageView *pageView, const QPointF &viewPoint)
{
    return PVConvertViewPointToPDFPoint(annotationMenuRotation(pageView), viewPoint, annotationMenuPageRect(pageView), pageView->bounds());
}

// Styles are remembered by type string. The style may overwrite what was set before this call, so
// a caller that insists on a value sets it again afterwards, as addSignature does with the line
// width.
void annotationMenuApplyLastStyle(PVAnnotation &annotation)
{
    if (const PVAnnotationStyleRef style = PVStyleManager::sharedStyleManager()->lastUsedStyleForKey(annotation.typeString()))
        style->applyStyleToAnnotation(annotation);
}

// The mark's rect in the page view, from the page view's own page (a fresh copy of a stored
// mark may not know its page yet).
QRectF annotationMenuViewRect(PVPageView *pageView, const PVAnnotationRef &annotation)
{
    // With empty bounds there is no scale to convert with, so the result is an empty rect, which
    // intersects nothing.
    if (!pageView || !annotation || !pageView->pageInfo() || pageView->bounds().isEmpty())
        return QRectF();
    // The result is in page view coordinates before zoom; callers that position a menu or popover
    // multiply it by the zoom scale themselves. It is normalized again because the page's y axis
    // and the view's run in opposite directions.
    const auto info = pageView->pageInfo();
    return PVConvertPDFRectToViewRect(int(info->pageRotation()), annotation->boundingBox().normalized(), info->pageRect(), pageView->bounds())
        .normalized();
}

// The items of a mark's menu (none for the create menu) as the reader's delegate would have them.
PVMenuItemList annotationMenuDelegateItems(PVPageView *pageView, const PVMenuItemList &items, const QRectF &target, const PVAnnotationRef &annotation)
{
    // An empty list skips the delegate, so it can change or drop entries but cannot bring up a
    // menu where none was due. Without a reader the entries pass through as they are.
    PVViewController *reader = annotationMenuReader(pageView);
    if (!reader || items.isEmpty())
        return items;
    return reader->delegateShouldShowMenuItemsForAnnotation(items, target, annotation, annotation ? annotation->boundingBox() : QRectF(), pageView);
}

// False as soon as one of the four numbers is NaN or infinite.
bool annotationMenuFinite(const QRectF &rect)
{
    return std::isfinite(rect.x()) && std::isfinite(rect.y()) && std::isfinite(rect.width()) && std::isfinite(rect.height());
}

// A quarter turn either way swaps the sides, so 150 x 80 on a page turned by 90 becomes 80 x 150;
// at 0 or 180 the size stays.
QSizeF annotationMenuTurned(const QSizeF &size, int rotation)
{
    return PVNormalizeRotation(rotation) % 180 == 90 ? size.transposed() : size;
}

// Draws a short sample line with the given line ending at the side it applies to: left for point
// 0, right otherwise. The mark itself is read for its colours but not changed.
QImage annotationMenuLineEndImage(const PVAnnotationRef &annotation, int value, int pointNumber)
{
    const double scale = PVScreenScale();
    QImage image(QSize(30, 30) * scale, QImage::Format_ARGB32_Premultiplied);
    // Set before the painter starts, so the drawing below is in points: at a screen scale of 2 the
    // image has 60 x 60 pixels but is still addressed as 30 x 30.
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = annotation->color().isValid() ? annotation->color() : QColor(Qt::black);
    // A dark colour gets a white card with a black frame behind it, so the sample stands out
    // whatever the menu's background is.
    if (PVColor::fromQColor(color).brightness() < 0.3) {
        painter.fillRect(QRectF(0, 0, 30, 30), Qt::white);
        painter.setPen(QPen(Qt::black, 1));
        // A pen of width 1 is centred on its path. Starting at 0.5 with a side of 29 makes the
        // frame cover exactly the outermost point of the image on each side.
        painter.drawRect(QRectF(0.5, 0.5, 29, 29));
    }
    PVLineAnnotation line;
    line.setColor(color);
    // Without a valid fill colour the sample line keeps its own default.
    if (annotation->fillColor().isValid())
        line.setFillColor(annotation->fillColor());
    line.setLineWidth(1.5);
    // The preview's line ends in the entry's decoration at its second point; drawn y up.
    if (pointNumber == 0) {
        // The decoration belongs to the second point, so for the start of a line the sample runs
        // from right to left and shows it at x = 6; for the end it runs left to right and shows it
        // at x = 24.
        line.setPoint1(QPointF(29, 15));
        line.setPoint2(QPointF(6, 15));
    } else {
        line.setPoint1(QPointF(1, 15));
        line.setPoint2(QPointF(24, 15));
    }
    line.setLineEnd2(value);
    // Together these two map y to 30 - y, turning the painter's downward axis into the upward one
    // that drawInContext expects. The line at y = 15 stays in the middle.
    painter.translate(0, 30);
    painter.scale(1, -1);
    line.drawInContext(painter);
    return image;
}

}

// ---- Kinds and editability ----

bool PVAnnotationMenu::isEditableType(PVPageView *pageView, const PVAnnotationRef &annotation)
{
    // Answers for the kind as a whole, by the document's list of type names. Whether this single
    // mark may be changed is a separate question, asked with isEditable in menuItemsForAnnotation.
    return pageView && pageView->document() && annotation && pageView->document()->editableAnnotationTypes().contains(annotation->typeString());
}

// Between 0 and 3. The type submenu needs at least 2, since with one kind there is nothing to
// switch to.
int PVAnnotationMenu::availableHighlightAnnotationTypeCount(PVPageView *pageView)
{
    if (!pageView || !pageView->document())
        return 0;
    const QStringList types = pageView->document()->editableAnnotationTypes();
    return int(types.contains(QStringLiteral("Highlight"))) + int(types.contains(QStringLiteral("Underline")))
           + int(types.contains(QStringLiteral("StrikeOut")));
}

// The page's selection comes first. Failing that, the mark last remembered on the page view is
// used, as long as it has not been deleted since.
PVAnnotationRef PVAnnotationMenu::menuAnnotation(PVPageView *pageView)
{
    if (!pageView)
        return nullptr;
    if (pageView->selectedAnnotation())
        return pageView->selectedAnnotation();
    const PVAnnotationRef shown = pageView->property("PVMenuAnnotation").value<PVAnnotationRef>();
    return shown && !shown->isDeleted() ? shown : nullptr;
}

// Keeps the remembered mark and the page's selection in step. Null clears both: an invalid
// QVariant removes the dynamic property.
void PVAnnotationMenu::setMenuAnnotation(PVPageView *pageView, const PVAnnotationRef &annotation)
{
    if (!pageView)
        return;
    pageView->setProperty("PVMenuAnnotation", annotation ? QVariant::fromValue(annotation) : QVariant());
    // A mark that is already selected is not selected again, so calling this repeatedly, as the
    // menu functions do, causes no further selection change.
    if (!annotation)
        pageView->setSelectedAnnotation(nullptr);
    else if (pageView->selectedAnnotation() != annotation)
        pageView->setSelectedAnnotation(annotation);
}

// Returns whether the tap was used up. True also covers a tap taken by the delegate, and one whose
// menu the delegate then emptied; false leaves the tap to the caller.
bool PVAnnotationMenu::showMenuForAnnotationAtPoint(PVPageView *pageView, const QPointF &viewPoint)
{
    if (!pageView || !pageView->document() || !pageView->pageInfo())
        return false;
    // Hit tests are done in page coordinates, so the tapped point is converted once, before the
    // loop.
    const QPointF pdf = annotationMenuPDFPoint(pageView, viewPoint);
    const QList<PVAnnotationRef> annotations =
        pageView->document()->annotationsForPage(pageView->page(), PVAnnotationTypeAll).value_or(QList<PVAnnotationRef>());
    // The topmost first.
    for (auto it = annotations.crbegin(); it != annotations.crend(); ++it) {
        // Deleted marks and links are passed over, as are marks the point misses. The search then
        // goes on to whatever lies beneath.
        const PVAnnotationRef &annotation = *it;
        if (!annotation || annotation->isDeleted() || annotation->type() == PVAnnotationTypeLink || !annotation->hitTest(pdf))
            continue;
        // A mark that has no entries to offer does not block the one below it. This is settled
        // before the delegate hears of the tap.
        if (menuItemsForAnnotation(pageView, annotation).isEmpty())
            continue;
        // The app's delegate may take the tap, or keep the mark from being selected.
        PVViewController *reader = annotationMenuReader(pageView);
        // The tap relative to the corner of the box with the smallest x and y, in page units: a
        // tap at (110, 215) on a box starting at (100, 200) is reported as (10, 15).
        const QPointF annotationPoint = pdf - annotation->boundingBox().normalized().topLeft();
        if (reader && reader->delegateDidTapOnAnnotation(annotation, annotationPoint, pageView->cachedAnnotationViewForAnnotation(annotation),
                                                         pageView, viewPoint))
            return true;
        // A refusal rules out this mark alone; the search goes on with the marks below.
        if (reader && !reader->delegateShouldSelectAnnotation(annotation, pageView))
            continue;
        // Selected before the delegate is told, so that its handler already finds the mark as the
        // page's selection. The menu comes last.
        setMenuAnnotation(pageView, annotation);
        if (reader)
            reader->delegateDidSelectAnnotation(annotation, pageView);
        showMenuForAnnotation(pageView, annotation, true);
        return true;
    }
    return false;
}

// ---- The menu of an annotation ----

PVMenuItemList PVAnnotationMenu::styleItemsForAnnotation(PVPageView *pageView, const PVAnnotationRef &annotation)
{
    PVMenuItemList items;
    // The entries outlive this call and the page view may be gone when one is chosen. The weak
    // pointer turns null then, and the blocks do nothing.
    const QPointer<PVPageView> page(pageView);
    // Makes an entry that opens a submenu. The list is built when the entry is chosen, so a colour
    // picked in the meantime already shows among the recent ones. The inner block may borrow make
    // by reference because showSubmenu runs it before returning.
    const auto submenu = [page, annotation](const QString &key, std::function<PVMenuItemList()> make) {
        return annotationMenuItem(key, [page, annotation, make] {
            if (page)
                showSubmenu(page, annotation, [&make](PVMenuItemList &list) { list = make(); });
        });
    };
    // These small factories capture by reference and are called within this function alone. The
    // blocks they hand to submenu capture by value, since those are kept.
    const auto color = [&] { return submenu(QStringLiteral("Color..."), [page, annotation] { return colorMenuItemsForAnnotation(page, annotation, false); }); };
    const auto fill = [&] { return submenu(QStringLiteral("Fill Color..."), [page, annotation] { return colorMenuItemsForAnnotation(page, annotation, true); }); };
    const auto opacity = [&] {
        // The colour is read when the submenu opens, not when the menu is built.
        return submenu(QStringLiteral("Opacity..."), [page, annotation] { return opacityMenuItemsForAnnotation(page, annotation, annotation->color()); });
    };
    const auto thickness = [&] {
        return submenu(QStringLiteral("Thickness..."), [page, annotation] { return thicknessMenuItemsForAnnotation(page, annotation, availableLineWidths()); });
    };
    const auto lineEnd = [&](int point) {
        return submenu(point == 0 ? QStringLiteral("Start...") : QStringLiteral("End..."),
                       [page, annotation, point] { return lineEndingMenuItemsForAnnotation(page, annotation, point); });
    };
    // The order in which entries are streamed is the order on screen, and it differs by kind.
    // Kinds without a case get no style entries, which also removes the style part from their
    // menu.
    switch (annotation->type()) {
    case PVAnnotationTypeHighlight:
        // Left out when the document allows fewer than two of the three text markings.
        if (availableHighlightAnnotationTypeCount(pageView) >= 2)
            items << submenu(QStringLiteral("Type..."), [page, annotation] { return highlightTypeMenuItemsForAnnotation(page, annotation); });
        items << color() << opacity();
        break;
    case PVAnnotationTypeFreeText: {
        items << color() << opacity() << fill();
        items << annotationMenuItem(QStringLiteral("Font..."), [page, annotation] {
            if (page)
                showFontPickerForAnnotation(page, annotation);
        });
        // Size entries pass the page and the size but not the mark: changeProperty edits the
        // page's current mark, which may by then be a copy that replaced the one this menu was
        // built for.
        const auto sizes = [page, annotation] {
            PVMenuItemList list;
            for (int size : availableFontSizes())
                list << std::make_shared<PVMenuItem>(PVLocalize(QStringLiteral("%1 pt")).arg(size), [page, size] {
                    if (page)
                        changeProperty(page, QStringLiteral("fontSize"), double(size));
                }, PVLocalize(QStringLiteral("%1 pt")).arg(size));
            return list;
        };
        items << submenu(QStringLiteral("Size..."), sizes);
        const auto alignments = [page] {
            PVMenuItemList list;
            // The position in this list is the value stored as the alignment: Left is 0, Center 1
            // and Right 2. Reordering the names would change what gets written.
            const QStringList names = {QStringLiteral("Left"), QStringLiteral("Center"), QStringLiteral("Right")};
            for (int i = 0; i < names.size(); ++i)
                list << annotationMenuItem(names.at(i), [page, i] {
                    if (page)
                        changeProperty(page, QStringLiteral("textAlignment"), i);
                }, names.at(i), PVMenuImages::imageNamed(QStringLiteral("ZAZUVEda.bundle/textAlignment%1").arg(names.at(i))));
            return list;
        };
        items << submenu(QStringLiteral("Alignment..."), alignments);
        break;
    }
    case PVAnnotationTypeInk: items << color() << opacity() << fill() << thickness(); break;
    case PVAnnotationTypeShape: items << color() << fill() << opacity() << thickness(); break;
    case PVAnnotationTypeLine: items << color() << opacity() << thickness() << lineEnd(0) << lineEnd(1) << fill(); break;
    case PVAnnotationTypePolygon:
        // Open and closed shapes share one annotation type and are told apart by the type string.
        // An open one has two ends, so it also offers Start and End.
        if (annotation->typeString() == QLatin1String("PolyLine"))
            items << color() << opacity() << thickness() << lineEnd(0) << lineEnd(1) << fill();
        else
            items << color() << opacity() << thickness() << fill();
        break;
    case PVAnnotationTypeNote: items << color() << opacity(); break;
    case PVAnnotationTypeCaret: items << color(); break;
    default: break;
    }
    return items;
}

PVMenuItemList PVAnnotationMenu::menuItemsForAnnotation(PVPageView *pageView, const PVAnnotationRef &annotation)
{
    PVMenuItemList items;
    if (!pageView || !annotation || annotation->isDeleted())
        return items;
    // There are two levels. editableType says the document allows this kind and is enough for Note
    // and Copy; editable also needs the mark's own consent and governs Edit, the style entries and
    // Remove.
    const bool editableType = isEditableType(pageView, annotation);
    const bool editable = editableType && annotation->isEditable();
    const quint64 type = annotation->type();
    const bool pad = OVIsPadIdiom();
    const QPointer<PVPageView> page(pageView);
    // Built once up front. A tablet puts these entries straight into the menu, while elsewhere
    // they are kept inside the block of a single Style entry.
    const PVMenuItemList style = editable ? styleItemsForAnnotation(pageView, annotation) : PVMenuItemList();
    // Editing happens in the mark's live view, so the block looks that view up when chosen and
    // does nothing if the page has none for this mark.
    if (type == PVAnnotationTypeFreeText && editable)
        items << annotationMenuItem(QStringLiteral("Edit"), [page, annotation] {
            if (page)
                if (auto *view = qobject_cast<PVFreeTextAnnotationView *>(page->cachedAnnotationViewForAnnotation(annotation)))
                    view->beginEditing();
        });
    if (!style.isEmpty()) {
        if (pad)
            items << style;
        else
            items << annotationMenuItem(QStringLiteral("Style..."), [page, annotation, style] {
                // The reference to the captured list is valid because showSubmenu fills its own
                // list before it returns.
                if (page)
                    showSubmenu(page, annotation, [&style](PVMenuItemList &list) { list = style; });
            });
    }
    if (type == PVAnnotationTypeFile) {
        // Offered even on a mark that may not be edited, provided it has a URL to show.
        const auto file = std::dynamic_pointer_cast<PVFileAnnotation>(annotation);
        if (file && !file->URL().isEmpty())
            items << annotationMenuItem(QStringLiteral("Preview File"), [page, file] {
                if (!page || !page->pdfController())
                    return;
                auto *preview = new PVFilePreviewController(page->pdfController());
                // Having the reader as parent ties the preview's lifetime to it, while the window
                // flag still makes it a window of its own. It deletes itself on closing.
                preview->setWindowFlag(Qt::Window);
                preview->setAttribute(Qt::WA_DeleteOnClose);
                preview->setPreviewURL(file->URL());
                preview->show();
            });
    }
    // A kind that cannot be edited still gets the entry when there is text to read. Free text is
    // left out, as its contents are the text in the box. The keyboard opens at once when the note
    // is still empty.
    if (type != PVAnnotationTypeFreeText && (editableType || !annotation->contents().isEmpty()))
        items << annotationMenuItem(QStringLiteral("Note..."), [page, annotation] {
            if (page)
                showNoteControllerForAnnotation(page, annotation, annotation->contents().isEmpty());
        });
    // Copying does not alter the mark, so the kind being allowed is enough. The block holds the
    // mark itself and works without the page.
    if (editableType && type != PVAnnotationTypeHighlight && type != PVAnnotationTypeNote)
        items << annotationMenuItem(QStringLiteral("Copy"), [annotation] { annotation->copyToClipboard(); });
    if (editable) {
        // Removes the mark that is current when the entry is chosen. A page that has gone gives a
        // null mark, so the early return also protects the uses of page further down.
        const auto remove = annotationMenuItem(QStringLiteral("Remove"), [page] {
            const PVAnnotationRef selected = menuAnnotation(page);
            if (!selected)
                return;
            // The mark is flagged first, so listeners to the notification already see it as
            // deleted. After that the selection is dropped and the page redrawn.
            selected->setDeleted(true);
            OVNotificationCenter::defaultCenter()->postNotificationWithValue(
                kPVAnnotationChangedNotification, QVariant::fromValue(selected),
                {{kPVAnnotationChangedNotificationKeyPathKey, QStringList{QStringLiteral("isDeleted")}}});
            setMenuAnnotation(page, nullptr);
            page->updateView();
        });
        // Last on a tablet or when it is the sole entry, otherwise second: Edit, Style..., Copy on
        // a phone becomes Edit, Remove, Style..., Copy. Inserting at index 1 needs at least one
        // entry, hence the test for an empty list.
        if (pad || items.isEmpty())
            items << remove;
        else
            items.insert(1, remove);
    }
    return items;
}

void PVAnnotationMenu::showNoteControllerForAnnotation(PVPageView *pageView, const PVAnnotationRef &annotation, bool showKeyboard)
{
    PVViewController *reader = annotationMenuReader(pageView);
    if (!reader || !annotation)
        return;
    // Selected before the editor opens, because the picker delegate is tied to the page and not to
    // this particular mark.
    setMenuAnnotation(pageView, annotation);
    auto *editor = new PVNoteAnnotationController(annotation, reader);
    editor->setDelegate(PVPageViewPickerDelegate::forPageView(pageView));
    // On false the editor has already been scheduled for deletion and must not be used again.
    if (!presentOverAnnotation(pageView, annotation, editor, passthroughViewsForPopoverController(pageView)))
        return;
    // Focus is given once the editor has been presented.
    if (showKeyboard)
        editor->textView()->setFocus();
}

void PVAnnotationMenu::showMenuForAnnotation(PVPageView *pageView, const PVAnnotationRef &annotation, bool animated)
{
    // Without page info there is no way to place the menu, so nothing is shown and the selection
    // stays as it was.
    if (!pageView || !annotation || !pageView->pageInfo())
        return;
    // No menu over a text being typed.
    if (annotationMenuTypingInPage(pageView))
        return;
    // On a tablet a note opens its editor in place of a menu.
    if (OVIsPadIdiom() && annotation->type() == PVAnnotationTypeNote) {
        // Any open menu goes first, so that it does not stay up beside the note editor.
        PVMenuController::sharedMenuController()->setMenuVisible(false, animated);
        showNoteControllerForAnnotation(pageView, annotation, false);
        return;
    }
    // A picker still open for another mark would answer to this one: it goes first.
    if (PVViewController *reader = annotationMenuReader(pageView); reader && reader->popoverController())
        reader->dismissPopoverAnimated(animated);
    PVMenuController *menu = PVMenuController::sharedMenuController();
    const QRectF inView = annotationMenuViewRect(pageView, annotation);
    // The rect is in unzoomed page view coordinates and the menu wants them zoomed: at zoom 2,
    // (10, 20) with size 30 x 40 becomes (20, 40) with size 60 x 80. A zoom of 0 or less counts as
    // 1.
    const double zoom = pageView->zoomScale() > 0 ? pageView->zoomScale() : 1;
    const QRectF target(inView.topLeft() * zoom, inView.size() * zoom);
    // The app's delegate has the last word on the entries.
    const PVMenuItemList items = annotationMenuDelegateItems(pageView, menuItemsForAnnotation(pageView, annotation), target, annotation);
    // With nothing to offer, a menu left from before is hidden and the selection is not touched.
    if (items.isEmpty()) {
        menu->setMenuVisible(false, animated);
        return;
    }
    // Selected before the menu appears, since the entries act on the page's current mark. Target
    // and entries are set before the menu is made visible.
    setMenuAnnotation(pageView, annotation);
    menu->setTargetRect(target, pageView);
    menu->setMenuItems(items);
    menu->setMenuVisible(true, animated);
}

// Runs populate at once and does not keep it, which lets callers capture their locals by
// reference.
void PVAnnotationMenu::showSubmenu(PVPageView *pageView, const PVAnnotationRef &annotation, const std::function<void(PVMenuItemList &)> &populate)
{
    PVMenuItemList items;
    populate(items);
    if (items.isEmpty() || !pageView)
        return;
    // The submenu takes the menu's place.
    PVMenuController *menu = PVMenuController::sharedMenuController();
    // The submenu stays where its parent is, so the delegate is given the open menu's frame as the
    // target. If no entry is left, the parent menu remains untouched.
    const PVMenuItemList shown = annotationMenuDelegateItems(pageView, items, menu->menuFrame(), annotation);
    if (shown.isEmpty())
        return;
    menu->setMenuItems(shown);
    menu->setMenuVisible(true, true);
}

// Brings the menu back after an edit or an insertion. A selected mark takes precedence over
// selected text, but only with a finite box that reaches into the visible part of the page.
void PVAnnotationMenu::showMenuIfSelected(PVPageView *pageView, bool animated)
{
    if (!pageView)
        return;
    const PVAnnotationRef selected = menuAnnotation(pageView);
    if (selected && annotationMenuFinite(selected->boundingBox())
        && annotationMenuViewRect(pageView, selected).intersects(pageView->visibleRect())) {
        showMenuForAnnotation(pageView, selected, animated);
        return;
    }
    if (PVTextSelectionView *selection = PVTextSelectionView::selectionViewForPageView(pageView, false); selection && selection->hasSelection())
        selection->updateMenuAnimated(animated);
}

// ---- Style options ----

QList<QPair<QString, QColor>> PVAnnotationMenu::defaultColorOptionsForAnnotationType(quint64 type)
{
    // Highlights have their own, mostly paler set, with Pink in place of White. The names serve
    // both as keys for translation and as identifiers of the entries.
    if (type == PVAnnotationTypeHighlight)
        return {{QStringLiteral("Yellow"), QColor::fromRgbF(0.99f, 0.93f, 0.55f)}, {QStringLiteral("Red"), QColor::fromRgbF(1, 0, 0)},
                {QStringLiteral("Green"), QColor::fromRgbF(0.81f, 0.96f, 0.65f)}, {QStringLiteral("Blue"), QColor::fromRgbF(0.76f, 0.87f, 1)},
                {QStringLiteral("Pink"), QColor::fromRgbF(1, 0.75f, 1)}, {QStringLiteral("Black"), QColor::fromRgbF(0, 0, 0)}};
    return {{QStringLiteral("White"), QColor(Qt::white)}, {QStringLiteral("Yellow"), QColor(Qt::yellow)},
            {QStringLiteral("Red"), QColor(Qt::red)},     {QStringLiteral("Green"), QColor(Qt::green)},
            {QStringLiteral("Blue"), QColor(Qt::blue)},   {QStringLiteral("Black"), QColor(Qt::black)}};
}

QList<QColor> PVAnnotationMenu::recentColors()
{
    // Menus show up to four, although addRecentColor keeps eight; mid copes with a shorter list.
    return annotationMenuRecentColors().mid(0, 4);
}

// Earlier occurrences are removed first, so choosing a colour again moves it to the front: red,
// blue plus blue gives blue, red. The oldest fall off beyond eight.
void PVAnnotationMenu::addRecentColor(const QColor &color)
{
    QList<QColor> &colors = annotationMenuRecentColors();
    colors.removeAll(color);
    colors.prepend(color);
    while (colors.size() > 8)
        colors.removeLast();
    // The toolbar takes over the colour too, so the next drawing can start from it.
    PVAnnotationToolbar::setLastUsedGlobalColor(color);
}

// Edits the property and puts the menu up again. Null means nothing was edited, and then the menu
// is not rebuilt either.
PVAnnotationRef PVAnnotationMenu::changeProperty(PVPageView *pageView, const QString &property, const QVariant &value)
{
    const PVAnnotationRef edited = editProperty(pageView, property, value);
    if (!edited)
        return nullptr;
    // After a change of line ending the mark's menu is shown without first checking that it is on
    // screen. Other changes go through showMenuIfSelected, which does check.
    if (property.startsWith(QLatin1String("lineEnd")))
        showMenuForAnnotation(pageView, edited, true);
    else
        showMenuIfSelected(pageView, true);
    return edited;
}

// Does the edit without touching the menu. It works on the page's current mark and returns the
// mark that now carries the value, which may be a different object from the one before.
PVAnnotationRef PVAnnotationMenu::editProperty(PVPageView *pageView, const QString &property, const QVariant &value)
{
    const PVAnnotationRef original = menuAnnotation(pageView);
    if (!original)
        return nullptr;
    if (property == QLatin1String("color") || property == QLatin1String("fillColor")) {
        const QColor current = property == QLatin1String("color") ? original->color() : original->fillColor();
        // Choosing the colour the mark already has ends here: no copy is made, nothing is marked
        // as changed and no notification goes out.
        if (current == value.value<QColor>())
            return nullptr;
    }
    // Depending on the mark, this gives the same object or a copy that takes its place. From here
    // on everything has to be written to edited, or the change could land on a mark that is no
    // longer in use.
    const PVAnnotationRef edited = original->copyAndDeleteOriginalIfNeeded();
    if (!edited)
        return nullptr;
    if (property == QLatin1String("highlightType")) {
        if (auto highlight = std::dynamic_pointer_cast<PVHighlightAnnotation>(edited))
            highlight->setHighlightType(value.toInt());
    } else if (property == QLatin1String("lineEnd1") || property == QLatin1String("lineEnd2")) {
        // Line endings exist on lines and on polygon marks, which include open polylines, so both
        // classes are tried in turn.
        const bool first = property == QLatin1String("lineEnd1");
        if (auto line = std::dynamic_pointer_cast<PVLineAnnotation>(edited))
            first ? line->setLineEnd1(value.toInt()) : line->setLineEnd2(value.toInt());
        else if (auto polygon = std::dynamic_pointer_cast<PVPolygonAnnotation>(edited))
            first ? polygon->setLineEnd1(value.toInt()) : polygon->setLineEnd2(value.toInt());
    } else if (property == QLatin1String("color")) {
        edited->setColor(value.value<QColor>());
    } else if (property == QLatin1String("fillColor")) {
        edited->setFillColor(value.value<QColor>());
    } else if (property == QLatin1String("alpha")) {
        edited->setAlpha(value.toDouble());
    } else if (property == QLatin1String("lineWidth")) {
        edited->setLineWidth(value.toDouble());
    } else if (auto freeText = std::dynamic_pointer_cast<PVFreeTextAnnotation>(edited); freeText && property == QLatin1String("fontSize")) {
        // freeText is declared in the condition of this branch and remains in scope for the
        // branches after it. On other kinds it is null, so these property names fall through to
        // the general setter.
        freeText->setFontSize(value.toDouble());
    } else if (freeText && property == QLatin1String("textAlignment")) {
        freeText->setTextAlignment(value.toInt());
    } else if (freeText && property == QLatin1String("fontName")) {
        freeText->setFontName(value.toString());
    } else {
        // Any other property name is handed on as a key.
        edited->setValueForKey(value, property);
    }
    // Set before the notification, so that listeners already find the mark in need of saving.
    edited->setDirty(true);
    annotationMenuPostChange(edited, original, property);
    // When a copy took over, the selection has to follow it; otherwise the next choice in the menu
    // would edit the replaced original.
    if (edited != original)
        setMenuAnnotation(pageView, edited);
    pageView->updateView();
    return edited;
}

PVMenuItemList PVAnnotationMenu::colorMenuItemsForAnnotation(PVPageView *pageView, const PVAnnotationRef &annotation, bool fillColor)
{
    PVMenuItemList items;
    const QPointer<PVPageView> page(pageView);
    const QString property = fillColor ? QStringLiteral("fillColor") : QStringLiteral("color");
    // Makes the block for one colour. The colour is remembered as recent even when the mark turns
    // out to have it already and the edit is skipped.
    const auto choose = [page, property](const QColor &color) {
        return [page, property, color] {
            if (!page)
                return;
            addRecentColor(color);
            changeProperty(page, property, color);
        };
    };
    QList<QPair<QString, QColor>> options = defaultColorOptionsForAnnotationType(annotation->type());
    // Only a fill can be absent, so Clear, a fully transparent colour, is offered first and for
    // fills alone.
    if (fillColor)
        options.prepend({QStringLiteral("Clear"), QColor(Qt::transparent)});
    for (const auto &[name, color] : options)
        items << annotationMenuItem(name, choose(color), name, swatchImage(color), true);
    // Recent colours are shared by all marks and by line and fill. They are named after the
    // closest known colour, so two may carry the same name and differ just in their swatch.
    for (const QColor &color : recentColors()) {
        const QString name = PVColor::fromQColor(color).closestAnnotationColorName();
        items << std::make_shared<PVMenuItem>(PVLocalize(name), swatchImage(color), choose(color), name, true);
    }
    // The mark is looked up when the entry is chosen, so the picker opens for the mark that is
    // current then. A null result is turned away by the picker function.
    items << annotationMenuItem(QStringLiteral("Custom..."), [page, fillColor] {
        if (page)
            showColorPickerForAnnotation(page, menuAnnotation(page), fillColor);
    });
    return items;
}

void PVAnnotationMenu::showColorPickerForAnnotation(PVPageView *pageView, const PVAnnotationRef &annotation, bool fillColor)
{
    if (!pageView || !pageView->pdfController() || !annotation)
        return;
    // The picker reports to a delegate tied to the page, so the mark it is meant for has to be the
    // page's current one.
    setMenuAnnotation(pageView, annotation);
    PVSimplePageViewController *picker =
        PVColorSelectionViewController::defaultColorPickerWithTitle(QString(), PVPageViewPickerDelegate::forPageView(pageView), fillColor);
    // Creating the picker can fail; this is logged and the mark stays selected.
    if (!picker) {
        PVLogError(QStringLiteral("Color picker can't be displayed. Is ZAZUVEda.bundle missing?"));
        return;
    }
    presentOverAnnotation(pageView, annotation, picker, passthroughViewsForPopoverController(pageView));
}

void PVAnnotationMenu::showFontPickerForAnnotation(PVPageView *pageView, const PVAnnotationRef &annotation)
{
    // The cast gives null for any mark that is not free text, and the function then does nothing.
    const auto freeText = std::dynamic_pointer_cast<PVFreeTextAnnotation>(annotation);
    PVViewController *reader = annotationMenuReader(pageView);
    if (!reader || !freeText)
        return;
    setMenuAnnotation(pageView, annotation);
    // Emptied as well as hidden, so that the old entries cannot reappear behind the font list.
    PVMenuController::sharedMenuController()->setMenuItems({});
    PVMenuController::sharedMenuController()->setMenuVisible(false, false);
    auto *picker = new PVFontSelectorViewController;
    const QFont current = freeText->defaultFont();
    // Preselects the font and size the box is using now, so the list opens at the current choice.
    picker->setSelectedFont(PVFontChoice{current.family(), freeText->fontName(), {}, freeText->defaultFontSize()});
    picker->setDelegate(PVPageViewPickerDelegate::forPageView(pageView));
    // The font list leaves the reader's bar usable whatever else is open.
    presentOverAnnotation(pageView, annotation, picker, {readerPassthroughView(reader)});
}

// Gives the navigation controller around the reader if there is one, as it holds the bar;
// otherwise the reader itself.
QWidget *PVAnnotationMenu::readerPassthroughView(PVViewController *reader)
{
    if (!reader)
        return nullptr;
    if (OVNavigationController *navigation = OVNavigationController::navigationControllerOf(reader))
        return navigation;
    return reader;
}

QList<QWidget *> PVAnnotationMenu::passthroughViewsForPopoverController(PVPageView *pageView)
{
    PVViewController *reader = annotationMenuReader(pageView);
    if (!reader)
        return {};
    // A drawing toolbar on screen or a screen reader running: the popover takes every touch.
    const PVAnnotationToolbar *toolbar = reader->findChild<PVAnnotationToolbar *>();
    // An empty list makes presentOverAnnotation leave the option out altogether.
    if ((toolbar && toolbar->isVisible()) || QAccessible::isActive())
        return {};
    return {readerPassthroughView(reader)};
}

// The mark's rect in reader coordinates, where popovers are anchored. Just the rect is scaled, not
// the page's origin: origin (50, 100), zoom 2 and a rect at (10, 20) of 30 x 40 give (70, 140)
// with size 60 x 80.
QRectF PVAnnotationMenu::rectForAnnotationInPDFView(PVPageView *pageView, const PVAnnotationRef &annotation)
{
    PVViewController *reader = annotationMenuReader(pageView);
    if (!reader || !annotation)
        return QRectF();
    const double zoom = pageView->zoomScale() > 0 ? pageView->zoomScale() : 1;
    const QRectF inView = annotationMenuViewRect(pageView, annotation);
    return QRectF(QPointF(pageView->mapTo(reader, QPoint(0, 0))) + inView.topLeft() * zoom, inView.size() * zoom);
}

// Anchors a controller at the mark. False means it is not on screen.
bool PVAnnotationMenu::presentOverAnnotation(PVPageView *pageView, const PVAnnotationRef &annotation, OVPopoverContentViewController *controller,
                                             const QList<QWidget *> &passthrough)
{
    PVViewController *reader = annotationMenuReader(pageView);
    if (!reader || !controller)
        return false;
    QVariantList views;
    // Null views are dropped, so callers may pass on the result of readerPassthroughView without
    // testing it.
    for (QWidget *view : passthrough)
        if (view)
            views << QVariant::fromValue(view);
    QVariantMap options{{QStringLiteral("PVPresentOptionRect"), rectForAnnotationInPDFView(pageView, annotation)}};
    if (!views.isEmpty())
        options.insert(QStringLiteral("PVPresentOptionPassthroughViews"), views);
    // From the mark's rect: the reader as sender (a widget sender would be taken for a bar button).
    if (!reader->presentViewControllerModalOrPopover(controller, true, true, true, reader, options)) {
        // Nothing took the controller over, so it is disposed of here. Callers must let go of
        // their pointer when they get false.
        controller->deleteLater();
        return false;
    }
    return true;
}

PVMenuItemList PVAnnotationMenu::opacityMenuItemsForAnnotation(PVPageView *pageView, const PVAnnotationRef &, const QColor &color)
{
    // The mark itself is not needed: the colour comes in as a parameter and the edit goes to the
    // page's current mark.
    PVMenuItemList items;
    const QPointer<PVPageView> page(pageView);
    for (int percent : {25, 50, 75, 100}) {
        const QString title = PVLocalize(QStringLiteral("%1 %")).arg(percent);
        QColor shown = color.isValid() ? color : QColor(Qt::black);
        // The swatch is drawn at the opacity it stands for: 25 gives an alpha of 0.25, and the
        // chequered ground of swatchImage shows through.
        shown.setAlphaF(percent * 0.01);
        items << std::make_shared<PVMenuItem>(title, swatchImage(shown), [page, percent] {
            if (page)
                changeProperty(page, QStringLiteral("alpha"), percent * 0.01);
        }, title, true);
    }
    return items;
}

PVMenuItemList PVAnnotationMenu::thicknessMenuItemsForAnnotation(PVPageView *pageView, const PVAnnotationRef &annotation, const QList<int> &widths)
{
    PVMenuItemList items;
    const QPointer<PVPageView> page(pageView);
    // The sample takes its colour from the mark as it is now, and the chosen width is stored as a
    // double.
    for (int width : widths) {
        const QString title = PVLocalize(QStringLiteral("%1 pt")).arg(width);
        items << std::make_shared<PVMenuItem>(title, thicknessImage(annotation->color(), width), [page, width] {
            if (page)
                changeProperty(page, QStringLiteral("lineWidth"), double(width));
        }, title, true);
    }
    return items;
}

PVMenuItemList PVAnnotationMenu::lineEndingMenuItemsForAnnotation(PVPageView *pageView, const PVAnnotationRef &annotation, int pointNumber)
{
    PVMenuItemList items;
    const QPointer<PVPageView> page(pageView);
    const QString property = pointNumber == 0 ? QStringLiteral("lineEnd1") : QStringLiteral("lineEnd2");
    // Walks the line ending values one by one, so it relies on them being consecutive from
    // PVLineEndTypeNone to PVLineEndTypeSlash. The value that is drawn is also the value that is
    // stored.
    for (int value = PVLineEndTypeNone; value <= PVLineEndTypeSlash; ++value) {
        const QString name = PVNameForLineEndType(value);
        items << std::make_shared<PVMenuItem>(PVLocalize(name), annotationMenuLineEndImage(annotation, value, pointNumber), [page, property, value] {
            if (page)
                changeProperty(page, property, value);
        }, name, true);
    }
    return items;
}

PVMenuItemList PVAnnotationMenu::highlightTypeMenuItemsForAnnotation(PVPageView *pageView, const PVAnnotationRef &annotation)
{
    PVMenuItemList items;
    const auto highlight = std::dynamic_pointer_cast<PVHighlightAnnotation>(annotation);
    // The same limit of two kinds that styleItemsForAnnotation applies, tested again because this
    // list is built later, when the submenu opens.
    if (!highlight || annotation->type() != PVAnnotationTypeHighlight || availableHighlightAnnotationTypeCount(pageView) < 2)
        return items;
    const QPointer<PVPageView> page(pageView);
    const QStringList types = pageView->document()->editableAnnotationTypes();
    // Document type name, title key and stored value. The first two are kept apart because
    // StrikeOut in the document is titled Strikeout in the menu.
    const QList<std::tuple<QString, QString, int>> kinds = {{QStringLiteral("Highlight"), QStringLiteral("Highlight"), PVHighlightAnnotation::Highlight},
                                                             {QStringLiteral("Underline"), QStringLiteral("Underline"), PVHighlightAnnotation::Underline},
                                                             {QStringLiteral("StrikeOut"), QStringLiteral("Strikeout"), PVHighlightAnnotation::StrikeOut}};
    for (const auto &[type, title, value] : kinds) {
        if (!types.contains(type))
            continue;
        const int kind = value;
        auto item = annotationMenuItem(title, [page, kind] {
            // The picture's name is the type in lower case, for instance strikeout.
            if (page)
                changeProperty(page, QStringLiteral("highlightType"), kind);
        }, title, PVMenuImages::imageNamed(QStringLiteral("ZAZUVEda.bundle/") + type.toLower()));
        // The kind the mark already has is listed but cannot be chosen.
        item->setEnabled(highlight->highlightType() != value);
        items << item;
    }
    return items;
}

// A square of 20 x 20 points, rendered at the screen's scale, with a black frame so that white and
// very pale colours keep a visible edge.
QImage PVAnnotationMenu::swatchImage(const QColor &color)
{
    const double scale = PVScreenScale();
    QImage image(QSize(20, 20) * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // Anything less than opaque is painted over a chequered ground of 10 point squares. Row 0
    // starts at x = 0 and row 1 at x = 10, so grey falls at the top left and bottom right.
    if (color.alphaF() < 1) {
        painter.fillRect(QRectF(0, 0, 20, 20), Qt::white);
        for (int row = 0; row < 2; ++row)
            for (double x = row % 2 ? 10 : 0; x < 20; x += 20)
                painter.fillRect(QRectF(x, row * 10, 10, 10), QColor(211, 211, 211));
    }
    painter.fillRect(QRectF(0, 0, 20, 20), color);
    painter.setPen(QPen(Qt::black, 1));
    painter.drawRect(QRectF(0.5, 0.5, 19, 19));
    return image;
}

QImage PVAnnotationMenu::thicknessImage(const QColor &color, double lineWidth)
{
    const double scale = PVScreenScale();
    QImage image(QSize(20, 20) * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // An invalid colour is drawn as black, which then gets the white card below because of its low
    // brightness.
    const QColor stroke = color.isValid() ? color : QColor(Qt::black);
    if (PVColor::fromQColor(stroke).brightness() < 0.3) {
        painter.fillRect(QRectF(0, 0, 20, 20), Qt::white);
        painter.setPen(QPen(Qt::black, 1));
        painter.drawRect(QRectF(0.5, 0.5, 19, 19));
    }
    // The sample is half the real width and at most 16: a width of 10 is drawn as 5, one of 40 as
    // 16. Flat caps keep the line exactly between x = 2 and x = 18 however thick it is.
    painter.setPen(QPen(stroke, std::min(lineWidth / 2, 16.0), Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(QPointF(2, 10), QPointF(18, 10));
    return image;
}

// ---- The create menu ----

bool PVAnnotationMenu::clipboardHasPasteableContent()
{
    // A quick test for whether to offer Paste. It does not ask what the document accepts, so
    // pasteAtPoint may still decline the content.
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        return false;
    return data->hasFormat(kPVAnnotationPasteboardType) || data->hasImage() || data->hasUrls() || !data->text().isEmpty();
}

PVMenuItemList PVAnnotationMenu::menuItemsForNewAnnotationAtPoint(PVPageView *pageView, const QPointF &point)
{
    PVMenuItemList items;
    if (!pageView || !pageView->document())
        return items;
    const QPointer<PVPageView> page(pageView);
    // The clipboard is read again when Paste is chosen, so what gets pasted is its content at that
    // time.
    if (clipboardHasPasteableContent())
        items << annotationMenuItem(QStringLiteral("Paste"), [page, point] {
            if (page)
                pasteAtPoint(page, point);
        });
    // Gives a block that starts one drawing mode. The toolbar is looked up when the block runs,
    // and one that already exists in the reader is reused.
    const auto tool = [page](quint32 mode) {
        return [page, mode] {
            PVViewController *reader = annotationMenuReader(page);
            if (!reader)
                return;
            PVAnnotationToolbar *toolbar = reader->findChild<PVAnnotationToolbar *>();
            // The bar comes for this one drawing and goes when it is done.
            if (!toolbar || !toolbar->isVisible()) {
                if (!toolbar)
                    toolbar = new PVAnnotationToolbar(reader, reader);
                toolbar->showToolbar();
                // Set just for a bar this block brought up. One that was already on screen is left
                // as it is and stays after the drawing.
                toolbar->setHideAfterDrawingDidFinish(true);
            }
            toolbar->showDrawingToolbarWithMode(mode);
        };
    };
    // Entries follow the order of the document's list; a type without a branch here adds nothing.
    for (const QString &type : pageView->document()->editableAnnotationTypes()) {
        if (type == QLatin1String("FreeText")) {
            items << annotationMenuItem(QStringLiteral("Free Text"), [page, point] {
                if (!page || !page->document())
                    return;
                auto box = std::make_shared<PVFreeTextAnnotation>();
                box->setRotation(annotationMenuRotation(page));
                annotationMenuApplyLastStyle(*box);
                const QPointF pdf = annotationMenuPDFPoint(page, point);
                // What counts here is the size, turned with the page: 150 x 80 becomes 80 x 150 on
                // a page rotated by 90. The next line takes this size and places it around the
                // pressed point.
                box->setBoundingBox(PVRotateRectAroundCenter(annotationMenuRotation(page), QRectF(pdf.x(), pdf.y() - 80, 150, 80)));
                box->setBoundingBox(centeredBox(page, box->boundingBox().size(), point));
                // The document gets the box first, then the page view. Only after the page has
                // updated can its view be looked up and put into editing.
                page->document()->addAnnotations({box}, page->page());
                page->addAnnotation(box, false);
                page->updateView();
                setMenuAnnotation(page, box);
                if (auto *view = qobject_cast<PVFreeTextAnnotationView *>(page->cachedAnnotationViewForAnnotation(box)))
                    view->beginEditing();
            }, QStringLiteral("Free Text"), PVMenuImages::imageNamed(QStringLiteral("ZAZUVEda.bundle/freetext")));
        } else if (type == QLatin1String("Text")) {
            items << annotationMenuItem(QStringLiteral("Note"), [page, point] {
                if (!page || !page->document())
                    return;
                auto note = std::make_shared<PVNoteAnnotation>();
                annotationMenuApplyLastStyle(*note);
                // A note has a fixed box of 32 x 32 page units, moved inwards when the point is
                // close to the edge.
                note->setBoundingBox(centeredBox(page, QSizeF(32, 32), point));
                // Added step by step and not through insertAnnotation, because that would finish
                // by showing the mark's menu, whereas here the note editor opens with the keyboard
                // ready.
                page->document()->addAnnotations({note}, page->page());
                page->addAnnotation(note, false);
                page->updateView();
                setMenuAnnotation(page, note);
                showNoteControllerForAnnotation(page, note, true);
            }, QStringLiteral("Note"), PVMenuImages::imageNamed(QStringLiteral("ZAZUVEda.bundle/newcomment")));
        } else if (type == QLatin1String("Ink")) {
            items << annotationMenuItem(QStringLiteral("Draw"), tool(PVAnnotationToolbar::ModeInk), QStringLiteral("Draw"),
                                        PVMenuImages::imageNamed(QStringLiteral("ZAZUVEda.bundle/sketch")));
        } else if (type == QLatin1String("Square")) {
            items << annotationMenuItem(QStringLiteral("Rectangle"), tool(PVAnnotationToolbar::ModeRectangle), QStringLiteral("Rectangle"),
                                        PVMenuImages::imageNamed(QStringLiteral("ZAZUVEda.bundle/rectangle")));
        } else if (type == QLatin1String("Circle")) {
            items << annotationMenuItem(QStringLiteral("Ellipse"), tool(PVAnnotationToolbar::ModeEllipse), QStringLiteral("Ellipse"),
                                        PVMenuImages::imageNamed(QStringLiteral("ZAZUVEda.bundle/ellipse")));
        } else if (type == QLatin1String("Line")) {
            items << annotationMenuItem(QStringLiteral("Line"), tool(PVAnnotationToolbar::ModeLine), QStringLiteral("Line"),
                                        PVMenuImages::imageNamed(QStringLiteral("ZAZUVEda.bundle/line")));
        } else if (type == QLatin1String("Signature")) {
            items << annotationMenuItem(QStringLiteral("Signature"), [page, point] {
                if (page)
                    showNewSignatureMenuAtPoint(page, point);
            }, QStringLiteral("Signature"), PVMenuImages::imageNamed(QStringLiteral("ZAZUVEda.bundle/signature")));
        } else if (type == QLatin1String("Stamp")) {
            items << annotationMenuItem(QStringLiteral("Stamp"), [page, point] {
                if (page)
                    showStampPickerAtPoint(page, point);
            }, QStringLiteral("Stamp"), PVMenuImages::imageNamed(QStringLiteral("ZAZUVEda.bundle/stamp")));
        } else if (type == QLatin1String("Image")) {
            items << annotationMenuItem(QStringLiteral("Image"), [page, point] {
                if (page)
                    showNewImageMenuAtPoint(page, point);
            }, QStringLiteral("Stamp"), PVMenuImages::imageNamed(QStringLiteral("ZAZUVEda.bundle/newimage")));
        }
    }
    return items;
}

bool PVAnnotationMenu::showCreateMenuAtPoint(PVPageView *pageView, const QPointF &viewPoint)
{
    PVMenuController *menu = PVMenuController::sharedMenuController();
    // A missing page view is allowed: it gives a zoom of 1 and no entries, so the menu is hidden
    // and the result is false.
    const double zoom = pageView && pageView->zoomScale() > 0 ? pageView->zoomScale() : 1;
    // The menu points at a target of 1 x 1 at the pressed spot, in zoomed coordinates.
    const QRectF target(viewPoint * zoom, QSizeF(1, 1));
    const PVMenuItemList items = annotationMenuDelegateItems(pageView, menuItemsForNewAnnotationAtPoint(pageView, viewPoint), target, nullptr);
    if (items.isEmpty()) {
        menu->setMenuVisible(false, true);
        return false;
    }
    menu->setTargetRect(target, pageView);
    menu->setMenuItems(items);
    menu->setMenuVisible(true, true);
    // Asks the menu itself, so the caller learns whether it really came up.
    return menu->isMenuVisible();
}

// Tries the reader's own annotation format first, then a picture, a link and plain text. The last
// three need their kind to be allowed in this document; if it is not, the next one gets its turn,
// so a copied link can still arrive as free text.
PVAnnotationRef PVAnnotationMenu::pasteAtPoint(PVPageView *pageView, const QPointF &viewPoint)
{
    if (!pageView || !pageView->document() || !pageView->pageInfo())
        return nullptr;
    const std::shared_ptr<PVDocument> document = pageView->document();
    const QStringList editable = document->editableAnnotationTypes();
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        return nullptr;
    const QString text = data->text();
    PVAnnotationRef annotation;
    // Data in the reader's own format settles the matter: if it cannot be used the paste ends here
    // and does not fall back to picture or text.
    if (data->hasFormat(kPVAnnotationPasteboardType)) {
        const QByteArray archive = data->data(kPVAnnotationPasteboardType);
        annotation = PVAnnotation::annotationFromPasteboardData(archive);
        // Only a kind this document may edit and write, with a box that is a place on a page.
        const bool usable = annotation && editable.contains(annotation->typeString()) && annotation->isEditable()
                            && annotationMenuFinite(annotation->boundingBox()) && !annotation->boundingBox().normalized().isEmpty()
                            && annotation->boundingBox().width() < 1e6 && annotation->boundingBox().height() < 1e6;
        if (!usable) {
            PVLogWarning(QStringLiteral("Clipboard contained invalid data: %1 bytes").arg(archive.size()));
            PVLogWarning(QStringLiteral("Deserialized with error: %1")
                             .arg(annotation ? QStringLiteral("the annotation cannot be placed on this page") : QStringLiteral("not an annotation")));
            return nullptr;
        }
        // The pasted mark is a new one on this page, so the index and the deleted state it was
        // copied with are reset.
        annotation->setIndexOnPage(-1);
        annotation->setDeleted(false);
        // A stamp's box is turned to suit a rotated page; other pasted kinds keep their box as
        // copied.
        if (annotation->type() == PVAnnotationTypeStamp && annotationMenuRotation(pageView) != 0)
            annotation->setBoundingBox(PVRotateRectAroundCenter(annotationMenuRotation(pageView), annotation->boundingBox()));
    } else if (data->hasImage() && editable.contains(QStringLiteral("Image"))) {
        const QImage image = qvariant_cast<QImage>(data->imageData());
        if (image.isNull())
            return nullptr;
        auto stamp = std::make_shared<PVStampAnnotation>();
        stamp->setImage(image);
        // From pixels to points: a picture of 200 x 100 pixels with a device ratio of 2 gets a box
        // of 100 x 50.
        const QSizeF points = QSizeF(image.size()) / (image.devicePixelRatio() > 0 ? image.devicePixelRatio() : 1);
        stamp->setBoundingBox(PVRotateRectAroundCenter(annotationMenuRotation(pageView), QRectF(QPointF(0, 0), points)));
        stamp->setSubject(QStringLiteral("Image Stamp"));
        stamp->setContents(text);
        annotation = stamp;
    } else if (data->hasUrls() && !data->urls().isEmpty() && editable.contains(QStringLiteral("Link"))) {
        auto link = std::make_shared<PVLinkAnnotation>();
        // If several URLs were copied the first one is used. Text that came along becomes the
        // link's contents, otherwise the URL does.
        const QUrl url = data->urls().first();
        link->setURL(url);
        link->setContents(text.isEmpty() ? url.toString() : text);
        link->setBoundingBox(QRectF(0, 0, 100, 50));
        annotation = link;
    } else if (!text.isEmpty() && editable.contains(QStringLiteral("FreeText"))) {
        auto box = std::make_shared<PVFreeTextAnnotation>();
        box->setContents(text);
        box->setBoundingBox(QRectF(0, 0, 200, 200));
        annotation = box;
    } else {
        return nullptr;
    }
    // Whichever branch made the mark, just the size of its box counts from here. The position is
    // the pasted point, corrected so that the box lies on the page.
    annotation->setBoundingBox(centeredBox(pageView, annotation->boundingBox().size(), viewPoint));
    annotation->setDirty(true);
    insertAnnotation(pageView, annotation);
    return annotation;
}

// ---- Placing ----

QRectF PVAnnotationMenu::rectInsidePage(const QRectF &input, const QRectF &pageRect, double margin)
{
    // Shrinks the box if it must and then moves it inside the margins. On a page of 600 x 800 with
    // margin 10 there is room for 580 x 780, so a box of 1160 x 400 is scaled by 0.5 to 580 x 200.
    QRectF box = input;
    const double width = pageRect.width() - 2 * margin;
    const double height = pageRect.height() - 2 * margin;
    // Too wide or too high: scaled down, its proportions kept, to lie between the margins.
    if (width > 0 && height > 0 && (box.width() > width || box.height() > height)) {
        const double scale = std::min(width / box.width(), height / box.height());
        // Rounded down, so that rounding cannot push a side past the room available.
        box.setSize(QSizeF(std::floor(box.width() * scale), std::floor(box.height() * scale)));
    }
    return PVPositionRectInBounds(box, pageRect, margin);
}

QRectF PVAnnotationMenu::centeredBox(PVPageView *pageView, const QSizeF &size, const std::optional<QPointF> &viewPoint)
{
    const QRectF pageRect = annotationMenuPageRect(pageView);
    QRectF box(QPointF(0, 0), size);
    // No point, one that is not finite or one with an x of 1e300 or more means the middle of the
    // page. A usable point is converted from page view to page coordinates first.
    if (viewPoint && std::isfinite(viewPoint->x()) && std::isfinite(viewPoint->y()) && viewPoint->x() < 1e300)
        box.moveCenter(annotationMenuPDFPoint(pageView, *viewPoint));
    else
        box = PVRectIntegral(QRectF(pageRect.center() - QPointF(size.width() / 2, size.height() / 2), size));
    // Applies to both cases, so even a box centred on the page is scaled down when it is too
    // large.
    return rectInsidePage(box, pageRect);
}

void PVAnnotationMenu::insertAnnotation(PVPageView *pageView, const PVAnnotationRef &annotation)
{
    // The mark, the page view and its document must all exist; callers check this beforehand.
    PVAssert(annotation && pageView && pageView->document(), QStringLiteral("annotation and document"));
    // An open picker is closed without animation, so it is already on its way out when the new
    // mark's menu appears.
    if (auto *reader = annotationMenuReader(pageView))
        reader->dismissPopoverAnimated(false);
    // The order matters: the document holds the mark before the page view shows it, and the
    // selection is set before showMenuIfSelected, which reads it.
    pageView->document()->addAnnotations({annotation}, pageView->page());
    pageView->addAnnotation(annotation, false);
    pageView->updateView();
    setMenuAnnotation(pageView, annotation);
    showMenuIfSelected(pageView, true);
}

QString PVAnnotationMenu::QualityChoice::title() const
{
    // Reads like Low Quality (800 x 600), with the label translated and the sizes shown without
    // decimals.
    return QStringLiteral("%1 (%2 x %3)").arg(PVLocalize(label)).arg(size.width(), 0, 'f', 0).arg(size.height(), 0, 'f', 0);
}

QList<PVAnnotationMenu::QualityChoice> PVAnnotationMenu::imageQualityChoices(const QSizeF &picture)
{
    const double longer = std::max(picture.width(), picture.height());
    // A picture whose longer side is at most 800 is not worth asking about. The empty list tells
    // the caller to insert it as it is.
    if (longer <= 800 || picture.isEmpty())
        return {};
    const bool landscape = picture.width() >= picture.height();
    // Fits the picture into a frame that is turned to portrait when the picture is. 900 x 600 in
    // 800 x 600 gives a scale of 0.889 and thus 800 x 533.
    const auto fitted = [&](QSizeF target) {
        if (!landscape)
            target.transpose();
        const double scale = std::min(target.width() / picture.width(), target.height() / picture.height());
        return QSizeF(std::round(picture.width() * scale), std::round(picture.height() * scale));
    };
    QList<QualityChoice> choices{{QStringLiteral("Low Quality"), fitted(QSizeF(800, 600))}};
    // Medium is left out when it would not be smaller than the original. So 900 x 600 offers Low
    // and High, while 4000 x 3000 offers 800 x 600, 1024 x 768 and its own size.
    if (longer > 1024)
        choices << QualityChoice{QStringLiteral("Medium Quality"), fitted(QSizeF(1024, 768))};
    choices << QualityChoice{QStringLiteral("High Quality"), picture};
    return choices;
}

// Builds the stamp and its box without adding it to the page, so insertImage can also use it just
// to work out a box.
std::shared_ptr<PVStampAnnotation> PVAnnotationMenu::imageStamp(PVPageView *pageView, const QImage &picture, const std::optional<QPointF> &viewPoint)
{
    if (!pageView || !pageView->pageInfo() || picture.isNull())
        return nullptr;
    auto stamp = std::make_shared<PVStampAnnotation>();
    stamp->setImage(picture);
    stamp->setSubject(QStringLiteral("Image Stamp"));
    const QSizeF size(picture.size());
    // A third of the scale that relates the picture to the page as it is seen, rotation included.
    // The stamp thus starts well short of filling the page.
    const double scale = PVScaleForSizeWithinSize(size, pageView->pageInfo()->rotatedPageRect().size()) / 3;
    const QRectF box = PVRotateRectAroundCenter(annotationMenuRotation(pageView), QRectF(0, 0, size.width() * scale, size.height() * scale));
    stamp->setBoundingBox(centeredBox(pageView, box.size(), viewPoint));
    return stamp;
}

std::shared_ptr<PVStampAnnotation> PVAnnotationMenu::insertImage(PVPageView *pageView, const QImage &picture, const QSizeF &size,
                                                                 const std::optional<QPointF> &viewPoint)
{
    QImage image = picture;
    // An empty size, or the picture's own, leaves the pixels untouched.
    if (!size.isEmpty() && size.toSize() != picture.size())
        // The quality sizes keep the picture's proportions already (each side rounded).
        image = picture.scaled(size.toSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Once this succeeds the full picture is known to be usable too, so the second imageStamp call
    // below gives a stamp and not null.
    auto stamp = imageStamp(pageView, image, viewPoint);
    if (!stamp)
        return nullptr;
    // The box is the one the full picture gives: a smaller picture only lowers its quality.
    stamp->setBoundingBox(imageStamp(pageView, picture, viewPoint)->boundingBox());
    annotationMenuApplyLastStyle(*stamp);
    // Marked as changed before it is added, so the new stamp counts as something to save.
    stamp->setDirty(true);
    insertAnnotation(pageView, stamp);
    return stamp;
}

void PVAnnotationMenu::showNewImageMenuAtPoint(PVPageView *pageView, const QPointF &viewPoint)
{
    PVViewController *reader = annotationMenuReader(pageView);
    if (!reader)
        return;
    const std::optional<OVPhotoLibrary::PickedImage> picked = OVPhotoLibrary::pickImage(reader);
    // Nothing picked, or a picture that could not be read: the page stays as it was.
    if (!picked || picked->image.isNull())
        return;
    const QImage picture = picked->image;
    const QList<QualityChoice> choices = imageQualityChoices(QSizeF(picture.size()));
    // Small pictures go in directly at their own size, without a question.
    if (choices.isEmpty()) {
        insertImage(pageView, picture, QSizeF(picture.size()), viewPoint);
        return;
    }
    const QPointer<PVPageView> page(pageView);
    auto *sheet = new PVActionSheet(QString(), reader);
    for (const QualityChoice &choice : choices) {
        // Copied out of the loop's list, because the button's block runs after that list is gone.
        // The picture is captured by value too, which is cheap as QImage shares its data.
        const QSizeF size = choice.size;
        sheet->addButtonWithTitle(choice.title(), 0, [page, picture, size, viewPoint] {
            if (page)
                insertImage(page, picture, size, viewPoint);
        });
    }
    // On a tablet a cancelled sheet keeps the picture at its own size; a phone inserts nothing.
    sheet->setCancelButtonWithTitle(PVLocalize(QStringLiteral("Cancel")), [page, picture, viewPoint] {
        if (page && OVIsPadIdiom())
            insertImage(page, picture, QSizeF(picture.size()), viewPoint);
    });
    sheet->presentActionSheetInViewController(reader, reader, QRectF());
}

std::shared_ptr<PVStampAnnotation> PVAnnotationMenu::stampFromTemplate(PVPageView *pageView, const PVStampAnnotation &stamp,
                                                                       const std::optional<QPointF> &viewPoint)
{
    if (!pageView || !pageView->pageInfo())
        return nullptr;
    // A fresh stamp is filled field by field, so the template in the picker stays unchanged and
    // can be placed again.
    auto placed = std::make_shared<PVStampAnnotation>();
    placed->setColor(stamp.color());
    placed->setSubject(stamp.subject());
    placed->setSubtext(stamp.subtext());
    placed->setImage(stamp.image());
    placed->setImageTransform(stamp.imageTransform());
    placed->setRotation(stamp.rotation());
    placed->setContents(stamp.contents());
    const QSizeF size = PVStampViewController::placedSizeForStamp(stamp);
    // The size comes from the picker's own rule and is turned with the page, so that the box fits
    // what is seen on a rotated page.
    placed->setBoundingBox(centeredBox(pageView, annotationMenuTurned(size, annotationMenuRotation(pageView)), viewPoint));
    annotationMenuApplyLastStyle(*placed);
    placed->setDirty(true);
    return placed;
}

// The lines are expected in page coordinates. Returns null, with nothing added, when there are no
// lines or they cover no area.
std::shared_ptr<PVInkAnnotation> PVAnnotationMenu::addSignature(PVPageView *pageView, const std::optional<QPointF> &viewPoint,
                                                                const QList<QList<QPointF>> &linesInPage, double lineWidth, double factor)
{
    if (!pageView || !pageView->document() || !pageView->pageInfo() || linesInPage.isEmpty())
        return nullptr;
    auto ink = std::make_shared<PVInkAnnotation>();
    ink->setColor(Qt::black);
    ink->setLineWidth(lineWidth);
    ink->setLines(linesInPage);
    // The extent takes the line width into account.
    const QRectF drawn = PVBoundingBoxFromPoints(linesInPage, lineWidth);
    if (drawn.isEmpty() || !annotationMenuFinite(drawn))
        return nullptr;
    // The box is first matched to the strokes as drawn, with the transform flag off. That gives
    // setBoundingBox below a true starting box when the signature gets its final size and place.
    ink->setBoundingBoxTransformLines(drawn, false);
    // The factor scales the drawn size: 200 x 80 with 0.5 is placed as 100 x 40. Zero, negative or
    // non-finite factors count as 1.
    const QSizeF size = drawn.size() * (factor > 0 && std::isfinite(factor) ? factor : 1);
    ink->setBoundingBox(centeredBox(pageView, size, viewPoint));
    annotationMenuApplyLastStyle(*ink);
    // Set a second time because the last used ink style may have changed it; a signature keeps the
    // width it was given.
    ink->setLineWidth(lineWidth);
    ink->setDirty(true);
    insertAnnotation(pageView, ink);
    return ink;
}

void PVAnnotationMenu::showStampPickerAtPoint(PVPageView *pageView, const QPointF &viewPoint)
{
    PVViewController *reader = annotationMenuReader(pageView);
    if (!reader)
        return;
    auto *host = new AnnotationMenuStampHost;
    PVStampViewController *picker = host->picker();
    const QPointer<PVPageView> page(pageView);
    // The blocks below run while the popover is open or closing, when reader, page and host may
    // each be gone; every one of them is checked before use.
    const QPointer<PVViewController> weakReader(reader);
    const QPointer<AnnotationMenuStampHost> weakHost(host);
    // Closes the popover through the reader if one is open. Otherwise the host is on screen as a
    // sheet and is closed directly, unless it no longer exists.
    const auto close = [weakReader, weakHost] {
        if (weakReader && weakReader->popoverController())
            weakReader->dismissPopoverAnimated(true);
        else if (weakHost)
            weakHost->close();
    };
    // The host is the context of the connection, so the block is dropped along with it. The picker
    // is closed even if no stamp could be placed.
    QObject::connect(picker, &PVStampViewController::stampSelected, host, [page, viewPoint, close](const PVStampAnnotationRef &stamp) {
        if (page && stamp)
            if (auto placed = stampFromTemplate(page, *stamp, viewPoint))
                insertAnnotation(page, placed);
        close();
    });
    QObject::connect(picker, &PVStampViewController::cancelled, host, close);
    // From the pressed point, as a popover on a tablet and a sheet elsewhere.
    const double zoom = pageView->zoomScale() > 0 ? pageView->zoomScale() : 1;
    // The pressed point in reader coordinates: the page view's origin there plus the point times
    // the zoom.
    const QRectF at(QPointF(pageView->mapTo(reader, QPoint(0, 0))) + viewPoint * zoom, QSizeF(1, 1));
    if (!reader->presentViewControllerModalOrPopover(host, true, false, true, reader, {{QStringLiteral("PVPresentOptionRect"), at}}))
        host->deleteLater();
}

void PVAnnotationMenu::showNewSignatureMenuAtPoint(PVPageView *pageView, const QPointF &viewPoint)
{
    PVViewController *reader = annotationMenuReader(pageView);
    if (!reader)
        return;
    PVSignatureStore *store = PVSignatureStore::sharedSignatureStore();
    const QPointer<PVPageView> page(pageView);
    // Opens the drawing pad for a new signature. Point and save flag travel in the pad's user info
    // and are read back when the drawing is finished.
    const auto openPad = [page, viewPoint](bool save, const QString &title) {
        PVViewController *host = annotationMenuReader(page);
        if (!host)
            return;
        auto *pad = new PVSignatureViewController(host->window());
        pad->setAttribute(Qt::WA_DeleteOnClose);
        pad->setWindowTitle(title);
        pad->setUserInfo({{QStringLiteral("PVSignatureControllerTargetPoint"), viewPoint}, {QStringLiteral("PVSignatureControllerShouldSave"), save}});
        // Covers the whole window: the pad is its child, so the window's own rect is the right
        // geometry.
        pad->setGeometry(host->window()->rect());
        QObject::connect(pad, &PVSignatureViewController::didSave, pad, [page, pad] {
            if (page && page->pageInfo()) {
                const auto info = page->pageInfo();
                QList<QList<QPointF>> lines;
                // The page rect serves both as the page and as the view bounds, so on an unrotated
                // page the strokes are flipped to the upward axis but keep their lengths. Where
                // they end up does not matter, since centeredBox places them anew.
                for (const QList<QPointF> &line : pad->lines())
                    lines << PVConvertViewPointArrayToPDFPoints(line, int(info->pageRotation()), info->pageRect(), info->pageRect());
                // Half the ratio of pad width to page view width: a pad 1000 wide over a page 500
                // wide gives 1, over a page 1000 wide 0.5. The page counts as at least 1 wide,
                // which rules out a division by zero.
                const double factor = pad->drawView()->width() / (2.0 * std::max(1.0, page->bounds().width()));
                const QPointF target = pad->userInfo().value(QStringLiteral("PVSignatureControllerTargetPoint")).toPointF();
                const auto placed = addSignature(page, target, lines, 2, factor);
                // Stored only if a signature was really placed, so an empty drawing does not get
                // into the store.
                if (placed && pad->userInfo().value(QStringLiteral("PVSignatureControllerShouldSave")).toBool())
                    PVSignatureStore::sharedSignatureStore()->addSignature(*placed);
            }
            pad->close();
        });
        QObject::connect(pad, &PVSignatureViewController::didCancel, pad, &QWidget::close);
        pad->show();
        pad->raise();
    };
    // With saving switched off there are no stored signatures to offer, so the pad opens at once
    // and its result is not kept.
    if (!store->isSignatureSavingEnabled()) {
        openPad(false, QString());
        return;
    }
    const auto mine = [page, viewPoint, openPad] {
        // Read when the choice is made. A store that gives no list is treated like an empty one.
        const QList<PVInkAnnotationRef> stored = PVSignatureStore::sharedSignatureStore()->signatures().value_or(QList<PVInkAnnotationRef>());
        PVViewController *host = annotationMenuReader(page);
        // With nothing to select from, the pad opens directly and the new signature is saved.
        if (stored.isEmpty() || !host) {
            openPad(true, QString());
            return;
        }
        auto *selector = new PVSignatureSelectorViewController(stored, host->window());
        selector->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(selector, &PVSignatureSelectorViewController::signatureSelected, selector, [page, viewPoint, selector](const PVInkAnnotationRef &signature) {
            // A stored signature is placed at its own size and line width, and is not stored a
            // second time.
            if (page && signature)
                addSignature(page, viewPoint, signature->lines(), signature->lineWidth(), 1);
            selector->close();
        });
        QObject::connect(selector, &PVSignatureSelectorViewController::willCreateNewSignature, selector, [selector, openPad] {
            // The selector is closed first so that it does not stay open over the pad.
            selector->close();
            openPad(true, QString());
        });
        selector->show();
    };
    // Without customer signatures there is just one possible choice, so the menu is skipped.
    if (!store->isCustomerSignatureFeatureEnabled()) {
        mine();
        return;
    }
    PVMenuController *menu = PVMenuController::sharedMenuController();
    const double zoom = pageView->zoomScale() > 0 ? pageView->zoomScale() : 1;
    menu->setTargetRect(QRectF(viewPoint * zoom, QSizeF(1, 1)), pageView);
    menu->setMenuItems({annotationMenuItem(QStringLiteral("My Signature"), mine),
                        annotationMenuItem(QStringLiteral("Customer Signature"), [openPad] {
                            // A customer's signature is placed on the page but not saved, so it
                            // does not turn up among the stored ones later.
                            openPad(false, PVLocalize(QStringLiteral("Customer Signature")));
                        })});
    menu->setMenuVisible(true, true);
}
