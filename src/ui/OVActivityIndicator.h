#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

// A spinning activity indicator: twelve spokes turning while it animates, hidden when stopped
// unless hidesWhenStopped is off. Also serves as the spinner of pull-to-refresh lists.
class OVActivityIndicator : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor)
public:
    enum class Style { Medium, Large };

    explicit OVActivityIndicator(Style style = Style::Medium, QWidget *parent = nullptr);

    Style style() const { return m_style; }
    void setStyle(Style style);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &color);
    bool hidesWhenStopped() const { return m_hidesWhenStopped; }
    void setHidesWhenStopped(bool hides);

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return m_timer.isActive(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Style m_style;
    QColor m_color = Qt::gray;
    QColor m_backgroundColor = Qt::transparent;
    bool m_hidesWhenStopped = true;
    int m_step = 0;
    QTimer m_timer;
};
