// The reader's small views: the gradient view's fill (painted, sampled), a toolbar that lets what
// lies beneath show between its items under the app's own style sheet, and the overlay window
// that covers the screen yet takes no press.
#include "pdfreader/Views/PVGradientView.h"
#include "pdfreader/Views/PVTransparentToolbar.h"
#include "pdfreader/Views/PVWindow.h"
#include "ui/OVThemeManager.h"

#include "support/TestAppHome.h"
#include "support/TestWait.h"

#include <QAction>
#include <QToolBar>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

class SmallViewsTest : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        if (!OVThemeManager::sharedThemeManager()->currentTheme())
            OVThemeManager::sharedThemeManager()->configureThemes();
    }
};

QImage smallViewPainted(const PVGradientView &view)
{
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    view.paintGradient(painter, QRectF(QPointF(0, 0), QSizeF(view.size())));
    return image;
}

} // namespace

TEST_F(SmallViewsTest, TheGradientViewFillsByItsColoursLocationsAndDirection)
{
    PVGradientView view;
    view.resize(100, 100);
    EXPECT_EQ(view.direction(), 1);
    struct Case
    {
        QList<QColor> colors;
        QList<double> locations;
        int direction;
        QList<double> stops;     // none: no gradient
        QPoint probe;            // a pixel and the colour it must have
        QColor expected;
    };
    const Case cases[] = {
        // Top to bottom by default; left to right for any other direction.
        {{Qt::black, Qt::white}, {}, 1, {0, 1}, QPoint(50, 0), Qt::black},
        {{Qt::black, Qt::white}, {}, 1, {0, 1}, QPoint(50, 99), Qt::white},
        {{Qt::black, Qt::white}, {}, 2, {0, 1}, QPoint(99, 0), Qt::white},
        // Locations only when there are as many as colours.
        {{Qt::red, Qt::blue}, {0.2, 0.5, 0.9}, 1, {0, 1}, QPoint(50, 0), Qt::red},
        {{Qt::red, Qt::green, Qt::blue}, {0, 0.1, 0.2}, 1, {0, 0.1, 0.2}, QPoint(50, 60), Qt::blue},
        {{Qt::red, Qt::green, Qt::blue}, {}, 1, {0, 0.5, 1}, QPoint(50, 50), Qt::green},
        // One colour fills; none leaves the view clear.
        {{Qt::darkCyan}, {}, 1, {}, QPoint(70, 30), Qt::darkCyan},
        {{}, {}, 1, {}, QPoint(70, 30), Qt::transparent},
    };
    for (const Case &c : cases) {
        view.setColors(c.colors);
        view.setLocations(c.locations);
        view.setDirection(c.direction);
        QList<double> stops;
        for (const auto &stop : view.gradientStops())
            stops.append(stop.first);
        EXPECT_EQ(stops, c.stops) << c.colors.size() << " colours, " << c.locations.size() << " locations";
        const QColor painted = smallViewPainted(view).pixelColor(c.probe);
        EXPECT_LE(std::abs(painted.red() - c.expected.red()) + std::abs(painted.green() - c.expected.green())
                      + std::abs(painted.blue() - c.expected.blue()) + std::abs(painted.alpha() - c.expected.alpha()),
                  24)
            << c.colors.size() << " colours at " << c.probe.x() << "," << c.probe.y() << ": " << painted.name(QColor::HexArgb).toStdString();
    }

    // Rounded corners stay clear.
    view.setColors({Qt::black});
    view.setCornerRadius(20);
    EXPECT_EQ(smallViewPainted(view).pixelColor(1, 1).alpha(), 0);
    EXPECT_EQ(smallViewPainted(view).pixelColor(50, 50), QColor(Qt::black));
}

TEST_F(SmallViewsTest, TheTransparentToolbarShowsOnlyItsItemsInBothThemes)
{
    for (int theme = 0; theme < 2; ++theme) {
        QWidget under;
        under.setAutoFillBackground(true);
        QPalette palette = under.palette();
        palette.setColor(QPalette::Window, QColor(200, 0, 0));
        under.setPalette(palette);
        // A bar rule of the surroundings, as the app's bars have, must not reach it either.
        under.setStyleSheet(QStringLiteral("QToolBar { background: rgb(0, 0, 200); }"));
        under.resize(400, 44);
        auto *bar = new PVTransparentToolbar(&under);
        bar->addAction(QStringLiteral("Done"));
        bar->setGeometry(under.rect());
        under.show();
        TestWait::processEventsFor(50);
        const QImage image = under.grab().toImage();
        EXPECT_EQ(image.pixelColor(300, 22), QColor(200, 0, 0)) << "theme " << theme;
        EXPECT_EQ(image.pixelColor(390, 2), QColor(200, 0, 0)) << "theme " << theme;
        OVThemeManager::sharedThemeManager()->nextTheme();
    }
}

TEST_F(SmallViewsTest, TheOverlayWindowCoversTheScreenAndTakesNoPress)
{
    PVWindow overlay;
    QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(overlay.geometry(), screen->geometry());
    EXPECT_TRUE(overlay.windowFlags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(overlay.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(overlay.testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(overlay.testAttribute(Qt::WA_TranslucentBackground));

    // The native window itself passes input through (the offscreen platform cannot show that
    // a press lands beneath, so the flag the window system honours is checked).
    overlay.show();
    ASSERT_TRUE(TestWait::until([&] { return overlay.isVisible() && overlay.windowHandle(); }));
    EXPECT_TRUE(overlay.windowHandle()->flags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_FALSE(overlay.isActiveWindow()) << "showing it takes no focus";

    PVWindow framed(QRect(20, 30, 300, 200));
    EXPECT_EQ(framed.geometry(), QRect(20, 30, 300, 200));
}
