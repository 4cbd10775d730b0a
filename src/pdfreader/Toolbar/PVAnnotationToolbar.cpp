/*
 * Runs the bar of annotation tools that lies over the top of a PDF reader. A tool tap sets a mode
 * with selection views, opens the stamp popup, or starts drawing, which locks the reader, swaps
 * the bar's items and puts a drawing view on each visible page. Strokes stay in those views until
 * finishDrawing turns them into annotations, adds them to the document and queues a save. The
 * mode, the lock flag, the page-to-view map and an undo stack spanning the pages are shared state,
 * so the paths that end drawing must release the lock and clear the views together.
 */
#include "pdfreader/Toolbar/PVAnnotationToolbar.h"
#include "pdfreader/Controller/PVReaderHUD.h"
#include "pdfreader/Controller/PVReaderLocks.h"
#include "pdfreader/Selection/PVAnnotationMenu.h"

#include "core/OVDeviceIdiom.h"
#include "pdf/Annotations/PVAnnotationKinds.h"
#include "pdf/Annotations/PVInkAnnotation.h"
#include "pdf/Annotations/PVLineAnnotation.h"
#include "pdf/Model/PVStyleManager.h"
#include "pdf/PVDocument.h"
#include "pdf/PVDocumentProvider.h"
#include "pdf/PVGlobals.h"
#include "pdf/PVPageInfo.h"
#include "pdf/Annotations/PVStampAnnotation.h"
#include "pdf/Helper/PVGeometry.h"
#include "pdfreader/Controller/PVPopoverController.h"
#include "pdfreader/Controller/PVViewController.h"
#include "pdfreader/Toolbar/PVStampViewController.h"
#include "pdfreader/Views/PVPageView.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/logging/OVLog.h"

#include <QAction>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

namespace {

// A lower bound: placeOverParent takes the size hint's height where that is larger.
constexpr int kPVAnnotationToolbarHeight = 44;

// Serves as both the property name and the type key, since the recent colours belong to no single
// annotation type.
const QString kPVGlobalAnnotationColorKey = QStringLiteral("globalAnnotationColor");

// The default blue of new strokes.
QColor pvToolbarDefaultColor()
{
    return QColor::fromRgbF(0.121f, 0.35f, 1.0f, 1.0f);
}

// One tool of the bar. The type string is compared whole with the entries of
// editableAnnotationTypes, so "Text" does not pick up "FreeText"; it also becomes the action's
// object name and its entry in itemNames.
struct PVToolbarButtonRow
{
    const char *typeString;
    // Source text for PVLocalize, free to differ from the type string: "Square" is shown as
    // "Rectangle".
    const char *label;
    quint32 mode;
    // Left out altogether while the phone idiom is set.
    bool tabletOnly;
    // On the phone this row depends on how many buttons were accepted before it, so the order of
    // the editable types decides whether it appears.
    bool fewButtonsOnPhone;
};

// The buttons in the order a type string is matched.
const PVToolbarButtonRow kPVToolbarButtons[] = {
    {"Highlight", "Highlight", PVAnnotationToolbar::ModeHighlight, false, false},
    {"StrikeOut", "Strikeout", PVAnnotationToolbar::ModeStrikeOut, false, false},
    {"Underline", "Underline", PVAnnotationToolbar::ModeUnderline, false, false},
    {"FreeText", "Free Text", PVAnnotationToolbar::ModeFreeText, false, false},
    {"Text", "New Note", PVAnnotationToolbar::ModeNote, false, false},
    {"Ink", "Sketch", PVAnnotationToolbar::ModeInk, false, false},
    {"Square", "Rectangle", PVAnnotationToolbar::ModeRectangle, true, false},
    {"Circle", "Ellipse", PVAnnotationToolbar::ModeEllipse, true, false},
    {"Line", "Line", PVAnnotationToolbar::ModeLine, true, false},
    {"Signature", "Signature", PVAnnotationToolbar::ModeSignature, false, false},
    {"Stamp", "Stamp", PVAnnotationToolbar::ModeStamp, false, true},
    {"Image", "Image", PVAnnotationToolbar::ModeImage, false, true},
};

QAction *pvToolbarSpace(QObject *parent)
{
    auto *space = new QAction(parent);
    space->setSeparator(false);
    space->setProperty("pvFlexibleSpace", true);
    return space;
}

} // namespace

// ---- Colour button ------------------------------------------------------------------------------

PVColorButton::PVColorButton(QWidget *parent) : QWidget(parent)
{
    setFixedSize(m_diameter, m_diameter);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(PVLocalize(QStringLiteral("Color")));
}

void PVColorButton::setColor(const QColor &color)
{
    m_color = color;
    update();
}

// The fixed size has to follow the diameter, because paintEvent draws the circle from the widget's
// rectangle and not from the stored number.
void PVColorButton::setDiameter(int diameter)
{
    m_diameter = diameter;
    setFixedSize(diameter, diameter);
}

void PVColorButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette().color(QPalette::WindowText), 1));
    painter.setBrush(m_color);
    // The inset of 1 keeps the outline inside the widget: a pen 1 wide reaches half a unit beyond
    // the ellipse's edge and would be clipped at the full rectangle.
    painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
}

void PVColorButton::mousePressEvent(QMouseEvent *event)
{
    // Taken here, so the press goes no further up: over the reader it would close the sheet this
    // swatch toggles, before the release toggles it.
    event->accept();
}

// A click counts when the left button is let go over the swatch; dragging off before the release
// cancels it.
void PVColorButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

// ---- Toolbar ------------------------------------------------------------------------------------

PVAnnotationToolbar::PVAnnotationToolbar(PVViewController *pdfController, QWidget *parent)
    : QToolBar(parent ? parent : pdfController), m_pdfController(pdfController)
{
    setObjectName(QStringLiteral("PVAnnotationToolbar"));
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    // It covers the reader's bar: nothing of that may show through.
    setAutoFillBackground(true);
    // Must be known before updateToolbarButtons runs below, since it decides which tools are left
    // out.
    m_phoneIdiom = !OVIsPadIdiom();
    const QColor ink = lastUsedColorForAnnotationTypeString(QStringLiteral("Ink"));
    m_drawColor = ink.isValid() ? ink : pvToolbarDefaultColor();
    // The notification comes through the shared centre, so page views of other readers arrive here
    // too; didLoadPageView sorts them out. The token is kept for the destructor, as the callback
    // holds a bare pointer to this bar.
    m_pageViewObserver = OVNotificationCenter::defaultCenter()->addObserver(
        this, PVViewController::didLoadPageViewNotification(), [this](const OVNotification &notification) {
            if (auto *pageView = qobject_cast<PVPageView *>(notification.object))
                didLoadPageView(pageView);
        });
    // Lets eventFilter see the host's resizes and new children, which could otherwise leave the
    // bar too narrow or covered.
    if (parentWidget())
        parentWidget()->installEventFilter(this);
    // Comes before updateToolbarButtons, which looks into m_drawingItems and, through showItems,
    // dereferences m_strokeColorButton.
    buildDrawingBar();
    updateToolbarButtons();
    hide();
}

PVAnnotationToolbar::~PVAnnotationToolbar()
{
    // The observer goes first, so no page load can call into a bar that is being taken apart.
    OVNotificationCenter::defaultCenter()->removeObserver(m_pageViewObserver);
    removeDrawingViews();
    removeSelectionAnnotationViewAnimated(false);
    if (m_lockedReader)
        unlockReader();
}

// Tells which modes work through selection views over the pages. Stamp is absent because it uses
// its own popup, and the shape, line and ink tools because they use drawing views.
bool PVAnnotationToolbar::modeRequiresSelectionView(quint32 mode)
{
    return mode == ModeNote || mode == ModeFreeText || mode == ModeSignature || mode == ModeImage || isHighlightAnnotationMode(mode);
}

// Gives the key under which a mode's last colour and width are filed, matching the type strings of
// the button table. ModeNone and unknown values give an empty string.
QString PVAnnotationToolbar::annotationTypeStringForToolbarMode(quint32 mode)
{
    switch (mode) {
    case ModeNote: return QStringLiteral("Text");
    case ModeHighlight: return QStringLiteral("Highlight");
    case ModeStrikeOut: return QStringLiteral("StrikeOut");
    case ModeUnderline: return QStringLiteral("Underline");
    case ModeFreeText: return QStringLiteral("FreeText");
    case ModeInk: return QStringLiteral("Ink");
    case ModeRectangle: return QStringLiteral("Square");
    case ModeEllipse: return QStringLiteral("Circle");
    case ModeLine: return QStringLiteral("Line");
    case ModeSignature: return QStringLiteral("Signature");
    case ModeStamp: return QStringLiteral("Stamp");
    case ModeImage: return QStringLiteral("Image");
    default: return {};
    }
}

QStringList PVAnnotationToolbar::editableAnnotationTypes() const
{
    // A list set by the caller wins even when it is empty, which leaves a bar with just Done. The
    // document is asked only while no list has been set; without a document there are no types.
    if (m_editableAnnotationTypes)
        return *m_editableAnnotationTypes;
    return m_pdfController && m_pdfController->document() ? m_pdfController->document()->editableAnnotationTypes() : QStringList();
}

void PVAnnotationToolbar::setEditableAnnotationTypes(const QStringList &types)
{
    if (m_editableAnnotationTypes && *m_editableAnnotationTypes == types)
        return;
    m_editableAnnotationTypes = types;
    updateToolbarButtons();
}

void PVAnnotationToolbar::setPhoneIdiom(bool phone)
{
    if (phone == m_phoneIdiom)
        return;
    m_phoneIdiom = phone;
    updateToolbarButtons();
}

// Rebuilds the tool items from the editable types, in the order of that list. Types with no row in
// the table are passed over. Runs at construction and whenever the type list or the idiom changes.
void PVAnnotationToolbar::updateToolbarButtons()
{
    // Deleted later and not at once, because a rebuild may be reached from a slot of one of these
    // very actions. The drawing items are spared: they are built once and reused.
    for (QAction *action : std::as_const(m_originalItems))
        if (!m_drawingItems.contains(action))
            action->deleteLater();
    m_originalItems.clear();
    m_buttonForMode.clear();
    m_itemNames.clear();
    // The list starts with one space and each button adds itself and another space, so its size is
    // 1 + 2n for n buttons: three buttons make 7.
    QList<QAction *> items{pvToolbarSpace(this)};
    QStringList names{QStringLiteral("space")};
    for (const QString &type : editableAnnotationTypes()) {
        for (const PVToolbarButtonRow &row : kPVToolbarButtons) {
            if (type != QLatin1String(row.typeString))
                continue;
            if (m_phoneIdiom && row.tabletOnly)
                break;
            // On the phone, stamp and image only while fewer than three buttons precede them.
            if (m_phoneIdiom && row.fewButtonsOnPhone && items.size() >= 7)
                break;
            auto *button = new QAction(PVLocalize(QLatin1String(row.label)), this);
            button->setObjectName(QLatin1String(row.typeString));
            button->setCheckable(false);
            const quint32 mode = row.mode;
            connect(button, &QAction::triggered, this, [this, mode] {
                if (isDrawingMode(mode))
                    showDrawingToolbarWithMode(mode);
                else
                    toggleToolbarMode(mode);
                // The mode is looked at after the toggle: a first tap leaves it at ModeStamp and
                // opens the picker, a second tap has set it back to ModeNone and opens nothing.
                if (mode == ModeStamp && m_toolbarMode == ModeStamp)
                    showStampPicker();
            });
            items << button << pvToolbarSpace(this);
            names << QLatin1String(row.typeString) << QStringLiteral("space");
            m_buttonForMode.insert(mode, button);
            break;
        }
    }
    auto *done = new QAction(PVLocalize(QStringLiteral("Done")), this);
    done->setObjectName(QStringLiteral("Done"));
    connect(done, &QAction::triggered, this, [this] {
        // Leaving the mode first means hideToolbar finds no drawing mode and skips its own
        // clearing of a drawing.
        setToolbarMode(ModeNone);
        removeDrawingViews();
        hideToolbar();
    });
    items << done;
    names << QStringLiteral("Done");
    m_originalItems = items;
    m_itemNames = names;
    // During a drawing the bar keeps its drawing items; the rebuilt tools are stored and appear
    // when finishDrawing or hideToolbar shows m_originalItems.
    if (m_toolbarMode == ModeNone || !isDrawingMode(m_toolbarMode))
        showItems(m_originalItems);
}

QStringList PVAnnotationToolbar::itemNames() const
{
    return m_itemNames;
}

// Refills the bar from a list of actions, two kinds of which are placeholders: marked spaces
// become expanding widgets, and the colour item becomes the swatch itself, recognised by the
// action stored in its "pvAction" property.
void PVAnnotationToolbar::showItems(const QList<QAction *> &items)
{
    clear();
    for (QAction *item : items) {
        if (item->property("pvFlexibleSpace").toBool()) {
            auto *spacer = new QWidget(this);
            spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            addWidget(spacer);
        } else if (item == m_strokeColorButton->property("pvAction").value<QAction *>()) {
            addWidget(m_strokeColorButton);
        } else {
            addAction(item);
            // A finger's 44 points.
            if (QWidget *button = widgetForAction(item))
                button->setMinimumSize(44, 44);
        }
    }
}

// The single place where the mode changes. Setting the current mode again does nothing, so
// toolbarModeChanged is sent for real changes alone.
void PVAnnotationToolbar::setToolbarMode(quint32 mode)
{
    if (mode == m_toolbarMode)
        return;
    // Done while the old mode is still stored; closeStampPicker cuts the picker's connections, so
    // its closing does not come back here and reset the new mode.
    if (m_toolbarMode == ModeStamp)
        closeStampPicker();
    // Stored before the selection views are touched and the signal is sent, so code reached from
    // either reads the new mode.
    m_toolbarMode = mode;
    // Where a quit or a crash came with a tool chosen, the log says which.
    OVLog::info(QStringLiteral("Annotation bar mode: %1")
                    .arg(mode == ModeNone ? QStringLiteral("none") : annotationTypeStringForToolbarMode(mode)));
    // Also taken when going from one selection mode to another, such as note to highlight; the
    // views are removed when the new mode does not need them.
    if (modeRequiresSelectionView(mode))
        addSelectionAnnotationView();
    else if (!m_selectionViews.isEmpty())
        removeSelectionAnnotationViewAnimated(true);
    Q_EMIT toolbarModeChanged(mode);
}

// Choosing the active tool again switches it off: with highlight on, a highlight tap gives
// ModeNone, while an underline tap gives underline.
void PVAnnotationToolbar::toggleToolbarMode(quint32 mode)
{
    setToolbarMode(mode == m_toolbarMode ? quint32(ModeNone) : mode);
}

// ---- Showing ------------------------------------------------------------------------------------

void PVAnnotationToolbar::placeOverParent()
{
    QWidget *host = parentWidget();
    if (!host)
        return;
    setGeometry(0, 0, host->width(), std::max(kPVAnnotationToolbarHeight, sizeHint().height()));
    raise();
}

bool PVAnnotationToolbar::eventFilter(QObject *watched, QEvent *event)
{
    // The bar stays frontmost over the top of the reader whatever the reader lays out.
    if (watched == parentWidget() && isVisible() && (event->type() == QEvent::Resize || event->type() == QEvent::ChildAdded))
        QTimer::singleShot(0, this, [this] {
            if (isVisible())
                placeOverParent();
        });
    return QToolBar::eventFilter(watched, event);
}

void PVAnnotationToolbar::showToolbar()
{
    show();
    placeOverParent();
    OVLog::info(QStringLiteral("Annotation bar shown"));
}

// Ends whatever the bar has under way: drawing and selection views go and the lock is released
// before the optional save, and the signal comes last, when all of that is done.
void PVAnnotationToolbar::hideToolbar()
{
    hide();
    // A drawing under way is discarded; the reader takes taps again.
    if (isDrawingMode(m_toolbarMode)) {
        removeDrawingViews();
        showItems(m_originalItems);
    }
    if (!m_selectionViews.isEmpty())
        removeSelectionAnnotationViewAnimated(false);
    if (m_lockedReader)
        unlockReader();
    // A failure is the document's to report (the reader alerts), once.
    if (m_saveAfterToolbarHiding && m_pdfController && m_pdfController->document())
        m_pdfController->document()->saveChangedAnnotationsWithError();
    Q_EMIT annotationToolbarDidHide();
}

// For a reader about to close while the bar lives on. The lock has to end while the pointer is
// still set, because unlockReader with no controller merely clears its flag. Afterwards the null
// pointer makes the drawing and stamp methods return early.
void PVAnnotationToolbar::readerWillGo()
{
    closeStampPicker();
    removeDrawingViews();
    removeSelectionAnnotationViewAnimated(false);
    if (m_lockedReader) {
        OVLog::info(QStringLiteral("Reader closing in annotation mode %1: its lock ends first").arg(m_toolbarMode));
        unlockReader();
    }
    m_pdfController = nullptr;
}

// ---- Last-used values ---------------------------------------------------------------------------

QColor PVAnnotationToolbar::lastUsedColorForAnnotationTypeString(const QString &type)
{
    const QVariant value = PVStyleManager::sharedStyleManager()->lastUsedProperty(QStringLiteral("color"), type);
    // With nothing stored the variant does not convert and the result is an invalid colour, which
    // callers test before falling back to the default blue.
    return value.canConvert<QColor>() ? value.value<QColor>() : QColor();
}

// An invalid colour is stored as an empty variant, which the getter reads back as no colour.
void PVAnnotationToolbar::setLastUsedColor(const QColor &color, const QString &type)
{
    PVStyleManager::sharedStyleManager()->setLastUsedValue(color.isValid() ? QVariant(color) : QVariant(), QStringLiteral("color"), type);
}

double PVAnnotationToolbar::lastUsedLineWidthForAnnotationTypeString(const QString &type)
{
    const QVariant value = PVStyleManager::sharedStyleManager()->lastUsedProperty(QStringLiteral("lineWidth"), type);
    // Never below 3: a stored 1 gives 3, a stored 5 gives 5, and nothing stored gives 3.
    return std::max(3.0, value.isValid() ? value.toDouble() : 3.0);
}

void PVAnnotationToolbar::setLastUsedLineWidth(double width, const QString &type)
{
    PVStyleManager::sharedStyleManager()->setLastUsedValue(width, QStringLiteral("lineWidth"), type);
}

// Reads the recent colours, newest first, from a stored list of names; names that do not parse are
// dropped, and nothing stored gives an empty list.
QList<QColor> PVAnnotationToolbar::lastUsedGlobalColors()
{
    QList<QColor> colors;
    const QVariant stored = PVStyleManager::sharedStyleManager()->lastUsedProperty(kPVGlobalAnnotationColorKey, kPVGlobalAnnotationColorKey);
    for (const QString &name : stored.toStringList())
        if (const QColor color = QColor::fromString(name); color.isValid())
            colors << color;
    return colors;
}

void PVAnnotationToolbar::setLastUsedGlobalColor(const QColor &color)
{
    if (!color.isValid())
        return;
    QList<QColor> colors = lastUsedGlobalColors();
    const qsizetype at = colors.indexOf(color);
    if (at == 0)
        return;
    // A colour found further down moves to the front: with a, b, c stored, using c gives c, a, b.
    // One already in front returned above without a write.
    if (at > 0)
        colors.removeAt(at);
    colors.prepend(color);
    QStringList names;
    // The ARGB form keeps the opacity, which a plain name would lose: half-transparent red is
    // stored as "#80ff0000".
    for (const QColor &entry : std::as_const(colors))
        names << entry.name(QColor::HexArgb);
    PVStyleManager::sharedStyleManager()->setLastUsedValue(names, kPVGlobalAnnotationColorKey, kPVGlobalAnnotationColorKey);
}

// ---- Drawing ------------------------------------------------------------------------------------

void PVAnnotationToolbar::buildDrawingBar()
{
    m_cancelItem = new QAction(PVLocalize(QStringLiteral("Cancel")), this);
    m_cancelItem->setObjectName(QStringLiteral("Cancel"));
    connect(m_cancelItem, &QAction::triggered, this, &PVAnnotationToolbar::cancelDrawing);
    m_strokeColorButton = new PVColorButton(this);
    m_strokeColorButton->setDiameter(33);
    auto *colorItem = new QAction(this);
    // Ties the swatch to its placeholder action, so showItems can tell where in the list the
    // swatch belongs.
    m_strokeColorButton->setProperty("pvAction", QVariant::fromValue(colorItem));
    m_strokeColorButton->hide();
    connect(m_strokeColorButton, &PVColorButton::clicked, this, &PVAnnotationToolbar::selectStrokeColor);
    m_undoItem = new QAction(PVLocalize(QStringLiteral("Undo")), this);
    m_undoItem->setObjectName(QStringLiteral("Undo"));
    m_undoItem->setEnabled(false);
    connect(m_undoItem, &QAction::triggered, this, &PVAnnotationToolbar::undoDrawing);
    m_redoItem = new QAction(PVLocalize(QStringLiteral("Redo")), this);
    m_redoItem->setObjectName(QStringLiteral("Redo"));
    m_redoItem->setEnabled(false);
    connect(m_redoItem, &QAction::triggered, this, &PVAnnotationToolbar::redoDrawing);
    m_doneDrawingItem = new QAction(PVLocalize(QStringLiteral("Done")), this);
    m_doneDrawingItem->setObjectName(QStringLiteral("DoneDrawing"));
    connect(m_doneDrawingItem, &QAction::triggered, this, &PVAnnotationToolbar::doneDrawing);
    m_drawingItems = {m_cancelItem, pvToolbarSpace(this), colorItem, pvToolbarSpace(this), m_undoItem, m_redoItem, pvToolbarSpace(this),
                      m_doneDrawingItem};
}

// Keeps four things in step: the colour for drawing views made later, the swatch, the views
// already open, and the value finishDrawing files as last used.
void PVAnnotationToolbar::setDrawColor(const QColor &color)
{
    m_drawColor = color;
    m_strokeColorButton->setColor(color);
    for (const QPointer<PVDrawView> &view : std::as_const(m_drawViews))
        if (view)
            view->setStrokeColor(color);
}

void PVAnnotationToolbar::selectStrokeColor()
{
    if (!m_pdfController)
        return;
    // The swatch toggles the sheet.
    if (PVPopoverController *shown = m_pdfController->popoverController();
        shown && m_styleViewController && shown->isPopoverVisible() && shown->isAncestorOf(m_styleViewController)) {
        m_pdfController->dismissPopoverAnimated(true);
        return;
    }
    // The style sheet edits an annotation, so the drawing settings are lent to a temporary one. It
    // is not added to the document; annotationStyleControllerDidChangeProperty copies its values
    // back after each change.
    m_styleAnnotation = std::make_shared<PVInkAnnotation>();
    m_styleAnnotation->setColor(m_drawColor);
    m_styleAnnotation->setAlpha(m_drawColor.alphaF());
    m_styleAnnotation->setLineWidth(m_lineWidth);
    auto *sheet = new PVAnnotationStyleViewController(m_styleAnnotation, this);
    sheet->setShowPreviewArea(true);
    sheet->setLastUsedColors(lastUsedGlobalColors());
    auto *host = new PVNavigationPopoverContent(sheet);
    m_styleViewController = sheet;
    const QVariantMap options{{QStringLiteral("PVPresentOptionAllowedPopoverArrowDirections"), 3},
                              {QStringLiteral("PVPresentOptionAlwaysPopover"), false}};
    QWidget *shown = m_pdfController->presentViewControllerModalOrPopover(host, true, true, true, m_strokeColorButton, options);
    // The host is made without a parent, so someone must free it: the popover's dismissal does so
    // when one was shown, and the branch below when nothing could be presented.
    if (auto *popover = qobject_cast<PVPopoverController *>(shown)) {
        popover->addPassthroughView(this);
        // The sheet is made for one showing: it goes once handed back.
        connect(popover, &PVPopoverController::didDismiss, host, &QObject::deleteLater);
    } else if (!shown) {
        host->deleteLater();
    }
}

// Which property changed does not matter: width and colour are both read from the temporary
// annotation and passed to the open drawing views.
void PVAnnotationToolbar::annotationStyleControllerDidChangeProperty(PVAnnotationStyleViewController *controller, const QString &property)
{
    Q_UNUSED(property);
    const PVAnnotationRef &annotation = controller->annotation();
    if (!annotation)
        return;
    setLineWidth(annotation->lineWidth());
    setDrawColor(annotation->colorWithAlpha());
}

void PVAnnotationToolbar::setLineWidth(double width)
{
    m_lineWidth = width;
    for (const QPointer<PVDrawView> &view : std::as_const(m_drawViews))
        if (view)
            view->setLineWidth(width);
}

// Enters drawing. The type, colour and width are settled first because updateDrawingViews copies
// them into each view it makes; the lock comes after the mode is set.
void PVAnnotationToolbar::showDrawingToolbarWithMode(quint32 mode)
{
    if (!isDrawingMode(mode) || !m_pdfController)
        return;
    // True only when the controls were visible and agreed to hide, so finishDrawing brings back
    // just what was hidden here.
    m_didHideHUDBeforeDrawing = m_pdfController->hud()->isHUDVisible() && m_pdfController->hud()->hideControlsAnimated(true);
    // Remembered so that unlockReader can put the reader's own tap handling back as it was.
    m_origInternalTapGesturesEnabled = m_pdfController->documentController()->internalTapGesturesEnabled();
    m_pdfController->documentController()->setInternalTapGesturesEnabled(false);
    // Stays 0 for ink and lines. Rectangle sets 1 and ellipse 2, both under the one shape
    // annotation type.
    m_shapeType = 0;
    switch (mode) {
    case ModeInk: m_annotationType = PVAnnotationTypeInk; break;
    case ModeRectangle: m_annotationType = PVAnnotationTypeShape; m_shapeType = 1; break;
    case ModeEllipse: m_annotationType = PVAnnotationTypeShape; m_shapeType = 2; break;
    default: m_annotationType = PVAnnotationTypeLine; break;
    }
    const QString type = annotationTypeStringForToolbarMode(mode);
    const QColor last = lastUsedColorForAnnotationTypeString(type);
    m_drawColor = last.isValid() ? last : pvToolbarDefaultColor();
    m_lineWidth = lastUsedLineWidthForAnnotationTypeString(type);
    m_strokeColorButton->setColor(m_drawColor);
    m_strokeColorButton->show();
    showItems(m_drawingItems);
    updateDrawingViews();
    setToolbarMode(mode);
    // The flag pairs each lock with one unlock, so a second entry while locked does not lock
    // again.
    if (!m_lockedReader) {
        m_pdfController->locks()->lockController();
        m_lockedReader = true;
        if (m_allowTwoFingerScrollPanDuringLock)
            m_pdfController->documentController()->setTwoFingerScrollModeEnabled(true);
    }
    updateDrawingToolbar();
}

// Brings the map of drawing views, keyed by page, in line with the visible pages. Called when
// drawing starts and again for each page view loaded meanwhile. Views of pages scrolled out of
// sight stay in the map, so their strokes are still there to be saved.
void PVAnnotationToolbar::updateDrawingViews()
{
    if (!m_pdfController)
        return;
    for (PVPageView *pageView : m_pdfController->visiblePageViews()) {
        if (!pageView || !pageView->document())
            continue;
        const quint64 page = pageView->page();
        // Null for a page not met before, and also when the earlier drawing view was destroyed
        // along with its parent; both cases get a new view below.
        PVDrawView *view = m_drawViews.value(page);
        if (view) {
            // The reader may show the page in another view now: the strokes go along.
            if (view->parentWidget() != pageView) {
                view->setParent(pageView);
                view->setGeometry(pageView->rect());
                view->show();
            }
            view->raise();
            continue;
        }
        view = new PVDrawView(pageView);
        // The view covers the page view exactly, because finishDrawing later uses its size to
        // convert the points to page coordinates.
        view->setGeometry(pageView->rect());
        view->setStrokeColor(m_drawColor);
        view->setLineWidth(m_lineWidth);
        view->setZoomScale(pageView->zoomScale());
        view->setScale(pageView->scaleForPageView());
        view->setAnnotationType(m_annotationType);
        view->setShapeType(m_shapeType);
        connect(view, &PVDrawView::drawViewDidChange, this, [this](PVDrawView *changed, const PVDrawActionRef &) { drawViewDidChange(changed); });
        view->setTwoFingerPanEnabled(m_allowTwoFingerScrollPanDuringLock);
        connect(view, &PVDrawView::twoFingerPanned, this, [this](Qt::GestureState state, const QPointF &delta) {
            if (m_pdfController)
                m_pdfController->locks()->panPagesWithTwoFingers(state, delta);
        });
        view->show();
        view->raise();
        m_drawViews.insert(page, view);
    }
}

void PVAnnotationToolbar::didLoadPageView(PVPageView *pageView)
{
    // The controller comparison keeps out page views that belong to another reader.
    if (isDrawingMode(m_toolbarMode) && m_pdfController && pageView->pdfController() == m_pdfController)
        updateDrawingViews();
    if (!m_selectionViews.isEmpty() && m_pdfController && pageView->pdfController() == m_pdfController)
        updateSelectionViewsAnimated(false);
}

// Records each stroke as one entry naming its view, so undo follows the order of drawing across
// pages. Strokes on pages 1, 1 and 2 give v1, v1, v2 at position 3. After two undos the position
// is 1; a new stroke on page 2 then cuts the stack to v1 and appends, giving v1, v2 at position 2.
void PVAnnotationToolbar::drawViewDidChange(PVDrawView *view)
{
    // Changes caused by undoDrawing and redoDrawing are not new strokes: those methods move the
    // position themselves, and recording them would cut off the redo entries.
    if (!m_isDoingUndoRedo) {
        // A new stroke after undoing: what was undone can no longer be redone, on any page.
        if (m_drawViewUndoStackPosition < m_drawViewUndoStack.size()) {
            m_drawViewUndoStack.resize(m_drawViewUndoStackPosition);
            for (const QPointer<PVDrawView> &other : std::as_const(m_drawViews))
                if (other)
                    other->clearRedo();
        }
        m_drawViewUndoStack << view;
        m_drawViewUndoStackPosition = m_drawViewUndoStack.size();
    }
    updateDrawingToolbar();
}

// The position counts the strokes in force, so the entry just below it is the next to undo and the
// entry at it is the next to redo. At either end of the stack there is no view and the result is
// null.
PVDrawView *PVAnnotationToolbar::currentUndoDrawView() const
{
    return m_drawViewUndoStackPosition > 0 ? m_drawViewUndoStack.value(m_drawViewUndoStackPosition - 1).data() : nullptr;
}

PVDrawView *PVAnnotationToolbar::currentRedoDrawView() const
{
    return m_drawViewUndoStackPosition < m_drawViewUndoStack.size() ? m_drawViewUndoStack.value(m_drawViewUndoStackPosition).data() : nullptr;
}

bool PVAnnotationToolbar::undoDrawing()
{
    m_isDoingUndoRedo = true;
    PVDrawView *view = currentUndoDrawView();
    const bool done = view && view->undo();
    // The position moves only when the view really took a stroke back, which keeps it matched to
    // what the views show.
    if (done)
        --m_drawViewUndoStackPosition;
    updateDrawingToolbar();
    m_isDoingUndoRedo = false;
    return done;
}

bool PVAnnotationToolbar::redoDrawing()
{
    m_isDoingUndoRedo = true;
    PVDrawView *view = currentRedoDrawView();
    const bool done = view && view->redo();
    if (done)
        ++m_drawViewUndoStackPosition;
    updateDrawingToolbar();
    m_isDoingUndoRedo = false;
    return done;
}

void PVAnnotationToolbar::updateDrawingToolbar()
{
    PVDrawView *undo = currentUndoDrawView();
    PVDrawView *redo = currentRedoDrawView();
    m_undoItem->setEnabled(undo && undo->canUndo());
    m_redoItem->setEnabled(redo && redo->canRedo());
}

// Gives the reader back: releases the lock, ends two-finger scrolling where it was switched on,
// and restores the saved tap setting. Called without a lock it logs a warning and still restores
// that setting.
void PVAnnotationToolbar::unlockReader()
{
    if (!m_pdfController) {
        m_lockedReader = false;
        return;
    }
    if (m_lockedReader) {
        m_pdfController->locks()->unlockController();
        m_lockedReader = false;
        if (m_allowTwoFingerScrollPanDuringLock)
            m_pdfController->documentController()->setTwoFingerScrollModeEnabled(false);
    } else {
        PVLogWarning(QStringLiteral("PDF Controller is not locked."));
    }
    m_pdfController->documentController()->setInternalTapGesturesEnabled(m_origInternalTapGesturesEnabled);
}

// Ends drawing, with or without keeping the strokes. They have to be read out before
// removeDrawingViews, since they exist nowhere but in the views.
void PVAnnotationToolbar::finishDrawing(bool save)
{
    const quint32 mode = m_toolbarMode;
    QList<PVAnnotationRef> made;
    if (save) {
        for (auto it = m_drawViews.cbegin(); it != m_drawViews.cend(); ++it)
            if (it.value())
                made += addAnnotationsWithActionList(it.value()->actionList(), QRectF(it.value()->geometry()), it.key());
        if (m_pdfController && m_pdfController->document()) {
            // After the views have taken the new annotations. A failure is the document's to
            // report (the reader alerts at once); the annotations stay changed for the next save.
            const std::weak_ptr<PVDocument> document = m_pdfController->document();
            // The weak pointer keeps a pending save from holding a closed document alive, and with
            // this bar as context the call is dropped if the bar is destroyed first.
            QTimer::singleShot(0, this, [document] {
                if (const auto strong = document.lock())
                    strong->saveChangedAnnotationsWithError();
            });
        }
    }
    // Placed ahead of the return for ModeNone, so the lock and the hidden controls are dealt with
    // even when no tool is active.
    if (m_lockedReader)
        unlockReader();
    if (m_pdfController && m_didHideHUDBeforeDrawing)
        m_pdfController->hud()->showControlsAnimated(true);
    m_didHideHUDBeforeDrawing = false;
    if (mode == ModeNone)
        return;
    removeDrawingViews();
    m_strokeColorButton->hide();
    showItems(m_originalItems);
    if (m_hideAfterDrawingDidFinish) {
        // Good for one drawing: cleared before hiding, so the next drawing leaves the bar in
        // place.
        m_hideAfterDrawingDidFinish = false;
        hideToolbar();
    }
    // A cancelled drawing leaves the last-used values alone. The width and colour go under the
    // tool's own type, and the colour also joins the shared recent list.
    if (save) {
        const QString type = annotationTypeStringForToolbarMode(mode);
        setLastUsedColor(m_drawColor, type);
        setLastUsedGlobalColor(m_drawColor);
        setLastUsedLineWidth(m_lineWidth, type);
    }
    setToolbarMode(ModeNone);
}

void PVAnnotationToolbar::removeDrawingViews()
{
    for (const QPointer<PVDrawView> &view : std::as_const(m_drawViews)) {
        if (!view)
            continue;
        // Deletion waits for the event loop, so the connections are cut first; a late change from
        // an old view would otherwise add an entry to the emptied undo stack.
        view->disconnect(this);
        view->hide();
        view->deleteLater();
    }
    m_drawViews.clear();
    m_drawViewUndoStack.clear();
    m_drawViewUndoStackPosition = 0;
    if (m_undoItem) {
        m_undoItem->setEnabled(false);
        m_redoItem->setEnabled(false);
    }
}

// Turns one page's strokes into annotations. For ink, neighbouring strokes of equal colour and
// width share an annotation: red, red, blue, red make three, with 2, 1 and 1 lines. Lines and
// shapes get one annotation per stroke.
QList<PVAnnotationRef> PVAnnotationToolbar::addAnnotationsWithActionList(const QList<PVDrawActionRef> &actions, const QRectF &bounds,
                                                                         quint64 page)
{
    QList<PVAnnotationRef> annotations;
    if (actions.isEmpty() || !m_pdfController || !m_pdfController->document())
        return annotations;
    const std::shared_ptr<PVDocument> document = m_pdfController->document();
    const auto provider = document->documentProviderForPage(page);
    const auto pageInfo = document->pageInfoForPage(page);
    if (!provider || !pageInfo)
        return annotations;
    const QString className = m_annotationType == PVAnnotationTypeInk     ? QStringLiteral("PVInkAnnotation")
                              : m_annotationType == PVAnnotationTypeLine  ? QStringLiteral("PVLineAnnotation")
                              : m_annotationType == PVAnnotationTypeShape ? QStringLiteral("PVShapeAnnotation")
                                                                          : QString();
    if (className.isEmpty())
        return annotations;
    PVAnnotationRef current;
    QList<QList<QPointF>> lines;
    QColor lastColor;
    double lastWidth = 0;
    // Hands the collected lines to the annotation they belong to. Runs before each new annotation
    // starts and once after the loop, without which the last one would stay empty.
    auto finish = [&] {
        if (current)
            applyLines(lines, *current);
        lines.clear();
    };
    // The stroke points are relative to the drawing view itself, so its position within the page
    // view is dropped and just the size is used for the conversion.
    const QRectF viewBounds(QPointF(0, 0), bounds.size());
    for (const PVDrawActionRef &action : actions) {
        if (m_annotationType != PVAnnotationTypeInk || action->strokeColor() != lastColor || action->lineWidth() != lastWidth) {
            finish();
            current = PVMakeAnnotationOfClass(className, document->overrideClassNames());
            if (!current)
                return annotations;
            if (auto *shape = dynamic_cast<PVShapeAnnotation *>(current.get()))
                shape->setShapeType(m_shapeType);
            // Opacity is kept apart from the colour: a stroke at half opacity gives an opaque
            // colour and an alpha of 0.5.
            QColor opaque = action->strokeColor();
            opaque.setAlphaF(1);
            current->setColor(opaque);
            current->setAlpha(action->strokeColor().alphaF());
            current->setLineWidth(action->lineWidth());
            current->setDocumentProvider(provider);
            annotations << current;
            lastColor = action->strokeColor();
            lastWidth = action->lineWidth();
        }
        lines << PVConvertViewPointArrayToPDFPoints(action->points(), int(pageInfo->pageRotation()), pageInfo->pageRect(), viewBounds);
    }
    finish();
    document->addAnnotations(annotations, page);
    // Null when the page has no view at present; the annotations are in the document already, so
    // nothing more is needed then.
    if (PVPageView *pageView = m_pdfController->pageViewForPage(page))
        for (const PVAnnotationRef &annotation : std::as_const(annotations))
            pageView->addAnnotation(annotation, true);
    return annotations;
}

// Ink takes all the lines. Other types expect exactly one, which holds because
// addAnnotationsWithActionList starts a new annotation for every stroke that is not ink.
void PVAnnotationToolbar::applyLines(const QList<QList<QPointF>> &lines, PVAnnotation &annotation) const
{
    if (annotation.type() == PVAnnotationTypeInk) {
        static_cast<PVInkAnnotation &>(annotation).setLines(lines);
        return;
    }
    PVAssert(lines.size() == 1, QStringLiteral("lines.count == 1"));
    const QList<QPointF> &line = lines.first();
    const QPointF first = line.value(0);
    // A stroke of a single point uses it for both ends, giving a line of no length or a shape of
    // no size before the outset.
    const QPointF second = line.size() > 1 ? line.at(1) : first;
    if (annotation.type() == PVAnnotationTypeLine) {
        auto &straight = static_cast<PVLineAnnotation &>(annotation);
        straight.setLinePoints({first, second});
    } else if (annotation.type() == PVAnnotationTypeShape) {
        // Normalizing lets a shape be dragged in any direction: corners (100, 80) and (40, 20)
        // give a 60 by 60 rectangle at (40, 20), which is then widened to make room for the line.
        annotation.setBoundingBox(PVOutsetRectForLineWidth(QRectF(first, second).normalized(), annotation.lineWidth()));
    } else {
        PVAssert(false, QStringLiteral("lines.count == 1"));
    }
}

// ---- Stamps -------------------------------------------------------------------------------------

void PVAnnotationToolbar::showStampPicker()
{
    closeStampPicker();
    auto *picker = new PVStampViewController(window());
    // As a popup it closes on a click outside, and closing deletes it, which triggers the
    // destroyed handler below.
    picker->setWindowFlag(Qt::Popup);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    connect(picker, &PVStampViewController::stampSelected, this, [this](const PVStampAnnotationRef &stamp) {
        // Places the stamp on the reader's current page, then leaves stamp mode, which also closes
        // the picker.
        if (m_pdfController)
            placeStamp(*stamp, m_pdfController->page());
        setToolbarMode(ModeNone);
    });
    // Covers a picker dismissed without a choice, so the tool does not stay switched on with
    // nothing showing.
    connect(picker, &QObject::destroyed, this, [this] {
        if (m_toolbarMode == ModeStamp)
            setToolbarMode(ModeNone);
    });
    m_stampViewController = picker;
    QWidget *anchor = widgetForAction(actionForMode(ModeStamp));
    // Opens below the stamp button, or below the bar's left edge when that button is not on the
    // bar.
    const QPoint below = anchor ? anchor->mapToGlobal(QPoint(0, anchor->height())) : mapToGlobal(QPoint(0, height()));
    picker->move(below);
    picker->show();
}

void PVAnnotationToolbar::closeStampPicker()
{
    if (PVStampViewController *picker = m_stampViewController) {
        // The member is cleared and the connections cut before closing. Deletion on close comes
        // later through the event loop, when showStampPicker may already have opened a new picker;
        // the old one's destroyed handler would then end stamp mode and close the new one.
        m_stampViewController = nullptr;
        picker->disconnect(this);
        picker->close();
    }
}

// Puts a copy of the stamp at the middle of the page and returns it, or null when there is no
// document or no information for the page.
std::shared_ptr<PVStampAnnotation> PVAnnotationToolbar::placeStamp(const PVStampAnnotation &stamp, quint64 page)
{
    if (!m_pdfController || !m_pdfController->document())
        return nullptr;
    const std::shared_ptr<PVDocument> document = m_pdfController->document();
    const auto pageInfo = document->pageInfoForPage(page);
    if (!pageInfo)
        return nullptr;
    // The grid's stamp stays in the grid: the page gets a copy.
    auto placed = std::static_pointer_cast<PVStampAnnotation>(stamp.copyAnnotation());
    placed->setUserInfo({});
    placed->setIndexOnPage(-1);
    // The last-used stamp style goes on before the box is set, so the position and size worked out
    // below have the last word.
    if (const PVAnnotationStyleRef style = PVStyleManager::sharedStyleManager()->lastUsedStyleForKey(QStringLiteral("Stamp")))
        style->applyStyleToAnnotation(*placed);
    QSizeF size = PVStampViewController::placedSizeForStamp(stamp);
    // The box is in unrotated page coordinates, so on a page turned by 90 or 270 degrees width and
    // height change places: 200 by 100 becomes 100 by 200. At 0 or 180 the size stays as it is.
    if (pageInfo->pageRotation() % 180 == 90)
        size.transpose();
    const QRectF pageRect = pageInfo->pageRect();
    // A stamp wider or higher than the page is scaled down to lie inside it.
    QRectF box(QPointF(0, 0), size);
    box.moveCenter(pageRect.center());
    placed->setBoundingBox(PVAnnotationMenu::rectInsidePage(box, pageRect));
    placed->setDirty(true);
    document->addAnnotations({placed}, page);
    if (PVPageView *pageView = m_pdfController->pageViewForPage(page))
        pageView->addAnnotation(placed, true);
    return placed;
}

