// The documentation tabs as a newcomer meets them in folder view, on the main window as
// app/main.cpp builds it, against the fake operator server with the demo operator's folders (a
// folder with a sub-folder and documents of its own, the notices and memo folders), every click
// given to the window so that its own hit-testing decides who takes it.
#include "documentation/OVDocumentViewMode.h"
#include "documentation/screens/OVDocumentGridViewController.h"
#include "documentation/screens/OVDocumentSplitViewController.h"
#include "documentation/screens/search/OVDocumentGridSearch.h"
#include "model/Document.h"
#include "model/OVFolder.h"
#include "preferences/OVPreferences.h"
#include "support/AssembledApp.h"
#include "support/DocumentGridTitles.h"
#include "support/WindowInput.h"
#include "pdfreader/Controller/PVViewController.h"
#include "ui/OVCollectionView.h"
#include "ui/OVCollectionViewCell.h"
#include "ui/OVNavigationController.h"
#include "ui/OVSectionHeaderView.h"
#include "ui/OVSegmentedControl.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QToolButton>

namespace {

class NewcomerDocumentationRoad : public AssembledAppFixture
{
protected:
    static OVDocumentSplitViewController *frontSplit() { return findVisible<OVDocumentSplitViewController>(); }
    static QStringList listedIn(OVDocumentGridViewController *grid) { return documentGridTitles(grid); }
    // The header of the folder of this name in the tab in front.
    static OVSectionHeaderView *folderHeader(const QString &name)
    {
        return findVisible<OVSectionHeaderView>([&](OVSectionHeaderView *header) { return header->folder() && header->folder()->folderName() == name; });
    }
    // The demo content, the first sign-in and run by clicks, every documentation tab in folder view.
    bool startInFolderView(QSize size = QSize(1280, 800))
    {
        publishDemoContent();
        if (!startApp(Generation::Second, size))
            return false;
        // Asked for after the start, which makes the app's shared instances afresh.
        OVPreferences *preferences = OVPreferences::sharedInstance();
        preferences->setDocumentationLastViewMode(DocumentViewModeFolderView);
        preferences->setNoticesLastViewMode(DocumentViewModeFolderView);
        preferences->setMemoLastViewMode(DocumentViewModeFolderView);
        EXPECT_TRUE(signInByClicks()) << visibleAlerts().join('\n').toStdString();
        EXPECT_TRUE(synchroniseByClicks()) << lastRunOutcome().toStdString();
        return !::testing::Test::HasFailure();
    }
    // Opens the tab whose title reads title once trimmed.
    bool openTabTitled(const QString &title)
    {
        for (const QString &shown : tabTitles())
            if (shown.trimmed() == title)
                return openTab(shown);
        return openTab(title);
    }
};

TEST_F(NewcomerDocumentationRoad, ATapOnAFolderWithASubFolderListsItsOwnDocumentsAndTheArrowAloneFoldsIt)
{
    ASSERT_TRUE(startInFolderView());
    // An operator that sets no days for the modification mark: no mark, and nothing logged.
    OVPreferences::sharedInstance()->setMarkModifiedDays(QVariant());
    ASSERT_TRUE(openTab(QStringLiteral("Documentation")));
    OVSectionHeaderView *manuals = nullptr;
    ASSERT_TRUE(waitFor([&] { return (manuals = folderHeader(QStringLiteral("Manuals"))); }));
    OVDocumentGridViewController *grid = frontSplit()->documentGridViewController();
    const QStringList own{QStringLiteral("Operations Manual Part A"), QStringLiteral("Radiotelephony Phrasebook")};

    // The name, the folder icon, a double click: each lists the folder's own documents.
    const struct
    {
        const char *what;
        std::function<QWidget *()> target;
        bool twice;
    } taps[] = {
        {"name", [&] { return static_cast<QWidget *>(manuals->titleLabel()); }, false},
        {"icon", [&] { return static_cast<QWidget *>(manuals->disclosureFolderButton()); }, false},
        {"double click on the name", [&] { return static_cast<QWidget *>(manuals->titleLabel()); }, true},
    };
    for (const auto &tap : taps) {
        manuals = folderHeader(QStringLiteral("Manuals"));
        ASSERT_NE(manuals, nullptr) << tap.what;
        QWidget *target = tap.target();
        ASSERT_TRUE(tap.twice ? WindowInput::doubleClick(target) : WindowInput::click(target)) << tap.what;
        EXPECT_TRUE(waitFor([&] { return listedIn(grid) == own; }))
            << tap.what << ": " << listedIn(grid).join(',').toStdString() << " / " << grid->emptyLabel()->text().toStdString();
        manuals = folderHeader(QStringLiteral("Manuals"));
        ASSERT_NE(manuals, nullptr);
        EXPECT_TRUE(manuals->opened()) << tap.what << ": a tap on the folder leaves it open";
        EXPECT_TRUE(folderHeader(QStringLiteral("Manuals")) && findVisible<QWidget>([](QWidget *w) {
                        auto *label = qobject_cast<QLabel *>(w);
                        return label && label->text() == QLatin1String("Operations");
                    })) << tap.what << ": the sub-folder shows";
    }
    grab(QStringLiteral("newcomer-documentation-manuals"));

    // The arrow alone folds and unfolds.
    QToolButton *arrow = manuals->disclosureButton();
    ASSERT_TRUE(arrow->isVisible());
    ASSERT_TRUE(WindowInput::click(arrow));
    EXPECT_TRUE(waitFor([&] { return (manuals = folderHeader(QStringLiteral("Manuals"))) && !manuals->opened(); }));
    ASSERT_TRUE(WindowInput::click(manuals->disclosureButton()));
    EXPECT_TRUE(waitFor([&] { return (manuals = folderHeader(QStringLiteral("Manuals"))) && manuals->opened(); }));
    EXPECT_TRUE(waitFor([&] { return listedIn(grid) == own; })) << listedIn(grid).join(',').toStdString();
    EXPECT_FALSE(logText().contains(QStringLiteral("markModifiedDays"))) << "every repaint of the list logged the unset days";
}

TEST_F(NewcomerDocumentationRoad, NoticesAndCrewMemoListTheirFoldersDocumentsInFolderView)
{
    ASSERT_TRUE(startInFolderView());
    const struct
    {
        const char *tab;
        const char *title;
    } tabs[] = {{"Notices", "Winter Operations and De-icing"}, {"Crew memo", "Winter Roster Memo"}};
    for (const auto &t : tabs) {
        ASSERT_TRUE(openTabTitled(QString::fromLatin1(t.tab))) << t.tab;
        OVDocumentSplitViewController *split = nullptr;
        EXPECT_TRUE(waitFor([&] {
            split = frontSplit();
            return split && listedIn(split->documentGridViewController()) == QStringList{QString::fromLatin1(t.title)};
        })) << t.tab << ": " << (split ? split->documentGridViewController()->emptyLabel()->text().toStdString() : std::string());
        grab(QStringLiteral("newcomer-documentation-%1").arg(QString::fromLatin1(t.tab).toLower().replace(QLatin1Char(' '), QLatin1Char('-'))));
    }
}

// Back from a result's reader to the search list: the list starts below the search's chips
// and its recent searches, at every size the walk takes.
TEST_F(NewcomerDocumentationRoad, BackFromAReaderToTheSearchListLeavesNoRowUnderTheChips)
{
    publishDemoContent();
    ASSERT_NE(startApp(Generation::Second, QSize(800, 1280)), nullptr);
    OVPreferences::sharedInstance()->setDocumentationLastViewMode(DocumentViewModeAllDocuments);
    ASSERT_TRUE(signInByClicks()) << visibleAlerts().join('\n').toStdString();
    ASSERT_TRUE(synchroniseByClicks()) << lastRunOutcome().toStdString();
    ASSERT_TRUE(openTab(QStringLiteral("Documentation")));
    OVDocumentSplitViewController *split = frontSplit();
    ASSERT_NE(split, nullptr);
    OVDocumentGridViewController *grid = split->documentGridViewController();
    QFocusEvent focus(QEvent::FocusIn, Qt::MouseFocusReason);
    QApplication::sendEvent(grid->searchBar(), &focus);
    typeInto(grid->searchBar(), QStringLiteral("Minimum"));
    const QString mel = QStringLiteral("Minimum Equipment List");
    ASSERT_TRUE(waitFor([&] { return listedIn(grid) == QStringList{mel}; }, 15000)) << listedIn(grid).join(',').toStdString();
    // Nothing of the list lies under what the search shows above it.
    const auto rowUnderTheChips = [&]() -> QString {
        QWidget *first = grid->collectionView()->cellForItem(0);
        if (!first || !first->isVisible())
            return QStringLiteral("no first row");
        const int rowTop = first->mapTo(grid, QPoint()).y();
        for (QWidget *over : {static_cast<QWidget *>(grid->gridSearch()->scopeSegmentedControl()),
                              static_cast<QWidget *>(grid->gridSearch()->recentSearchTableView())}) {
            if (!over || !over->isVisible() || over->height() <= 0)
                continue;
            const int bottom = over->mapTo(grid, QPoint(0, over->height())).y();
            if (bottom > rowTop)
                return QStringLiteral("%1 reaches %2 px into the first row").arg(over->objectName()).arg(bottom - rowTop);
        }
        return QString();
    };
    EXPECT_TRUE(waitFor([&] { return rowUnderTheChips().isEmpty(); }, 3000)) << "before: " << rowUnderTheChips().toStdString();
    OVNavigationController *navigation = split->splitViewNavigationController();
    ASSERT_NE(navigation, nullptr);
    ASSERT_TRUE(WindowInput::click(grid->collectionView()->cellForItem(0)));
    ASSERT_TRUE(waitFor([&] { return qobject_cast<PVViewController *>(navigation->topViewController()) != nullptr; }, 30000))
        << visibleAlerts().join('\n').toStdString();
    ASSERT_TRUE(waitFor([&] { return navigation->backButton()->isVisible(); }));
    ASSERT_TRUE(WindowInput::click(navigation->backButton()));
    ASSERT_TRUE(waitFor([&] { return navigation->topViewController() == split; }));
    EXPECT_TRUE(waitFor([&] { return rowUnderTheChips().isEmpty(); }, 3000)) << "after Back: " << rowUnderTheChips().toStdString();
    grab(QStringLiteral("newcomer-search-after-back"));
}

// The search field's clear button, once a text is typed, is drawn as a cross the crew can see in
// both themes: not a blank dot of one colour.
TEST_F(NewcomerDocumentationRoad, TheSearchFieldsClearButtonShowsACrossInBothThemes)
{
    ASSERT_NE(startApp(), nullptr);
    ASSERT_TRUE(openTab(QStringLiteral("Documentation")));
    OVDocumentSplitViewController *split = nullptr;
    ASSERT_TRUE(waitFor([&] { return (split = frontSplit()); }));
    OVDocumentGridViewController *grid = split->documentGridViewController();
    ASSERT_TRUE(WindowInput::click(grid->searchBar()));
    typeInto(grid->searchBar(), QStringLiteral("Rev"));
    for (const bool day : {true, false}) {
        SCOPED_TRACE(day ? "day" : "night");
        useTheme(day);
        waitFor([] { return false; }, 100);
        QToolButton *clear = nullptr;
        for (QToolButton *button : grid->searchBar()->findChildren<QToolButton *>())
            if (button->isVisible() && button->width() > 0)
                clear = button;
        ASSERT_NE(clear, nullptr) << "no clear button";
        grab(QStringLiteral("search-clear-%1").arg(day ? "day" : "night"), grid->searchBar());
        const QImage shot = grid->searchBar()->grab().toImage();
        const QColor field = shot.pixelColor(4, shot.height() / 2);
        // Within the circle the button's icon fills: some of it ink against the field, not all.
        const QRect box(clear->mapTo(grid->searchBar(), QPoint(0, 0)), clear->size());
        const int radius = std::min(box.width(), box.height()) / 2 - 2;
        int ink = 0;
        int inside = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x) {
                const QPoint d = QPoint(x, y) - box.center();
                if (d.x() * d.x() + d.y() * d.y() > radius * radius)
                    continue;
                ++inside;
                const QColor c = shot.pixelColor(x * shot.devicePixelRatio(), y * shot.devicePixelRatio());
                ink += std::abs(c.lightness() - field.lightness()) > 60 ? 1 : 0;
            }
        ASSERT_GT(inside, 0);
        EXPECT_GT(ink, inside / 20) << "the clear button does not show";
        const int centre = std::abs(shot.pixelColor(box.center()).lightness() - field.lightness());
        EXPECT_LT(ink, inside * 6 / 10) << "a blank dot: " << ink << " of " << inside << " px ink, centre " << centre;
    }
}

}
