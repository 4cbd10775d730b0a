#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>
#include <memory>

class OVWebView;
class QTemporaryDir;

// A preview of one file of a kind the app has no viewer for, in a web view that reads that file
// and nothing else: the view's folder is a private one holding only the file, no request leaves
// it, and the file's scripts do not run (a page another device sent cannot read the crew's other
// files). Web pages show as pages, pictures as pictures, text as text; other files say there is
// no preview. Main thread only.
class OVWebPreviewController : public QWidget
{
    Q_OBJECT
public:
    explicit OVWebPreviewController(const QUrl &fileURL, QWidget *parent = nullptr);
    ~OVWebPreviewController() override;

    QUrl fileURL() const { return m_fileURL; }
    // Null when the web engine could not be loaded (the screen then says so).
    OVWebView *webView() const { return m_webView.get(); }
    // The only folder the view may read.
    QString readFolder() const;
    bool isPageLoaded() const { return m_loaded; }

    // The biggest file copied into the preview's folder when it cannot be linked there.
    static constexpr qint64 maximumCopiedBytes = 32 * 1024 * 1024;

private:
    QUrl m_fileURL;
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<OVWebView> m_webView;
    bool m_loaded = false;
};
