#pragma once

#include "ui/OVTableCell.h"

#include <QColor>
#include <QList>
#include <QTimer>

class OVManagedObject;
class OVTableViewCellDelegate;
class QLayout;
class QVBoxLayout;

// The base of the module list cells: the entity the row shows, a favourite star shown while the
// entity is a favourite, and a long press (held half a second, or the secondary button) that the
// delegate turns into a context menu. Subclasses extend updateCell with their own rows.
class OVTableViewCell : public OVTableCell
{
    Q_OBJECT
public:
    static constexpr int longPressDuration = 500;

    explicit OVTableViewCell(const QString &reuseIdentifier = QString(), QWidget *parent = nullptr);

    OVTableViewCellDelegate *delegate() const { return m_delegate; }
    void setDelegate(OVTableViewCellDelegate *delegate) { m_delegate = delegate; }
    QLabel *imageViewFavorite() const { return m_imageViewFavorite; }
    // The entity the row shows (a BaseItem); it belongs to its context, which outlives the row.
    virtual OVManagedObject *cellEntityObject() const { return m_cellEntityObject; }
    void setCellEntityObject(OVManagedObject *object) { m_cellEntityObject = object; }

    // Whether the entity's favourite record is marked.
    static bool isFavorite(const OVManagedObject *item);

    void longPress();
    void cancelTouches() override { m_longPressTimer.stop(); }
    virtual void updateCell();

protected:
    // For rows laid out by a subclass: a label of the row (a press on it goes to the row).
    QLabel *addRowLabel(const char *objectName, QWidget *host = nullptr);
    // A label of the row that keeps to one line and ends a longer text in an ellipsis.
    QLabel *addOneLineRowLabel(const char *objectName);
    // The height the row takes with one line of text in each of these labels of it: for a list
    // whose rows all have the same lines, asked of a cell that shows nothing.
    int heightWithOneLineIn(const QList<QLabel *> &labels);
    // A column for the row's texts, as the module lists space them.
    static QVBoxLayout *makeTextColumn();
    // Puts the picture and the column of texts in the row in place of the base's two text labels.
    void setImageAndTexts(QWidget *image, QLayout *texts);
    // Paints the labels in the theme's document text colour (left as they are without one); the
    // colour, invalid when the theme has none.
    static QColor paintInDocumentTextColor(const QList<QLabel *> &labels);

    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QLabel *m_imageViewFavorite = nullptr;
    OVManagedObject *m_cellEntityObject = nullptr;
    OVTableViewCellDelegate *m_delegate = nullptr;
    QTimer m_longPressTimer;
};
