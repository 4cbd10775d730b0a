#pragma once

#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QWidget>

class QVariantAnimation;

// The magnifier of the pages: a small frameless window that takes no input, floating near the
// finger, showing an enlarged live image of a reference view around a touch point (drawn by
// rendering the reference into it). Mode 0 is the round loupe of a word pick, 2 and 3 the wide
// magnifiers of the start and end handles, 1 a wide one without stem. One shared instance for the
// process; main thread only.
class PVLoupeView : public QWidget
{
    Q_OBJECT
public:
    enum Mode { ModeRound = 0, ModeRangedStemless = 1, ModeRangedStart = 2, ModeRangedEnd = 3 };

    static PVLoupeView *sharedLoupe();
    static bool isSharedLoupeLoaded();
    explicit PVLoupeView(QWidget *referenceView = nullptr);
    ~PVLoupeView() override;

    static QSizeF sizeForLoupeMode(int mode);
    static QPointF offsetFromCenterForLoupeMode(int mode);
    static QPointF magnifiedImageOffsetForMode(int mode);
    // 1.2 on a tablet, 1.6 on a phone.
    static double defaultMagnification();

    QWidget *referenceView() const { return m_referenceView; }
    void setReferenceView(QWidget *view) { m_referenceView = view; }
    int mode() const { return m_mode; }
    void setMode(int mode);
    QPointF touchPoint() const { return m_touchPoint; }
    // In the reference view's coordinates.
    void setTouchPoint(const QPointF &point);
    double magnification() const { return m_magnification; }
    void setMagnification(double magnification);
    QPointF touchPointOffset() const { return m_touchPointOffset; }
    void setTouchPointOffset(const QPointF &offset) { m_touchPointOffset = offset; }
    QPointF magnifiedImageOffset() const { return m_magnifiedImageOffset; }
    void setMagnifiedImageOffset(const QPointF &offset) { m_magnifiedImageOffset = offset; }
    // Whether the mode has a look of its own (modes 0 to 3).
    bool hasImages() const { return m_hasImages; }

    void showLoupeAnimated(bool animated);
    void hideLoupeAnimated(bool animated);
    // 1 shown (or growing), 0 hidden (or shrinking).
    double alpha() const { return m_alpha; }
    // The grow animation: 0 minimised (a fifth of the size, 128 points lower), 1 at full size in
    // its place; the scale and the downward offset it gives.
    double growth() const { return m_growth; }
    double growthScale() const;
    double growthOffset() const;
    // How often a show or hide started an animation (the loupe skips one that changes nothing).
    int animationCount() const { return m_animationCount; }
    // How often the content was drawn anew.
    int redrawCount() const { return m_redrawCount; }

    // Draws the magnified content as the loupe shows it (without the window), for grabs and tests.
    QImage renderedContent() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void setImagesForStyle(int mode);
    void drawContent(QPainter &painter) const;
    QPainterPath shapePath() const;
    void animateAlphaTo(double alpha, bool animated);
    void setGrowth(double growth);
    // At the place the touch point gives, lowered while it grows or shrinks.
    void placeWindow();

    QPointer<QWidget> m_referenceView;
    int m_mode = -1;
    QPointF m_touchPoint;
    double m_magnification = 1;
    QPointF m_touchPointOffset;
    QPointF m_magnifiedImageOffset;
    bool m_hasImages = false;
    double m_alpha = 0;
    double m_growth = 0;
    QPoint m_basePosition;
    int m_animationCount = 0;
    int m_redrawCount = 0;
    QVariantAnimation *m_animation = nullptr;
};
