#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

class QPainter;

// The percentage in the middle of a progress ring: the whole percent in a bold rounded face,
// then a smaller "%", on one line. The sizes scale with the user's text size (scale 1.0 by
// default).
struct OVPeerStoreChatPercentageLabel
{
    double progress = 0;
    double side = 100;
    double scale = 1.0;

    double percentageFactor() const { return side * 0.3; }
    double percentSignFactor() const { return side * 0.2; }
    QString numberText() const;
    static QString signText();
    QFont numberFont() const;
    QFont signFont() const;
    void paint(QPainter &painter, const QRectF &rect, const QColor &color) const;
};

// A ring that fills clockwise from the top as an attachment arrives, with the percentage in its
// centre: a faint track, the arc of the fraction done and the label, in the chat's accent colour.
// paint() draws it anywhere (the message list paints rings in its rows). Main thread only.
class OVPeerStoreChatProgressView : public QWidget
{
    Q_OBJECT
public:
    OVPeerStoreChatProgressView(double side, double lineWidth, QWidget *parent = nullptr);

    double progress() const { return m_progress; }
    void setProgress(double progress);
    double side() const { return m_side; }
    double lineWidth() const { return m_lineWidth; }
    OVPeerStoreChatPercentageLabel label() const { return {m_progress, m_side, m_scale}; }
    void setScale(double scale);

    // The chat's accent colour: the night theme's "synchronizeButtonColor".
    static QColor accentColor();
    static void paint(QPainter &painter, const QRectF &square, double progress, double lineWidth, double scale = 1.0);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_progress = 0;
    double m_side;
    double m_lineWidth;
    double m_scale = 1.0;
};
