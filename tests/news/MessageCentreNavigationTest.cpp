#include "support/TestAppHome.h"
#include "support/TestWait.h"
#include "ui/NavigationConfigurator.h"
#include "ui/OVNavigationController.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

class MessageCentreNavigation : public TestAppHomeFixture
{
protected:
    // The colour painted in the middle of the bar, away from its title.
    static QColor barPixel(OVNavigationController &navigation)
    {
        const QImage bar = navigation.navigationBar()->grab().toImage();
        return bar.pixelColor(8, bar.height() / 2);
    }
};

TEST_F(MessageCentreNavigation, TheConfiguratorColoursTheBarItSitsUnder)
{
    auto *host = new QWidget;
    OVNavigationController navigation(host);
    navigation.resize(600, 400);
    NavigationConfigurator configurator{QColor("#ff8800"), QColor("#102030")};
    NavigationConfigurationViewController *configuration = configurator.makeUIViewController(host);
    navigation.show();
    ASSERT_TRUE(TestWait::until([&] { return navigation.barBackgroundColor() == QColor("#102030"); }));
    EXPECT_EQ(configuration->navigationController(), &navigation);
    EXPECT_EQ(navigation.barTintColor(), QColor("#ff8800"));
    TestWait::processEventsFor(50);
    EXPECT_EQ(barPixel(navigation), QColor("#102030"));

    // Changed colours reach the bar through the update, and a theme switch keeps them.
    configurator.backgroundColor = QColor("#305010");
    configurator.updateUIViewController(configuration);
    navigation.applyTheme();
    TestWait::processEventsFor(50);
    EXPECT_EQ(barPixel(navigation), QColor("#305010"));

    // Outside any navigation controller nothing happens.
    QWidget alone;
    NavigationConfigurationViewController *loose = configurator.makeUIViewController(&alone);
    alone.show();
    TestWait::processEventsFor(50);
    EXPECT_EQ(loose->navigationController(), nullptr);
    loose->viewDidLayoutSubviews();
}

TEST_F(MessageCentreNavigation, TheSectionStyleAndTheClearListBackground)
{
    QWidget page;
    page.setAutoFillBackground(true);
    QPalette background = page.palette();
    background.setColor(QPalette::Window, QColor("#204060"));
    page.setPalette(background);
    auto *column = new QVBoxLayout(&page);
    auto *header = new QLabel("PUSH messages");
    column->addWidget(header);
    auto *list = new QListWidget;
    list->addItem("Gate 4");
    column->addWidget(list);
    page.resize(300, 300);
    SectionHeaderStyle{QColor("#ffffff"), QColor("#aa0000")}.apply(header);
    ListBackgroundModifier::apply(list);
    page.show();
    TestWait::processEventsFor(50);
    EXPECT_EQ(header->palette().color(QPalette::WindowText), QColor("#ffffff"));
    EXPECT_EQ(header->palette().color(QPalette::Text), QColor("#ffffff"));
    const QImage shot = page.grab().toImage();
    EXPECT_EQ(shot.pixelColor(header->geometry().right() - 2, header->geometry().center().y()), QColor("#aa0000"));
    EXPECT_EQ(shot.pixelColor(list->geometry().center().x(), list->geometry().bottom() - 10), QColor("#204060"));
}

}
