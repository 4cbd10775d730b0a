#pragma once

#include "pdf/Annotations/PVAnnotation.h"
#include "pdfreader/Drawing/PVDrawView.h"
#include "pdfreader/Style/PVAnnotationStyleViewController.h"
#include "pdfreader/Toolbar/PVStampViewController.h"
#include "pdfreader/Views/PVSelectionView.h"

#include <QColor>
#include <QHash>
#include <QMap>
#include <QPointer>
#include <QStringList>
#include <QToolBar>

class PVInkAnnotation;
class PVPageView;
class PVViewController;
class QAction;
class QToolButton;

// The round colour swatch of the drawing bar.
class PVColorButton : public QWidget
{
    Q_OBJECT
public:
    explicit PVColorButton(QWidget *parent = nullptr);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    QSize sizeHint() const override { return QSize(m_diameter, m_diameter); }
    void setDiameter(int diameter);

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QColor m_color = Qt::red;
    int m_diameter = 33;
};

// The bar of annotation mode over the reader: one button per kind the document lets the crew
// make (in the order of its editable types), then Done. The drawing buttons replace them by the
// drawing bar (Cancel, colour, Undo, Redo, Done) and lay a draw view over every visible page;
// Done turns every page's strokes into ink, shape or line annotations of the document and saves,
// Cancel forgets them. The last-used colour and width of each kind and the recently used colours
// live in the shared style manager. It lies over the top of the reader, kept frontmost at the
// top band of its parent by an event filter. Main thread only.
class PVAnnotationToolbar : public QToolBar, public PVAnnotationStyleViewControllerDelegate, public PVSelectionViewDelegate
{
    Q_OBJECT
public:
    enum Mode : quint32 {
        ModeNone = 0,
        ModeNote = 1,
        ModeHighlight = 2,
        ModeStrikeOut = 3,
        ModeUnderline = 4,
        ModeFreeText = 5,
        ModeInk = 6,
        ModeRectangle = 7,
        ModeEllipse = 8,
        ModeLine = 9,
        ModeSignature = 10,
        ModeStamp = 11,
        ModeImage = 12,
    };

    explicit PVAnnotationToolbar(PVViewController *pdfController, QWidget *parent = nullptr);
    ~PVAnnotationToolbar() override;

    PVViewController *pdfController() const { return m_pdfController; }
    quint32 toolbarMode() const { return m_toolbarMode; }
    void setToolbarMode(quint32 mode);
    void toggleToolbarMode(quint32 mode);
    static bool isHighlightAnnotationMode(quint32 mode) { return mode >= ModeHighlight && mode <= ModeUnderline; }
    static bool isDrawingMode(quint32 mode) { return mode >= ModeInk && mode <= ModeLine; }
    static bool modeRequiresSelectionView(quint32 mode);
    static QString annotationTypeStringForToolbarMode(quint32 mode);

    QStringList editableAnnotationTypes() const;
    void setEditableAnnotationTypes(const QStringList &types);
    // The phone's rules: no rectangle, ellipse or line; stamp and image only before the third button.
    bool isPhoneIdiom() const { return m_phoneIdiom; }
    void setPhoneIdiom(bool phone);
    void updateToolbarButtons();
    // The action of a mode's button; null when the bar has none.
    QAction *actionForMode(quint32 mode) const { return m_buttonForMode.value(mode); }
    // What the bar shows, in order: a type string per button, "space" for a flexible space and
    // "Done".
    QStringList itemNames() const;

    QColor drawColor() const { return m_drawColor; }
    void setDrawColor(const QColor &color);
    double lineWidth() const { return m_lineWidth; }
    void setLineWidth(double width);
    bool hideAfterDrawingDidFinish() const { return m_hideAfterDrawingDidFinish; }
    void setHideAfterDrawingDidFinish(bool hide) { m_hideAfterDrawingDidFinish = hide; }
    // While the bar locks the reader, two fingers still move its pages.
    bool allowTwoFingerScrollPanDuringLock() const { return m_allowTwoFingerScrollPanDuringLock; }
    void setAllowTwoFingerScrollPanDuringLock(bool allow) { m_allowTwoFingerScrollPanDuringLock = allow; }
    bool saveAfterToolbarHiding() const { return m_saveAfterToolbarHiding; }
    void setSaveAfterToolbarHiding(bool save) { m_saveAfterToolbarHiding = save; }

    // ---- Showing ----
    // Lays the bar over the top of its parent (the reader) and shows it.
    void showToolbar();
    // Hides the bar: a drawing under way is discarded and the reader unlocked.
    void hideToolbar();
    // The reader is about to go: a drawing or selection under way is dropped and the reader's lock
    // ended while the reader is still whole, and the bar holds on to it no longer.
    void readerWillGo();

    // ---- Last-used values (the shared style manager) ----
    static QColor lastUsedColorForAnnotationTypeString(const QString &type);
    static void setLastUsedColor(const QColor &color, const QString &type);
    // At least 3.
    static double lastUsedLineWidthForAnnotationTypeString(const QString &type);
    static void setLastUsedLineWidth(double width, const QString &type);
    static QList<QColor> lastUsedGlobalColors();
    // To the front of the recently used colours, the others keeping their order.
    static void setLastUsedGlobalColor(const QColor &color);

    // ---- Drawing ----
    void showDrawingToolbarWithMode(quint32 mode);
    void cancelDrawing() { finishDrawing(false); }
    void doneDrawing() { finishDrawing(true); }
    void finishDrawing(bool save);
    void updateDrawingViews();
    void removeDrawingViews();
    bool undoDrawing();
    bool redoDrawing();
    PVDrawView *currentUndoDrawView() const;
    PVDrawView *currentRedoDrawView() const;
    const QMap<quint64, QPointer<PVDrawView>> &drawViews() const { return m_drawViews; }
    PVDrawView *drawViewForPage(quint64 page) const { return m_drawViews.value(page); }
    QAction *undoItem() const { return m_undoItem; }
    QAction *redoItem() const { return m_redoItem; }
    QAction *cancelItem() const { return m_cancelItem; }
    QAction *doneDrawingItem() const { return m_doneDrawingItem; }
    PVColorButton *strokeColorButton() const { return m_strokeColorButton; }
    // The swatch's action: opens the pen's style sheet (preview, colour, opacity, thickness) in a
    // popover below it, on a scratch ink annotation of the pen's colour and width, or closes the
    // sheet when it shows. What the sheet changes applies to the next strokes at once.
    void selectStrokeColor();
    // The sheet shown (null otherwise).
    PVAnnotationStyleViewController *styleViewController() const { return m_styleViewController; }
    void annotationStyleControllerDidChangeProperty(PVAnnotationStyleViewController *controller, const QString &property) override;
    // The strokes of one page's draw view become annotations of the page, added to the document
    // and to the page's view. Ink strokes of one colour and width make one annotation.
    QList<PVAnnotationRef> addAnnotationsWithActionList(const QList<PVDrawActionRef> &actions, const QRectF &bounds, quint64 page);
    void applyLines(const QList<QList<QPointF>> &lines, PVAnnotation &annotation) const;

    // ---- Stamps ----
    // The picker shown in stamp mode (null otherwise).
    PVStampViewController *stampViewController() const { return m_stampViewController; }
    // A copy of the stamp on the page: its suggested size (200 × 70 without one) turned with the
    // page, centred on the page and kept 5 points inside it, in the last-used stamp style.
    std::shared_ptr<PVStampAnnotation> placeStamp(const PVStampAnnotation &stamp, quint64 page);

    // ---- Selection modes (note, highlight, strike-out, underline, free text, signature, image) ----
    // A transparent selection view over every visible page: a drag over text in a highlight mode
    // marks the words and makes a highlight, strike-out or underline over them; a tap makes a
    // note (its editor opens) or a free text box (typed into at once) at the point, opens the
    // page's signature menu or the album for a picture there, or marks the tapped word. The first
    // view locks the reader; removing them unlocks it.
    void addSelectionAnnotationView();
    void updateSelectionViewsAnimated(bool animated);
    void removeSelectionAnnotationViewAnimated(bool animated);
    const QMap<quint64, QPointer<PVSelectionView>> &selectionViews() const { return m_selectionViews; }
    PVSelectionView *selectionViewForPage(quint64 page) const { return m_selectionViews.value(page); }
    // The highlight of the glyphs under a rect of the page view (its widget coordinates) in the
    // current highlight mode; a rect under 5 × 5 points on an annotation creates nothing.
    std::shared_ptr<PVAnnotation> checkForExistingAnnotationsOrAddNewHighlightOnPage(quint64 page, const QRectF &rect);
    // The note or free text box a tap at the point (page view widget coordinates) makes.
    std::shared_ptr<PVAnnotation> addNoteOrFreeTextAtPoint(quint64 page, const QPointF &point, quint32 mode);
    // The note editor shown for the last note made (null otherwise).
    QWidget *noteController() const { return m_noteController; }

    bool selectionViewShouldStartSelectionAtPoint(PVSelectionView *view, const QPointF &point) override;
    void selectionViewUpdateSelectedRect(PVSelectionView *view, const QRectF &rect) override;
    void selectionViewFinishedWithSelectedRect(PVSelectionView *view, const QRectF &rect) override;
    void selectionViewCancelledWithSelectedRect(PVSelectionView *view, const QRectF &rect) override;
    void selectionViewSingleTapped(PVSelectionView *view, const QPointF &point) override;

Q_SIGNALS:
    void toolbarModeChanged(quint32 mode);
    void annotationToolbarDidHide();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildDrawingBar();
    void showItems(const QList<QAction *> &items);
    void drawViewDidChange(PVDrawView *view);
    void updateDrawingToolbar();
    void didLoadPageView(PVPageView *pageView);
    void unlockReader();
    void placeOverParent();

    void showStampPicker();
    void closeStampPicker();

    QPointer<PVViewController> m_pdfController;
    QPointer<PVStampViewController> m_stampViewController;
    QPointer<PVAnnotationStyleViewController> m_styleViewController;
    std::shared_ptr<PVInkAnnotation> m_styleAnnotation;
    quint32 m_toolbarMode = ModeNone;
    std::optional<QStringList> m_editableAnnotationTypes;
    bool m_phoneIdiom = false;
    QColor m_drawColor;
    double m_lineWidth = 3;
    bool m_hideAfterDrawingDidFinish = false;
    bool m_saveAfterToolbarHiding = false;
    quint64 m_annotationType = 0;
    int m_shapeType = 0;

    QList<QAction *> m_originalItems;
    QList<QAction *> m_drawingItems;
    QHash<quint32, QAction *> m_buttonForMode;
    QStringList m_itemNames;
    QAction *m_undoItem = nullptr;
    QAction *m_redoItem = nullptr;
    QAction *m_cancelItem = nullptr;
    QAction *m_doneDrawingItem = nullptr;
    PVColorButton *m_strokeColorButton = nullptr;

    quint64 pageOfSelectionView(const PVSelectionView *view, bool *found) const;
    void showNoteControllerForAnnotation(const PVAnnotationRef &annotation, PVPageView *pageView);
    QMap<quint64, QPointer<PVSelectionView>> m_selectionViews;
    // The words last painted per page while dragging.
    QMap<quint64, QList<std::shared_ptr<class PVWord>>> m_selectionViewRectCache;
    bool m_selectionLockedReader = false;
    QPointer<QWidget> m_noteController;

    QMap<quint64, QPointer<PVDrawView>> m_drawViews;
    QList<QPointer<PVDrawView>> m_drawViewUndoStack;
    qsizetype m_drawViewUndoStackPosition = 0;
    bool m_isDoingUndoRedo = false;
    bool m_didHideHUDBeforeDrawing = false;
    bool m_origInternalTapGesturesEnabled = true;
    bool m_lockedReader = false;
    bool m_allowTwoFingerScrollPanDuringLock = false;
    int m_pageViewObserver = 0;
};
