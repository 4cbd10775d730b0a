#pragma once

#include <QColor>
#include <QWidget>

// A panel with rounded corners and an optional border. Its own background stays clear; the
// colour it is given fills the rounded shape, so the corners show what lies behind.
// New panels take the app-wide rounded-view colours of OVAppearance when they are set.
class OVRoundedView : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE setBackgroundColor)
    Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor)
    Q_PROPERTY(double cornerRadius READ cornerRadius WRITE setCornerRadius)
    Q_PROPERTY(double borderWidth READ borderWidth WRITE setBorderWidth)
public:
    explicit OVRoundedView(QWidget *parent = nullptr);
    OVRoundedView(const QRect &frame, QWidget *parent = nullptr);

    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &color);
    QColor borderColor() const { return m_borderColor; }
    void setBorderColor(const QColor &color);
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius);
    double borderWidth() const { return m_borderWidth; }
    void setBorderWidth(double width);
    // Kept for callers that mark views opaque: a rounded view never is.
    void setOpaque(bool opaque) { Q_UNUSED(opaque); }

    // Re-reads the app-wide colours into every existing rounded view.
    static void applyAppearanceToAll();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void setUp();
    void applyAppearance();

    QColor m_backgroundColor = Qt::transparent;
    QColor m_borderColor = Qt::black;
    double m_cornerRadius = 10;
    double m_borderWidth = 0;
};
