#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class OVNavigationItem;
class PVActivityBarButtonItem;
class PVAnnotationBarButtonItem;
class PVBarLongPressRecognizer;
class PVBookmarkBarButtonItem;
class PVBrightnessBarButtonItem;
class PVCloseBarButtonItem;
class PVEmailBarButtonItem;
class PVMoreBarButtonItem;
class PVOpenInBarButtonItem;
class PVOutlineBarButtonItem;
class PVPrintBarButtonItem;
class PVSearchBarButtonItem;
class PVTransparentToolbar;
class PVViewController;
class PVViewModeBarButtonItem;
class QAction;
class QWidget;
class QWidgetAction;

// The bars of one reader screen: its own items, the lists it places in the navigation item and
// the two transparent tool bars that hold them, sized from the items' widths. The reader owns it
// and tells it when the document, the style or the bar's width changed. Main thread only.
class PVReaderBars : public QObject
{
    Q_OBJECT
public:
    explicit PVReaderBars(PVViewController *reader);
    ~PVReaderBars() override;

    // The reader's own items, made once. The lists go into the reader's navigation item (the
    // bar of the navigation controller that holds it), each filtered by availability; items others
    // put into that navigation item stay after the reader's own. Another component's item (the
    // annotation toolbar's button) joins through setRightBarButtonItems.
    PVCloseBarButtonItem *closeButtonItem();
    PVMoreBarButtonItem *moreButtonItem();
    PVBrightnessBarButtonItem *brightnessButtonItem();
    PVSearchBarButtonItem *searchButtonItem();
    PVOutlineBarButtonItem *outlineButtonItem();
    PVBookmarkBarButtonItem *bookmarkButtonItem();
    PVViewModeBarButtonItem *viewModeButtonItem();
    // Print, e-mail and open-in are offered together by the Share item; callers may place them
    // on a bar of their own too.
    PVPrintBarButtonItem *printButtonItem();
    PVEmailBarButtonItem *emailButtonItem();
    PVOpenInBarButtonItem *openInButtonItem();
    PVActivityBarButtonItem *activityButtonItem();
    // "Annotations": shows and hides the annotation bar.
    PVAnnotationBarButtonItem *annotationButtonItem();
    QList<QAction *> leftBarButtonItems() const { return m_leftBarButtonItems; }
    void setLeftBarButtonItems(const QList<QAction *> &items);
    QList<QAction *> rightBarButtonItems() const { return m_rightBarButtonItems; }
    void setRightBarButtonItems(const QList<QAction *> &items);
    // What the More button's sheet offers.
    QList<QAction *> additionalBarButtonItems() const { return m_additionalBarButtonItems; }
    void setAdditionalBarButtonItems(const QList<QAction *> &items);
    // The bars go into the navigation item of the screen that holds the reader (a container shown
    // in the navigation controller) instead of the reader's own.
    bool useParentNavigationBar() const { return m_useParentNavigationBar; }
    void setUseParentNavigationBar(bool use);
    OVNavigationItem *barNavigationItem();
    // Plain items (not the reader's own) that stay enabled over an invalid document.
    QList<QAction *> barButtonItemsAlwaysEnabled() const { return m_barButtonItemsAlwaysEnabled; }
    void setBarButtonItemsAlwaysEnabled(const QList<QAction *> &items);
    // The lists stand in two transparent tool bars, each in one custom-view item of the navigation
    // item (left and right), sized from the items' approximate widths; with the bordered style the
    // items go into the navigation item one by one instead. Changing the style makes the reader's
    // own items anew on their next use.
    bool useBorderedToolbarStyle() const { return m_useBorderedToolbarStyle; }
    void setUseBorderedToolbarStyle(bool bordered);
    PVTransparentToolbar *leftToolbar() const { return m_leftToolbar; }
    PVTransparentToolbar *rightToolbar() const { return m_rightToolbar; }
    // The sums of the available items' widths (the right one with the More button's when there
    // are additional items); recomputed at every build, a value set lasts until then.
    double minLeftToolbarWidth() const { return m_minLeftToolbarWidth; }
    void setMinLeftToolbarWidth(double width) { m_minLeftToolbarWidth = width; }
    double minRightToolbarWidth() const { return m_minRightToolbarWidth; }
    void setMinRightToolbarWidth(double width) { m_minRightToolbarWidth = width; }
    // A titled item: its title in the 15 px system font plus 32; a custom view: its width plus
    // 10; anything else 40.
    static double approximateWidthForBarButtonItem(const QAction *item);
    void calculateToolbarWidths();
    // Places the lists in the bar again and refreshes every item (document or state changed).
    void updateToolbarAnimated(bool animated);
    void updateBarButtonItems();
    // One item changed its look: the delegate may place it itself, else its tool bar shows it
    // anew; then the bars are built again.
    void updateBarButtonItem(QAction *item, bool animated);
    // The items of both tool bars, spaces left out.
    QList<QAction *> allToolbarButtons() const;
    // The first item of the tool bars (the navigation item's with the bordered style) that is of
    // the class or a subclass of it, else none.
    QAction *findBarButtonItemClass(const QString &className) const;
    // A new transparent tool bar of the class the overrides name for "PVTransparentToolbar", in the
    // reader's bar style and tint, holding a long-press recogniser of the reader.
    PVTransparentToolbar *createTransparentToolbar();
    // The item a press on a bar button is to hold: a reader item that takes long presses (none for
    // any other button).
    QAction *longPressItemForBarButton(QWidget *button) const;
    // The reader's long-press recogniser on the managed navigation bar (the bordered style adds it),
    // or none.
    PVBarLongPressRecognizer *navigationControllerLongPressGesture() const;
    void longPressGestureFired(QAction *item, QWidget *button);
    // The reader's search item when it was made (none is made).
    PVSearchBarButtonItem *madeSearchButtonItem() const { return m_searchButtonItem; }

private:
    PVViewController *m_reader;
    PVCloseBarButtonItem *m_closeButtonItem = nullptr;
    PVMoreBarButtonItem *m_moreButtonItem = nullptr;
    PVBrightnessBarButtonItem *m_brightnessButtonItem = nullptr;
    PVSearchBarButtonItem *m_searchButtonItem = nullptr;
    PVOutlineBarButtonItem *m_outlineButtonItem = nullptr;
    PVBookmarkBarButtonItem *m_bookmarkButtonItem = nullptr;
    PVViewModeBarButtonItem *m_viewModeButtonItem = nullptr;
    PVPrintBarButtonItem *m_printButtonItem = nullptr;
    PVEmailBarButtonItem *m_emailButtonItem = nullptr;
    PVOpenInBarButtonItem *m_openInButtonItem = nullptr;
    PVActivityBarButtonItem *m_activityButtonItem = nullptr;
    PVAnnotationBarButtonItem *m_annotationButtonItem = nullptr;
    QList<QAction *> m_leftBarButtonItems;
    QList<QAction *> m_rightBarButtonItems;
    QList<QAction *> m_additionalBarButtonItems;
    bool m_leftBarButtonItemsSet = false;
    bool m_rightBarButtonItemsSet = false;
    QList<QAction *> m_barButtonItemsAlwaysEnabled;
    bool m_useBorderedToolbarStyle = false;
    PVTransparentToolbar *m_leftToolbar = nullptr;
    PVTransparentToolbar *m_rightToolbar = nullptr;
    // What the navigation item shows for each tool bar (made with it).
    QPointer<QWidgetAction> m_leftToolbarItem;
    QPointer<QWidgetAction> m_rightToolbarItem;
    // The spaces of the last build, dropped at the next.
    QList<QPointer<QAction>> m_toolbarSpaces;
    double m_minLeftToolbarWidth = 0;
    double m_minRightToolbarWidth = 0;
    bool m_useParentNavigationBar = false;
    // What the reader placed in its navigation item at the last update.
    QPointer<OVNavigationItem> m_placedItem;
    QList<QPointer<QAction>> m_placedLeft;
    QList<QPointer<QAction>> m_placedRight;
};
