/*
 * Checks that a page lies inside its folder, reads it whole and hands its text to a web view bound
 * to that folder. The constructor settles the outcome, so the widget holds either the view or a
 * label with the problem from then on. Each successful load afterwards turns the view's address
 * back into a file path and emits it.
 */
#include "viewers/screens/OVLocalPageViewController.h"

#include "core/OVLocalized.h"
#include "platform/foundation/OVOnDemandModule.h"
#include "platform/logging/OVLog.h"
#include "platform/web/OVWebView.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The biggest page handed to the view; a document's pages are a few hundred kilobytes at most.
constexpr qint64 kMaxLocalPageBytes = 32 * 1024 * 1024;

bool localPageInsideFolder(const QString &folder, const QString &path)
{
    // Canonical paths resolve links and ".." before the comparison, and a path that does not exist
    // comes back empty and is refused. The added slash keeps /docs/a from matching
    // /docs/ab/x.html.
    const QString root = QFileInfo(folder).canonicalFilePath();
    const QString page = QFileInfo(path).canonicalFilePath();
    return !root.isEmpty() && !page.isEmpty() && page.startsWith(root + QLatin1Char('/'));
}

} // namespace

OVLocalPageViewController::OVLocalPageViewController(const QString &folder, const QString &pagePath, const QString &title, QWidget *parent)
    : QWidget(parent), m_folder(folder), m_pagePath(pagePath)
{
    setObjectName(QStringLiteral("localPage"));
    setWindowTitle(title);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    QString problem;
    QFile page(pagePath);
    // The checks run left to right, so a page outside the folder or over the limit is never
    // opened; one of exactly 33554432 bytes still passes.
    if (!localPageInsideFolder(folder, pagePath) || page.size() > kMaxLocalPageBytes || !page.open(QIODevice::ReadOnly)) {
        OVLog::info(QStringLiteral("Local page: %1 cannot be shown").arg(QFileInfo(pagePath).fileName()));
        problem = OVLocalizedString("The document cannot be shown.");
    } else {
        OVError error;
        m_webView = OVOnDemandModule::create<OVWebView>(&error);
        if (!m_webView) {
            OVLog::error(QStringLiteral("Local page: no web view: %1").arg(error.text()));
            problem = OVLocalizedString("The document cannot be shown.");
        } else {
            // Book mode: the folder's files only, none of its scripts, nothing from outside.
            m_webView->setBookFolder(folder);
            // Set before the load starts, so the first page is reported too.
            m_webView->setLoadFinishedHandler([this](bool ok) {
                if (ok)
                    Q_EMIT pageShown(shownPath());
            });
            m_loaded = m_webView->loadBookPage(pagePath, QString::fromUtf8(page.readAll()), 0);
            layout->addWidget(m_webView->widget());
        }
    }
    if (!problem.isEmpty()) {
        auto *label = new QLabel(problem, this);
        label->setObjectName(QStringLiteral("localPageProblem"));
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
    }
}

OVLocalPageViewController::~OVLocalPageViewController()
{
    // The handler captures this, and the view outlives the destructor's body, so it must be
    // detached first.
    if (m_webView)
        m_webView->setLoadFinishedHandler({});
}

QString OVLocalPageViewController::shownPath() const
{
    // The view's address names the book first, then the page's path inside the folder.
    QStringList segments = m_webView ? m_webView->url().path().split(QLatin1Char('/'), Qt::SkipEmptyParts) : QStringList();
    // With /book/text/ch2.html, dropping "book" leaves text/ch2.html; a single segment names no
    // file, so the first page stands.
    if (segments.size() < 2)
        return m_pagePath;
    segments.removeFirst();
    const QString candidate = QDir(m_folder).filePath(segments.join(QLatin1Char('/')));
    return localPageInsideFolder(m_folder, candidate) ? QFileInfo(candidate).absoluteFilePath() : m_pagePath;
}
