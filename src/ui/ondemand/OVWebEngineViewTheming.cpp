/*
 * Themes the page a view holds at the moment of the call. The script runs asynchronously, and an
 * invalid colour leaves the page's background as it was.
 */
#include "ui/ondemand/OVWebEngineViewTheming.h"

#include "platform/foundation/OVOnDemandModule.h"

#include <QWebEnginePage>
#include <QWebEngineView>

OV_ONDEMAND_PROVIDE(OVWebViewTheming, OVWebEngineViewTheming)

void OVWebEngineViewTheming::applyTheme(QWebEngineView *webView, const QString &themeScript, const QColor &background)
{
    if (!webView)
        return;
    webView->page()->runJavaScript(themeScript);
    if (background.isValid())
        webView->page()->setBackgroundColor(background);
}
