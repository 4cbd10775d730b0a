#pragma once

#include <QColor>
#include <QWidget>

// The root view of the reader screen; a plain view other code tests for ("is this inside a
// reader?"). It paints the reader's background: the colour set, else the theme's. Main thread
// only.
class PVViewControllerView : public QWidget
{
    Q_OBJECT
public:
    explicit PVViewControllerView(QWidget *parent = nullptr);
    void setBackgroundColor(const QColor &color)
    {
        m_backgroundColor = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_backgroundColor;
};
