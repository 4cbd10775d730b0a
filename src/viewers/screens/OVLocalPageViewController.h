#pragma once

#include <QString>
#include <QWidget>
#include <memory>

class OVWebView;

// Shows one HTML file of a folder on the device, an expanded HTML-zip document or an unpacked
// ePub book, in a web view that reads that folder and nothing else: no request leaves it, the
// folder's own scripts do not run, protected paths stay refused. Links between the folder's pages
// still work. Main thread only.
class OVLocalPageViewController : public QWidget
{
    Q_OBJECT
public:
    // The page must lie inside the folder; the title names the document on the bar.
    OVLocalPageViewController(const QString &folder, const QString &pagePath, const QString &title, QWidget *parent = nullptr);
    ~OVLocalPageViewController() override;

    QString folder() const { return m_folder; }
    QString pagePath() const { return m_pagePath; }
    // Null when the web engine could not be loaded (the screen then says so).
    OVWebView *webView() const { return m_webView.get(); }
    // Whether the page was handed to the view (it lies inside the folder and could be read).
    bool isPageLoaded() const { return m_loaded; }

Q_SIGNALS:
    // A page of the folder has loaded: the first one, or another that a link of the page led to.
    void pageShown(const QString &path);

private:
    // The file of the folder the view's address stands for: the first page while the view shows
    // the markup it was handed, else the folder's file under the same path.
    QString shownPath() const;

    QString m_folder;
    QString m_pagePath;
    std::unique_ptr<OVWebView> m_webView;
    bool m_loaded = false;
};
