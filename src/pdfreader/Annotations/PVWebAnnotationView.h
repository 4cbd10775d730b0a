#pragma once

#include "pdfreader/Annotations/PVLinkAnnotationView.h"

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
    bool makeWebView();
    // Loads the address into the web view (made on first use); false when it is not allowed.
    bool loadAddress(const QUrl &url);
    // A load of the main frame ended.
    virtual void didFinishLoading(bool) {}

private:

    std::unique_ptr<OVWebView> m_webView;
    QUrl m_loadedURL;
    quint64 m_requestCount = 0;
};

// The embeddable player page of a video-service link, live in the link's rectangle. The link's
// "/v/ID" and "/embed/ID" forms are read as "/watch?v=ID", and the player loads from the same
// host at "/embed/ID" (further text kept). With autoplay, playback starts by script once the
// player page has loaded, and only while its page is shown; a page that leaves pauses the player
// (remembering whether it played) and one that returns resumes it. A new link makes a new web
// view. Main thread only.
class PVYouTubeAnnotationView : public PVWebAnnotationView
{
    Q_OBJECT
public:
    explicit PVYouTubeAnnotationView(QWidget *parent = nullptr);

    // The link's address in its "/watch?v=" form.
    static QUrl watchURLForURL(const QUrl &url);
    // The player's address for a "/watch?v=" form.
    static QUrl embedURLForWatchURL(const QUrl &url);
    // The script that starts playback: it clicks the player's start element once it exists.
    static QString startPlayingScript();

    void setAnnotation(const PVAnnotationRef &annotation) override;
    const QUrl &youTubeURL() const { return m_youTubeURL; }
    bool isAutoplayEnabled() const { return m_autoplayEnabled; }
    bool isShowing() const { return m_isShowing; }
    bool wasPlaying() const { return m_wasPlaying; }
    // Whether the start script was run for the loaded player page.
    int startScriptRuns() const { return m_startScriptRuns; }

    void willShowPage(quint64 page) override { didShowPage(page); }
    void didShowPage(quint64 page) override;
    void willHidePage(quint64 page) override { didHidePage(page); }
    void didHidePage(quint64 page) override;
    void didChangePageFrame(const QRectF &) override {}
    bool startPlayingYouTube();
    void play();
    void pause();

protected:
    void didFinishLoading(bool ok) override;

private:
    QUrl m_youTubeURL;
    bool m_autoplayEnabled = false;
    bool m_isShowing = false;
    bool m_wasPlaying = false;
    int m_startScriptRuns = 0;
};

