// The reader centre's bars, bar items and their actions.
#include "epub/screens/BookReaderCenter.h"
#include "epub/screens/BRScreenExtensions.h"

#include "core/OVLocalized.h"
#include "core/OVPathUtilities.h"
#include "epub/bookmarks/BookReaderBookmark.h"
#include "epub/bookmarks/BookReaderBookmarkManager.h"
#include "epub/reader/BookReader.h"
#include "epub/reader/BookReaderConfig.h"
#include "epub/screens/BookReaderAddHighlightNote.h"
#include "epub/screens/BookReaderBookmarkList.h"
#include "epub/screens/BookReaderChapterList.h"
#include "epub/screens/BookReaderHighlightList.h"
#include "epub/screens/BookReaderContainer.h"
#include "epub/screens/BookReaderFontsMenu.h"
#include "epub/screens/BookReaderPlayerMenu.h"
#include "epub/screens/BookReaderShareSheet.h"
#include "epub/screens/BookReaderWebView.h"
#include "epub/screens/PageViewController.h"
#include "ui/OVTemplateImage.h"
#include "platform/foundation/OVDispatch.h"
#include "ui/OVAlertController.h"
#include "ui/OVNavigationController.h"
#include "ui/OVNavigationItem.h"
#include "ui/OVPopoverMenuViewController.h"
#include "ui/OVTabletLayout.h"
#include "ui/OVUIUtilities.h"

#include <QAction>
#include <QPushButton>
#include <QRegularExpression>

namespace {

// The bundled image recoloured in the tint, or left in its own colours when the tint is invalid,
// as it is without a config. A missing image gives an empty icon, so the bar item keeps working
// with its text alone.
QIcon bookReaderBarIcon(const QString &bundleName, const QColor &tint)
{
    const QImage image = BookReaderConfig::bundleImage(bundleName);
    if (image.isNull())
        return {};
    return QIcon(QPixmap::fromImage(tint.isValid() ? OVTemplateImage::tinted(image, tint) : image));
}

// Entries may be null or carry no resource, and a spine reference may have none either. Two
// missing resources do not count as a match, so a chapter without a resource never picks up an
// unrelated heading.
bool bookReaderTocMatches(const BRTocReferenceRef &entry, const BRResourceRef &resource)
{
    return entry && entry->resource && resource && entry->resource->isSameResource(*resource);
}

// Searches depth first, an entry before its children and the children before the next sibling.
// When several entries point into one chapter file, the first in reading order wins, whatever its
// fragment.
BRTocReferenceRef bookReaderTocEntry(const QList<BRTocReferenceRef> &entries, const BRResourceRef &resource)
{
    for (const BRTocReferenceRef &entry : entries) {
        if (bookReaderTocMatches(entry, resource))
            return entry;
        // A null entry, or one without a list of children, ends only its own branch; the loop goes
        // on with the siblings.
        if (entry && entry->children)
            if (BRTocReferenceRef found = bookReaderTocEntry(*entry->children, resource))
                return found;
    }
    return nullptr;
}

// Walks in the same order as bookReaderTocEntry but does not stop at a match without a title. If
// the entry for a file is untitled and its child on the same file is called "Part 1", the answer
// is "Part 1", so the title can come from a different entry than the one bookReaderTocEntry finds.
std::optional<QString> bookReaderTocTitle(const QList<BRTocReferenceRef> &entries, const BRResourceRef &resource)
{
    for (const BRTocReferenceRef &entry : entries) {
        if (bookReaderTocMatches(entry, resource) && entry->title)
            return entry->title;
        if (entry && entry->children)
            if (std::optional<QString> title = bookReaderTocTitle(*entry->children, resource))
                return title;
    }
    return std::nullopt;
}

}

// Looked up anew on each call and not stored, so callers must check for null: the reader may stand
// in no navigation controller.
OVNavigationController *BookReaderCenter::navigationController() const
{
    return OVNavigationController::navigationControllerOf(this);
}

// Does nothing until both a navigation controller and a config exist, so in that case a hidden bar
// stays hidden too.
void BookReaderCenter::configureNavBar()
{
    OVNavigationController *navigation = navigationController();
    if (!navigation || !readerConfig())
        return;
    navigation->setNavigationBarHidden(false);
    navigation->setTranslucent(true);
    applyNavBarColors();
}

// Chooses the colours from the reader's night mode at the moment of the call, so it has to run
// again whenever that mode changes. Without a reader object the day colours are used.
void BookReaderCenter::applyNavBarColors()
{
    OVNavigationController *navigation = navigationController();
    BookReaderConfig *config = readerConfig();
    if (!navigation || !config)
        return;
    BookReader *reader = bookReader();
    const bool night = reader && reader->nightMode();
    // On the reader's own item: the stack's bar has its own colours again once the reader goes.
    BRScreenExtensions::applyBarColors(m_container, config->tintColor(), night ? config->nightModeNavBackground : config->daysModeNavBackground, night);
    BRScreenExtensions::applyTitleTextAttributes(m_container, night);
}

// Without a navigation controller there is no bar to hide, and the answer is false.
bool BookReaderCenter::areBarsHidden() const
{
    OVNavigationController *navigation = navigationController();
    return navigation && navigation->isNavigationBarHidden();
}

// The status bar flag on the container and the navigation bar change together. The flag is set
// first and also when there is no navigation controller; without a container neither changes.
void BookReaderCenter::setBarsHidden(bool hidden)
{
    if (!m_container)
        return;
    m_container->shouldHideStatusBar = hidden;
    if (OVNavigationController *navigation = navigationController())
        navigation->setNavigationBarHidden(hidden, true);
}

// Made on first use and kept, so the folder, the reader object and the book's name are read just
// once. The first call therefore belongs after the book is there; buildNavBarButtons is one such
// caller.
BookReaderBookmarkManager *BookReaderCenter::bookmarkManager()
{
    if (!m_bookmarkManager) {
        const BRBookRef book = m_container ? m_container->book() : BRBookRef();
        // The name falls back in steps: the book's name, then its unique identifier, then an empty
        // string when there is no book or it has neither.
        const QString name = book && book->name ? *book->name : book && book->uniqueIdentifier ? *book->uniqueIdentifier : QString();
        m_bookmarkManager = new BookReaderBookmarkManager(OVPathUtilities::orvantaEpubViewerFolderPath(), bookReader(), name, this);
    }
    return m_bookmarkManager;
}

// Can be called any number of times: the contents button is made once and reused, while the
// right-hand items are made anew, which is how the bookmark icon follows the current chapter.
// bookmarkButtonAction relies on this to show its result.
void BookReaderCenter::buildNavBarButtons()
{
    if (!m_container)
        return;
    BookReaderConfig *config = readerConfig();
    const BRBookRef book = m_container->book();
    const QColor tint = config ? config->tintColor() : QColor();
    OVNavigationItem *item = OVNavigationItem::navigationItemOf(m_container);
    if (!m_tocBarButton) {
        m_tocBarButton = new QAction(bookReaderBarIcon(QStringLiteral("icon-navbar-toc"), tint), OVLocalizedString("Contents"), this);
        m_tocBarButton->setObjectName(QStringLiteral("tocBarButton"));
        // The reading position is saved before the signal goes out, so whatever opens in answer to
        // it finds the stored state up to date.
        connect(m_tocBarButton, &QAction::triggered, this, [this] {
            if (BookReader *reader = bookReader())
                reader->saveReaderState();
            Q_EMIT chapterListRequested();
        });
    }
    // The item's present left buttons are kept and the contents button is added only if it is not
    // among them, so repeated builds neither drop another's button nor show this one twice.
    QList<QAction *> left = item->leftBarButtonItems();
    if (!left.contains(m_tocBarButton))
        left << m_tocBarButton;
    item->setLeftBarButtonItems(left);

    // The items of the last build go; the new ones take their places.
    for (const QPointer<QAction> &old : std::as_const(m_rightItems))
        if (old)
            old->deleteLater();
    // The old items are deleted later and not at once because a build can run inside the triggered
    // signal of one of them: pressing the bookmark button ends in buildNavBarButtons, and
    // destroying the sender there would pull it away under its own signal.
    m_rightItems.clear();
    // Each item made here is noted in m_rightItems, also one that does not end up in the bar, so
    // that the next build removes it. An action created without this helper would pile up with
    // every build.
    const auto makeItem = [&](const QString &name, const QIcon &icon, const QString &text, std::function<void()> action) {
        auto *button = new QAction(icon, text, this);
        button->setObjectName(name);
        connect(button, &QAction::triggered, this, std::move(action));
        m_rightItems << button;
        return button;
    };
    // Made in both layouts, though only the newer tablet layout puts it in the bar. In the other
    // layout groupButtonAction finds no widget for it and falls back to the reader as its anchor.
    m_groupButton = makeItem(QStringLiteral("groupButton"), OVUIUtilities::iconImageWithName(QStringLiteral("actionsIcon")), OVLocalizedString("Toolbar"),
                             [this] { groupButtonAction(); });
    QList<QAction *> right;
    if (config && config->allowSharing)
        right << makeItem(QStringLiteral("shareButton"), bookReaderBarIcon(QStringLiteral("icon-navbar-share"), tint), OVLocalizedString("Share"), [this] { shareChapter(); });
    // Either source is enough: a book with media overlays gets the button with speech turned off,
    // and a book without them gets it when the config enables speech.
    if ((book && !book->smils.smils.isEmpty()) || (config && config->enableTTS))
        right << makeItem(QStringLiteral("audioButton"), bookReaderBarIcon(QStringLiteral("icon-navbar-tts"), tint), OVLocalizedString("Audio"),
                          [this] { presentPlayerMenu(); });
    QAction *font = makeItem(QStringLiteral("fontButton"), bookReaderBarIcon(QStringLiteral("icon-navbar-font"), tint), OVLocalizedString("Font"),
                             [this] { presentFontsMenu(); });
    const QString bookID = book && book->uniqueIdentifier ? *book->uniqueIdentifier : QString();
    // Bookmarks are looked up by book identifier and chapter number, counted from 1. The answer is
    // taken once per build, so the icon is right only for the chapter that is current now.
    const bool marked = bookmarkManager()->hasBookmark(bookID, m_currentPageNumber);
    m_bookmarkButton = makeItem(QStringLiteral("bookmarkButton"),
                                OVUIUtilities::iconImageWithName(marked ? QStringLiteral("bookmarkFilledIcon") : QStringLiteral("bookmarkIcon")),
                                OVLocalizedString("Bookmark"), [this] { bookmarkButtonAction(); });
    // The marked state is shown by the choice of icon and not by a checked state, so a press does
    // not toggle the action by itself. The icon's name is also kept as a property, since it cannot
    // be read back from the icon.
    m_bookmarkButton->setCheckable(false);
    m_bookmarkButton->setProperty("bookmarkIconName", marked ? QStringLiteral("bookmarkFilledIcon") : QStringLiteral("bookmarkIcon"));
    // The platform's list runs from the far right; the bar's from the leading edge.
    QList<QAction *> items = OVTabletLayout::isNewTabletLayout() ? QList<QAction *>{m_groupButton, m_bookmarkButton}
                                                                 : right + QList<QAction *>{m_bookmarkButton, font};
    // With sharing and audio on, the list share, audio, bookmark, font becomes font, bookmark,
    // audio, share. On the newer tablet layout, group and bookmark become bookmark and group.
    std::reverse(items.begin(), items.end());
    item->setRightBarButtonItems(items);
    // The title is touched only when the config asks for it and a book is there; a book without
    // titles then clears it.
    if (config && config->displayTitle && book)
        item->setTitle(book->metadata.titles.isEmpty() ? QString() : book->metadata.titles.first());
}

// Builds a new menu for each press. Choices come back through menuViewController, which tells the
// items apart by their ids, so the ids here and there have to stay the same.
OVPopoverMenuViewController *BookReaderCenter::groupButtonAction()
{
    // A menu still open from an earlier press goes first. The guarded pointer is null when that
    // menu has already deleted itself on closing, and deleting null does nothing.
    delete m_groupMenu.data();
    auto *menu = new OVPopoverMenuViewController;
    menu->setObjectName(QStringLiteral("bookReaderGroupMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setTitleText(OVLocalizedString("Toolbar"));
    menu->setDelegate(this);
    // Share, fonts and audio live here when the bar holds only this button and the bookmark.
    OVMenuItemList items;
    if (OVTabletLayout::isNewTabletLayout()) {
        const QColor tint = readerConfig() ? readerConfig()->tintColor() : QColor();
        items << OVMenuItem::menuItemWithItemId(QStringLiteral("122"), OVLocalizedString("Share"), {}, bookReaderBarIcon(QStringLiteral("icon-navbar-share"), tint))
              << OVMenuItem::menuItemWithItemId(QStringLiteral("137"), OVLocalizedString("Font"), {}, bookReaderBarIcon(QStringLiteral("icon-navbar-font"), tint))
              << OVMenuItem::menuItemWithItemId(QStringLiteral("136"), OVLocalizedString("Audio"), {}, bookReaderBarIcon(QStringLiteral("icon-navbar-tts"), tint));
    }
    menu->setMenuItems(items);
    menu->setMenuItemIndex(-1);
    menu->setPreferredContentSize(menu->contentSizeForPopover());
    OVNavigationController *navigation = navigationController();
    // The button has a widget only while it stands in the bar; otherwise the popover hangs on the
    // reader itself.
    QWidget *anchor = navigation && m_groupButton ? navigation->widgetForBarButtonItem(m_groupButton) : nullptr;
    menu->presentFromAnchor(anchor ? anchor : static_cast<QWidget *>(this));
    m_groupMenu = menu;
    return menu;
}

void BookReaderCenter::menuViewController(OVPopoverMenuViewController *menuViewController, const std::shared_ptr<OVMenuItem> &menuItem)
{
    // The id is copied before the menu is dismissed, because the menu deletes itself on closing
    // and the item passed by reference may go with it. A null item gives an id that matches none
    // of the choices below.
    const QString itemId = menuItem ? menuItem->itemId() : QString();
    if (menuViewController)
        menuViewController->dismissPopover();
    // The chosen screen opens once the menu has gone.
    QPointer<BookReaderCenter> self(this);
    // Runs after this call has returned, by which time the reader may be gone, hence the guarded
    // pointer. An id that is not among the three opens nothing.
    OVDispatch::async([self, itemId] {
        if (!self)
            return;
        if (itemId == QStringLiteral("122"))
            self->shareChapter();
        else if (itemId == QStringLiteral("137"))
            self->presentFontsMenu();
        else if (itemId == QStringLiteral("136"))
            self->presentPlayerMenu();
    });
}

// The order matters: the reading position is saved before hiding the bars can alter the layout,
// and the signal goes out before the menu opens. The signal is sent even without a reader object
// or config, while the menu needs both.
void BookReaderCenter::presentFontsMenu()
{
    BookReader *reader = bookReader();
    if (reader)
        reader->saveReaderState();
    if (readerConfig() && readerConfig()->shouldHideNavigationOnTap)
        setBarsHidden(true);
    Q_EMIT fontsMenuRequested();
    if (reader && readerConfig())
        BookReaderFontsMenu::present(this, reader, readerConfig());
}

// Follows the same steps as presentFontsMenu: save, hide the bars if the config wants it, signal,
// then open the menu if reader and config exist. A change to one order usually belongs in both.
void BookReaderCenter::presentPlayerMenu()
{
    BookReader *reader = bookReader();
    if (reader)
        reader->saveReaderState();
    if (readerConfig() && readerConfig()->shouldHideNavigationOnTap)
        setBarsHidden(true);
    Q_EMIT playerMenuRequested();
    if (reader && readerConfig())
        BookReaderPlayerMenu::present(this, reader, readerConfig());
}

// Null means that the book has no contents, that no chapter is current yet, or that no contents
// entry points to the chapter's file.
BRResourceRef BookReaderCenter::currentTocResource() const
{
    const BRBookRef book = m_container ? m_container->book() : BRBookRef();
    if (!book || !book->flatTableOfContents || m_currentPageNumber < 1 || m_currentPageNumber > book->spine.spineReferences.size())
        return nullptr;
    // Chapters count from 1 and the spine from 0: chapter 3 reads spine entry 2. The range check
    // above keeps chapter 0, the value before any chapter is current, from reading entry -1.
    const BRTocReferenceRef entry = bookReaderTocEntry(*book->flatTableOfContents, book->spine.spineReferences.at(m_currentPageNumber - 1).resource);
    return entry ? entry->resource : nullptr;
}

// A toggle on the current chapter: if chapter 4 has a bookmark it is removed, otherwise one is
// added under the chapter's contents title, or an empty title when it has none.
void BookReaderCenter::bookmarkButtonAction()
{
    const BRBookRef book = m_container ? m_container->book() : BRBookRef();
    const QString bookID = book && book->uniqueIdentifier ? *book->uniqueIdentifier : QString();
    BookReaderBookmarkManager *manager = bookmarkManager();
    std::optional<OVError> error;
    if (manager->hasBookmark(bookID, m_currentPageNumber))
        error = manager->removeBookmark(bookID, m_currentPageNumber);
    else
        error = manager->addBookmark(BookReaderBookmark(bookID, currentChapterName().value_or(QString()), m_currentPageNumber));
    // An error here covers adding and removing alike. The alert and the signal carry the same
    // text.
    if (error) {
        const QString message = OVLocalizedString("The bookmark could not be saved: %1").arg(error->text());
        auto *alert = new OVAlertController(OVLocalizedString("Error"), message);
        alert->setObjectName(QStringLiteral("bookReaderBookmarkAlert"));
        alert->setEscapeButton(alert->addButton(OVLocalizedString("OK"), QMessageBox::AcceptRole));
        alert->show(true);
        Q_EMIT bookmarkWriteFailed(message);
    }
    // Also runs after a failure: the build asks the manager again, so the icon shows what the
    // manager holds and not what the press was meant to do.
    buildNavBarButtons();
}

// Keeps the same range check and spine offset as currentTocResource, but looks for a title. It can
// be empty even when that method finds an entry, if no matching entry has a title.
std::optional<QString> BookReaderCenter::currentChapterName() const
{
    const BRBookRef book = m_container ? m_container->book() : BRBookRef();
    if (!book || !book->flatTableOfContents || m_currentPageNumber < 1 || m_currentPageNumber > book->spine.spineReferences.size())
        return std::nullopt;
    return bookReaderTocTitle(*book->flatTableOfContents, book->spine.spineReferences.at(m_currentPageNumber - 1).resource);
}

// Works without a book, author, chapter title or config: missing parts become empty strings and
// the default config supplies the wording. Only the HTML is escaped; the subject and the plain
// text keep the characters as they are.
BookReaderCenter::ShareTexts BookReaderCenter::shareTexts(const QString &text, bool highlight) const
{
    const BRBookRef book = m_container ? m_container->book() : BRBookRef();
    BookReaderConfig fallback{QString()};
    const BookReaderConfig &config = readerConfig() ? *readerConfig() : fallback;
    const QString title = book && !book->metadata.titles.isEmpty() ? book->metadata.titles.first() : QString();
    const QString author = book && !book->metadata.creators.isEmpty() ? book->metadata.creators.first().name : QString();
    const QString chapter = currentChapterName().value_or(QString());
    ShareTexts texts;
    texts.subject = highlight ? config.localizedShareHighlightSubject : config.localizedShareChapterSubject;
    // The title follows the subject in curly quotes after a space; without a title the quotes are
    // left out as well.
    if (!title.isEmpty())
        texts.subject += QStringLiteral(" \u201C") + title + QStringLiteral("\u201D");
    // Every text from the book or the page is escaped: a title "<b>&" shows as written.
    static const QRegularExpression lineBreaks(QStringLiteral("[\n\r]+"));
    // A highlight is headed by its chapter title and keeps its line breaks as plain characters. A
    // whole chapter has no heading, and each run of breaks becomes a single tag, so "a\n\nb" turns
    // into "a<br />b". The escaping has to come before that replacement, or the inserted tags
    // would themselves be shown as text.
    QString html = QStringLiteral("<html><body>");
    if (highlight)
        html += QStringLiteral("<br /><hr> <p>") + chapter.toHtmlEscaped() + QStringLiteral("</p><p>") + text.toHtmlEscaped() + QStringLiteral("</p> <hr><br />");
    else
        html += QStringLiteral("<br /><hr> <p>") + text.toHtmlEscaped().replace(lineBreaks, QStringLiteral("<br />")) + QStringLiteral("</p> <hr><br />");
    html += QStringLiteral("<center><p style=\"color:gray\">") + config.localizedShareAllExcerptsFrom.toHtmlEscaped() + QStringLiteral("</p><b>")
        + title.toHtmlEscaped() + QStringLiteral("</b><br />") + config.localizedShareBy.toHtmlEscaped() + QStringLiteral(" <i>") + author.toHtmlEscaped()
        + QStringLiteral("</i><br />");
    if (config.localizedShareWebLink) {
        // Percent encoding does not touch an ampersand between query parts, so the link is
        // HTML-escaped as well before it goes into the attribute and the visible text: "?a=1&b=2"
        // becomes "?a=1&amp;b=2".
        const QString link = config.localizedShareWebLink->toString(QUrl::FullyEncoded).toHtmlEscaped();
        html += QStringLiteral("<a href=\"") + link + QStringLiteral("\">") + link + QStringLiteral("</a>");
    }
    html += QStringLiteral("</center></body></html>");
    texts.html = html;
    // The plain form puts the chapter title on top, the passage in curly quotes below it, then the
    // book title and the author line.
    texts.text = chapter + QStringLiteral("\n\n\u201C") + text + QStringLiteral("\u201D \n\n") + title + QStringLiteral(" \n") + config.localizedShareBy
        + QStringLiteral(" ") + author;
    return texts;
}

// The chapter's text is asked of the page by script and arrives in the callback, so nothing has
// been shared yet when this returns. Without a loaded page view, or when the page answers with
// empty text, no share sheet opens.
void BookReaderCenter::shareChapter()
{
    BookReaderWebView *view = m_currentPage ? m_currentPage->readerWebView() : nullptr;
    if (!view)
        return;
    // The answer may come after the reader has closed; the guarded pointer then drops it.
    QPointer<BookReaderCenter> guarded(this);
    view->runScript(QStringLiteral("getBodyText()"), [guarded](const QString &text) {
        if (guarded && !text.isEmpty())
            guarded->shareChapterText(text);
    });
}

void BookReaderCenter::shareChapterText(const QString &text)
{
    // The same texts go to the signal and to the sheet, the signal first. The empty rectangle says
    // that a chapter has no place of its own on the page, unlike a highlight.
    const ShareTexts texts = shareTexts(text, false);
    Q_EMIT shareRequested(texts, QRect());
    BookReaderShareSheet::present(texts, this, QRect());
}

// Needs reader, config and book. While a pager is still alive, that one is returned and no second
// sheet opens; its guarded pointer turns null when it is destroyed, and the next call builds a new
// one.
PageViewController *BookReaderCenter::presentChapterList()
{
    BookReader *reader = bookReader();
    BookReaderConfig *config = readerConfig();
    const BRBookRef book = m_container ? m_container->book() : BRBookRef();
    if (!reader || !config || !book)
        return nullptr;
    if (m_contentsPager)
        return m_contentsPager;
    reader->saveReaderState();
    // The centre is handed to the chapter list as its delegate: a chosen row arrives in
    // chapterListDidSelectRow and the closing in chapterListDidDismiss. The bookmark list shares
    // the centre's own manager, so the bar button and the list work on the same bookmarks.
    auto *chapterList = new BookReaderChapterList(reader, config, book, this);
    auto *bookmarkList = new BookReaderBookmarkList(reader, config, bookmarkManager());
    auto *pager = new PageViewController(reader, config);
    pager->viewControllerOne = chapterList;
    pager->viewControllerTwo = bookmarkList;
    pager->segmentedControlItems = {config->localizedContentsTitle, config->localizedBookmarkTitle};
    pager->highlightsTitle = config->localizedHighlightsTitle;
    // The highlight list opens from the callback of the dismissal, so the two sheets do not stand
    // over the reader together. The reader may go in between, hence the guard.
    connect(pager, &PageViewController::highlightsRequested, this, [this, pager] {
        BRScreenExtensions::dismissOnMainQueue(pager, [self = QPointer<BookReaderCenter>(this)] {
            if (self)
                self->presentHighlightList();
        });
    });
    presentReaderSheet(pager, reader->nightMode() ? config->nightModeBackground : QColor(Qt::white), QStringLiteral("bookReaderContentsSheet"));
    m_contentsPager = pager;
    return pager;
}

BookReaderHighlightList *BookReaderCenter::highlightList() const { return m_highlightList; }

// Like the contents, a list that is still alive is returned and not opened twice. It needs no
// book, only reader and config.
BookReaderHighlightList *BookReaderCenter::presentHighlightList()
{
    BookReader *reader = bookReader();
    BookReaderConfig *config = readerConfig();
    if (!reader || !config)
        return nullptr;
    if (m_highlightList)
        return m_highlightList;
    auto *list = new BookReaderHighlightList(reader, config);
    // The sheet's own Done closes it.
    presentReaderSheet(list, reader->nightMode() ? config->nightModeMenuBackground : QColor(Qt::white), QStringLiteral("bookReaderHighlightsSheet"));
    m_highlightList = list;
    return list;
}

// Wraps the screen in a navigation controller of its own, so the bar colours set here belong to
// the sheet and leave the reader's bar alone. Returns null when no sheet could be made.
QDialog *BookReaderCenter::presentReaderSheet(QWidget *screen, const QColor &barBackground, const QString &sheetName, bool ownBarItems, const QSize &size)
{
    BookReader *reader = bookReader();
    BookReaderConfig *config = readerConfig();
    const bool night = reader && reader->nightMode();
    auto *navigation = new OVNavigationController(screen);
    BRScreenExtensions::applyBarColors(screen, config ? config->tintColor() : QColor(), barBackground, night);
    BRScreenExtensions::applyTitleTextAttributes(screen, night);
    QDialog *sheet = OVUIUtilities::showNavigationControllerAsFormSheet(navigation, this);
    if (!sheet)
        return nullptr;
    if (ownBarItems) {
        // The screen's own close and action items stand in the bar; no Done beside them.
        navigation->setDoneButtonVisible(false);
        // The bar has to show in this case, since it carries the only close button the sheet has
        // left.
        navigation->setNavigationBarHidden(false);
    }
    sheet->setObjectName(sheetName);
    // The size asked for is an upper limit, cut to the reader's window: 540 by 620 in a window of
    // 800 by 600 gives 540 by 600. Centring comes after this because it depends on the final size.
    const QSize room = window()->size();
    sheet->resize(qMin(size.width(), room.width()), qMin(size.height(), room.height()));
    OVUIUtilities::centreWindowOverParent(sheet, this);
    sheet->show();
    return sheet;
}

BookReaderAddHighlightNote *BookReaderCenter::highlightNoteEditor() const { return m_noteEditor; }

// Only the chapter is opened here. The entry is kept in m_tempReference, and the jump to its
// anchor waits for chapterListDidDismiss.
void BookReaderCenter::chapterListDidSelectRow(BookReaderChapterList *list, const OVIndexPath &indexPath, const BRTocReferenceRef &reference)
{
    Q_UNUSED(list);
    Q_UNUSED(indexPath);
    const BRBookRef book = m_container ? m_container->book() : BRBookRef();
    if (!book)
        return;
    // The index counts from 0 and changePage from 1, so index 4 opens chapter 5. An index past the
    // last chapter returns before the entry is kept, and no later scroll follows from it.
    const int index = book->chapterIndex(reference);
    if (index >= m_totalPages)
        return;
    QPointer<BookReaderCenter> self(this);
    changePage(index + 1, false, [self] {
        if (self)
            self->updateCurrentPage(nullptr);
    });
    m_tempReference = reference;
}

// The chapter in view is made current first, because the scroll goes to m_currentPage, which
// should be the chosen chapter by then.
void BookReaderCenter::chapterListDidDismiss(BookReaderChapterList *list)
{
    Q_UNUSED(list);
    updateCurrentPage(nullptr);
    // Taking the entry out also clears it, so closing the contents next time without a choice does
    // not jump to the old anchor. An entry without a fragment id leaves the chapter where it
    // opened.
    const BRTocReferenceRef reference = std::exchange(m_tempReference, BRTocReferenceRef());
    if (reference && reference->fragmentID && !reference->fragmentID->isEmpty() && m_currentPage)
        m_currentPage->scrollTo(*reference->fragmentID, true);
}
