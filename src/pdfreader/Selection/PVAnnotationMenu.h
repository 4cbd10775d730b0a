#pragma once

#include "pdf/Annotations/PVAnnotation.h"
#include "pdfreader/Views/PVMenuController.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPair>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QStringList>

class PVDocument;
class PVInkAnnotation;
class PVPageView;
class PVStampAnnotation;
class PVViewController;
class OVPopoverContentViewController;
class QWidget;

// The edit menus of a page: the menu over a selected annotation, its style submenus (colours,
// opacity, thickness, font size, alignment, line ends, highlight kind), and the create menu of a
// long press on empty page space (paste, free text, note, drawing, shapes, signature, stamp,
// image), with what their entries do. Every entry that changes an annotation edits it through
// copyAndDeleteOriginalIfNeeded and announces the change. Main thread only.
class PVAnnotationMenu
{
public:
    // ---- The menu of an annotation ----
    static PVMenuItemList menuItemsForAnnotation(PVPageView *pageView, const PVAnnotationRef &annotation);
    static PVMenuItemList styleItemsForAnnotation(PVPageView *pageView, const PVAnnotationRef &annotation);
    static void showMenuForAnnotation(PVPageView *pageView, const PVAnnotationRef &annotation, bool animated);
    // Replaces the items of the menu shown with those the block makes (nothing when it makes none).
    static void showSubmenu(PVPageView *pageView, const PVAnnotationRef &annotation, const std::function<void(PVMenuItemList &)> &populate);
    // The menu of the selected annotation while it shows, else the text selection's menu.
    static void showMenuIfSelected(PVPageView *pageView, bool animated);
    static bool isEditableType(PVPageView *pageView, const PVAnnotationRef &annotation);
    // The annotation the menus work on: the page view's selection, else the one whose menu was
    // shown last (annotations drawn into the page image have no view to select).
    static PVAnnotationRef menuAnnotation(PVPageView *pageView);
    static void setMenuAnnotation(PVPageView *pageView, const PVAnnotationRef &annotation);
    // The note editor of the annotation, over it; typing at once when asked.
    static void showNoteControllerForAnnotation(PVPageView *pageView, const PVAnnotationRef &annotation, bool showKeyboard);
    // The colour picker for the mark's stroke or fill colour and the font list of a free text,
    // over the mark; their answers go to the mark (PVPageViewPickerDelegate).
    static void showColorPickerForAnnotation(PVPageView *pageView, const PVAnnotationRef &annotation, bool fillColor);
    static void showFontPickerForAnnotation(PVPageView *pageView, const PVAnnotationRef &annotation);
    // What stays touchable while a popover of the page is open: nothing while the drawing toolbar
    // shows or a screen reader runs, else the reader's navigation screen (the reader without one).
    static QList<QWidget *> passthroughViewsForPopoverController(PVPageView *pageView);
    static QWidget *readerPassthroughView(PVViewController *reader);
    // The mark's rect in the reader's coordinates, where its popovers point.
    static QRectF rectForAnnotationInPDFView(PVPageView *pageView, const PVAnnotationRef &annotation);
    // Presents the screen over the mark (a popover on a tablet, a sheet otherwise) with a Done
    // button; whether it shows (it is freed when not).
    static bool presentOverAnnotation(PVPageView *pageView, const PVAnnotationRef &annotation, OVPopoverContentViewController *controller,
                                      const QList<QWidget *> &passthrough);
    // A tap on an annotation of the page (view coordinates) shows its menu; whether one was hit.
    static bool showMenuForAnnotationAtPoint(PVPageView *pageView, const QPointF &viewPoint);

    // ---- The create menu ----
    static PVMenuItemList menuItemsForNewAnnotationAtPoint(PVPageView *pageView, const QPointF &viewPoint);
    // Shows it at the point (view coordinates); whether it has entries.
    static bool showCreateMenuAtPoint(PVPageView *pageView, const QPointF &viewPoint);
    // What "Paste" puts on the page at the point: the clipboard's annotation, picture, address or
    // text, in that order; none (with a warning) for what may not go there.
    static PVAnnotationRef pasteAtPoint(PVPageView *pageView, const QPointF &viewPoint);
    static bool clipboardHasPasteableContent();

    // ---- Style options ----
    static QList<int> availableFontSizes() { return {10, 12, 14, 18, 22, 26, 30, 36, 48, 64}; }
    static QList<int> availableLineWidths() { return {1, 3, 6, 9, 12, 16, 25, 40}; }
    static QList<QPair<QString, QColor>> defaultColorOptionsForAnnotationType(quint64 type);
    static PVMenuItemList colorMenuItemsForAnnotation(PVPageView *pageView, const PVAnnotationRef &annotation, bool fillColor);
    static PVMenuItemList opacityMenuItemsForAnnotation(PVPageView *pageView, const PVAnnotationRef &annotation, const QColor &color);
    static PVMenuItemList thicknessMenuItemsForAnnotation(PVPageView *pageView, const PVAnnotationRef &annotation, const QList<int> &widths);
    static PVMenuItemList lineEndingMenuItemsForAnnotation(PVPageView *pageView, const PVAnnotationRef &annotation, int pointNumber);
    static PVMenuItemList highlightTypeMenuItemsForAnnotation(PVPageView *pageView, const PVAnnotationRef &annotation);
    static int availableHighlightAnnotationTypeCount(PVPageView *pageView);
    // Sets the property of the selected annotation (a fresh copy of a stored one, which becomes the
    // selection), announces it with the original, and shows the menu again.
    static PVAnnotationRef changeProperty(PVPageView *pageView, const QString &property, const QVariant &value);
    // The same without showing the menu again (a picker's answer: the picker stays over the page).
    static PVAnnotationRef editProperty(PVPageView *pageView, const QString &property, const QVariant &value);
    // The four most recent colours the crew chose, newest first.
    static QList<QColor> recentColors();
    static void addRecentColor(const QColor &color);

    // ---- Previews ----
    static QImage swatchImage(const QColor &color);
    static QImage thicknessImage(const QColor &color, double lineWidth);

    // ---- Placing new annotations ----
    // The box inside the page with 5 points to spare on each side: scaled down to fit first (the
    // page width less both margins, and the height likewise), then moved in.
    static QRectF rectInsidePage(const QRectF &box, const QRectF &pageRect, double margin = 5);
    // Centres the box on the view point (or the page for no point) and moves it inside the page.
    static QRectF centeredBox(PVPageView *pageView, const QSizeF &size, const std::optional<QPointF> &viewPoint);
    // Adds the annotation to the page, selects it and shows its menu.
    static void insertAnnotation(PVPageView *pageView, const PVAnnotationRef &annotation);
    // The sizes a picture is offered at: its own when its longer side is 800 or less (no choice),
    // else "Low Quality", "Medium Quality" (longer side over 1024) and "High Quality".
    struct QualityChoice
    {
        QString label;
        QSizeF size;
        QString title() const;
    };
    static QList<QualityChoice> imageQualityChoices(const QSizeF &pictureSize);
    // A stamp made from a picture, at a third of the size that fits the page, centred on the point.
    static std::shared_ptr<PVStampAnnotation> imageStamp(PVPageView *pageView, const QImage &picture, const std::optional<QPointF> &viewPoint);
    // A copy of the stamp picker's template: its suggested size, or 200 × 70, turned with the page.
    static std::shared_ptr<PVStampAnnotation> stampFromTemplate(PVPageView *pageView, const PVStampAnnotation &stamp,
                                                                const std::optional<QPointF> &viewPoint);
    // The drawn signature as ink on the page, its size times the factor.
    static std::shared_ptr<PVInkAnnotation> addSignature(PVPageView *pageView, const std::optional<QPointF> &viewPoint,
                                                         const QList<QList<QPointF>> &linesInPage, double lineWidth, double factor);
    // Opens the pad (or the stored signatures) for a signature at the point.
    // The stamp picker from the pressed point; the chosen stamp lands centred there.
    static void showStampPickerAtPoint(PVPageView *pageView, const QPointF &viewPoint);
    static void showNewSignatureMenuAtPoint(PVPageView *pageView, const QPointF &viewPoint);
    // Picks a picture from the album and places it at the point, offering the quality sizes.
    static void showNewImageMenuAtPoint(PVPageView *pageView, const QPointF &viewPoint);
    // Places a picked picture at the chosen size (the quality sheet's answer).
    static std::shared_ptr<PVStampAnnotation> insertImage(PVPageView *pageView, const QImage &picture, const QSizeF &size,
                                                          const std::optional<QPointF> &viewPoint);
};
