#pragma once

#include "platform/store/OVFetchedResultsControllerDelegate.h"
#include "ui/OVPopoverContentViewController.h"
#include "ui/OVTableViewDataSource.h"
#include "ui/OVTableViewDelegate.h"

#include <QPointer>
#include <memory>

class BaseItem;
class Favorite;
class OVFavoritesViewController;
class OVFetchedResultsController;
class OVSegmentedControl;
class OVTableView;
class QLabel;
class QToolButton;

// Told when the popover opens a favourite (every presenter then closes it).
class OVFavoritesViewControllerDelegate
{
public:
    virtual ~OVFavoritesViewControllerDelegate() = default;
    virtual void favoritesViewControllerDidSelectFavorite(OVFavoritesViewController *controller, Favorite *favorite) = 0;
};

// The favourites and history popover of every module: "Favorites" lists the marked items grouped
// by type under their module's title, "History" every item ever opened, newest first, without
// headers and without limit. Each row is filled by the module that claims it (its favourites
// handler); a row its module cannot open is drawn at half opacity and takes no tap. Rows can be
// removed by editing: from History the item's last-opened date, from Favorites its mark (the
// item's lastChange stamped). A save that fails alerts and the list goes back to what is stored.
// The active item (the open document of a reader) gets an add or remove button. The tab chosen
// last is kept in "FavoritesViewControllerTabIndex". 380 x 455 points. Main thread.
class OVFavoritesViewController : public OVPopoverContentViewController,
                                  public OVTableViewDataSource,
                                  public OVTableViewDelegate,
                                  public OVFetchedResultsControllerDelegate
{
    Q_OBJECT
public:
    explicit OVFavoritesViewController(QWidget *parent = nullptr);
    ~OVFavoritesViewController() override;

    static OVFavoritesViewController *createFavoritesViewController();
    QSize contentSizeForPopover() const override { return QSize(380, 455); }

    OVFavoritesViewControllerDelegate *delegate() const { return m_delegate; }
    void setDelegate(OVFavoritesViewControllerDelegate *delegate) { m_delegate = delegate; }
    BaseItem *activeItem() const { return m_activeItem; }
    void setActiveItem(BaseItem *item) { m_activeItem = item; }
    bool hideDismissButton() const { return m_hideDismissButton; }
    void setHideDismissButton(bool hide) { m_hideDismissButton = hide; }

    OVTableView *tableView() const { return m_tableView; }
    OVSegmentedControl *segmentedControl() const { return m_segmentedControl; }
    QToolButton *editButton() const { return m_editButton; }
    QToolButton *deleteButton() const { return m_deleteButton; }
    QToolButton *dismissButton() const { return m_dismissButton; }
    QToolButton *addFavoriteButton() const { return m_addFavoriteButton; }
    QLabel *emptyLabel() const { return m_emptyLabel; }
    int deleteButtonTrailing() const { return m_deleteButtonTrailing; }
    bool isEditing() const { return m_editing; }
    // The favourite shown in a row.
    Favorite *favoriteAt(const OVIndexPath &indexPath) const;

    void openFavorite(Favorite *favorite);
    void resetFavorite(Favorite *favorite);
    void segmentedControlChangedValue(int index);
    void editAction();
    void deleteAction();
    void addFavoriteButtonAction();
    void commitDeletion(const OVIndexPath &indexPath);
    void updateViews();
    void updateColorScheme() override;
    // Keeps the empty list's picture and text in the middle of the list, whatever its size.
    bool eventFilter(QObject *watched, QEvent *event) override;

    // Table.
    int numberOfSectionsInTableView(OVTableView *tableView) override;
    int numberOfRowsInSection(OVTableView *tableView, int section) override;
    OVTableCell *cellForRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath) override;
    QString titleForHeaderInSection(OVTableView *tableView, int section) override;
    int heightForHeaderInSection(OVTableView *tableView, int section) override;
    int heightForRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath) override;
    OVIndexPath willSelectRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath) override;
    void didSelectRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath) override;
    void controllerDidChangeContent(OVFetchedResultsController *controller) override;

protected:
    void viewDidLoad() override;

private:
    OVFetchedResultsController *fetchedResultsController();
    int rowCount();
    int selectedTab() const;
    void saveChanges();
    void switchGUIToEditMode(bool editing);
    void reload();
    // The theme's look of a header button (its icon too), now or when the button next shows.
    void applyButtonLook(QToolButton *button);
    void applyButtonLookWhenShown(QToolButton *button);

    OVFavoritesViewControllerDelegate *m_delegate = nullptr;
    BaseItem *m_activeItem = nullptr;
    bool m_hideDismissButton = false;
    bool m_editing = false;
    int m_deleteButtonTrailing = 16;
    std::unique_ptr<OVFetchedResultsController> m_fetchedResultsController;
    QList<OVIndexPath> m_editSelection;
    OVTableView *m_tableView = nullptr;
    OVSegmentedControl *m_segmentedControl = nullptr;
    QToolButton *m_editButton = nullptr;
    QToolButton *m_deleteButton = nullptr;
    QToolButton *m_dismissButton = nullptr;
    QToolButton *m_addFavoriteButton = nullptr;
    QLabel *m_emptyLabel = nullptr;
    QLabel *m_emptyImageView = nullptr;
    // Header buttons that take their look when they next show.
    QList<QToolButton *> m_buttonsAwaitingLook;
};
