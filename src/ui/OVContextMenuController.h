#pragma once

#include "ui/OVContextMenu.h"
#include "ui/OVContextMenuItem.h"

#include <QObject>
#include <QPointer>
#include <memory>

#include <QMenu>

// The context menu of a list item: a menu anchored at the centre of the pressed cell that lists
// the handler's entries and a Cancel entry last. The menu and its handler point at each other
// without owning; the screen that opens the menu keeps both.
class OVContextMenuController : public QObject, public OVContextMenu
{
    Q_OBJECT
public:
    OVContextMenuController();
    ~OVContextMenuController() override;

    static std::unique_ptr<OVContextMenuController> contextMenuWithMenuHandler(OVContextMenuDelegate *handler, OVTableViewCell *cell);
    static std::unique_ptr<OVContextMenuController> contextMenuWithMenuHandler(OVContextMenuDelegate *handler, OVManagedObject *item,
                                                                               QWidget *contentView);

    void showContextMenuWithPresenter(QWidget *presenter) override;
    void showContextMenuWithPresenter(QWidget *presenter, QWidget *anchorView);
    void closeContextMenu() override;
    void handleAction(const QString &actionId);
    // Whether the shared synchroniser is at work (the app's root tells, through setSynchingProvider).
    bool isSynching() const;
    static void setSynchingProvider(std::function<bool()> provider);
    static bool hasSynchingProvider();

    OVManagedObject *cellEntityObject() const override { return m_cellEntityObject; }
    void setCellEntityObject(OVManagedObject *object) override { m_cellEntityObject = object; }
    OVTableViewCell *cell() const override;
    void setCell(OVTableViewCell *cell) override;
    QWidget *collectionViewCellContentView() const { return m_collectionViewCellContentView; }
    void setCollectionViewCellContentView(QWidget *view) { m_collectionViewCellContentView = view; }
    OVContextMenuDelegate *delegate() const override { return m_delegate; }
    void setDelegate(OVContextMenuDelegate *delegate) override { m_delegate = delegate; }
    QString title() const override { return m_title; }
    void setTitle(const QString &title) override { m_title = title; }
    QWidget *presenterController() const { return m_presenterController; }
    QMenu *alertController() const { return m_alertController; }
    OVContextMenuItemList contextMenuItems() const { return m_contextMenuItems; }

private:
    void configureSheet();

    OVContextMenuDelegate *m_delegate = nullptr;
    QPointer<QWidget> m_presenterController;
    QPointer<QObject> m_cell;
    OVManagedObject *m_cellEntityObject = nullptr;
    QPointer<QWidget> m_collectionViewCellContentView;
    QString m_title;
    QPointer<QMenu> m_alertController;
    OVContextMenuItemList m_contextMenuItems;
};
