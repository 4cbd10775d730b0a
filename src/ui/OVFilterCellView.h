#pragma once

#include "ui/OVTableCell.h"

// The option row of the filter sheets: a check-mark image, a title and a sort-direction image,
// in black on the day theme and white on any other. Whatever identifier it is made with, it
// registers as "cell".
class OVFilterCellView : public OVTableCell
{
    Q_OBJECT
public:
    explicit OVFilterCellView(const QString &reuseIdentifier = QString(), QWidget *parent = nullptr);
    ~OVFilterCellView() override;

    QLabel *titleLabel() const { return m_titleLabel; }
    QLabel *checkmarkImageView() const { return m_checkmarkImageView; }
    QLabel *sortDirectionImageView() const { return m_sortDirectionImageView; }
    bool ascending() const { return m_ascending; }
    void setAscending(bool ascending) { m_ascending = ascending; }

    // The images as given; they are shown tinted in the foreground colour.
    QIcon checkmarkImage() const { return m_checkmarkImage; }
    void setCheckmarkImage(const QIcon &image);
    QIcon sortDirectionImage() const { return m_sortDirectionImage; }
    void setSortDirectionImage(const QIcon &image);
    QColor foregroundColor() const { return m_foregroundColor; }

    void setSelected(bool selected, bool animated) override;
    virtual void updateBackgroundConfiguration();
    virtual void updateColorScheme();

private:
    void showImages();

    QLabel *m_titleLabel = nullptr;
    QLabel *m_checkmarkImageView = nullptr;
    QLabel *m_sortDirectionImageView = nullptr;
    bool m_ascending = false;
    QIcon m_checkmarkImage;
    QIcon m_sortDirectionImage;
    QColor m_foregroundColor;
    int m_observerToken = 0;
};
