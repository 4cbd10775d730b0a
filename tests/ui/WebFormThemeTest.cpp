/*
 * Loads a small page into a real web engine view, applies the night and then the day theme to it,
 * and reads the outcome back from the page by script. The page must have finished loading before a
 * theme is applied, because the checks look at the class name and colours of its live document.
 */
#include "UiEvents.h"
#include "UiTestHome.h"

#include <QWebEnginePage>
#include <QWebEngineView>

namespace {

class WebFormThemeTest : public UiTestHome
{
};

QVariant evaluate(QWebEnginePage *page, const QString &script)
{
    QVariant result;
    bool done = false;
    page->runJavaScript(script, [&](const QVariant &value) {
        result = value;
        done = true;
    });
    // The script's result arrives through a callback, so the event loop has to run until then. If
    // the wait runs out, result is still an invalid QVariant, which reads as empty text and fails
    // the caller's comparison.
    UiEvents::waitFor([&] { return done; });
    return result;
}

TEST_F(WebFormThemeTest, PageReceivesTheThemeNameAndStyleSheet)
{
    QWebEngineView view;
    view.resize(300, 200);
    bool loaded = false;
    QObject::connect(view.page(), &QWebEnginePage::loadFinished, [&](bool ok) { loaded = ok; });
    const QString css = manager()->cssThemesString();
    view.setHtml(QStringLiteral("<html><head><style>%1</style>"
                                "<script>function setTheme(name) { document.body.className = name; }</script>"
                                "</head><body><p id='t'>Text</p></body></html>")
                     .arg(css));
    view.show();
    ASSERT_TRUE(UiEvents::waitFor([&] { return loaded; }));

    OVUITheme *night = manager()->nightTheme();
    night->customizeWebFormView(&view);
    EXPECT_EQ(view.page()->backgroundColor(), night->colorForName(QStringLiteral("newsTickerBackgroundColor")));
    EXPECT_EQ(evaluate(view.page(), QStringLiteral("document.body.className")).toString(), QStringLiteral("night"));
    // The night rules of the joined style sheet now apply to the page's text.
    const QString expected = OVThemeTable::cssTextOfColor(*night->themeColorForName(QStringLiteral("formTextColor")));
    // The engine reports a computed colour in its own notation, so cssTextOfColor() has to write
    // exactly that form for the texts to match.
    EXPECT_EQ(evaluate(view.page(), QStringLiteral("getComputedStyle(document.getElementById('t')).color")).toString(),
              expected);

    manager()->dayTheme()->customizeWebFormView(&view);
    EXPECT_EQ(evaluate(view.page(), QStringLiteral("document.body.className")).toString(), QStringLiteral("day"));
}

} // namespace
