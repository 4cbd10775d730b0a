// A sample module screen made of the kit, in both themes, with its sort popover open: grabbed
// to pictures for a person to look at, and checked for the things a person would see.
#include "ListKitFixtures.h"
#include "ui/OVUITheme.h"

#include "ui/OVBarButtonItem.h"
#include "ui/OVBarButtonItemDelegate.h"
#include "ui/OVPopoverFilterViewController.h"
#include "ui/OVPopoverMenuViewControllerDelegate.h"
#include "ui/OVViewsMenuItem.h"
#include "ui/OVSearchToolbarController.h"
#include "ui/OVSortPopUpViewController.h"
#include "ui/OVTableView.h"
#include "ui/OVTableViewCell.h"
#include "ui/OVThemeManager.h"

#include <QAction>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

using namespace ListKit;

namespace {

// Builds the whole screen once per theme, drives it with clicks, drags and taps, then saves a
// picture and checks some of its pixels. The store is shared by both passes, while the controllers
// and popovers are made anew.
class SampleScreenTest : public ListKitTest
{
};

// The details pane of the sample: a page with the in-page search bar above it.
QWidget *makeDetails()
{
    // Has no parent, so the caller must hand it on; the tests pass it to the split view. The
    // search bar and the page are its children and go with it.
    auto *details = new QWidget;
    auto *layout = new QVBoxLayout(details);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *search = new OVSearchToolbarController(details);
    search->searchBar()->setText(QStringLiteral("fuel"));
    layout->addWidget(search);
    auto *page = new QTextEdit(details);
    page->setReadOnly(true);
    page->setHtml(QStringLiteral("<h2>8.1.3 Fuel policy</h2><p>The minimum block fuel is the sum of taxi fuel, trip fuel, "
                                 "contingency fuel, alternate fuel, final reserve fuel and additional fuel, if required.</p>"
                                 "<p>Contingency fuel is 5&nbsp;% of the planned trip fuel, but not less than the fuel "
                                 "needed to fly for 5 minutes at holding speed at 1 500 ft above the destination.</p>"));
    // The stretch factor gives the spare height to the page and leaves the search bar at its own
    // height.
    layout->addWidget(page, 1);
    // The page takes its colours from the theme in force at this moment. The tests therefore
    // switch the theme before they call this function.
    if (OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme())
        theme->customizeTextView(page);
    return details;
}

// Opens the sort popover when its bar item is clicked. The click reaches performAction, which
// makes the popover and has the split view show it at the item.
struct SortButtonOpener : OVBarButtonItemDelegate
{
    // The three pointers are borrowed and used without a check, so the test has to fill them in
    // before the button is clicked.
    OVCustomSplitViewController *split = nullptr;
    OVSortController *sort = nullptr;
    OVSortObserver *observer = nullptr;
    void performAction(OVBarButtonItem *item) override
    {
        OVSortPopUpViewController *popover = OVSortPopUpViewController::sortPopUpViewControllerWithSortController(sort);
        // A new popover is made for each click and nothing here keeps it, so it has to delete
        // itself on closing.
        popover->setAttribute(Qt::WA_DeleteOnClose);
        popover->setSortObserverDelegate(observer);
        split->showControllerAsPopover(popover, item);
    }
};

// Opens the "Filter View" popover of the documentation from its bar item and follows the choice.
struct FilterButtonOpener : OVBarButtonItemDelegate, OVPopoverMenuViewControllerDelegate
{
    OVCustomSplitViewController *split = nullptr;
    // Remembers the last choice between openings. It starts at 0, the same mode the test uses for
    // the screen's first title.
    quint64 viewMode = 0;
    void performAction(OVBarButtonItem *item) override
    {
        auto *popover = new OVPopoverFilterViewController;
        popover->setAttribute(Qt::WA_DeleteOnClose);
        popover->initMenuItems();
        // The remembered mode is turned into a row index, so a popover opened again starts with
        // the mark on the last choice. With nothing chosen yet, the index is that of mode 0.
        popover->setMenuItemIndex(popover->menuItemIndexForViewMode(viewMode));
        popover->setDelegate(this);
        split->showControllerAsPopover(popover, item);
    }
    void menuViewController(OVPopoverMenuViewController *, const std::shared_ptr<OVMenuItem> &item) override
    {
        // The delegate receives the base item type, while the mode exists just on OVViewsMenuItem.
        // An item of another type, or a null one, gives a null cast and changes neither mode nor
        // title.
        if (auto *mode = dynamic_cast<OVViewsMenuItem *>(item.get())) {
            viewMode = mode->viewMode();
            split->setTitle(mode->title());
        }
    }
};

// The screen with the popup drawn where it stands on screen, as a person sees both.
QImage composite(QWidget *screen, QWidget *popup)
{
    // The popup is a window of its own and is missing from the screen's grab, so it is drawn on
    // top. Its position is global and needs the screen's origin taken off: a popup at (112, 144)
    // over a screen at (100, 100) lands at (12, 44).
    QImage image = screen->grab().toImage();
    QPainter painter(&image);
    const QPoint at = popup->pos() - screen->mapToGlobal(QPoint(0, 0));
    painter.setPen(QColor(0, 0, 0, 90));
    // drawRect with a one-pixel pen paints one pixel beyond the width it is given. For a popup 310
    // wide at x 12, which covers 12 to 321, the lines fall on x 11 and 322 and so frame it without
    // being covered by it.
    painter.drawRect(QRect(at, popup->size()).adjusted(-1, -1, 0, 0));
    painter.drawPixmap(at, popup->grab());
    // The painter has to finish before the image is returned, as its own destructor would run only
    // after the return value is made.
    painter.end();
    return image;
}

TEST_F(SampleScreenTest, TwoPaneListScreenWithTheSortPopoverInBothThemes)
{
    OVPreferences::sharedInstance()->setBool(true, QStringLiteral("displayHelpInEveryModule"));
    SampleStore store(appHome().path(QStringLiteral("sample.sqlite")));
    store.addFolder(QStringLiteral("F1"), QStringLiteral("Operations Manual"));
    // Deliberately not in alphabetical order for the check to work: "Crew Notices December" is
    // added last but has to come first after sorting by name.
    const QList<QPair<QString, QString>> documents = {
        {QStringLiteral("OM-A Chapter 8 Operating procedures"), QStringLiteral("om-a-08.pdf")},
        {QStringLiteral("OM-A Chapter 1 Organisation"), QStringLiteral("om-a-01.pdf")},
        {QStringLiteral("OM-B A320 Normal procedures"), QStringLiteral("om-b-a320.pdf")},
        {QStringLiteral("Minimum Equipment List"), QStringLiteral("mel-a320.pdf")},
        {QStringLiteral("Quick Reference Handbook"), QStringLiteral("qrh-a320.pdf")},
        {QStringLiteral("Crew Notices December"), QStringLiteral("notices-12.pdf")},
    };
    for (const auto &[name, file] : documents)
        store.addItem(name, file, QStringLiteral("F1"));
    store.itemNamed(QStringLiteral("Quick Reference Handbook"))->objectForKey(QStringLiteral("favorite"))->setValueForKey(true, QStringLiteral("isFavorite"));
    // Saved before the first screen is built, so both passes read the same stored documents.
    ASSERT_TRUE(store.save());

    for (const QString &theme : {QStringLiteral("day"), QStringLiteral("night")}) {
        SCOPED_TRACE(theme.toStdString());
        themes()->switchToDefaultTheme();
        // One step at most is taken from the default theme, and just when its mode is not the
        // wanted one. The loop thus does not depend on which of the two themes is the default.
        if (theme == QLatin1String("day") && !themes()->isDayMode())
            themes()->nextTheme();
        if (theme == QLatin1String("night") && themes()->isDayMode())
            themes()->nextTheme();

        // New in each pass, so the name order chosen in the first theme does not carry over to the
        // second. Being declared before the split view, it also outlives it.
        SampleSortController sort;
        auto *list = new SampleListViewController(store.context(), &sort);
        TabletSplitViewController split(list, makeDetails());
        split.setTitle(QStringLiteral("Documentation"));
        OVBarButtonItem sortItem(QStringLiteral("Sort"));
        SortButtonOpener opener;
        opener.split = &split;
        opener.sort = &sort;
        opener.observer = list;
        sortItem.setBarButtonItemDelegate(&opener);
        split.resize(1024, 700);
        split.show();
        split.setContentsWidth(440);
        split.setLeftBarButtons({&sortItem});
        split.updateColorScheme();
        // The store holds a single folder, so the first result is "F1". The static_cast checks
        // nothing and relies on the entity name to give the right type.
        list->folderHeader()->setFolder(static_cast<SampleFolder *>(
            store.context()->fetchObjectsForEntityName(QStringLiteral("Folder")).value(0)));
        // The documents are counted in the background of the event loop or later than this call,
        // so the label is read only once counting has ended. It must then show the six documents
        // filed under "F1".
        ASSERT_TRUE(waitFor([&]() { return !list->folderHeader()->isCounting(); }));
        EXPECT_EQ(list->folderHeader()->numberOfDocuments()->text(), QStringLiteral("6"));
        QApplication::processEvents();

        // This click runs the opener, and the cast afterwards gives null if a popover of another
        // type, or none, is on display.
        click(split.widgetForBarButtonItem(&sortItem));
        auto *popover = qobject_cast<OVSortPopUpViewController *>(split.displayedPopoverController());
        ASSERT_NE(popover, nullptr);
        ASSERT_TRUE(popover->isVisible());
        // Below its button, at the popover's own size.
        QWidget *button = split.widgetForBarButtonItem(&sortItem);
        // Both heights are global. One pixel of overlap is allowed: with the button's lower edge
        // at 150, a popover at y 149 still passes.
        EXPECT_GE(popover->y(), button->mapToGlobal(QPoint(0, button->height())).y() - 1);
        EXPECT_EQ(popover->size(), popover->contentSizeForPopover());

        // The section headers are muted, yet their painted strokes read on the popover (4.5:1).
        for (int section = 0; section < 2; ++section) {
            QWidget *header = popover->menuTable()->headerViewForSection(section);
            ASSERT_NE(header, nullptr);
            const QImage headerImage = popover->grab().toImage();
            // The header's rectangle is moved into the popover's coordinates, because the pixels
            // are read from a picture of the whole popover.
            const QRect area(header->mapTo(popover, QPoint(0, 0)), header->size());
            // Taken 2 pixels inside the corner, where the header's text is not expected, so that
            // it gives the plain background.
            const QColor background = headerImage.pixelColor(area.left() + 2, area.top() + 2);
            // 1.0 is the lowest contrast two colours can have. Glyph edges are blended with the
            // background, so the strongest pixel is sought rather than an average.
            double best = 1.0;
            // The image bounds are tested as well, since a header reaching past the popover's edge
            // would otherwise ask for pixels that do not exist.
            for (int y = area.top(); y <= area.bottom() && y < headerImage.height(); ++y) {
                for (int x = area.left(); x <= area.right() && x < headerImage.width(); ++x)
                    best = qMax(best, OVUITheme::contrastRatio(headerImage.pixelColor(x, y), background));
            }
            EXPECT_GE(best, 4.5) << "section " << section;
        }

        // Choosing "Name" there re-sorts the list behind it.
        tapRow(popover->menuTable(), 1, 0);
        EXPECT_EQ(list->shownTitles().first(), QStringLiteral("Crew Notices December"));
        QApplication::processEvents();

        const QImage picture = composite(&split, popover);
        // savePicture supplies the path, and the next line writes the composite there, so the file
        // ends up showing the popover too.
        const QString path = savePicture(&split, QStringLiteral("listscreen-") + theme);
        picture.save(path);
        // The navigation bar is painted in the theme's bar colour.
        EXPECT_EQ(picture.pixelColor(picture.width() / 2 + 200, 4),
                  themes()->currentTheme()->colorForName(QStringLiteral("navigationbarColor")));
        split.dismissPopover();
    }
}

TEST_F(SampleScreenTest, TwoPaneListScreenWithTheFilterPopoverAndARowsActionsInBothThemes)
{
    OVPreferences::sharedInstance()->setBool(true, QStringLiteral("displayHelpInEveryModule"));
    // Five view modes make five menu rows in this order, so row 3 is mode 9. The size and title
    // checks below count on it.
    OVPreferences::sharedInstance()->setObject(QVariantList{0, 1, 2, 9, 11}, QStringLiteral("documentationViewFilter"));
    SampleStore store(appHome().path(QStringLiteral("sample.sqlite")));
    store.addFolder(QStringLiteral("F1"), QStringLiteral("Operations Manual"));
    for (const QString &name : {QStringLiteral("OM-A Chapter 8 Operating procedures"), QStringLiteral("OM-A Chapter 1 Organisation"),
                                QStringLiteral("OM-B A320 Normal procedures"), QStringLiteral("Minimum Equipment List"),
                                QStringLiteral("Quick Reference Handbook"), QStringLiteral("Crew Notices December")})
        store.addItem(name, name.toLower().replace(QLatin1Char(' '), QLatin1Char('-')) + QStringLiteral(".pdf"), QStringLiteral("F1"));
    ASSERT_TRUE(store.save());

    for (const QString &theme : {QStringLiteral("day"), QStringLiteral("night")}) {
        SCOPED_TRACE(theme.toStdString());
        themes()->switchToDefaultTheme();
        // Steps on when the wanted and the current mode disagree: for "night" in day mode, false
        // differs from true and the theme changes; for "night" in night mode nothing happens.
        if ((theme == QLatin1String("day")) != themes()->isDayMode())
            themes()->nextTheme();

        SampleSortController sort;
        auto *list = new SampleListViewController(store.context(), &sort);
        TabletSplitViewController split(list, makeDetails());
        // Mode 0 matches the opener's starting value, so title and check mark agree before
        // anything is chosen.
        split.setTitle(OVViewsMenuItem::titleForViewMode(0));
        OVBarButtonItem filterItem(QStringLiteral("Filter"));
        FilterButtonOpener opener;
        opener.split = &split;
        filterItem.setBarButtonItemDelegate(&opener);
        split.resize(1024, 700);
        split.show();
        split.setContentsWidth(440);
        split.setLeftBarButtons({&filterItem});
        split.updateColorScheme();
        QApplication::processEvents();

        // The second row dragged to the left shows its actions.
        OVTableCell *row = list->tableView()->cellForRowAtIndexPath(OVIndexPath(0, 1));
        ASSERT_NE(row, nullptr);
        // A level drag of 160 pixels, from 30 to 190 pixels off the row's right edge, with no
        // vertical part that could make it look like scrolling.
        drag(row, QPoint(row->width() - 30, row->height() / 2), QPoint(row->width() - 190, row->height() / 2));
        ASSERT_NE(list->tableView()->trailingActionsView(), nullptr);

        click(split.widgetForBarButtonItem(&filterItem));
        auto *popover = qobject_cast<OVPopoverFilterViewController *>(split.displayedPopoverController());
        ASSERT_NE(popover, nullptr);
        ASSERT_TRUE(popover->isVisible());
        // Five rows of 44 plus the fixed 100 give a height of 320, by the same sum as for the
        // plain menu.
        EXPECT_EQ(popover->size(), QSize(310, 44 * 5 + 100));
        // "favorites view" retitles the screen; the check mark follows.
        tapRow(popover->menuTable(), 0, 3);
        EXPECT_EQ(split.title(), OVViewsMenuItem::titleForViewMode(9));
        EXPECT_EQ(popover->menuTable()->cellForRowAtIndexPath(OVIndexPath(0, 3))->accessoryType(), OVTableCell::AccessoryCheckmark);
        QApplication::processEvents();

        const QImage picture = composite(&split, popover);
        const QString path = savePicture(&split, QStringLiteral("listscreen-filter-") + theme);
        picture.save(path);
        // The destructive action is drawn in red on the row's trailing edge.
        QWidget *strip = list->tableView()->trailingActionsView();
        // The strip was opened before the popover, so finding its button here also shows that
        // neither the bar click nor the menu choice closed it.
        auto *remove = strip->findChild<QPushButton *>(QStringLiteral("DeleteAction"));
        ASSERT_NE(remove, nullptr);
        // A point 6 pixels from the button's right edge and 4 from its top, chosen to miss the
        // centred text, and mapped to the split view because the picture uses its coordinates.
        const QPoint inRemove = remove->mapTo(&split, QPoint(remove->width() - 6, 4));
        EXPECT_EQ(picture.pixelColor(inRemove), QColor(0xFF, 0x3B, 0x30));
        // The popover's title is written in the theme's menu text colour.
        auto *title = qobject_cast<QLabel *>(popover->menuTable()->tableHeaderView());
        ASSERT_NE(title, nullptr);
        const QImage titleImage = title->grab().toImage();
        const QColor titleColour = themes()->currentTheme()->colorForName(QStringLiteral("popoverMenuTextColor"));
        // Becomes true at the first pixel of exactly the menu text colour and ends both loops.
        // Blended glyph edges do not match, so at least one fully covered stroke pixel is needed.
        bool written = false;
        for (int y = 0; y < titleImage.height() && !written; ++y) {
            for (int x = 0; x < titleImage.width() && !written; ++x)
                written = titleImage.pixelColor(x, y) == titleColour;
        }
        EXPECT_TRUE(written);
        // Closed before the split view goes out of scope, so the next theme starts without a
        // popover left on screen.
        split.dismissPopover();
    }
}

}
