#pragma once

#include <QColor>
#include <QString>

class QWebEngineView;

// Puts a theme on a web view: the page receives the theme's script and the view its background.
// Provided by the on-demand module (ui/ondemand/OVWebEngineViewTheming), which links the web
// engine; OVUITheme::customizeWebFormView reaches it through OVOnDemandModule. A web view only
// exists once the module is loaded, so asking for this costs nothing more. Main thread only.
class OVWebViewTheming
{
public:
    virtual ~OVWebViewTheming() = default;
    // An invalid background leaves the page's own.
    virtual void applyTheme(QWebEngineView *webView, const QString &themeScript, const QColor &background) = 0;
};
