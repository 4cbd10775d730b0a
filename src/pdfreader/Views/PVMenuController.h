#pragma once

#include "pdfreader/Helper/PVMenuItem.h"

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QRectF>

#include <memory>

class QHBoxLayout;

using PVMenuItemRef = std::shared_ptr<PVMenuItem>;
using PVMenuItemList = QList<PVMenuItemRef>;

// The edit menu of the pages: one bar of buttons, one per item, over a target rect of a view.
// The bar lies in the target view's window, above the target (below it when there is no room
// above), moved under the reader's bars by PVEditMenuTargetRect. An item's block may replace the
// items (a submenu takes the menu's place) or hide the menu. Escape, a click outside the bar or a
// key press elsewhere closes it. One instance for the process; main thread only.
class PVMenuController : public QObject
{
    Q_OBJECT
public:
    static PVMenuController *sharedMenuController();

    void setTargetRect(const QRectF &rect, QWidget *view);
    QRectF targetRect() const { return m_targetRect; }
    QWidget *targetView() const { return m_targetView; }
    void setMenuItems(const PVMenuItemList &items);
    const PVMenuItemList &menuItems() const { return m_items; }
    QStringList menuItemTitles() const;
    // The titles the items show, without the marker of an item with an image.
    static QStringList titlesOfItems(const PVMenuItemList &items);
    void setMenuVisible(bool visible, bool animated);
    bool isMenuVisible() const;
    // Where the bar lies, in the target view's coordinates (null while hidden).
    QRectF menuFrame() const;
    QFrame *menuBar() const { return qobject_cast<QFrame *>(m_bar.data()); }
    // The item of the identifier among the items shown, else none.
    PVMenuItemRef itemWithIdentifier(const QString &identifier) const;
    // Whether the last press closed the menu (a tap that only closes the menu does nothing else);
    // reading it forgets it.
    bool takeClosedByPress();
    // Runs the item as a click on its button would.
    void performItem(const PVMenuItemRef &item);

Q_SIGNALS:
    void menuVisibilityChanged(bool visible);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    PVMenuController();
    void rebuildBar();
    void placeBar();

    QRectF m_targetRect;
    QPointer<QWidget> m_targetView;
    PVMenuItemList m_items;
    // A widget pointer: the bar is reached by events while it is destroyed, when it is no frame any more.
    QPointer<QWidget> m_bar;
    QHBoxLayout *m_layout = nullptr;
    bool m_visible = false;
    bool m_closedByPress = false;
};
