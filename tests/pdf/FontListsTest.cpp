// The font lists of the style sheet over the fonts fontconfig lists on this machine: families
// in case-blind order, a disclosure only for several faces, faces by PostScript name under their
// style names, and every choice at the point size the list was opened with.
#include "pdf/Annotations/PVFreeTextAnnotation.h"
#include "pdfreader/Controller/PVFontSelectorViewController.h"
#include "pdfreader/Style/PVAnnotationStyleViewController.h"
#include "platform/application/OVInstalledFonts.h"
#include "ui/OVNavigationController.h"
#include "ui/OVThemeManager.h"

#include "support/TestAppHome.h"
#include "support/TestWait.h"

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QMouseEvent>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Records what the family list reports. It answers for families only, so a face list opened
// through it has no delegate to report to.
class FontListsFamilyDelegate : public PVFontSelectorViewControllerDelegate
{
public:
    void fontSelectorViewControllerDidSelectFont(PVFontSelectorViewController *, const PVFontChoice &font) override { chosen.append(font); }
    QList<PVFontChoice> chosen;
};

// Answers both lists as one object but keeps the reports apart: families land in chosen, faces in
// faces. A test can therefore tell which list a choice came from.
class FontListsBothDelegate : public FontListsFamilyDelegate, public PVFontStyleViewControllerDelegate
{
public:
    void fontStyleViewControllerDidSelectFont(PVFontStyleViewController *, const PVFontChoice &font) override { faces.append(font); }
    QList<PVFontChoice> faces;
};

class FontListsTest : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        // The theme manager is shared by the whole process, so an earlier test may already have
        // set up the themes. They are configured only when there is no current one.
        if (!OVThemeManager::sharedThemeManager()->currentTheme())
            OVThemeManager::sharedThemeManager()->configureThemes();
    }
    void TearDown() override
    {
        // The controllers and their widgets go before the base fixture takes down the home they
        // ran in.
        navigation.reset();
        TestAppHomeFixture::TearDown();
    }
    // The selection and the delegate are set before the list is shown, and the call returns once
    // its widget exists, since listWidget() can be null until then. The check is an EXPECT because
    // a fatal ASSERT can't be used in a function that returns a value.
    PVFontSelectorViewController *openList(PVFontSelectorViewControllerDelegate *delegate, const PVFontChoice &selected)
    {
        auto *list = new PVFontSelectorViewController;
        list->setSelectedFont(selected);
        list->setDelegate(delegate);
        navigation = std::make_unique<OVNavigationController>(list);
        navigation->resize(360, 560);
        navigation->show();
        EXPECT_TRUE(TestWait::until([&] { return list->listWidget() != nullptr; }));
        return list;
    }
    // A family with several faces and one with a single face, as installed here.
    static QString familyWithFaces(bool several)
    {
        // The comparison with the flag serves both searches: true takes the first family of two or
        // more faces, false the first with fewer than two. When none fits, the empty name makes
        // the calling test skip.
        for (const QString &family : OVInstalledFonts::familyNames())
            if ((OVInstalledFonts::facesOfFamily(family).size() >= 2) == several)
                return family;
        return {};
    }
    // Saves the screen twice and steps to the next theme after each picture. The letters a and b
    // only number the pictures; they are not read from the theme. The short run of events lets a
    // pending repaint happen before the grab.
    void grab(const QString &name)
    {
        const QString folder = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR", QDir(homePath()).filePath(QStringLiteral("png")));
        QDir().mkpath(folder);
        for (const char *theme : {"a", "b"}) {
            TestWait::processEventsFor(50);
            EXPECT_TRUE(navigation->grab().save(QStringLiteral("%1/%2-%3.png").arg(folder, name, QLatin1String(theme))));
            OVThemeManager::sharedThemeManager()->nextTheme();
        }
    }

    std::unique_ptr<OVNavigationController> navigation;
};

} // namespace

TEST_F(FontListsTest, FamiliesInCaseBlindOrderWithADisclosureOnlyForSeveralFaces)
{
    const QString several = familyWithFaces(true);
    const QString single = familyWithFaces(false);
    if (several.isEmpty() || single.isEmpty())
        GTEST_SKIP() << "this machine lacks a family of one face or of several";
    FontListsBothDelegate delegate;
    // Just the family and the size are given. The 12 appears nowhere else in the set-up, so
    // finding it in a later choice shows that it was carried over from here.
    PVFontSelectorViewController *list = openList(&delegate, PVFontChoice{several, {}, {}, 12});
    const QStringList families = list->fontFamilyNames();
    // Names and rows must match one to one, because the indexes found in families are used as row
    // numbers below.
    ASSERT_EQ(families.size(), list->listWidget()->count());
    // Comparing neighbours is enough to prove the whole order. Both names are folded first, and
    // equal neighbours pass, so two names that differ only in case may stand either way round.
    for (qsizetype i = 1; i < families.size(); ++i)
        EXPECT_LE(families.at(i - 1).toCaseFolded().localeAwareCompare(families.at(i).toCaseFolded()), 0)
            << families.at(i - 1).toStdString() << " before " << families.at(i).toStdString();
    const int severalRow = int(families.indexOf(several));
    const int singleRow = int(families.indexOf(single));
    EXPECT_NE(list->disclosureButtonForRow(severalRow), nullptr);
    EXPECT_EQ(list->disclosureButtonForRow(singleRow), nullptr);
    EXPECT_EQ(list->checkTextForRow(severalRow), QStringLiteral("\u2714"));
    EXPECT_EQ(list->checkTextForRow(singleRow), QString());
    grab(QStringLiteral("font-families"));

    // Another family, tapped, comes at the size the list was opened with; the mark moves.
    QListWidgetItem *item = list->listWidget()->item(singleRow);
    list->listWidget()->scrollToItem(item);
    list->selectRow(singleRow);
    // Fatal, because last() on an empty list is not allowed.
    ASSERT_EQ(delegate.chosen.size(), 1);
    EXPECT_EQ(delegate.chosen.last().family, single);
    EXPECT_EQ(delegate.chosen.last().pointSize, 12);
    EXPECT_EQ(list->checkTextForRow(singleRow), QStringLiteral("\u2714"));
    EXPECT_EQ(list->checkTextForRow(severalRow), QString());
    // The marked row again reports the same font again.
    list->selectRow(singleRow);
    // The count grows although the mark stays where it is: a tap on the marked row is still a
    // choice.
    ASSERT_EQ(delegate.chosen.size(), 2);
    EXPECT_EQ(delegate.chosen.last().family, single);

    // The disclosure opens the faces: by PostScript name, under their style names, at 12 points.
    list->disclosureButtonForRow(severalRow)->click();
    PVFontStyleViewController *faces = nullptr;
    // The cast gives null while the family list is still on top, so the wait ends when the face
    // list has arrived and leaves its pointer in faces.
    ASSERT_TRUE(TestWait::until([&] { return (faces = qobject_cast<PVFontStyleViewController *>(navigation->topViewController())) != nullptr; }));
    EXPECT_EQ(faces->fontFamilyName(), several);
    const QStringList fullNames = faces->fullFontNames();
    // Row 1 is chosen further down, so there must be at least two faces.
    ASSERT_GE(fullNames.size(), 2);
    for (qsizetype i = 1; i < fullNames.size(); ++i)
        EXPECT_LE(OVInstalledFonts::compareNames(fullNames.at(i - 1), fullNames.at(i)), 0);
    // The rows are compared with the installed faces index by index, so both must have the same
    // order as well as the same length. A face without a style name is shown under its PostScript
    // name.
    const QList<OVFontFace> installed = OVInstalledFonts::facesOfFamily(several);
    ASSERT_EQ(faces->fontNames().size(), installed.size());
    for (qsizetype i = 0; i < installed.size(); ++i)
        EXPECT_EQ(faces->fontNames().at(i), installed.at(i).style.isEmpty() ? installed.at(i).postScriptName : installed.at(i).style);
    TestWait::until([&] { return faces->listWidget() != nullptr; });
    grab(QStringLiteral("font-faces"));
    // The second row is taken, so a list that reported its first face whatever the row would fail.
    faces->selectRow(1);
    ASSERT_EQ(delegate.faces.size(), 1);
    EXPECT_EQ(delegate.faces.last().postScriptName, fullNames.at(1));
    EXPECT_EQ(delegate.faces.last().pointSize, 12);
    EXPECT_EQ(faces->checkTextForRow(1), QStringLiteral("\u2714"));
}

TEST_F(FontListsTest, AFaceListOpenedForAFamilyOnlyDelegateKeepsItsChoicesToItself)
{
    const QString several = familyWithFaces(true);
    if (several.isEmpty())
        GTEST_SKIP() << "no family of several faces here";
    FontListsFamilyDelegate delegate;
    PVFontSelectorViewController *list = openList(&delegate, PVFontChoice{several, {}, {}, 9});
    // Opens the face list directly and returns it, with no click on the disclosure and no wait for
    // the top controller.
    PVFontStyleViewController *faces = list->showFacesForRow(int(list->fontFamilyNames().indexOf(several)));
    ASSERT_NE(faces, nullptr);
    // The family list's delegate can't take faces, so the face list is left without one. The
    // choice below still moves the mark and is kept in selectedFont(), at the 9 points passed down
    // from the family list.
    EXPECT_EQ(faces->delegate(), nullptr);
    TestWait::until([&] { return faces->listWidget() != nullptr; });
    faces->selectRow(0);
    EXPECT_TRUE(delegate.chosen.isEmpty());
    EXPECT_EQ(faces->selectedFont().pointSize, 9);
    EXPECT_EQ(faces->checkTextForRow(0), QStringLiteral("\u2714"));
}

TEST_F(FontListsTest, TheStyleSheetsFontRowOpensTheListAndAChoiceBecomesTheFreeTextsFont)
{
    const QString several = familyWithFaces(true);
    if (several.isEmpty())
        GTEST_SKIP() << "no family of several faces here";
    // Keeps the property names in the order they arrive, so the test can check both what was
    // reported and how often.
    class Listener : public QObject, public PVAnnotationStyleViewControllerDelegate
    {
    public:
        QStringList heard;
        void annotationStyleControllerDidChangeProperty(PVAnnotationStyleViewController *, const QString &property) override
        {
            heard << property;
        }
    } listener;
    auto text = std::make_shared<PVFreeTextAnnotation>();
    // Set before the sheet is built; the font list must later open at these 14 points.
    text->setFontSize(14);
    auto *sheet = new PVAnnotationStyleViewController(text, &listener);
    navigation = std::make_unique<OVNavigationController>(sheet);
    navigation->resize(420, 560);
    navigation->show();
    QWidget *fontRow = nullptr;
    // The row must be visible as well as present, since the click is aimed at the centre of its
    // rectangle.
    ASSERT_TRUE(TestWait::until([&] { return (fontRow = sheet->cellForRowAtIndexPath(1, 0)) != nullptr && fontRow->isVisible(); }));
    const QPointF at = fontRow->rect().center();
    QMouseEvent press(QEvent::MouseButtonPress, at, fontRow->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(fontRow, &press);
    // The last button argument is what is still held after the event: the left button during the
    // press, nothing after the release.
    QMouseEvent release(QEvent::MouseButtonRelease, at, fontRow->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(fontRow, &release);
    PVFontSelectorViewController *list = nullptr;
    ASSERT_TRUE(TestWait::until([&] { return (list = qobject_cast<PVFontSelectorViewController *>(navigation->topViewController())) != nullptr; }));
    TestWait::until([&] { return list->listWidget() != nullptr; });
    EXPECT_EQ(list->selectedFont().pointSize, 14);
    // One choice must change the annotation's font name and default font, leave the size at 14 and
    // be reported exactly once.
    list->selectRow(int(list->fontFamilyNames().indexOf(several)));
    EXPECT_EQ(text->fontName(), several);
    EXPECT_EQ(text->defaultFont().family(), several);
    EXPECT_EQ(text->defaultFontSize(), 14);
    EXPECT_EQ(listener.heard, QStringList({QStringLiteral("fontName")}));

    // A face: stored by its PostScript name, drawn in its family.
    PVFontStyleViewController *faces = list->showFacesForRow(int(list->fontFamilyNames().indexOf(several)));
    ASSERT_NE(faces, nullptr);
    // The sheet takes faces too, so here the face list does get a delegate. The cast turns the
    // sheet into the same interface type, so that like pointers are compared.
    EXPECT_EQ(faces->delegate(), static_cast<PVFontStyleViewControllerDelegate *>(sheet));
    TestWait::until([&] { return faces->listWidget() != nullptr; });
    faces->selectRow(0);
    EXPECT_EQ(text->fontName(), faces->fullFontNames().at(0));
    EXPECT_EQ(text->defaultFont().family(), several);
    // The face adds one report to the one for the family.
    EXPECT_EQ(listener.heard.size(), 2);
}
