#pragma once

#include "ui/OVTableCell.h"

#include <QTimer>

class OVManagedObject;
class OVTableViewCellDelegate;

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
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QLabel *m_imageViewFavorite = nullptr;
    OVManagedObject *m_cellEntityObject = nullptr;
    OVTableViewCellDelegate *m_delegate = nullptr;
    QTimer m_longPressTimer;
};
