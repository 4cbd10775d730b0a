#pragma once

#include <QWidget>

class QLabel;

// One row of the recent-search list: a thin clock symbol 14 x 14 points at 16 points from the
// leading edge, then the search text in the subheadline font. Label and icon in the theme's
// "textColor", the ground in the list colour; follows "colorSchemaChanged" for its whole life.
// A tap reports the row (clicked). Main thread.
class OVDocumentRecentSearchTableViewCell : public QWidget
{
    Q_OBJECT
public:
    explicit OVDocumentRecentSearchTableViewCell(QWidget *parent = nullptr);
    ~OVDocumentRecentSearchTableViewCell() override;

    QLabel *titleLabel() const { return m_titleLabel; }
    QLabel *iconImageView() const { return m_iconImageView; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    void updateColorScheme();

    // The list colour: "D4D9DC" on the day theme, "303542" on any other.
    static QColor listColor();

Q_SIGNALS:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_titleLabel = nullptr;
    QLabel *m_iconImageView = nullptr;
    bool m_selected = false;
    bool m_pressed = false;
    int m_observerToken = 0;
};
