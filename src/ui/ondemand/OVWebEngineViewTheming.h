#pragma once

#include "ui/OVWebViewTheming.h"

// The web engine's side of OVWebViewTheming: runs the script in the view's page and sets the
// page's background colour. Main thread only.
class OVWebEngineViewTheming : public OVWebViewTheming
{
public:
    void applyTheme(QWebEngineView *webView, const QString &themeScript, const QColor &background) override;
};
