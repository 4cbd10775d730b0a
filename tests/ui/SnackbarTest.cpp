// The snackbar's box: its geometry for short, long and icon texts, the host it takes (a hosting
// screen's parent), its painted colours in both themes and a theme switch while it shows.

#include "SnackbarTest.h"

#include "UiEvents.h"
#include "UiTestHome.h"

#include "platform/foundation/OVNotificationCenter.h"
#include "ui/OVKitIcons.h"
#include "ui/OVSnackbarView.h"
#include "ui/OVUIUtilities.h"
#include "ui/OVUITheme.h"

#include <QDir>
#include <QLabel>
#include <QPointer>

namespace {

// Gives each test its own shown window of 1000 by 700 on a plain blue ground, so box positions and
// blended colours can be worked out exactly. That size and the blue are repeated as plain numbers
// in over() and in the tests, so they must be changed together.
class SnackbarTest : public UiTestHome
{
protected:
    void SetUp() override
    {
        UiTestHome::SetUp();
        window = std::make_unique<QWidget>();
        window->setObjectName("window");
        window->resize(1000, 700);
        setBackground(window.get(), QColor("#336699"));
        window->show();
        TestWait::processEventsFor(20);
    }
    void TearDown() override
    {
        // The reverse of SetUp(): the window and the snackbars in it go while the base fixture is
        // still set up.
        window.reset();
        UiTestHome::TearDown();
    }
    static void setBackground(QWidget *widget, const QColor &color)
    {
        widget->setAutoFillBackground(true);
        QPalette palette = widget->palette();
        palette.setColor(QPalette::Window, color);
        widget->setPalette(palette);
    }
    static void useTheme(bool night)
    {
        manager()->setCurrentTheme(night ? manager()->nightTheme() : manager()->dayTheme());
        // Posted by hand, so observers run whatever setCurrentTheme() itself announces.
        OVNotificationCenter::defaultCenter()->postNotification(QStringLiteral("colorSchemaChanged"));
    }
    static QColor themeColor(const char *name) { return manager()->currentTheme()->colorForName(QString::fromLatin1(name)); }
    // What 0.9 of the colour over the window's blue gives.
    static QColor over(const QColor &color)
    {
        // White, for example, becomes (235, 240, 245): for red, 0.9 * 255 + 0.1 * 51 = 234.6,
        // rounded up.
        const QColor behind("#336699");
        return QColor(qRound(0.9 * color.red() + 0.1 * behind.red()), qRound(0.9 * color.green() + 0.1 * behind.green()),
                      qRound(0.9 * color.blue() + 0.1 * behind.blue()));
    }
    static bool near(const QColor &a, const QColor &b, int tolerance)
    {
        // Each channel is checked by itself and alpha is left out.
        return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance && qAbs(a.blue() - b.blue()) <= tolerance;
    }
    static int pixelsNear(const QImage &image, const QRect &area, const QColor &color, int tolerance)
    {
        int count = 0;
        // QRect's bottom() and right() are the last row and column inside, hence the <=. An empty
        // area gives 0. The area must lie within the image, which callers see to.
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                count += near(image.pixelColor(x, y), color, tolerance);
        return count;
    }
    static int textWidth(OVSnackbarView *snackbar, const QString &text)
    {
        // Measured with the label's own font, so the expected widths hold whichever font the
        // machine supplies.
        return QFontMetrics(snackbar->titleLabel()->font()).horizontalAdvance(text);
    }
    void savePicture(const QString &name)
    {
        // Gives pending paints time to finish before the grab. An existing picture of the same
        // name is overwritten, and the result of saving is not looked at, so it cannot fail the
        // test.
        TestWait::processEventsFor(50);
        const QString folder = QDir::current().absoluteFilePath("ui-screens");
        QDir().mkpath(folder);
        window->grab().save(folder + "/" + name + ".png");
    }

    std::unique_ptr<QWidget> window;
};

TEST_F(SnackbarTest, TheBoxForShortLongAndIconTexts)
{
    const QString longText = QString("The synchronisation of the briefing package could not finish, retry when connected. ").repeated(8);
    struct Case
    {
        const char *name;
        QString text;
        bool icon;
        bool natural; // t + 60 wide, else the window's width less 30
    };
    const Case cases[] = {
        {"short", "Saved", false, true},
        {"short with icon", "Exported PDF to Transfer", true, true},
        {"long", longText, false, false},
        {"long with icon", longText, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A QPointer turns null when its object is deleted, so a snackbar that vanished fails the
        // assertion below instead of being read after its end.
        QPointer<OVSnackbarView> snackbar = OVUIUtilities::showSnackbarOnViewController(
            window.get(), c.text, c.icon ? OVKitIcons::iconImageWithName("closeIcon") : QIcon());
        ASSERT_TRUE(snackbar);
        EXPECT_EQ(snackbar->parentWidget(), window.get());
        EXPECT_EQ(window->findChildren<OVSnackbarView *>().size(), 1) << "the one before went";
        const QRect box = snackbar->geometry();
        EXPECT_EQ(box.height(), 60);
        EXPECT_EQ(box.width(), c.natural ? textWidth(snackbar, c.text) + 60 : 1000 - 30);
        // center() is a whole pixel and leans left for even widths: a box of 970 placed at x = 15
        // has its centre at 499.
        EXPECT_NEAR(box.center().x(), 500, 1);
        // bottom() is the last row inside the box, so one more gives its lower edge. That edge is
        // 100 above the window's, so the box covers 540 to 600.
        EXPECT_EQ(box.bottom() + 1, 700 - 100);
        QLabel *label = snackbar->titleLabel();
        if (c.icon) {
            EXPECT_TRUE(snackbar->imageView()->isVisible());
            // An icon 30 high in a box of 60 leaves 15 above and below. It ends at x = 36, four
            // pixels before the text.
            EXPECT_EQ(snackbar->imageView()->geometry(), QRect(6, 15, 30, 30));
            EXPECT_EQ(label->x(), 40);
            EXPECT_TRUE(label->alignment() & Qt::AlignLeft);
        } else {
            EXPECT_FALSE(snackbar->imageView()->isVisible());
            EXPECT_EQ(label->geometry(), snackbar->rect());
            EXPECT_TRUE(label->alignment() & Qt::AlignHCenter);
        }
        // At most two lines, cut with an ellipsis.
        EXPECT_LE(label->text().count('\n'), 1);
        // The ellipsis must appear exactly when the text was cut, so a short text that gets one
        // fails as well. text(), checked next, still returns the full string.
        EXPECT_EQ(label->text().endsWith(QChar(0x2026)), !c.natural) << label->text().toStdString();
        EXPECT_EQ(snackbar->text(), c.text);
        if (!c.natural) {
            EXPECT_LE(label->fontMetrics().boundingRect(label->contentsRect(), Qt::TextWordWrap, label->text()).height(), 60);
        }
    }

    // A narrow window: even a short text is bounded by it.
    window->resize(90, 300);
    TestWait::processEventsFor(20);
    QPointer<OVSnackbarView> narrow = OVUIUtilities::showSnackbarOnViewController(window.get(), "Sent to the server");
    ASSERT_TRUE(narrow);
    // The window's 90 less 30, since the text with its 60 of padding would be wider.
    EXPECT_EQ(narrow->width(), 60);
    // The host growing keeps the box centred and above its bottom.
    window->resize(1200, 800);
    TestWait::processEventsFor(20);
    // The box widens again, so its width has to come from the full text and the new window, not
    // from the 60 it had before.
    EXPECT_EQ(narrow->width(), textWidth(narrow, "Sent to the server") + 60);
    EXPECT_NEAR(narrow->geometry().center().x(), 600, 1);
    EXPECT_EQ(narrow->geometry().bottom() + 1, 700);
}

TEST_F(SnackbarTest, AHostingScreensSnackbarStandsBesideItsContent)
{
    auto *hosting = new SnackbarTestHostingController(window.get());
    hosting->setGeometry(100, 50, 600, 400);
    hosting->show();
    QPointer<OVSnackbarView> first = OVUIUtilities::showSnackbarOnViewController(hosting, "Saved");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->parentWidget(), window.get());
    // Measured from the window's height, 700 - 100 = 600. Placed inside the hosting screen, which
    // ends at y = 450, the box would be elsewhere.
    EXPECT_EQ(first->geometry().bottom() + 1, 600);
    // The next one for the same screen replaces it there.
    QPointer<OVSnackbarView> second = OVUIUtilities::showSnackbarOnViewController(hosting, "Sent");
    // The test runs no events between the two calls, so the first snackbar has to be gone by the
    // time the second call returns.
    EXPECT_FALSE(first);
    ASSERT_TRUE(second);
    EXPECT_EQ(window->findChildren<OVSnackbarView *>().size(), 1);
    // A hosting screen that is a window of its own takes it itself; so does a plain screen.
    SnackbarTestHostingController alone;
    alone.resize(400, 300);
    alone.show();
    EXPECT_EQ(OVSnackbarView::hostViewForViewController(&alone), &alone);
    EXPECT_EQ(OVSnackbarView::hostViewForViewController(window.get()), window.get());
    EXPECT_EQ(OVSnackbarView::hostViewForViewController(nullptr), nullptr);
}

TEST_F(SnackbarTest, WithoutAnyScreenNothingShows)
{
    window.reset();
    TestWait::processEventsFor(20);
    // Asserted first, because the null passed next shows nothing only if there is no root screen
    // to use in its place.
    ASSERT_EQ(OVUIUtilities::rootViewController(), nullptr);
    EXPECT_EQ(OVUIUtilities::showSnackbarOnViewController(nullptr, "Saved"), nullptr);
    OVSnackbarView loose("Saved");
    // A widget without a parent would open as a window of its own if shown, so with no host it has
    // to stay hidden.
    loose.showOn(nullptr);
    EXPECT_EQ(loose.parentWidget(), nullptr);
    EXPECT_FALSE(loose.isVisible());
}

TEST_F(SnackbarTest, PaintedColoursInBothThemesAndASwitchWhileShown)
{
    for (const bool night : {false, true}) {
        SCOPED_TRACE(night ? "night" : "day");
        useTheme(night);
        // Made directly: no fade-out starts while a loaded machine takes its time.
        qDeleteAll(window->findChildren<OVSnackbarView *>());
        auto *snackbar = new OVSnackbarView("Exported PDF to Transfer", OVKitIcons::iconImageWithName("closeIcon"));
        snackbar->showOn(window.get());
        ASSERT_EQ(snackbar->parentWidget(), window.get());
        TestWait::processEventsFor(30);
        // The whole window is grabbed, because the box is translucent and its colour can be
        // checked only together with what lies behind it.
        const QImage shot = window->grab().toImage();
        const QRect box = snackbar->geometry();
        const QColor background = themeColor("tableDocumentSelectedItemColor");
        EXPECT_EQ(snackbar->backgroundColor(), background);
        // The box at 0.9 over what is behind it, its rounded corner showing the window.
        EXPECT_TRUE(near(shot.pixelColor(box.center().x(), box.top() + 3), over(background), 3));
        EXPECT_TRUE(near(shot.pixelColor(box.topLeft()), QColor("#336699"), 3));
        // Text and icon in the text colour (at 0.9 too).
        const QColor text = over(themeColor("textColor"));
        // The label's geometry is relative to the snackbar, so it is moved by the box's corner
        // into window coordinates. The intersection keeps the pixel reads within the box.
        const QRect label = snackbar->titleLabel()->geometry().translated(box.topLeft()).intersected(box);
        // Smoothed glyph edges blend with the background, so the test takes a wide tolerance and
        // asks only for more than ten matching pixels, not for an exact shape.
        EXPECT_GT(pixelsNear(shot, label, text, 40), 10);
        const QRect icon = snackbar->imageView()->geometry().translated(box.topLeft());
        EXPECT_GT(pixelsNear(shot, icon, text, 40), 4);
        savePicture(QString("snackbar-%1").arg(night ? "night" : "day"));
    }

    // A switch while it shows recolours it; the background stays the selected-item colour.
    useTheme(false);
    // The loop ended in night, so day has just been set again; the later change to night is then a
    // real switch under a box already on screen. findChildren() returns a separate list, so
    // deleting its entries does not disturb the iteration.
    qDeleteAll(window->findChildren<OVSnackbarView *>());
    auto *shown = new OVSnackbarView("Saved");
    shown->showOn(window.get());
    useTheme(true);
    TestWait::processEventsFor(30);
    EXPECT_EQ(shown->backgroundColor(), themeColor("tableDocumentSelectedItemColor"));
    EXPECT_EQ(shown->titleLabel()->palette().color(QPalette::WindowText), themeColor("textColor"));
    const QImage shot = window->grab().toImage();
    // Three pixels below the top edge is inside the box but above its centred line of text, so the
    // pixel shows plain background.
    EXPECT_TRUE(near(shot.pixelColor(shown->geometry().center().x(), shown->geometry().top() + 3), over(themeColor("tableDocumentSelectedItemColor")), 3));
    // The selected-item colour keeps the text readable in the night theme.
    EXPECT_GE(OVUITheme::contrastRatio(themeColor("textColor"), themeColor("tableDocumentSelectedItemColor")), 4.5);
}

}
