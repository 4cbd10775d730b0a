#pragma once

#include <QColor>
#include <QIcon>
#include <QString>
#include <QWidget>

class QHBoxLayout;
class QLabel;

// A row of an OVTableView: a content view holding an image, a title, a detail text and an
// accessory (none or a check mark at the trailing edge), drawn on its background colour or, while
// selected, on its selected background colour, with a hairline separator along the bottom.
// Mouse presses are left to the table so that it can choose the row.
class OVTableCell : public QWidget
{
    Q_OBJECT
public:
    enum AccessoryType { AccessoryNone = 0, AccessoryCheckmark = 3 };

    explicit OVTableCell(const QString &reuseIdentifier = QString(), QWidget *parent = nullptr);

    QString reuseIdentifier() const { return m_reuseIdentifier; }
    QWidget *contentView() const { return m_contentView; }
    QLabel *textLabel() const { return m_textLabel; }
    QLabel *detailTextLabel() const { return m_detailTextLabel; }
    QLabel *imageView() const { return m_imageView; }
    QLabel *accessoryView() const { return m_accessoryView; }
    QHBoxLayout *contentLayout() const { return m_layout; }

    void setText(const QString &text);
    QString text() const;
    // Drawn as a template in the text colour of the cell.
    void setImage(const QIcon &image);
    QIcon image() const { return m_image; }

    AccessoryType accessoryType() const { return m_accessoryType; }
    void setAccessoryType(AccessoryType type);

    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool selected, bool animated);
    void setSelected(bool selected) { setSelected(selected, false); }

    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &color);
    QColor selectedBackgroundColor() const { return m_selectedBackgroundColor; }
    void setSelectedBackgroundColor(const QColor &color);
    QColor separatorColor() const { return m_separatorColor; }
    void setSeparatorColor(const QColor &color);
    // The colour of the check mark and of template images (the text colour when unset).
    QColor tintColor() const { return m_tintColor; }
    void setTintColor(const QColor &color);

    // A press on the row turned into something else (a drag): what it started is called off.
    virtual void cancelTouches() {}

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    QString m_reuseIdentifier;
    void refreshImages();

private:
    QWidget *m_contentView = nullptr;
    QHBoxLayout *m_layout = nullptr;
    QLabel *m_imageView = nullptr;
    QLabel *m_textLabel = nullptr;
    QLabel *m_detailTextLabel = nullptr;
    QLabel *m_accessoryView = nullptr;
    QIcon m_image;
    AccessoryType m_accessoryType = AccessoryNone;
    bool m_selected = false;
    QColor m_backgroundColor;
    QColor m_selectedBackgroundColor;
    QColor m_separatorColor;
    QColor m_tintColor;
};
