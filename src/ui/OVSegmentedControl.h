#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QStringList>
#include <QWidget>

// A row of equal, titled segments with one selected: the platform's standard segmented control,
// painted in the theme's colours. A tap selects the segment under it and emits valueChanged;
// setting the selection from code, or tapping the selected segment, emits nothing.
class OVSegmentedControl : public QWidget
{
    Q_OBJECT
public:
    static constexpr int noSegment = -1;

    explicit OVSegmentedControl(const QStringList &titles = {}, QWidget *parent = nullptr);

    int numberOfSegments() const { return int(m_titles.size()); }
    void insertSegmentWithTitle(const QString &title, int index);
    void setTitleForSegmentAtIndex(const QString &title, int index);
    QString titleForSegmentAtIndex(int index) const;
    // An image shown in place of the segment's title, drawn in the segment's text colour (its
    // shape is what counts, as with a template image); a null image shows the title again.
    void setImageForSegmentAtIndex(const QImage &image, int index);
    QImage imageForSegmentAtIndex(int index) const { return m_images.value(index); }

    int selectedSegmentIndex() const { return m_selectedSegmentIndex; }
    void setSelectedSegmentIndex(int index);

    QColor selectedSegmentTintColor() const { return m_selectedSegmentTintColor; }
    void setSelectedSegmentTintColor(const QColor &color);
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &color);
    QColor titleTextColor() const { return m_titleTextColor; }
    void setTitleTextColor(const QColor &color);
    QColor selectedTitleTextColor() const { return m_selectedTitleTextColor; }
    void setSelectedTitleTextColor(const QColor &color);
    QFont titleFont() const { return m_titleFont; }
    void setTitleFont(const QFont &font);

    QRectF segmentRect(int index) const;
    QSize sizeHint() const override;

Q_SIGNALS:
    void valueChanged(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int segmentAt(const QPointF &point) const;

    QStringList m_titles;
    QHash<int, QImage> m_images;
    int m_selectedSegmentIndex = noSegment;
    int m_pressedIndex = noSegment;
    QColor m_selectedSegmentTintColor = QColor(255, 255, 255);
    QColor m_backgroundColor = QColor(118, 118, 128, 30);
    QColor m_titleTextColor = Qt::black;
    QColor m_selectedTitleTextColor = Qt::black;
    QFont m_titleFont;
};
