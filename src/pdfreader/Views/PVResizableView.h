#pragma once

#include "pdf/Annotations/PVAnnotation.h"

#include <QColor>
#include <QList>
#include <QMarginsF>
#include <QPointer>
#include <QWidget>

#include <array>
#include <limits>

class PVPageView;
class PVResizableView;
class QLabel;

// What a tracked view may answer: the annotation it shows and the frame that tracks it (the free
// text view switches resizing off while it is typed into).
class PVResizableTrackedViewDelegate
{
public:
    virtual ~PVResizableTrackedViewDelegate() = default;
    virtual PVResizableView *resizableView() const = 0;
    virtual void setResizableView(PVResizableView *view) = 0;
};

class PVResizableViewDelegate
{
public:
    virtual ~PVResizableViewDelegate() = default;
    virtual void resizableViewDidBeginEditing(PVResizableView *) {}
    virtual void resizableViewChangedFrame(PVResizableView *) {}
    virtual void resizableViewDidEndEditing(PVResizableView *) {}
};

// The selection frame around a selected annotation's view on a page: a border, eight outer knobs
// for resizing, one inner knob per point of a line or polygon, and dashed guides that show when a
// resize snaps to a square or to the box's first aspect ratio. One touch point or the mouse
// drags it: inside the frame it moves the box, on a knob it resizes it or moves that point.
//
// Geometry: the tracked view's frame is the content frame; the frame's own frame is that grown by
// an inner margin (20 points, only while inner and outer knobs both show) and an outer margin
// (40 points on screen, so 40 / zoom in page view coordinates). Knobs sit on the corners and edge
// middles of the content grown by the inner margin (the knob rectangle). The frame lies in the
// page view's annotation container, whose coordinates are the page view's times the zoom; the
// view passes what the page view shows through its zoom scale. Main thread only.
class PVResizableView : public QWidget
{
    Q_OBJECT
public:
    enum Mode : quint32 { ModeIdle = 0, ModeMove = 1, ModeResize = 2, ModeAdjust = 3 };
    enum Guide : quint32 { GuideNone = 0, GuideVertical = 1, GuideHorizontal = 2, GuideDiagonalDown = 4, GuideDiagonalUp = 8 };
    enum Knob : quint32 {
        KnobNone = 0,
        KnobTopLeft,
        KnobTopMiddle,
        KnobTopRight,
        KnobMiddleLeft,
        KnobMiddleRight,
        KnobBottomLeft,
        KnobBottomMiddle,
        KnobBottomRight,
    };
    static constexpr quint32 kNoInnerKnob = std::numeric_limits<quint32>::max();

    explicit PVResizableView(QWidget *parent = nullptr);
    explicit PVResizableView(QWidget *trackedView, QWidget *parent);
    ~PVResizableView() override;

    QWidget *trackedView() const { return m_trackedView; }
    void setTrackedView(QWidget *view);
    const PVAnnotationRef &trackedAnnotation() const { return m_trackedAnnotation; }
    void setTrackedAnnotation(const PVAnnotationRef &annotation);
    PVResizableViewDelegate *delegate() const { return m_delegate; }
    void setDelegate(PVResizableViewDelegate *delegate) { m_delegate = delegate; }
    PVPageView *pageView() const { return m_pageView; }
    void setPageView(PVPageView *pageView) { m_pageView = pageView; }

    QRectF frame() const { return m_frame; }
    void setFrame(const QRectF &frame);
    QRectF contentFrame() const;
    void setContentFrame(const QRectF &contentFrame);
    // Margins as positive amounts on every side (the insets negated).
    QMarginsF effectiveInnerEdgeInsets() const;
    QMarginsF effectiveOuterEdgeInsets() const;
    // The rectangle the border and the outer knobs follow, in the frame's own coordinates.
    QRectF knobRect() const;

    // ---- Touches ----
    // A touch began at the point (own coordinates): what it will do. True when it starts an edit.
    bool pressShouldHandleImmediately(const QPointF &point);
    // The drag's steps (own coordinates at the start; the frame moves under the finger, so the
    // later points are taken in the container's coordinates). True while an edit ran.
    bool beginDrag(const QPointF &pointInContainer);
    bool moveDrag(const QPointF &pointInContainer);
    bool endDrag();
    // A press taken away (by the system, a second finger) ends the edit as a release would.
    bool cancelDrag() { return endDrag(); }
    // Whether the last drag moved or resized the frame at all.
    bool lastDragChangedFrame() const { return m_lastDragChangedFrame; }

    void updateKnobsAnimated(bool animated);
    quint32 mode() const { return m_mode; }
    void setMode(quint32 mode);
    quint32 visibleGuide() const { return m_visibleGuide; }
    void setVisibleGuide(quint32 guide);
    double zoomScale() const { return m_zoomScale; }
    void setZoomScale(double zoomScale);
    bool allowEditing() const { return m_allowEditing; }
    void setAllowEditing(bool allow);
    bool allowResizing() const { return m_allowResizing; }
    void setAllowResizing(bool allow);
    bool allowAdjusting() const { return m_allowAdjusting; }
    void setAllowAdjusting(bool allow);
    bool enableResizingGuides() const { return m_enableResizingGuides; }
    void setEnableResizingGuides(bool enable) { m_enableResizingGuides = enable; }
    bool preventsPositionOutsideSuperview() const { return m_preventsPositionOutsideSuperview; }
    void setPreventsPositionOutsideSuperview(bool prevent) { m_preventsPositionOutsideSuperview = prevent; }
    double guideSnapAllowance() const { return m_guideSnapAllowance; }
    void setGuideSnapAllowance(double allowance) { m_guideSnapAllowance = allowance; }
    double minWidth() const { return m_minWidth; }
    void setMinWidth(double width);
    double minHeight() const { return m_minHeight; }
    void setMinHeight(double height);
    QColor selectionBorderColor() const { return m_selectionBorderColor; }
    void setSelectionBorderColor(const QColor &color);
    QColor guideBorderColor() const { return m_guideBorderColor; }
    void setGuideBorderColor(const QColor &color) { m_guideBorderColor = color; }
    // Negative amounts, as insets: -20 and -40 by default.
    double innerEdgeInset() const { return m_innerEdgeInset; }
    void setInnerEdgeInset(double inset);
    double outerEdgeInset() const { return m_outerEdgeInset; }
    void setOuterEdgeInset(double inset) { m_outerEdgeInset = inset; }

    quint32 selectedOuterKnob() const { return m_selectedOuterKnob; }
    quint32 selectedInnerKnobIndex() const { return m_selectedInnerKnobIndex; }
    // 1 to 8 in the order top left, top middle, top right, middle left, middle right, bottom
    // left, bottom middle, bottom right.
    QLabel *outerKnob(quint32 knob) const;
    const QList<QLabel *> &innerKnobs() const { return m_innerKnobs; }
    bool shouldShowOuterKnobs() const;
    bool shouldShowInnerKnobs() const;
    // Whether the knob shows now (in a frame shown, not hidden and not transparent).
    static bool isKnobShown(const QLabel *knob);

    static quint32 guideForOuterKnob(quint32 knob);
    static quint32 oppositeFacingOuterKnob(quint32 knob);
    QPointF centerPointForOuterKnob(quint32 knob) const;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void layoutKnobs();
    void referencePointsForGuide(quint32 guide, const QRectF &frame, QPointF &point1, QPointF &point2) const;
    bool snapToAspectRatioGuide(const QPointF &location, QPointF &adjusted) const;
    bool snapToSquareGuide(const QRectF &frame, QRectF &adjusted) const;
    void updateMinHeightWidthForStartFrame();
    QRectF parentBounds() const;
    void applyFrame(const QRectF &frame);
    void setTrackedViewFrame(const QRectF &frame);
    bool adjustPoint(const QPointF &pointInContainer);
    QPointF centerPointForOuterKnobOf(const QRectF &frame, quint32 knob) const;
    void trackedViewMoved();
    QSizeF knobSize(bool inner) const;
    QPointF innerKnobCentre(int index) const;

    QPointer<QWidget> m_trackedView;
    PVAnnotationRef m_trackedAnnotation;
    PVResizableViewDelegate *m_delegate = nullptr;
    QPointer<PVPageView> m_pageView;
    QRectF m_frame;
    std::array<QLabel *, 8> m_outerKnobs{};
    QList<QLabel *> m_innerKnobs;
    double m_savedMinWidth = 32;
    double m_savedMinHeight = 32;
    double m_minWidth = 32;
    double m_minHeight = 32;
    QPointF m_firstLocation;
    QRectF m_originalFrame;
    bool m_lastDragChangedFrame = false;
    bool m_annotationSupportsOuterKnobs = false;
    bool m_annotationSupportsInnerKnobs = false;
    quint32 m_selectedOuterKnob = KnobNone;
    quint32 m_selectedInnerKnobIndex = kNoInnerKnob;
    bool m_allowEditing = true;
    bool m_allowResizing = true;
    bool m_allowAdjusting = true;
    bool m_enableResizingGuides = true;
    bool m_preventsPositionOutsideSuperview = true;
    double m_zoomScale = 1;
    double m_guideSnapAllowance = 20;
    QColor m_selectionBorderColor;
    QColor m_guideBorderColor;
    quint32 m_mode = ModeIdle;
    quint32 m_visibleGuide = GuideNone;
    double m_innerEdgeInset = -20;
    double m_outerEdgeInset = -40;
    bool m_dragging = false;
    bool m_settingTrackedFrame = false;
    int m_changeObserver = 0;
};
