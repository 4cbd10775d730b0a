// The briefing page screen with a real section page (tests/data/briefings/page/section.xsl),
// hosted in a briefing split screen as the briefing screens host it: the day and night style, the
// page covered until styled, the reading position, the titles, the anchors, the synchronising
// overlay, and the actions (PDF into the transfer area, e-mail, print), also when writing fails.

#include "BridgeTestSupport.h"
#include "briefings/BriefingSectionFixture.h"

#include "briefings/screens/OVBriefingPageTransferMenu.h"
#include "briefings/screens/OVBriefingSplitViewController.h"
#include "briefings/screens/OVBriefingWebFormViewController.h"
#include "core/OVPathUtilities.h"
#include "model/Briefing.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/web/OVWebView.h"
#include "preferences/OVMailComposer.h"
#include "preferences/OVPreferences.h"
#include "shell/OVAppRoot.h"
#include "store/OVPeerStoreManager.h"
#include "support/TestPaths.h"
#include "support/TestScreens.h"
#include "support/TestWait.h"
#include "ui/OVActivityIndicatorView.h"
#include "ui/OVPopoverMenuViewController.h"
#include "ui/OVSegmentedControl.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"
#include "store/screens/OVPeerStoreTransferHooks.h"
#include "transfer/devices/screens/OVDeviceConnectionViewController.h"
#include "webforms/screens/OVWebPageDeviceFunctions.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QWidgetAction>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QToolBar>

namespace {

// The sections list as the pages reach it.
class PageScreenContents : public QWidget, public OVBriefingContentsViewControllerProtocol
{
public:
    QList<QPair<QString, QString>> jumps;
    void activateSection(const QString &sectionName, const QString &anchorName) override { jumps.append({sectionName, anchorName}); }
};

// Both flags are handed over inside the call itself, so a caller has its answer before the
// activate or finalize method returns and a test needs no wait for it.
class PageScreenActionManager : public OVBriefingActionManagerProtocol
{
public:
    void activateMasterBriefing(Briefing *, Completion completion) override { completion(true, false); }
    void activateSecondaryBriefing(Briefing *, Completion completion) override { completion(true, false); }
    void finalizeBriefing(Briefing *, Completion completion) override { completion(true, false); }
};

} // namespace

// Keeps one screen at a time, built by showScreen() inside a split screen. The tests then read the
// loaded page through page() and pageBecomes(), and start actions that end later through
// runAction(). The section and the briefing outlive a screen, so a second showScreen() in the same
// test meets what the first one stored in them.
class BriefingPageScreenTest : public BriefingSectionFixture
{
protected:
    // A failed ASSERT in here ends the set-up and the test body is then not run, while TearDown()
    // still is. TearDown() therefore has to cope with a split screen that was never built.
    void SetUp() override
    {
        BriefingSectionFixture::SetUp();
        // No mail program is started by a test. The tests look at the message file that is
        // written, not at a launched program.
        OVMailComposer::setLauncher([](const QString &, const QStringList &) { return false; });
        OVThemeManager::sharedThemeManager()->switchToDefaultTheme();
        const QByteArray stylesheet = readTestFile(TestPaths::dataFile(QStringLiteral("briefings/page/section.xsl")));
        ASSERT_FALSE(stylesheet.isEmpty());
        definition = expandedDefinition({{QStringLiteral("notam.xsl"), stylesheet}});
        QList<Doc> docs = standardDocs();
        // The two documents come after the standard ones. N3 serves as a jump target far down the
        // page, and the headline and anchor counts in the anchors test depend on this list: adding
        // or removing a document here changes them.
        docs << Doc{QStringLiteral("N2"), QStringLiteral("application/xml"), QStringLiteral("n2.xml"), QStringLiteral("Enroute"), QStringLiteral("NOTAM_ENR")}
             << Doc{QStringLiteral("N3"), QStringLiteral("application/xml"), QStringLiteral("n3.xml"), QStringLiteral("Destination"), QStringLiteral("NOTAM_DEST")};
        QMap<QString, QByteArray> files = standardFiles();
        // Inserting under a key that exists replaces its value, so the listing is built again from
        // the extended document list. With the standard listing left in place, n2.xml and n3.xml
        // would be files that it does not mention.
        files.insert(QStringLiteral("eff.xml"), effXml(docs));
        files.insert(QStringLiteral("n2.xml"), QByteArray("<notams><notam>TWY B closed</notam></notams>"));
        files.insert(QStringLiteral("n3.xml"), QByteArray("<notams><notam>ILS 25L out of service</notam></notams>"));
        briefing = briefingWithSections(QStringLiteral("H1"), definition, files);
        briefing->setState(BriefingState::ActiveMaster);
        section = sectionNamed(briefing, QStringLiteral("Notams"));
        ASSERT_TRUE(section);
        // Saved here so that the context starts without pending changes. The reading position test
        // later expects hasChanges() to be false, which would mean nothing if the set-up itself
        // had left changes behind.
        ASSERT_TRUE(context->save());
    }
    void TearDown() override
    {
        // The screen goes first, while the section, the briefing and the context that it works
        // with still exist. The base fixture's tear-down comes last for the same reason.
        split.reset();
        OVMailComposer::resetLauncher();
        // The transfer layer's hooks stay for the process once installed (the app does so at
        // start-up): a test that installed them takes them away for the tests after it.
        OVBriefingPageTransferMenu::install({}, {});
        OVPeerStoreManager::setHooks(nullptr);
        OVPeerStoreCollectionMakers::shared() = {};
        // Events still queued by the closed screen get 50 ms to run before the base fixture takes
        // its objects away.
        TestWait::processEventsFor(50);
        BriefingSectionFixture::TearDown();
    }

    // A screen for the section in a split screen, shown; waits until its page is revealed.
    bool showScreen(BriefingSection *shown, const QString &anchor = QString())
    {
        // The earlier split screen is gone before a new one is built, so two screens never work on
        // the same section at once.
        split.reset();
        // The sections list writes the section's file when it opens the section.
        if (BriefingSectionOperations::createFileInWorkingFolder(shown, BriefingPackage::temporaryFolderPath(briefing)).isEmpty())
            return false;
        // Contents and screen are new for each call. What a second call finds again, such as the
        // stored scroll position or the theme, can come only from the section or the preferences,
        // not from a screen that remembered it.
        contents = new PageScreenContents;
        screen = new OVBriefingWebFormViewController;
        // Section and anchor are set before the split screen is shown, so that the first load
        // already finds both.
        screen->setBriefingDetail(shown);
        if (!anchor.isEmpty())
            screen->setAnchorToJumpImmediately(anchor);
        split = std::make_unique<OVBriefingSplitViewController>(contents, screen.data());
        split->setBriefingSplitViewControllerDelegate(&manager);
        screen->setSplitViewControllerDelegate(split.get());
        // The count is reset and the signal connected before show(), so a reveal that came during
        // show() would still be counted.
        revealed = 0;
        coveredUntilRevealed = true;
        // The screen is also the context object of the connection, which therefore ends with it. A
        // screen from an earlier call can't raise the count of the present one.
        QObject::connect(screen, &OVBriefingWebFormViewController::pageRevealed, screen, [this] { ++revealed; });
        split->resize(1000, 700);
        split->show();
        const bool ok = waitForReveal(1);
        return ok;
    }
    // The count is the total since the last showScreen(), not the number of further reveals: a
    // second load in the same screen is awaited with 2. Gives up after 30 seconds and returns
    // false.
    bool waitForReveal(int count)
    {
        return TestWait::until([this, count] {
            // Looked at on each poll: a web view visible before the awaited reveal clears the
            // flag. This says something about the first load only. When waiting for reveal 2, the
            // page of reveal 1 may still be visible with revealed at 1, which clears the flag as
            // well.
            if (revealed < count && screen->isWebViewShown())
                coveredUntilRevealed = false;
            return revealed >= count;
        }, 30000);
    }
    QVariant page(const QString &script) { return TestScreens::evaluateInPage(screen->webView(), script); }
    // The script runs again on each poll for up to 10 seconds, so it must give the same answer
    // when repeated and change nothing in the page. QVariant compares numbers by value: an
    // expected int 700 also matches 700 delivered as a double.
    bool pageBecomes(const QString &script, const QVariant &value)
    {
        return TestWait::until([&] { return page(script) == value; }, 10000);
    }
    // Any name other than "day" gives the night theme's colour, an empty one included.
    QColor styleColor(const QString &style) const
    {
        OVThemeManager *manager = OVThemeManager::sharedThemeManager();
        OVUITheme *theme = style == QLatin1String("day") ? manager->dayTheme() : manager->nightTheme();
        return theme->colorForName(QStringLiteral("newsTickerBackgroundColor"));
    }
    QString grab(const QString &name)
    {
        // Gives a pending restyle and repaint 400 ms to reach the widgets; a picture taken at once
        // could still show the former style.
        TestWait::processEventsFor(400);
        const QString path = QDir(homePath()).filePath(name);
        split->grab().save(path);
        // Kept for a person to look at after the run.
        if (const QString shots = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR"); !shots.isEmpty()) {
            const QString kept = QDir(shots).filePath(name);
            // QFile::copy() does not overwrite, so a picture kept from an earlier run has to go
            // first or it would stay in place of the new one.
            QFile::remove(kept);
            QFile::copy(path, kept);
        }
        return path;
    }
    QString documentsFile(const QString &name) const { return QDir(OVPathUtilities::applicationDocumentsFolderPath()).filePath(name); }
    // Returns true when the action has ended, whether it succeeded or not. Callers learn the
    // outcome from the snackbar, the files or the mail path afterwards.
    bool runAction(const std::function<void()> &action)
    {
        bool finished = false;
        // Connected before the action starts, so that an action finishing within its own call is
        // noticed too.
        const auto connection = QObject::connect(screen, &OVBriefingWebFormViewController::actionFinished, screen, [&finished] { finished = true; });
        action();
        const bool ok = TestWait::until([&finished] { return finished; }, 30000);
        // The lambda refers to a local variable. Left connected, a later actionFinished would
        // write to it after this function had returned.
        QObject::disconnect(connection);
        return ok;
    }

    BriefingDefinition *definition = nullptr;
    Briefing *briefing = nullptr;
    BriefingSection *section = nullptr;
    // Declared before the split screen, which holds its address as delegate. Members are destroyed
    // in reverse order, so the manager outlives the split screen.
    PageScreenActionManager manager;
    std::unique_ptr<OVBriefingSplitViewController> split;
    PageScreenContents *contents = nullptr;
    // A QPointer, which becomes null when the screen is destroyed and so never points to a deleted
    // one.
    QPointer<OVBriefingWebFormViewController> screen;
    int revealed = 0;
    bool coveredUntilRevealed = true;
};

TEST_F(BriefingPageScreenTest, NightByDefaultDayByTheSegmentAndTheAppThemeCarriesItsName)
{
    // An empty stored theme stands for no choice made, and night is what the screen then has to
    // show.
    OVPreferences::sharedInstance()->setBriefingViewerTheme(QString());
    ASSERT_TRUE(showScreen(section));
    EXPECT_TRUE(coveredUntilRevealed);
    EXPECT_TRUE(screen->isWebViewShown());
    EXPECT_EQ(page(QStringLiteral("document.documentElement.className")), QVariant(QStringLiteral("night")));
    // The class name alone would not prove that the style took effect. The computed colour shows
    // that the stylesheet's rules reached the body, and the link's href shows which stylesheet is
    // in use.
    EXPECT_EQ(page(QStringLiteral("getComputedStyle(document.body).backgroundColor")), QVariant(QStringLiteral("rgb(28, 28, 30)")));
    EXPECT_EQ(page(QStringLiteral("document.getElementsByTagName('link')[getIndexForThemeLink()].getAttribute('href')")), QVariant(QStringLiteral("section-night.css")));
    EXPECT_EQ(screen->themeSegmentedControl()->selectedSegmentIndex(), 0);
    EXPECT_EQ(screen->palette().color(QPalette::Window), styleColor(QStringLiteral("night")));
    EXPECT_TRUE(screen->rightBarButtonItems().contains(static_cast<QAction *>(screen->themeButton())));
    EXPECT_TRUE(screen->leftBarButtonItems().contains(split->showContentsButton()));
    const QImage night(grab(QStringLiteral("briefing-page-night.png")));
    ASSERT_FALSE(night.isNull());

    // The day segment, tapped: stored, and the loaded page re-styled without a reload.
    ASSERT_TRUE(page(QStringLiteral("window.__loadedOnce = 1; 1")).isValid());
    OVSegmentedControl *segments = screen->themeSegmentedControl();
    // Segment 0 is night and segment 1 is day. The click goes to the middle of the painted
    // segment, so the control's own mouse handling is part of what is tested.
    clickWidget(segments, segments->segmentRect(1).center().toPoint());
    EXPECT_EQ(OVPreferences::sharedInstance()->briefingViewerTheme(), QStringLiteral("day"));
    ASSERT_TRUE(pageBecomes(QStringLiteral("document.documentElement.className"), QStringLiteral("day")));
    // A reload would give the page a new window object without the marker. Finding 1 here proves
    // that the same loaded page was restyled.
    EXPECT_EQ(page(QStringLiteral("window.__loadedOnce")), QVariant(1));
    EXPECT_EQ(page(QStringLiteral("getComputedStyle(document.body).backgroundColor")), QVariant(QStringLiteral("rgb(255, 255, 255)")));
    EXPECT_EQ(page(QStringLiteral("document.getElementsByTagName('link')[getIndexForThemeLink()].getAttribute('href')")), QVariant(QStringLiteral("section-day.css")));
    EXPECT_EQ(screen->palette().color(QPalette::Window), styleColor(QStringLiteral("day")));
    // The pixel compared below lies at three quarters of the width and half the height, for a 1000
    // by 700 picture at (750, 350). That is in the right part of the split screen, away from the
    // sections list on the left.
    const QImage day(grab(QStringLiteral("briefing-page-day.png")));
    // What is painted changed, not only a palette value: the page's background in the middle.
    EXPECT_NE(day.pixelColor(day.width() * 3 / 4, day.height() / 2), night.pixelColor(night.width() * 3 / 4, night.height() / 2));

    // A new app theme: the page follows it and the segment shows it.
    OVThemeManager *themes = OVThemeManager::sharedThemeManager();
    // The name of the theme that follows is read back and not assumed, so the checks below hold
    // whether the switch leads to day or to night.
    themes->nextTheme();
    const QString appTheme = themes->currentTheme()->name();
    EXPECT_EQ(OVPreferences::sharedInstance()->briefingViewerTheme(), appTheme);
    EXPECT_EQ(screen->themeSegmentedControl()->selectedSegmentIndex(), appTheme == QLatin1String("day") ? 1 : 0);
    EXPECT_TRUE(pageBecomes(QStringLiteral("document.documentElement.className"), appTheme));
    EXPECT_EQ(screen->palette().color(QPalette::Window), styleColor(appTheme));

    // A stored "day" shows the next page in day from the start.
    OVPreferences::sharedInstance()->setBriefingViewerTheme(QStringLiteral("day"));
    // A new screen has no style of its own yet, so the day style can only come from the stored
    // preference.
    ASSERT_TRUE(showScreen(section));
    EXPECT_EQ(screen->themeSegmentedControl()->selectedSegmentIndex(), 1);
    EXPECT_EQ(page(QStringLiteral("document.documentElement.className")), QVariant(QStringLiteral("day")));
}

TEST_F(BriefingPageScreenTest, ReadingPositionIsStoredWhenScrollingStopsAndReturnsUnlessAJumpWaits)
{
    ASSERT_TRUE(showScreen(section));
    // An invalid QVariant means that no position was ever stored, which is different from a stored
    // 0, the top of the page.
    EXPECT_FALSE(section->verticalScrollPosition().isValid());
    // A browser limits scrollTo() to the end of the page. The check makes sure that the page is
    // long enough for the jump; on a short page the comparison with 700 below would fail for a
    // reason unrelated to storing.
    ASSERT_TRUE(page(QStringLiteral("window.scrollTo(0, 700); window.scrollY")).toDouble() > 600);
    // Storing follows the end of the scrolling and not the scroll call itself, hence the wait.
    ASSERT_TRUE(TestWait::until([this] { return section->verticalScrollPosition().isValid(); }, 5000));
    EXPECT_DOUBLE_EQ(section->verticalScrollPosition().toDouble(), 700);
    // Storing the position must leave nothing pending in the context, so merely reading a section
    // does not count as an unsaved change.
    EXPECT_FALSE(context->hasChanges());

    // The section opened again: back where the reader left it.
    ASSERT_TRUE(showScreen(section));
    // Polled, because the position may be restored after the page is revealed. It is rounded
    // because scrollY can be a fraction.
    EXPECT_TRUE(pageBecomes(QStringLiteral("Math.round(window.scrollY)"), 700));

    // A pending jump wins over the stored position.
    ASSERT_TRUE(showScreen(section, QStringLiteral("N3")));
    // The position 700 from above is still stored in the section, so the jump and the stored
    // position really compete here.
    ASSERT_TRUE(pageBecomes(QStringLiteral("window.location.hash"), QStringLiteral("#N3")));
    // The waiting anchor is used up by the jump. Were it kept, a later load of this screen would
    // jump again.
    EXPECT_TRUE(screen->anchorToJumpImmediately().isEmpty());
    // Time for a late restoring of the position to happen, if there were one. Without the wait the
    // checks below could pass just before the page moved back to 700.
    TestWait::processEventsFor(300);
    // At the anchor (or at the end of the page when the anchor lies in its last screen).
    EXPECT_EQ(page(QStringLiteral("Math.abs(document.getElementsByName('N3')[0].getBoundingClientRect().top) < 2 || "
                                  "window.scrollY >= document.documentElement.scrollHeight - window.innerHeight - 1")),
              QVariant(true));
    EXPECT_NE(qRound(page(QStringLiteral("window.scrollY")).toDouble()), 700);
}

TEST_F(BriefingPageScreenTest, AnchorsAreBoundedByHeadlinesSkipEmptyNamesAndJumpByTheHash)
{
    ASSERT_TRUE(showScreen(section));
    // The anchors are awaited separately, because the list may still be empty when the page is
    // revealed.
    ASSERT_TRUE(TestWait::until([this] { return !screen->anchors().isEmpty(); }, 10000));
    TestWait::processEventsFor(100);
    // Three headlines, four named anchors (an empty one first): indexes 0 to 2 are read, the
    // empty name is skipped, and the last document's anchor lies beyond the headlines.
    const int headlines = page(QStringLiteral("document.getElementsByClassName('strheadline').length")).toInt();
    ASSERT_EQ(headlines, 3);
    ASSERT_EQ(page(QStringLiteral("document.anchors.length")).toInt(), 4);
    QStringList names;
    // Each entry becomes "name=text". The check below looks for the last anchor's name with its
    // equals sign, so the same word inside another anchor's text does not count by itself.
    for (const BriefingAnchor &anchor : screen->anchors())
        names << anchor.name() + QLatin1Char('=') + anchor.text();
    const QString last = page(QStringLiteral("document.anchors[3].name")).toString();
    EXPECT_EQ(names.size(), 2);
    EXPECT_FALSE(names.join(QLatin1Char(',')).contains(last + QLatin1Char('='))) << names.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(screen->leftBarButtonItems().contains(screen->anchorsButton()));

    // The anchors popover: one row per anchor, a choice jumps by the hash.
    screen->anchorsButtonAction();
    OVPopoverMenuViewController *menu = screen->anchorsMenuViewController();
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->menuItems().size(), 2);
    // The item's id is the anchor's name, and this same string must come back as the hash after
    // the choice.
    const QString target = menu->menuItems().at(1)->itemId();
    menu->informDelegate(menu->menuItems().at(1));
    EXPECT_TRUE(pageBecomes(QStringLiteral("window.location.hash"), QStringLiteral("#") + target));

    // A name with a quote stays a string in the script; a screen out of sight keeps the jump.
    screen->jumpToAnchorWithName(QStringLiteral("it's"));
    // The browser may return the hash percent-encoded, so it is decoded before the comparison.
    // Setting the hash works even if no anchor has that name, which is all that is needed here.
    EXPECT_TRUE(pageBecomes(QStringLiteral("decodeURIComponent(window.location.hash)"), QStringLiteral("#it's")));
    split->hide();
    screen->jumpToAnchorWithName(QStringLiteral("N2"));
    EXPECT_EQ(screen->anchorToJumpImmediately(), QStringLiteral("N2"));

    // A document of the section opened from the list: its anchor waits for the next load.
    BriefingDocument *document = nullptr;
    // A document may lack its ARINC counterpart, so that pointer is checked before its id is read.
    for (BriefingDocument *candidate : section->documents())
        if (candidate->arincDocument() && candidate->arincDocument()->id() == QLatin1String("D6"))
            document = candidate;
    ASSERT_TRUE(document);
    // The hidden screen still holds "N2" from the step before. Cleared first, so that "D6" can
    // only come from openBriefingDocument().
    screen->setAnchorToJumpImmediately(QString());
    screen->openBriefingDocument(document);
    EXPECT_EQ(screen->anchorToJumpImmediately(), QStringLiteral("D6"));
}

TEST_F(BriefingPageScreenTest, TitlesFollowTheBriefingsState)
{
    ASSERT_TRUE(showScreen(section));
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    // The states are given in their text form and turned into the enum by briefingStateFromText().
    // States 2 and 1 must give an empty title, and as they come after 7 they also show that an
    // earlier title is cleared.
    const struct
    {
        const char *state;
        const char *title;
    } cases[] = {{"5", "briefing is not sent yet"}, {"7", "briefing sent"}, {"2", ""}, {"1", ""}};
    for (const auto &c : cases) {
        briefing->setState(briefingStateFromText(QString::fromLatin1(c.state)));
        screen->updateTitle();
        EXPECT_EQ(screen->title(), QString::fromLatin1(c.title)) << c.state;
        // A theme without this colour gives an invalid QColor, and the search for painted pixels
        // is then left out.
        const QColor warning = theme->colorForName(QStringLiteral("warningColor"));
        if (QLatin1String(c.state) == QLatin1String("5") && warning.isValid()) {
            // The title is painted in the warning colour.
            TestWait::processEventsFor(50);
            const QImage painted = screen->titleLabel()->grab().toImage();
            bool found = false;
            for (int y = 0; y < painted.height() && !found; ++y)
                for (int x = 0; x < painted.width() && !found; ++x) {
                    const QColor pixel = painted.pixelColor(x, y);
                    // Smoothed letter edges blend with the background, so each channel may differ
                    // by up to 11. For a red of 200, values from 189 to 211 are accepted. One
                    // matching pixel is enough and ends both loops.
                    found = qAbs(pixel.red() - warning.red()) < 12 && qAbs(pixel.green() - warning.green()) < 12 && qAbs(pixel.blue() - warning.blue()) < 12;
                }
            EXPECT_TRUE(found) << warning.name().toStdString();
        }
    }
    // Only for the kept picture: no title is expected for this state here.
    briefing->setState(BriefingState::Finalized);
    screen->updateTitle();
    grab(QStringLiteral("briefing-page-finalised.png"));
}

TEST_F(BriefingPageScreenTest, OverlayShowsOnlyForTheSectionsFirstDocumentAndAnyFinishHidesIt)
{
    ASSERT_TRUE(showScreen(section));
    const QString first = section->documents().first()->arincDocument()->id();
    OVNotificationCenter *center = OVNotificationCenter::defaultCenter();
    const QString key = OVPeerStoreManager::shared()->arincDocumentIDAttributeName();
    // Two notifications that must not raise the overlay: one with another document's id, and one
    // whose id is the number 7 instead of a string.
    center->postNotification(OVPeerStoreManager::peerStoreSynchronizeProgressUpdated(), nullptr, {{key, QStringLiteral("other")}});
    center->postNotification(OVPeerStoreManager::peerStoreSynchronizeProgressUpdated(), nullptr, {{key, 7}});
    TestWait::processEventsFor(100);
    // The indicator may not have been created yet or may exist hidden; both count as not shown.
    EXPECT_TRUE(!screen->ovActivityIndicatorView() || !screen->ovActivityIndicatorView()->isShown());

    center->postNotification(OVPeerStoreManager::peerStoreSynchronizeProgressUpdated(), nullptr, {{key, first}});
    ASSERT_TRUE(TestWait::until([this] { return screen->ovActivityIndicatorView() && screen->ovActivityIndicatorView()->isShown(); }, 3000));
    EXPECT_EQ(screen->ovActivityIndicatorView()->text().value_or(QString()), OVPeerStoreManager::shared()->synchronizingProgressIndicatorText());
    grab(QStringLiteral("briefing-page-synchronizing.png"));
    // The finish carries a foreign id on purpose. Progress is filtered by the document, a finish
    // is not: if it were, the overlay could stay over the page after the synchronising had ended.
    center->postNotification(OVPeerStoreManager::peerStoreSynchronizeFinished(), nullptr, {{key, QStringLiteral("other")}});
    EXPECT_TRUE(TestWait::until([this] { return !screen->ovActivityIndicatorView()->isShown(); }, 3000));
}

TEST_F(BriefingPageScreenTest, ActionsMenuFollowsThePreferencesAndTheMailFolder)
{
    ASSERT_TRUE(showScreen(section));
    OVPreferences *preferences = OVPreferences::sharedInstance();
    // Asks the screen for its items on each call, so every case sees a menu built from the
    // preferences and the mail folder as they are at that moment.
    const auto ids = [this] {
        QStringList out;
        for (const auto &item : screen->actionMenuItems())
            out << item->itemId();
        return out;
    };
    const struct
    {
        // Item "0" depends on the PDF preference, "printAction" on the print preference and "1" on
        // the mail folder alone. In the third case print is off and the folder is blocked, which
        // leaves just "0".
        bool exportPdf, print, mail;
        QStringList expected;
    } cases[] = {
        {true, true, true, {"0", "1", "printAction"}},
        {false, true, true, {"1", "printAction"}},
        {true, false, false, {"0"}},
        {false, false, false, {}},
    };
    const QString mailFolder = OVMailComposer::mailFolderPath();
    for (const auto &c : cases) {
        preferences->setEFormActionExportPdfEnabled(c.exportPdf);
        preferences->setEFormActionPrintEnabled(c.print);
        // The path may hold a folder or the plain file of an earlier case, and each needs its own
        // way of removal. With mail allowed the path is left empty and item "1" is still expected:
        // a mail folder that does not exist yet is no obstacle.
        QDir(mailFolder).removeRecursively();
        QFile::remove(mailFolder);
        if (!c.mail) // a file where the mail folder goes: no message can be written
            writeTestFile(mailFolder, "x");
        EXPECT_EQ(ids(), c.expected);
    }
    // The last case leaves the blocking file in place, so it is removed before the test goes on.
    QFile::remove(mailFolder);

    // An unknown item leaves the menu open and does nothing.
    preferences->setEFormActionExportPdfEnabled(true);
    screen->shareAction();
    ASSERT_TRUE(TestWait::until([this] { return qobject_cast<OVPopoverMenuViewController *>(screen->popoverNavigationController()); }, 3000));
    auto *menu = qobject_cast<OVPopoverMenuViewController *>(screen->popoverNavigationController());
    // Given straight to the screen's handler, since the menu itself has no such row to choose.
    screen->menuViewController(menu, OVMenuItem::menuItemWithItemId(QStringLiteral("other"), QStringLiteral("Other")));
    TestWait::processEventsFor(100);
    EXPECT_TRUE(screen->popoverNavigationController() && screen->popoverNavigationController()->isVisible());
    EXPECT_FALSE(QFileInfo::exists(documentsFile(QStringLiteral("Notams.pdf"))));
}

TEST_F(BriefingPageScreenTest, TheActionsMenuLeadsToTheHandOverOfTheTransferModeThatRuns)
{
    // Installs the transfer hooks that the menu needs for its hand-over entries. TearDown()
    // removes them again.
    OVAppRoot::fillSeams(OVAppRoot::SeamsOf::store);
    OVPreferences *preferences = OVPreferences::sharedInstance();
    preferences->setPeerStoreEnabled(false);
    preferences->setTcpModeEnabled(true);
    ASSERT_TRUE(showScreen(section));

    // Chosen in the menu as a person would: the connection sheet opens over the page.
    screen->shareAction();
    ASSERT_TRUE(TestWait::until([this] { return qobject_cast<OVPopoverMenuViewController *>(screen->popoverNavigationController()); }, 3000));
    auto *menu = qobject_cast<OVPopoverMenuViewController *>(screen->popoverNavigationController());
    std::shared_ptr<OVMenuItem> connect;
    // Found by its id, so the test does not depend on the entry's place among the other items.
    for (const auto &item : menu->menuItems())
        if (item->itemId() == OVPeerStoreTransferHooks::connectToOtherDeviceItemId())
            connect = item;
    ASSERT_TRUE(connect);
    EXPECT_EQ(connect->title(), QStringLiteral("Connect to other device"));
    menu->informDelegate(connect);
    // The sheet is searched for among all widgets, as it has a window of its own. The search runs
    // afresh on each call and gives null while no sheet is visible, so no pointer to a closed
    // sheet is kept.
    const auto sheet = [] {
        for (QWidget *widget : QApplication::allWidgets())
            if (qobject_cast<OVDeviceConnectionViewController *>(widget) && widget->isVisible())
                return widget->window();
        return static_cast<QWidget *>(nullptr);
    };
    ASSERT_TRUE(TestWait::until([&] { return sheet() != nullptr; }, 5000));
    EXPECT_FALSE(screen->popoverNavigationController() && screen->popoverNavigationController()->isVisible());
    if (const QString shots = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR"); !shots.isEmpty())
        sheet()->grab().save(QDir(shots).filePath(QStringLiteral("briefing-page-connect.png")));
    sheet()->close();

    // With the store on, the store's transfer takes its place.
    preferences->setPeerStoreEnabled(true);
    // TCP mode is still enabled here, so this shows precedence: with both modes on, only the
    // store's entry may appear. The items are asked for again without opening the screen anew.
    QStringList ids;
    for (const auto &item : screen->actionMenuItems())
        ids << item->itemId();
    EXPECT_TRUE(ids.contains(QStringLiteral("transferActiveBriefingToOtherDevice"))) << ids.join(',').toStdString();
    EXPECT_FALSE(ids.contains(OVPeerStoreTransferHooks::connectToOtherDeviceItemId()));
    // No transfer mode at all: no hand-over entry.
    preferences->setPeerStoreEnabled(false);
    preferences->setTcpModeEnabled(false);
    preferences->setMultiPeerModeEnabled(false);
    // Kept in a variable because both iterators must belong to the same list; two calls would give
    // iterators of two different lists.
    const OVMenuItemList none = screen->actionMenuItems();
    EXPECT_TRUE(std::none_of(none.cbegin(), none.cend(), [](const auto &item) {
        return item->itemId() == OVPeerStoreTransferHooks::connectToOtherDeviceItemId();
    }));
}

TEST_F(BriefingPageScreenTest, ExportWritesTheSectionsA4PdfReplacingTheEarlierAndFailureIsToldAsSuch)
{
    ASSERT_TRUE(showScreen(section));
    const QString pdf = documentsFile(QStringLiteral("Notams.pdf"));
    // The earlier file is plain text, so finding "%PDF" at its start afterwards proves that it was
    // replaced and not left alone or appended to.
    ASSERT_TRUE(writeTestFile(pdf, "an earlier export"));
    // Chosen from the actions menu, as a person would.
    OVPreferences::sharedInstance()->setEFormActionExportPdfEnabled(true);
    // The handler is called without a menu and the item has no title: the id alone decides which
    // action runs.
    ASSERT_TRUE(runAction([this] { screen->menuViewController(nullptr, OVMenuItem::menuItemWithItemId(QStringLiteral("0"), QString())); }));
    const QByteArray written = readTestFile(pdf);
    EXPECT_TRUE(written.startsWith("%PDF")) << written.left(20).toStdString();
    // The page size is read with the pdfinfo command, which has to be installed where the tests
    // run.
    const QString info = QString::fromUtf8(run(QStringLiteral("pdfinfo"), {pdf}));
    const QRegularExpressionMatch size = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(info);
    ASSERT_TRUE(size.hasMatch()) << info.toStdString();
    // A4 is 210 by 297 mm. At 72 points to 25.4 mm that gives about 595.3 by 841.9 points, and one
    // point of tolerance covers rounding.
    EXPECT_NEAR(size.captured(1).toDouble(), 595.2, 1.0);
    EXPECT_NEAR(size.captured(2).toDouble(), 841.8, 1.0);
    EXPECT_EQ(screen->lastSnackbarText(), QStringLiteral("Exported PDF to Transfer"));
    EXPECT_EQ(screen->lastSnackbarImageName(), QStringLiteral("checkmark.circle"));

    // E-mail: the message holds the PDF under its file name, the section's name as subject.
    ASSERT_TRUE(runAction([this] { screen->sendPDFPerEmail(); }));
    const QByteArray message = readTestFile(screen->lastMailMessagePath());
    EXPECT_TRUE(screen->lastMailMessagePath().endsWith(QStringLiteral(".eml")));
    EXPECT_TRUE(message.contains("Subject: Notams"));
    EXPECT_TRUE(message.contains("application/pdf"));
    EXPECT_TRUE(message.contains("Notams.pdf"));
    // The body is base64 in the message. The text has 20 bytes, which gives 28 characters ending
    // in one "=". This padding closes the encoding, so the match holds only if the body ends with
    // exactly this text and has no line break after it.
    EXPECT_TRUE(message.contains(QByteArray("Sent from OrvantaApp").toBase64()));

    // The PDF cannot be written (a folder stands in its place): told as a failure, no message.
    ASSERT_TRUE(QFile::remove(pdf));
    ASSERT_TRUE(QDir().mkpath(pdf));
    ASSERT_TRUE(runAction([this] { screen->exportPDFToTransfer(); }));
    EXPECT_EQ(screen->lastSnackbarImageName(), QStringLiteral("xmark.circle"));
    EXPECT_NE(screen->lastSnackbarText(), QStringLiteral("Exported PDF to Transfer"));
    // The e-mail step needs the PDF as its attachment. An unchanged path after the failed attempt
    // shows that no new message was written without it.
    const QString previousMessage = screen->lastMailMessagePath();
    ASSERT_TRUE(runAction([this] { screen->sendPDFPerEmail(); }));
    EXPECT_EQ(screen->lastMailMessagePath(), previousMessage);
    EXPECT_EQ(screen->lastSnackbarImageName(), QStringLiteral("xmark.circle"));

    // Names: none gives "briefingPrint"; one that would leave the folder stays one component.
    const struct
    {
        const char *name;
        const char *file;
    } names[] = {{"", "briefingPrint.pdf"}, {"../../Notes", ".._.._Notes.pdf"}, {"..", "briefingPrint.pdf"}};
    // Slashes become underscores, so "../../Notes" turns into the single name ".._.._Notes", whose
    // dots no longer lead to another folder. The name ".." has no slash to replace and would still
    // mean the parent folder, so it falls back to "briefingPrint" like an empty one.
    for (const auto &n : names) {
        section->mappingSection()->setName(QString::fromLatin1(n.name));
        EXPECT_EQ(screen->pdfFilePath(), documentsFile(QString::fromLatin1(n.file))) << n.name;
    }
    section->mappingSection()->setName(QString());
    EXPECT_EQ(screen->pdfSubject(), QStringLiteral("briefingPrint"));
    // The folder in place of Notams.pdf is still there but no longer in the way, because the empty
    // name leads to another file.
    ASSERT_TRUE(runAction([this] { screen->exportPDFToTransfer(); }));
    EXPECT_TRUE(readTestFile(documentsFile(QStringLiteral("briefingPrint.pdf"))).startsWith("%PDF"));
}

TEST_F(BriefingPageScreenTest, PrintOpensThePanelForTheSection)
{
    ASSERT_TRUE(showScreen(section));
    bool shown = false;
    // Set up before the action starts: runAction() returns only when the action has finished, and
    // nothing else in the test would close the panel. The flag then tells a panel that was opened
    // from an action that ended without one.
    TestScreens::cancelPrintPanelWhenShown(screen, [this] { return screen->printDialog(); }, &shown);
    ASSERT_TRUE(runAction([this] { screen->menuViewController(nullptr, OVMenuItem::menuItemWithItemId(QStringLiteral("printAction"), QString())); }));
    EXPECT_TRUE(shown);
}

TEST_F(BriefingPageScreenTest, ReuseForAnotherSectionPreparesItAndTheSameSectionDoesNothing)
{
    ASSERT_TRUE(showScreen(section));
    BriefingSection *weather = sectionNamed(briefing, QStringLiteral("Weather"));
    ASSERT_TRUE(weather);
    // Hidden and shown again with the same section. The 300 ms give an unwanted second load time
    // to show itself before the count is checked.
    split->hide();
    split->show();
    TestWait::processEventsFor(300);
    EXPECT_EQ(revealed, 1);

    split->hide();
    // The section's file has to exist before the screen loads it. showScreen() writes it for the
    // first section; here the test must do so itself.
    ASSERT_FALSE(BriefingSectionOperations::createFileInWorkingFolder(weather, BriefingPackage::temporaryFolderPath(briefing)).isEmpty());
    screen->setBriefingDetail(weather);
    split->show();
    // The count goes on from the first load, so the page of the new section is reveal number 2.
    ASSERT_TRUE(waitForReveal(2));
    EXPECT_EQ(screen->orvantaBriefingHandlerJS()->briefingSection(), weather);
    // The bridge reaches the sections list and the briefing list through the split screen.
    EXPECT_EQ(screen->briefingContentsViewController(), static_cast<OVBriefingContentsViewControllerProtocol *>(contents));
    EXPECT_EQ(screen->orvantaBriefingHandlerJS()->briefingActionManager(), static_cast<OVBriefingActionManagerProtocol *>(&manager));
    EXPECT_TRUE(page(QStringLiteral("document.body.innerText")).toString().contains(QStringLiteral("Metar")));
}

TEST_F(BriefingPageScreenTest, TheSectionPageHasTheDeviceFunctionsThroughTheShippedScripts)
{
    ASSERT_TRUE(showScreen(section));
    ASSERT_TRUE(pageBecomes(QStringLiteral("typeof window.orvantaHandler"), QVariant(QStringLiteral("object"))));
    // The bridge gives only the general interface. The cast reaches the concrete class, whose
    // message path and reader the checks below need.
    auto *device = dynamic_cast<OVWebPageDeviceFunctions *>(screen->orvantaBriefingHandlerJS()->deviceFunctions());
    ASSERT_TRUE(device);

    // The promise settles after the script has returned, so its outcome is left in a window
    // variable that the test polls. The closing "true" gives the evaluation a plain value in place
    // of the promise.
    page(QStringLiteral("window.__mail = 'waiting'; orvantaHandler.composeEmail(['ops@example.test'], 'NOTAM', 'TWY B closed', {})"
                        ".then(function () { window.__mail = 'sent'; }, function (e) { window.__mail = 'error:' + e.message; }); true"));
    ASSERT_TRUE(pageBecomes(QStringLiteral("window.__mail"), QVariant(QStringLiteral("sent"))));
    EXPECT_TRUE(readTestFile(device->lastMessagePath()).contains("Subject: NOTAM"));

    // The reader opens over the page; a cancel still answers the page.
    page(QStringLiteral("window.__qr = 'waiting'; orvantaHandler.startQRCodeReader().then(function (v) { window.__qr = 'value:' + v; },"
                        " function (e) { window.__qr = 'error:' + e.message; }); true"));
    QDialog *reader = nullptr;
    ASSERT_TRUE(TestWait::until([&] {
        // The wrapper may not exist until the page's call has arrived, so null is accepted and the
        // poll goes on.
        reader = device->qrCodeReaderWrapper() ? device->qrCodeReaderWrapper()->qrCoderReader() : nullptr;
        return reader && reader->isVisible();
    }, 10000));
    // A cancel resolves the promise with null, which the page's first callback turns into
    // "value:null". The error callback would have written "error:", and no answer at all would
    // have left "waiting".
    reader->reject();
    EXPECT_TRUE(pageBecomes(QStringLiteral("window.__qr"), QVariant(QStringLiteral("value:null"))));
}
