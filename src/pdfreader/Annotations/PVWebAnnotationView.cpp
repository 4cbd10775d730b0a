/*
 * Shows the target of a link annotation as a live page inside the link's rectangle, with a variant
 * that turns video links into an embedded player. A new annotation passes through the address
 * check to loadAddress, which makes the web view on first use and starts the load. Two handlers
 * installed in makeWebView bring the engine's answers back: one decides navigations, the other
 * reports the end of a load through didFinishLoading, which the player overrides to start
 * playback. Page show and hide calls then resume or pause the video.
 */
#include "pdfreader/Annotations/PVWebAnnotationView.h"

#include "pdf/Annotations/PVAnnotationKinds.h"
#include "pdf/PVDocumentProvider.h"
#include "pdf/PVGlobals.h"
#include "pdfreader/Annotations/PVImageAnnotationView.h"
#include "platform/foundation/OVOnDemandModule.h"
#include "platform/web/OVWebView.h"

#include <QFileInfo>
#include <QPointer>

PVWebAnnotationView::PVWebAnnotationView(QWidget *parent) : PVLinkAnnotationBaseView(parent)
{
    // The page inside takes its own touches.
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
}

// Both handlers capture this, so loading is stopped while the members still exist. A load-ended
// call made during the stop reaches the empty base didFinishLoading, because the derived part is
// already destroyed.
PVWebAnnotationView::~PVWebAnnotationView()
{
    if (m_webView)
        m_webView->stopLoading();
}

bool PVWebAnnotationView::isAllowedURL(const QUrl &url) const
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return true;
    // confinedLocalPath answers with an empty path when the file is refused for this document's
    // folder, so a file address passes with a non-empty answer alone.
    return url.isLocalFile() && !PVImageAnnotationView::confinedLocalPath(url, documentFolder()).isEmpty();
}

bool PVWebAnnotationView::makeWebView()
{
    // A failed creation leaves m_webView null, so the next call tries again. On success the
    // handlers are in place before the caller can start a load.
    if (m_webView)
        return true;
    OVError error;
    m_webView = OVOnDemandModule::create<OVWebView>(&error);
    if (!m_webView) {
        PVLogWarning(QStringLiteral("No web view for a web link: %1").arg(error.text()));
        return false;
    }
    m_webView->setNavigationDecider([this](const OVWebNavigationAction &action) {
        // Frames of a web page may come from anywhere the page names; the page itself keeps to
        // the web and the document's folder.
        if (!action.isMainFrame && !action.url.isLocalFile())
            return true;
        // Reached by main-frame navigations and by frames that point at local files; both must
        // pass the address rule.
        const bool allowed = isAllowedURL(action.url);
        if (allowed)
            ++m_requestCount;
        return allowed;
    });
    m_webView->setLoadEndedHandler([this](const OVWebLoadResult &result) {
        // The count is unsigned, so the test for zero comes first: an end without a counted start
        // would otherwise wrap it to the largest value.
        if (m_requestCount > 0 && --m_requestCount == 0)
            PVLog(QStringLiteral("Finished loading %1").arg(result.url.toString()));
        didFinishLoading(result.status == OVWebLoadResult::Status::Succeeded);
    });
    QWidget *widget = m_webView->widget();
    widget->setParent(this);
    widget->setGeometry(rect());
    widget->show();
    return true;
}

void PVWebAnnotationView::setAnnotation(const PVAnnotationRef &annotation)
{
    if (annotation == this->annotation())
        return;
    PVLinkAnnotationBaseView::setAnnotation(annotation);
    // Cleared before the checks, so a refused link leaves the loaded address empty instead of
    // showing the previous one.
    m_loadedURL = QUrl();
    const auto link = linkAnnotation();
    const QUrl url = link ? link->URL() : QUrl();
    if (url.isEmpty())
        return;
    if (!isAllowedURL(url)) {
        PVLogWarning(QStringLiteral("Web link %1 is neither a web page nor a page of the document's folder; not loaded.").arg(url.toString()));
        // A view that showed another link before still holds that page; it is replaced so that it
        // does not stand under the refused link.
        if (m_webView)
            m_webView->loadHTMLString(QString());
        return;
    }
    loadAddress(url);
}

bool PVWebAnnotationView::loadAddress(const QUrl &url)
{
    // The check is repeated here because the player view calls this method directly, without going
    // through the base setAnnotation.
    if (!isAllowedURL(url) || !makeWebView())
        return false;
    m_loadedURL = url;
    if (url.isLocalFile())
        m_webView->loadFileURL(url, documentFolder());
    else
        m_webView->loadURL(url);
    return true;
}

void PVWebAnnotationView::resizeEvent(QResizeEvent *event)
{
    PVLinkAnnotationBaseView::resizeEvent(event);
    // The page widget is placed by hand, not by a layout. Before the web view exists there is
    // nothing to do, as makeWebView sets the first geometry itself.
    if (m_webView)
        m_webView->widget()->setGeometry(rect());
}

// ---- The video-service player ----

PVYouTubeAnnotationView::PVYouTubeAnnotationView(QWidget *parent) : PVWebAnnotationView(parent) {}

// Works on the text of the address: a path "/embed/ID?start=5" becomes "/watch?v=ID?start=5", and
// embedURLForWatchURL turns that back into "/embed/ID?start=5". An address with none of these
// forms comes back with its text unchanged.
QUrl PVYouTubeAnnotationView::watchURLForURL(const QUrl &url)
{
    QString address = url.toString();
    address.replace(QStringLiteral("/v/"), QStringLiteral("/watch?v="), Qt::CaseInsensitive);
    address.replace(QStringLiteral("/embed/"), QStringLiteral("/watch?v="), Qt::CaseInsensitive);
    return QUrl(address);
}

QUrl PVYouTubeAnnotationView::embedURLForWatchURL(const QUrl &url)
{
    QString address = url.toString();
    // Further text after the identifier stays as it is.
    address.replace(QStringLiteral("watch?v="), QStringLiteral("embed/"));
    return QUrl(address);
}

QString PVYouTubeAnnotationView::startPlayingScript()
{
    // The element may appear some time after the page has loaded, so the script looks again every
    // 100 ms until it exists, then clicks it once.
    return QStringLiteral("function pv_pollToPlay() {             var vph5 = document.getElementById(\"video-player-html5\");"
                          "             if (vph5) {vph5.click();} else { setTimeout(pv_pollToPlay, 100); } } pv_pollToPlay();");
}

void PVYouTubeAnnotationView::setAnnotation(const PVAnnotationRef &annotation)
{
    if (annotation == this->annotation())
        return;
    // The base view would load the link as it is; the player page is loaded here instead.
    PVLinkAnnotationBaseView::setAnnotation(annotation);
    // State of the previous video is dropped, so a page shown later does not resume the new one on
    // the old one's account.
    m_startScriptRuns = 0;
    m_wasPlaying = false;
    const auto link = linkAnnotation();
    m_youTubeURL = link ? watchURLForURL(link->URL()) : QUrl();
    // Set before the load starts, because didFinishLoading reads it when the load ends.
    m_autoplayEnabled = link && link->autoplayEnabled();
    if (!m_youTubeURL.isEmpty() && !loadAddress(embedURLForWatchURL(m_youTubeURL)))
        PVLogWarning(QStringLiteral("Video link %1 is no web address; not loaded.").arg(m_youTubeURL.toString()));
}

void PVYouTubeAnnotationView::didFinishLoading(bool ok)
{
    if (ok && m_autoplayEnabled)
        startPlayingYouTube();
}

bool PVYouTubeAnnotationView::startPlayingYouTube()
{
    // A load can end while the page is hidden; the script is not run then, so no hidden page
    // starts to play.
    if (!m_isShowing || !webView())
        return false;
    ++m_startScriptRuns;
    webView()->evaluateJavaScript(startPlayingScript());
    return false;
}

// The will-show and did-show calls both end here; the flag lets the first one act and makes the
// second do nothing.
void PVYouTubeAnnotationView::didShowPage(quint64)
{
    if (m_isShowing)
        return;
    m_isShowing = true;
    if (m_wasPlaying)
        play();
}

void PVYouTubeAnnotationView::didHidePage(quint64)
{
    // Will-hide and did-hide both arrive here. Without this test the second pause would find the
    // video already stopped and overwrite m_wasPlaying with false, and the video would not resume.
    if (!m_isShowing)
        return;
    m_isShowing = false;
    pause();
}

void PVYouTubeAnnotationView::play()
{
    if (webView())
        webView()->evaluateJavaScript(QStringLiteral("(function(){var v=document.querySelector('video'); if (v) v.play();})()"));
}

void PVYouTubeAnnotationView::pause()
{
    if (!webView())
        return;
    // Whether it played is known from the page only: remembered when the answer comes.
    const QPointer<PVYouTubeAnnotationView> self(this);
    webView()->evaluateJavaScript(
        QStringLiteral("(function(){var v=document.querySelector('video'); if (!v) return false; var p=!v.paused; v.pause(); return p;})()"),
        [self](const QVariant &result) {
            // The answer may arrive after this view was deleted; the QPointer is null then and the
            // result is dropped.
            if (self)
                self->m_wasPlaying = result.toBool();
        });
}

