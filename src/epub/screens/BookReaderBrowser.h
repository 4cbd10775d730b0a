#pragma once

#include <QDialog>
#include <QUrl>
#include <memory>

class BookReaderConfig;
class OVWebView;

// The in-app browser of a web link in a chapter: a modal sheet over the reader with a plain web
// view (no message handlers, no files, no pop-up windows) and a Done button in the reader's
// tint. Main thread only.
class BookReaderBrowser : public QDialog
{
    Q_OBJECT
public:
    BookReaderBrowser(const QUrl &url, const BookReaderConfig *config, QWidget *parent);
    ~BookReaderBrowser() override;

    // Shows the link modally over the parent's window; the sheet deletes itself when closed.
    static BookReaderBrowser *present(const QUrl &url, const BookReaderConfig *config, QWidget *parent);
    QUrl url() const { return m_url; }
    OVWebView *webView() const { return m_view.get(); }

private:
    QUrl m_url;
    std::unique_ptr<OVWebView> m_view;
};
