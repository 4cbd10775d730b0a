#pragma once

#include "documentation/screens/favorites/OVFavoritesViewController.h"
#include "pdfreader/PVBarButtonItem.h"

#include <QPointer>

class BaseItem;

// The favourites button of the PDF reader: opens the favourites and history popover from the
// reader's bar, handing it the open document (the active item) so that the crew can mark or
// unmark it. A favourite opened there closes the popover; the popover stays a popover in
// narrow windows. Main thread.
class OVFavoritesButtonItem : public PVBarButtonItem, public OVFavoritesViewControllerDelegate
{
    Q_OBJECT
public:
    explicit OVFavoritesButtonItem(PVViewController *pdfController, QObject *parent = nullptr);
    ~OVFavoritesButtonItem() override;

    // Places the button in the reader's navigation bar (once; a second call only hands over the
    // item) with the open item as its active item. The button, or none without a reader.
    static OVFavoritesButtonItem *installInReader(PVViewController *reader, BaseItem *openItem);

    BaseItem *activeItem() const { return m_activeItem; }
    void setActiveItem(BaseItem *item) { m_activeItem = item; }
    // The popover last shown, while it is open.
    OVFavoritesViewController *popoverController() const { return m_popoverController; }

    QIcon image() const override;
    QString actionName() const override;
    QWidget *presentAnimated(bool animated, QWidget *sender) override;
    void favoritesViewControllerDidSelectFavorite(OVFavoritesViewController *controller, Favorite *favorite) override;
    // No adaptation to narrow widths.
    static constexpr int adaptivePresentationStyle = -1;

private:
    BaseItem *m_activeItem = nullptr;
    QPointer<OVFavoritesViewController> m_popoverController;
};
