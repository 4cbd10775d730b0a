#pragma once

#include "pdf/Annotations/PVAnnotation.h"

#include <QColor>
#include <QSizeF>
#include <QWidget>

class OVClockTimer;
class PVLinkAnnotation;

// The base of the live views a page view lays over its page image for overlay annotations. It
// holds its annotation and its place in the stack (higher z-indexes lie above), and follows the
// page through the page-life calls the page view makes. Presses never reach it: the zoom scroll
// view below decides what a tap does and asks the page view, which asks its views.
class PVLinkAnnotationBaseView : public QWidget
{
    Q_OBJECT
public:
    explicit PVLinkAnnotationBaseView(QWidget *parent = nullptr);

    const PVAnnotationRef &annotation() const { return m_annotation; }
    virtual void setAnnotation(const PVAnnotationRef &annotation) { m_annotation = annotation; }
    std::shared_ptr<PVLinkAnnotation> linkAnnotation() const;
    quint32 zIndex() const { return m_zIndex; }
    void setZIndex(quint32 zIndex) { m_zIndex = zIndex; }
    double zoomScale() const { return m_zoomScale; }
    virtual void setZoomScale(double zoomScale) { m_zoomScale = zoomScale; }
    double PDFScale() const { return m_PDFScale; }
    void setPDFScale(double scale) { m_PDFScale = scale; }

    virtual void willShowPage(quint64) {}
    virtual void didShowPage(quint64) {}
    virtual void willHidePage(quint64) {}
    virtual void didHidePage(quint64) {}
    // The page view changed its size: the view takes its place on the page again.
    virtual void didChangePageFrame(const QRectF &frame);
    // Its place on the page: the annotation's rectangle in the container's bounds.
    virtual void layoutInContainer();

    QString description() const;
    // The folder of the annotation's document file, where its media files may lie; empty for a
    // document that is no local file.
    QString documentFolder() const;

private:
    PVAnnotationRef m_annotation;
    quint32 m_zIndex = 1;
    double m_zoomScale = 1;
    double m_PDFScale = 1;
};

// The tap target of an ordinary link: a thin tinted border with rounded corners over the link's
// rectangle, a hit area grown beyond it, no touches at all for a link too small to aim at, and a
// short dark highlight when the page view flashes it after a tap.
class PVLinkAnnotationView : public PVLinkAnnotationBaseView
{
    Q_OBJECT
public:
    explicit PVLinkAnnotationView(QWidget *parent = nullptr);
    ~PVLinkAnnotationView() override;

    // The border colour views made from now on take; existing views keep theirs.
    static void setGlobalBorderColor(const QColor &color);
    static QColor getGlobalBorderColor();

    void setAnnotation(const PVAnnotationRef &annotation) override;
    void setFrame(const QRectF &frame);
    void layoutInContainer() override;

    QColor borderColor() const { return m_borderColor; }
    void setBorderColor(const QColor &color);
    QColor highlightBackgroundColor() const { return m_highlightBackgroundColor; }
    void setHighlightBackgroundColor(const QColor &color) { m_highlightBackgroundColor = color; }
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius);
    double strokeWidth() const { return m_strokeWidth; }
    bool shouldHideSmallLinks() const { return m_hideSmallLinks; }
    void setHideSmallLinks(bool hide);
    QSizeF overspan() const { return m_overspan; }
    void setOverspan(const QSizeF &overspan) { m_overspan = overspan; }
    bool allowToDisableRoundedCorners() const { return m_allowToDisableRoundedCorners; }
    void setAllowToDisableRoundedCorners(bool allow) { m_allowToDisableRoundedCorners = allow; }
    bool disableRoundedCorners() const { return m_disableRoundedCorners; }
    void setDisableRoundedCorners(bool disable);
    // Whether it takes touches (off for a hidden small link).
    bool isUserInteractionEnabled() const { return m_userInteractionEnabled; }

    // The hit test, in the view's coordinates: its own bounds; else, while its container holds at
    // most 29 views and no neighbouring link view of its kind lies under the point, its bounds
    // grown by the overspan.
    bool pointInside(const QPointF &point) const;

    // The press highlight: shown at touchDown for at least 0.25 s, then faded out over 0.25 s.
    void flashBackground();
    void touchDown();
    void touchUp();
    void touchCancel();
    // A finger (or the mouse) comes down on the link: the highlight shows from the next pass of
    // the event loop, so a press ending at once shows none. Its end, or its turning into a drag
    // or a long press, restores the background at once.
    void touchesBegan();
    void touchesEnded();
    bool shouldShowPressedColor() const { return m_buttonPressing || m_delayActive; }
    // The background shown now (the highlight while pressed, clear when none was set).
    QColor currentBackgroundColor() const { return m_backgroundColor; }
    bool isFading() const { return m_fadeTimer != nullptr && m_fadeStep > 0; }

    void updateBorder();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void restoreBackgroundColorIfNotPressed();
    void restoreButtonBackgroundAnimated(bool animated);
    void cancelPendingRestore();
    void fadeStep();
    void cancelPendingTouchDown();

    QColor m_borderColor;
    QColor m_highlightBackgroundColor = QColor::fromRgbF(0, 0, 0, 0.5);
    QColor m_backgroundColor = Qt::transparent;
    QColor m_originalBackgroundColor;
    bool m_hasOriginalBackground = false;
    double m_cornerRadius = 4;
    double m_savedCornerRadius = 0;
    double m_strokeWidth = 1;
    bool m_hideSmallLinks = true;
    QSizeF m_overspan = QSizeF(15, 15);
    bool m_allowToDisableRoundedCorners = true;
    bool m_disableRoundedCorners = false;
    bool m_userInteractionEnabled = true;
    bool m_buttonPressing = false;
    bool m_delayActive = false;
    bool m_touchDownPending = false;
    bool m_masked = false;
    OVClockTimer *m_restoreTimer = nullptr;
    OVClockTimer *m_fadeTimer = nullptr;
    int m_fadeStep = 0;
    QColor m_fadeFrom;
};
