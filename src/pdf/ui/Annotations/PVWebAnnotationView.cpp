/*
 * Shows the target of a link annotation in an embedded web view, made when the first loadable link
 * arrives and then reused. setAnnotation() checks the link's URL and starts the load; the same
 * check runs again for main-frame navigations, so links followed inside the page obey it too.
 * Local files are confined to the PDF's folder, looked up from the current annotation at each
 * check.
 */
#include "pdf/ui/Annotations/PVWebAnnotationView.h"

#include "pdf/Annotations/PVAnnotationKinds.h"
#include "pdf/PVDocumentProvider.h"
#include "pdf/PVGlobals.h"
#include "pdf/ui/Annotations/PVImageAnnotationView.h"
#include "platform/foundation/OVOnDemandModule.h"
#include "platform/web/OVWebView.h"

#include <QFileInfo>

PVWebAnnotationView::PVWebAnnotationView(QWidget *parent) : PVLinkAnnotationBaseView(parent)
{
    // The page inside takes its own touches.
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
}

PVWebAnnotationView::~PVWebAnnotationView()
{
    if (m_webView)
        m_webView->stopLoading();
}

QString PVWebAnnotationView::documentFolder() const
{
    const auto provider = annotation() ? annotation()->documentProvider() : nullptr;
    // The && binds before the ?:, so a missing provider and a document that is not a local file
    // both give an empty string; /docs/a.pdf gives /docs.
    return provider && provider->fileURL().isLocalFile() ? QFileInfo(provider->fileURL().toLocalFile()).absolutePath() : QString();
}

bool PVWebAnnotationView::isAllowedURL(const QUrl &url) const
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return true;
    return url.isLocalFile() && !PVImageAnnotationView::confinedLocalPath(url, documentFolder()).isEmpty();
}

bool PVWebAnnotationView::makeWebView()
{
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
        // Reached by main-frame navigations and by local files in any frame.
        const bool allowed = isAllowedURL(action.url);
        if (allowed)
            ++m_requestCount;
        return allowed;
    });
    m_webView->setLoadEndedHandler([this](const OVWebLoadResult &result) {
        // With two counted navigations, the first end leaves 1 and stays silent, the second
        // reaches 0 and logs; an end at 0 is ignored.
        if (m_requestCount > 0 && --m_requestCount == 0)
            PVLog(QStringLiteral("Finished loading %1").arg(result.url.toString()));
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
    // Must precede the URL check, because documentFolder() reads the current annotation.
    PVLinkAnnotationBaseView::setAnnotation(annotation);
    m_loadedURL = QUrl();
    const auto link = linkAnnotation();
    const QUrl url = link ? link->URL() : QUrl();
    if (url.isEmpty())
        return;
    if (!isAllowedURL(url)) {
        PVLogWarning(QStringLiteral("Web link %1 is neither a web page nor a page of the document's folder; not loaded.").arg(url.toString()));
        // The web view is reused, so this replaces the page a previous annotation left in it.
        if (m_webView)
            m_webView->loadHTMLString(QString());
        return;
    }
    if (!makeWebView())
        return;
    m_loadedURL = url;
    if (url.isLocalFile())
        m_webView->loadFileURL(url, documentFolder());
    else
        m_webView->loadURL(url);
}

void PVWebAnnotationView::resizeEvent(QResizeEvent *event)
{
    PVLinkAnnotationBaseView::resizeEvent(event);
    // No layout manages the web widget, so it has to be resized by hand here.
    if (m_webView)
        m_webView->widget()->setGeometry(rect());
}
