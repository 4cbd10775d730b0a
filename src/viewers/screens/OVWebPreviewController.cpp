/*
 * Shows one local file in a web view by giving it a temporary folder of its own, placing the file
 * there and loading markup made for its kind. The constructor does the whole job in order: folder,
 * file, web view, page. When the file cannot be placed or no web view can be made, a centred label
 * takes the view's place. The markup is made from the placed file, so a picture's relative address
 * is looked up inside that folder.
 */
#include "viewers/screens/OVWebPreviewController.h"

#include "core/OVLocalized.h"
#include "core/OVPathUtilities.h"
#include "platform/foundation/OVOnDemandModule.h"
#include "platform/logging/OVLog.h"
#include "platform/web/OVWebView.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMimeDatabase>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <unistd.h>

namespace {

// The file in the preview's own folder: a second name of it where the file system allows, else a
// copy of a file small enough.
QString webPreviewPlaceFile(const QString &source, const QString &folder)
{
    const QString placed = QDir(folder).filePath(QFileInfo(source).fileName());
    // A hard link costs no space or time, so it has no size limit. It fails across file systems,
    // and the copy below takes over.
    if (::link(QFile::encodeName(source).constData(), QFile::encodeName(placed).constData()) == 0)
        return placed;
    // The copy runs on the main thread while the screen is being built, hence the size limit.
    if (QFileInfo(source).size() <= OVWebPreviewController::maximumCopiedBytes && QFile::copy(source, placed))
        return placed;
    return {};
}

QString webPreviewMarkup(const QString &path)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    const QString name = QFileInfo(path).fileName();
    // The order of the tests matters: HTML and SVG types also inherit text/plain, so testing for
    // text first would show their source.
    if (type.inherits(QStringLiteral("text/html")) || type.inherits(QStringLiteral("application/xhtml+xml"))) {
        QFile file(path);
        // A page too big or unreadable falls out of the chain to the "no preview" text at the end.
        if (file.size() <= OVWebPreviewController::maximumCopiedBytes && file.open(QIODevice::ReadOnly))
            return QString::fromUtf8(file.readAll());
    } else if (type.name().startsWith(QLatin1String("image/"))) {
        // Both values go in through one arg() call. The name "a,b.png" is encoded as "a%2Cb.png",
        // and a second call would take that %2 for the place of the alt text.
        return QStringLiteral("<!DOCTYPE html><html><body style=\"margin:0\"><img style=\"max-width:100%\" src=\"%1\" alt=\"%2\"></body></html>")
            .arg(QString::fromLatin1(QUrl::toPercentEncoding(name)), name.toHtmlEscaped());
    } else if (type.inherits(QStringLiteral("text/plain"))) {
        QFile file(path);
        if (file.size() <= OVWebPreviewController::maximumCopiedBytes && file.open(QIODevice::ReadOnly))
            return QStringLiteral("<!DOCTYPE html><html><body><pre style=\"white-space:pre-wrap\">%1</pre></body></html>")
                .arg(QString::fromUtf8(file.readAll()).toHtmlEscaped());
    }
    return QStringLiteral("<!DOCTYPE html><html><body><p>%1</p></body></html>")
        .arg(OVLocalizedString("There is no preview of %1.").arg(name).toHtmlEscaped());
}

} // namespace

OVWebPreviewController::OVWebPreviewController(const QUrl &fileURL, QWidget *parent) : QWidget(parent), m_fileURL(fileURL)
{
    setObjectName(QStringLiteral("webPreview"));
    const QString source = fileURL.toLocalFile();
    setWindowTitle(QFileInfo(source).fileName());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    QString problem;
    // QTemporaryDir makes the last folder of its path but not the parents, so they must exist
    // first.
    QDir().mkpath(OVPathUtilities::applicationTemporaryFolderPath());
    m_folder = std::make_unique<QTemporaryDir>(QDir(OVPathUtilities::applicationTemporaryFolderPath()).filePath(QStringLiteral("preview-XXXXXX")));
    const QString placed = m_folder->isValid() && QFileInfo(source).isFile() ? webPreviewPlaceFile(source, m_folder->path()) : QString();
    if (placed.isEmpty()) {
        OVLog::info(QStringLiteral("Preview: %1 cannot be shown").arg(QFileInfo(source).fileName()));
        problem = OVLocalizedString("The document cannot be shown.");
    } else {
        OVError error;
        m_webView = OVOnDemandModule::create<OVWebView>(&error);
        if (!m_webView) {
            OVLog::error(QStringLiteral("Preview: no web view: %1").arg(error.text()));
            problem = OVLocalizedString("The document cannot be shown.");
        } else {
            // Book mode over the private folder: the file only, none of its scripts, nothing remote.
            m_webView->setBookFolder(m_folder->path());
            // The result is kept for isPageLoaded(); a failed load adds no label.
            m_loaded = m_webView->loadBookPage(placed, webPreviewMarkup(placed), 0);
            layout->addWidget(m_webView->widget());
        }
    }
    if (!problem.isEmpty()) {
        auto *label = new QLabel(problem, this);
        label->setObjectName(QStringLiteral("webPreviewProblem"));
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
    }
}

OVWebPreviewController::~OVWebPreviewController()
{
    // The view goes before the folder it reads.
    m_webView.reset();
}

QString OVWebPreviewController::readFolder() const
{
    // Also empty when the temporary folder could not be made.
    return m_folder ? m_folder->path() : QString();
}
