// The documentation tabs as a newcomer meets them in folder view, on the main window as
// app/main.cpp builds it, against the fake operator server with the demo operator's folders (a
// folder with a sub-folder and documents of its own, the notices and memo folders), every click
// given to the window so that its own hit-testing decides who takes it.
#include "documentation/OVDocumentViewMode.h"
#include "documentation/screens/OVDocumentGridViewController.h"
#include "documentation/screens/OVDocumentSplitViewController.h"
#include "model/Document.h"
#include "model/OVFolder.h"
#include "preferences/OVPreferences.h"
#include "support/AssembledApp.h"
#include "support/WindowInput.h"
#include "ui/OVSectionHeaderView.h"

#include <QLabel>
#include <QMainWindow>
#include <QToolButton>

namespace {

class NewcomerDocumentationRoad : public AssembledAppFixture
{
protected:
    static OVDocumentSplitViewController *frontSplit() { return findVisible<OVDocumentSplitViewController>(); }
    static QStringList listedIn(OVDocumentGridViewController *grid)
    {
        QStringList titles;
        for (Document *document : grid->documents())
            titles << document->displayName();
        titles.sort();
        return titles;
    }
    // The header of the folder of this name in the tab in front.
    static OVSectionHeaderView *folderHeader(const QString &name)
    {
        return findVisible<OVSectionHeaderView>([&](OVSectionHeaderView *header) { return header->folder() && header->folder()->folderName() == name; });
    }
    // The demo content, the first sign-in and run by clicks, every documentation tab in folder view.
    bool startInFolderView(QSize size = QSize(1280, 800))
    {
        publishDemoContent();
        OVPreferences *preferences = OVPreferences::sharedInstance();
        if (!startApp(Generation::Second, size))
            return false;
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

}
