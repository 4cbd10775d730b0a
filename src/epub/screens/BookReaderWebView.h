#pragma once

#include "epub/page/BookReaderScript.h"
#include "epub/reader/BookReaderHosts.h"
#include "platform/web/OVWebView.h"

#include <QList>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <functional>
#include <memory>

class BookReader;
class BookReaderCenter;
class BookReaderContainer;
class QAction;
class QMenu;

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
    // Unsnapped, the offset as the engine has it, even a few pixels off a page.
    QPointF contentOffset(bool snapped) const;
    QSizeF contentSize() const;
    // Scrolls the chapter's document to the offset (page pixels).
    void setContentOffset(const QPointF &offset);

    // The overflow rule of the configured direction ("-webkit-paged-x" only for horizontal)
    // joins the page's scripts in place of the last direction's rules; pages loaded from then on
    // use it.
    void applyScrollDirection();
    // A right-to-left book paged sideways: its columns run from right to left, and offsets
    // along x (contentOffset, setContentOffset) count from the chapter's start in reading order,
    // its rightmost column, whatever the engine's own coordinates.
    bool isMirrored() const;
    // How the chapter's lines follow each other: downwards, or sideways in a chapter of vertical
    // lines read in a downward layout (its columns take care of that when paged sideways). The
    // page tells it once the chapter has loaded; a new chapter starts downwards.
    enum class LineFlow
    {
        downwards,
        leftwards,
        rightwards
    };
    void setLineFlow(LineFlow flow)
    {
        m_lineFlow = flow;
        m_lineFlowKnown = true;
    }
    LineFlow lineFlow() const;
    bool isLineFlowKnown() const { return m_lineFlowKnown; }
    // The chapter goes on along x: paged sideways, or its lines follow each other sideways. Its
    // offsets, length and screen pages are then counted along x.
    bool readsAlongX() const;
    // The chapter goes on leftwards, from its right edge: a mirrored page, or lines that follow
    // each other leftwards. Offsets along x count from that edge.
    bool goesOnLeftwards() const;
    QString cssOverflowProperty() const { return m_cssOverflowProperty; }
    bool isPagingEnabled() const { return m_pagingEnabled; }
    const QList<BookReaderScript> &installedScripts() const { return m_scripts; }

    // Shows the prepared markup of the chapter file (see OVWebView::loadBookPage).
    bool loadChapterMarkup(const QString &chapterFilePath, const QString &html, int pageNumber);

    // Told when a load ends and with every navigation the page script posts.
    std::function<void(bool ok)> loadFinishedHandler;
    std::function<void(const QString &url)> navigationHandler;

    // The reader's own selection menu (the engine's context menu never shows in a chapter): the
    // selection menu (Highlight, Note, and Play when the book can be read aloud), the options
    // of a tapped highlight (Colours, Note, Remove, and Share when sharing is allowed) and the
    // colour choice. Define has no counterpart here and is never offered.
    enum class Menu
    {
        none,
        selection,
        highlightOptions,
        colors
    };
    // The colour menu is up; a share of the tapped highlight is being prepared; the selection
    // is one word.
    bool isColors = false;
    bool isShare = false;
    bool isOneWord = false;
    // The items of a menu as it would show now, in order.
    QList<QAction *> menuItems(Menu menu) const;
    Menu currentMenu() const { return m_currentMenu; }
    // The popup the menus show in, while it shows; nothing otherwise.
    QMenu *visibleMenu() const;
    // Chooses the selection (or colour) menu, or the highlight options; when another menu was
    // up, the new one shows in its place.
    void rebuildMenu(bool forHighlight);
    void installDefaultMenu();
    // Hides the menu, then shows the current one at the rectangle (page pixels) unless it is
    // empty; hiding it clears the share and colour states.
    void setMenuShown(bool shown, const QRect &rect = QRect());
    // "{{x,y},{w,h}}", as the page script writes a rectangle; an empty rectangle for anything
    // else.
    static QRect rectFromString(const QString &text);
    // A text as a script string literal: nothing in it can end the literal or the call.
    static QString scriptString(const QString &text);

    // The menus' actions.
    void highlight();
    void highlightWithNote();
    void updateHighlightNote();
    void play();
    void share();
    void removeHighlight();
    void applyHighlightStyle(int style);

Q_SIGNALS:
    // A highlight made here could not be stored, or a change to a stored one failed: the crew
    // is told with this text (the alert shows it too).
    void highlightStoreFailed(const QString &message);
    void contentOffsetChanged(const QPointF &offset);
    void contentSizeChanged(const QSizeF &size);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void didReceiveScriptMessage(const OVScriptMessage &message) override;
    void install(const BookReaderScript &script);
    BookReaderScrollDirection scrollDirection() const;
    BookReaderCenter *readerCenter() const;
    BookReader *bookReader() const;
    QAction *makeItem(const QString &name, const QString &title, std::function<void()> action, const QColor &swatch = {});
    void storeFailed(const QString &message);
    void showMenuAt(const QRect &rect);

    QPointer<BookReaderContainer> m_container;
    QString m_bookFolder;
    std::unique_ptr<OVWebView> m_view;
    QList<BookReaderScript> m_scripts;
    // The scripts of the direction applied last, among m_scripts.
    QList<BookReaderScript> m_layoutRules;
    QString m_cssOverflowProperty = QStringLiteral("scroll");
    bool m_pagingEnabled = false;
    LineFlow m_lineFlow = LineFlow::downwards;
    bool m_lineFlowKnown = false;

    QMenu *m_menu = nullptr;
    Menu m_currentMenu = Menu::none;
    bool m_isFirstCall = true;
    QRect m_menuRect;
    QAction *m_playAudioItem = nullptr;
    QAction *m_highlightItem = nullptr;
    QAction *m_highlightNoteItem = nullptr;
    QAction *m_editNoteItem = nullptr;
    QAction *m_colorsItem = nullptr;
    QAction *m_shareItem = nullptr;
    QAction *m_removeItem = nullptr;
    QList<QAction *> m_styleItems;
};
