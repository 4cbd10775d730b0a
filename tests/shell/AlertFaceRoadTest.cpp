// The app's alerts as a crew member reads them, over the main window as app/main.cpp builds it:
// a short text on one line, a long one in a box wide enough to read, in both themes.
#include "support/AssembledApp.h"
#include "ui/OVAlertController.h"
#include "ui/OVUIUtilities.h"

#include <QLabel>
#include <QMainWindow>
#include <gtest/gtest.h>

namespace {

using AlertFaceRoad = AssembledAppFixture;

TEST_F(AlertFaceRoad, AShortTextStaysOnOneLineAndALongOneInAReadableBox)
{
    ASSERT_NE(startApp(), nullptr);
    const struct
    {
        const char *name;
        QString title;
        QString message;
        int lines; // at most
        int minimumWidth;
    } alerts[] = {
        {"short", QStringLiteral("Hold on"), QStringLiteral("The crew's own question"), 1, 0},
        {"sync", QStringLiteral("Synchronization"), QStringLiteral("1 of the files could not be copied or moved."), 1, 0},
        {"no title", QString(), QStringLiteral("The document could not be opened."), 1, 0},
        {"long", QStringLiteral("Error"),
         QStringLiteral("The server answered with an error while the library was synchronised. The documents on this device "
                        "stay as they were; try again once the connection is back, or ask the operator's help desk."),
         4, 400},
    };
    for (const auto &a : alerts) {
        SCOPED_TRACE(a.name);
        OVAlertController *alert = OVUIUtilities::showAlertWithTitle(a.title, a.message, [] {});
        ASSERT_NE(alert, nullptr);
        ASSERT_TRUE(waitFor([&] { return alert->isVisible(); }));
        QLabel *text = nullptr;
        for (QLabel *label : alert->findChildren<QLabel *>())
            if (label->isVisible() && label->text() == a.message)
                text = label;
        ASSERT_NE(text, nullptr);
        const int lineHeight = text->fontMetrics().lineSpacing();
        // Below one more line's height, whatever the label's own padding.
        EXPECT_LT(text->height(), (a.lines + 1) * lineHeight)
            << "\"" << a.message.toStdString() << "\" takes " << text->height() / lineHeight << " lines in " << text->width() << " px";
        EXPECT_GE(text->width(), a.minimumWidth);
        for (const bool day : {true, false}) {
            useTheme(day);
            waitFor([] { return false; }, 50);
            grab(QStringLiteral("alert-%1-%2").arg(QString::fromLatin1(a.name), day ? "day" : "night"), alert);
        }
        ASSERT_TRUE(clickAlertButton(QStringLiteral("OK")));
        ASSERT_TRUE(waitFor([] { return !visibleAlert(); }));
    }
}

}
