#pragma once

#include "pdf/ui/Annotations/PVLinkAnnotationView.h"

#include <memory>

class OVWebView;

// The web page a browser link names, live inside the link's rectangle. It loads web pages
// (http and https) and local pages inside the document's own folder only; any other address
// (another scheme, a file elsewhere) loads nothing and is logged. Navigations inside the view
// keep to the same rule; nothing is downloaded. The web view is made when the view first gets a
// link (the web engine loads on demand). Main thread only.
class PVWebAnnotationView : public PVLinkAnnotationBaseView
{
    Q_OBJECT
public:
    explicit PVWebAnnotationView(QWidget *parent = nullptr);
    ~PVWebAnnotationView() override;

    void setAnnotation(const PVAnnotationRef &annotation) override;
    OVWebView *webView() const { return m_webView.get(); }
    // Navigations started and not yet ended.
    quint64 requestCount() const { return m_requestCount; }
    // The address the view loaded, empty when it refused the link's.
    const QUrl &loadedURL() const { return m_loadedURL; }
    bool isAllowedURL(const QUrl &url) const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QString documentFolder() const;
    bool makeWebView();

    std::unique_ptr<OVWebView> m_webView;
    QUrl m_loadedURL;
    quint64 m_requestCount = 0;
};
