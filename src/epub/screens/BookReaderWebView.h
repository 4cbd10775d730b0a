#pragma once

#include "epub/page/BookReaderScript.h"
#include "epub/reader/BookReaderHosts.h"
#include "platform/web/OVWebView.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class BookReaderContainer;

// The web view of one chapter page: a book page of the on-demand web module that shows only the
// book's own files, with the reader's style sheet and page script, the overflow rule of the
// scroll direction, and the page script's navigations (taps on highlights, play-audio, click
// listeners) handed on as URL texts. Every call into the chapter goes through runScript. Main
// thread only.
class BookReaderWebView : public QWidget, public BookReaderWebViewHost, private OVScriptMessageHandler
{
    Q_OBJECT
public:
    // The message handler the page script posts its navigations to.
    static QString navigationHandlerName() { return QStringLiteral("bookReaderNavigation"); }

    // The view serves the files under bookFolder and nothing else; the folder is fixed for the
    // view's life.
    BookReaderWebView(BookReaderContainer *container, const QString &bookFolder, QWidget *parent = nullptr);
    ~BookReaderWebView() override;

    // False when the web module could not be loaded: nothing shows and scripts get no answer.
    bool isValid() const { return m_view != nullptr; }
    OVWebView *webView() const { return m_view.get(); }
    QString bookFolder() const { return m_bookFolder; }

    // The script's value as text: a string unchanged, any other value in its text form; an empty
    // text, no value or an error give a null text. The completion is not called once the view
    // is gone.
    void runScript(const QString &script, std::function<void(const QString &answer)> completion = {}) override;
    QPointF contentOffset() const override;
    QSizeF contentSize() const;
    // Scrolls the chapter's document to the offset (page pixels).
    void setContentOffset(const QPointF &offset);

    // The overflow rule of the configured direction ("-webkit-paged-x" only for horizontal)
    // joins the page's scripts, each rule once; pages loaded from then on use it.
    void applyScrollDirection();
    QString cssOverflowProperty() const { return m_cssOverflowProperty; }
    bool isPagingEnabled() const { return m_pagingEnabled; }
    const QList<BookReaderScript> &installedScripts() const { return m_scripts; }

    // Shows the prepared markup of the chapter file (see OVWebView::loadBookPage).
    bool loadChapterMarkup(const QString &chapterFilePath, const QString &html, int pageNumber);

    // Told when a load ends and with every navigation the page script posts.
    std::function<void(bool ok)> loadFinishedHandler;
    std::function<void(const QString &url)> navigationHandler;

Q_SIGNALS:
    void contentOffsetChanged(const QPointF &offset);
    void contentSizeChanged(const QSizeF &size);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void didReceiveScriptMessage(const OVScriptMessage &message) override;
    void install(const BookReaderScript &script);
    BookReaderScrollDirection scrollDirection() const;

    QPointer<BookReaderContainer> m_container;
    QString m_bookFolder;
    std::unique_ptr<OVWebView> m_view;
    QList<BookReaderScript> m_scripts;
    QString m_cssOverflowProperty = QStringLiteral("scroll");
    bool m_pagingEnabled = false;
};
