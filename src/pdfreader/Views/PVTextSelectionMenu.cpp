// The selection menu of the text selection view: what a finished selection of text or of a
// picture offers, and what its entries do.

#include "pdfreader/Views/PVTextSelectionView.h"

#include "pdf/Annotations/PVAnnotationKinds.h"
#include "pdf/Helper/PVGeometry.h"
#include "pdf/Model/PVStyleManager.h"
#include "pdf/PVDocument.h"
#include "pdf/PVGlobals.h"
#include "pdf/PVPageInfo.h"
#include "pdfreader/Controller/PVSearchViewController.h"
#include "pdfreader/Controller/PVReaderBars.h"
#include "pdfreader/Controller/PVViewController.h"
#include "pdfreader/Controller/PVWebViewController.h"
#include "pdfreader/PVActionSheet.h"
#include "pdfreader/PVBarButtonItems.h"
#include "pdfreader/Selection/PVMenuImages.h"
#include "pdfreader/Views/PVPageView.h"
#include "core/OVDeviceIdiom.h"
#include "platform/foundation/OVDispatch.h"
#include "ui/OVPhotoLibrary.h"

#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QLocale>
#include <QMutex>
#include <QSaveFile>
#include <QTimer>

namespace {

// Preferred language → article language of the look-up.
QString textSelectionArticleLanguage(const QStringList &preferred)
{
    // Tags are compared whole, after lower-casing and turning underscores into hyphens. "de-AT" is
    // not in the list, so the next preferred language is tried; "zh_Hans" becomes "zh-hans" and
    // gives "zh". If nothing matches, the result is English.
    static const QStringList kOwn = {"en", "de", "fr", "ja", "nl", "it", "es", "ru", "pt", "pt-br", "tr"};
    for (QString language : preferred) {
        language = language.toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
        if (kOwn.contains(language))
            return language;
        if (language == QLatin1String("zh") || language == QLatin1String("zh-hans"))
            return QStringLiteral("zh");
    }
    return QStringLiteral("en");
}

// Writes the picture as a PNG of a new name into the folder (on a worker); the reason it could
// not, or nothing.
QString textSelectionWritePicture(const PVImageInfo &info, const QString &folderPath, QString *writtenPath)
{
    // A null picture counts as failure even when no error text was set; the fixed sentence then
    // keeps the returned reason from being empty, which the caller would read as success.
    OVError error;
    const QImage picture = info.imageInRGBColorSpaceWithError(&error);
    if (picture.isNull())
        return error.text().isEmpty() ? QStringLiteral("The picture could not be read.") : error.text();
    const QDir folder(folderPath);
    if (!folder.exists() && !QDir().mkpath(folder.path()))
        return QStringLiteral("The folder %1 could not be made.").arg(folder.path());
    // One save at a time picks its name: a picture already there is never replaced.
    static QMutex naming;
    // The lock is held until the function returns, not just while the name is picked. QSaveFile
    // puts the file under its final name at commit(), so a second save let in earlier could find
    // the same name still free.
    const QMutexLocker lock(&naming);
    // Dots separate the time's parts because a colon is not allowed in file names on every
    // platform.
    const QString stem = QStringLiteral("Image %1").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH.mm.ss")));
    QString path = folder.filePath(stem + QStringLiteral(".png"));
    // The stamp is exact to the second, so two saves in one second collide. The first is "Image
    // 2024-05-01 10.20.30.png", the next ends in "30 2.png", then "30 3.png".
    for (int i = 2; QFile::exists(path); ++i)
        path = folder.filePath(QStringLiteral("%1 %2.png").arg(stem).arg(i));
    // QSaveFile writes to a temporary file and renames it on commit(), so a failed encoding leaves
    // no half-written picture under the chosen name.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !picture.save(&file, "PNG") || !file.commit())
        return file.errorString().isEmpty() ? QStringLiteral("The picture could not be written.") : file.errorString();
    *writtenPath = path;
    return QString();
}

}

// Picks a target rectangle and a list of entries for the current selection, text before picture,
// lets the reader's delegate change the list, and then shows the menu. If the target or the list
// ends up empty, an open menu is hidden and the result is false.
bool PVTextSelectionView::updateMenuAnimated(bool animated)
{
    updateSelection();
    PVMenuController *menu = PVMenuController::sharedMenuController();
    if (!m_pageView) {
        menu->setMenuVisible(false, animated);
        return false;
    }
    // The selection's rectangles are kept in unzoomed view coordinates. The zoom is applied once,
    // when the target is handed to the menu; a zoom of zero or less counts as 1.
    const double zoom = m_pageView->zoomScale() > 0 ? m_pageView->zoomScale() : 1;
    QRectF target;
    PVMenuItemList items;
    if (!m_selectedGlyphs.isEmpty()) {
        const QRectF first = m_firstLineRect;
        // A hidden last line means that it coincides with the first, so the first line's rectangle
        // serves for both.
        const QRectF last = m_lastLineHidden ? m_firstLineRect : m_lastLineRect;
        const QRectF visible = m_pageView->visibleRect();
        if (first.y() > 0 || last.y() > 0) {
            // The first line is preferred. When it is scrolled out of sight the menu goes to the
            // last line, and when neither is visible the target stays empty and no menu appears.
            if (first.intersects(visible))
                target = first;
            else if (last.intersects(visible))
                target = last;
        }
        if (!target.isEmpty())
            items = menuItemsForTextSelection(selectedText());
        if (PVViewController *reader = m_pageView->pdfController(); reader && !items.isEmpty()) {
            // The identity transform leaves this box in the page's own coordinates, whereas the
            // target beside it is in the view's.
            const QRectF textRect = m_pageView->pageInfo() ? PVBoundingBoxFromGlyphs(m_selectedGlyphs, QTransform()) : QRectF();
            // The returned list replaces the one built here, so a delegate can suppress the menu
            // by returning an empty one.
            items = reader->delegateShouldShowMenuItemsForSelectedText(items, target, selectedText(), textRect, m_pageView);
        }
    } else if (m_selectedImage) {
        // For a picture, updateSelectionFrame() stores the picture's outline in this rectangle.
        // For text the same field holds the block between the first and last line.
        target = m_selectionRect;
        if (!target.isEmpty())
            items = menuItemsForImageSelection(m_selectedImage);
        if (PVViewController *reader = m_pageView->pdfController(); reader && !items.isEmpty())
            items = reader->delegateShouldShowMenuItemsForSelectedImage(items, target, *m_selectedImage, target, m_pageView);
    }
    if (target.isEmpty() || items.isEmpty()) {
        menu->setMenuVisible(false, animated);
        return false;
    }
    // Position and size both scale: at zoom 2 a target at (10, 20) of 30 by 5 becomes (20, 40) of
    // 60 by 10.
    menu->setTargetRect(QRectF(target.topLeft() * zoom, target.size() * zoom), this);
    menu->setMenuItems(items);
    menu->setMenuVisible(true, animated);
    // Asks the menu itself, so the caller learns whether it really came up.
    return menu->isMenuVisible();
}

// Builds the entries the document permits for the text. Nothing is offered without a page view or
// a document. Entries that act on the view hold a guarded pointer to it and do nothing once the
// view is gone.
PVMenuItemList PVTextSelectionView::menuItemsForTextSelection(const QString &text)
{
    PVMenuItemList items;
    if (!m_pageView || !m_pageView->document())
        return items;
    const std::shared_ptr<PVDocument> document = m_pageView->document();
    const QPointer<PVTextSelectionView> self(this);
    if (document->allowsCopying() && !text.isEmpty()) {
        // The text is captured by value, so the entry copies what was selected when the menu was
        // built, even after the selection is discarded. The label is localized, while the last
        // argument stays untranslated.
        items << std::make_shared<PVMenuItem>(PVLocalize(QStringLiteral("Copy")), [text] {
            QGuiApplication::clipboard()->setText(text);
            PVLog(QStringLiteral("Copied text: %1").arg(text));
        }, QStringLiteral("Copy"));
    }
    const bool pad = OVIsPadIdiom();
    // The document's list decides both which markup entries appear and their order. Types without
    // an entry of their own are skipped; "Link" is handled at the end.
    for (const QString &type : document->editableAnnotationTypes()) {
        int kind = 0;
        QString title;
        if (type == QLatin1String("Highlight")) {
            kind = PVHighlightAnnotation::Highlight;
            title = QStringLiteral("Highlight");
        } else if (type == QLatin1String("Underline")) {
            kind = PVHighlightAnnotation::Underline;
            title = QStringLiteral("Underline");
        } else if (type == QLatin1String("StrikeOut")) {
            kind = PVHighlightAnnotation::StrikeOut;
            title = QStringLiteral("Strikeout");
        } else {
            continue;
        }
        // A phone has room for underline and strikeout only beside one other entry.
        if (!pad && kind != PVHighlightAnnotation::Highlight && items.size() > 1)
            continue;
        items << std::make_shared<PVMenuItem>(PVLocalize(title), PVMenuImages::imageNamed(QStringLiteral("ZAZUVEda.bundle/") + type.toLower()), [self, kind] {
            if (self) {
                self->addHighlightAnnotationWithType(kind);
                // Adding the highlight discards the selection when it succeeds. This second call
                // clears it also when nothing could be added, and is harmless otherwise.
                self->discardSelection();
            }
        }, type);
    }
    // The length is that of the text as passed in, before the white space is reduced for the
    // look-up or the search. A text of exactly the maximum length still qualifies.
    if (text.size() <= kMaximumLookUpLength) {
        // The value is a bit mask: 4 admits the Wikipedia entry and 1 the Search entry, so 5
        // admits both. Search additionally needs a minimum length.
        const quint64 actions = document->allowedMenuActions();
        if (actions & 4)
            items << std::make_shared<PVMenuItem>(PVLocalize(QStringLiteral("Wikipedia")), [self] {
                if (self)
                    self->wikipedia();
            }, QStringLiteral("Wikipedia"));
        if ((actions & 1) && text.size() >= kMinimumSearchLength)
            items << std::make_shared<PVMenuItem>(PVLocalize(QStringLiteral("Search")), [self] {
                if (self)
                    self->search();
            }, QStringLiteral("Search"));
    }
    // Outside the length check on purpose of the condition above: a link can be made from a long
    // passage as well.
    if (document->editableAnnotationTypes().contains(QStringLiteral("Link")))
        items << std::make_shared<PVMenuItem>(PVLocalize(QStringLiteral("Create Link...")), [self] {
            if (self)
                self->showCreateLinkAlert();
        }, QStringLiteral("Create Link..."));
    return items;
}

// Copying permission governs both picture entries, so a document that forbids copying offers
// neither Copy nor saving.
PVMenuItemList PVTextSelectionView::menuItemsForImageSelection(const std::optional<PVImageInfo> &image)
{
    PVMenuItemList items;
    if (!image || !m_pageView || !m_pageView->document() || !m_pageView->document()->allowsCopying())
        return items;
    // A copy for the Copy entry, which may run when the view or its selected picture no longer
    // exists.
    const PVImageInfo info = *image;
    const QPointer<PVTextSelectionView> view(this);
    items << std::make_shared<PVMenuItem>(PVLocalize(QStringLiteral("Copy")), [info, view] {
        OVError error;
        // The picture selected at the moment of the click wins; the captured one serves if the
        // view is gone or its selection has been cleared.
        const PVImageInfo &selected = view && view->selectedImage() ? *view->selectedImage() : info;
        const QImage picture = selected.imageInRGBColorSpaceWithError(&error);
        // A picture that cannot be decoded leaves the clipboard as it was.
        if (picture.isNull()) {
            PVLogWarning(QStringLiteral("Failed to copy image: %1").arg(error.text()));
            return;
        }
        QGuiApplication::clipboard()->setImage(picture);
    }, QStringLiteral("Copy"));
    items << std::make_shared<PVMenuItem>(PVLocalize(QStringLiteral("Save To Camera Roll")), [view] {
        if (view)
            view->saveSelectedImageToPictures();
    }, QStringLiteral("Save To Camera Roll"));
    return items;
}

// Makes one annotation out of the selected glyphs, adds it to the document and the page view, and
// discards the selection. Returns null, with the selection untouched, when there is no page,
// document or selection, or when the glyphs yield no rectangles.
std::shared_ptr<PVHighlightAnnotation> PVTextSelectionView::addHighlightAnnotationWithType(int type)
{
    if (!m_pageView || !m_pageView->document() || !m_pageView->pageInfo() || m_selectedGlyphs.isEmpty())
        return nullptr;
    QRectF box;
    // The page's rotation transform is applied to the glyphs, and the call also fills in the box
    // that encloses the rectangles.
    const QList<QRectF> rects = PVRectsFromGlyphs(m_selectedGlyphs, m_pageView->pageInfo()->pageRotationTransform(), &box);
    if (rects.isEmpty())
        return nullptr;
    auto highlight = std::make_shared<PVHighlightAnnotation>(type);
    highlight->setRects(rects);
    highlight->setBoundingBox(box);
    // The last used style is applied before the annotation is added, so the document and the page
    // view receive it already styled. With no remembered style the annotation keeps its defaults.
    if (const PVAnnotationStyleRef style = PVStyleManager::sharedStyleManager()->lastUsedStyleForKey(highlight->typeString()))
        style->applyStyleToAnnotation(*highlight);
    m_pageView->document()->addAnnotations({highlight}, m_pageView->page());
    m_pageView->addAnnotation(highlight, false);
    // Highlights are drawn into the page image.
    m_pageView->updateView();
    discardSelection();
    return highlight;
}

PVAlertView *PVTextSelectionView::showCreateLinkAlert()
{
    PVViewController *reader = m_pageView ? m_pageView->pdfController() : nullptr;
    if (!reader)
        return nullptr;
    auto *alert = new PVAlertView(PVLocalize(QStringLiteral("Link Destination")),
                                  PVLocalize(QStringLiteral("Enter page index or a http:// address to link to an URL.")), reader);
    alert->setCancelButtonWithTitle(PVLocalize(QStringLiteral("Cancel")), {});
    QLineEdit *field = alert->addTextFieldWithConfigurationHandler([](QLineEdit *edit) { edit->setProperty("tag", 1002); });
    const QPointer<PVTextSelectionView> self(this);
    // The field can disappear along with the alert, so the button's handler checks it as well as
    // the view.
    const QPointer<QLineEdit> weakField(field);
    // The selection is not captured here. createLinkWithTarget() reads it when the button is
    // pressed, and makes no link if it has been discarded in the meantime.
    alert->addButtonWithTitle(PVLocalize(QStringLiteral("Add Link")), [self, weakField](PVAlertView *) {
        if (self && weakField)
            self->createLinkWithTarget(weakField->text());
    });
    alert->showWithTintColor(QColor(), reader);
    return alert;
}

// Turns the typed text into a web link or a page link over the selection. Blank text is logged and
// ignored; a target that cannot be resolved brings up an alert. In both cases null is returned and
// the selection stays, so another attempt is possible.
std::shared_ptr<PVLinkAnnotation> PVTextSelectionView::createLinkWithTarget(const QString &text)
{
    if (!m_pageView || !m_pageView->document() || !m_pageView->pageInfo() || m_selectedGlyphs.isEmpty())
        return nullptr;
    if (text.trimmed().isEmpty()) {
        PVLogWarning(QStringLiteral("Will ignore creating link, empty target."));
        return nullptr;
    }
    // One of these two describes the target. An empty URL after a successful call means that the
    // page index is the one to use.
    QUrl url;
    qint64 pageIndex = -1;
    if (!PVPageView::linkTargetForText(text, m_pageView->document()->pageCount(), &url, &pageIndex)) {
        auto *refused = new PVAlertView(PVLocalize(QStringLiteral("Link Destination")),
                                        QStringLiteral("There is no page %1: this document has pages 1 to %2.")
                                            .arg(text.trimmed())
                                            .arg(m_pageView->document()->pageCount()),
                                        m_pageView->pdfController());
        refused->setCancelButtonWithTitle(QStringLiteral("OK"), {});
        refused->showOnViewController(m_pageView->pdfController());
        return nullptr;
    }
    auto link = std::make_shared<PVLinkAnnotation>();
    link->setLinkType(0);
    // The link gets a single box around the whole selection, even over several lines, whereas a
    // highlight gets a list of rectangles.
    link->setBoundingBox(PVBoundingBoxFromGlyphs(m_selectedGlyphs, m_pageView->pageInfo()->pageRotationTransform()));
    if (!url.isEmpty())
        link->setURL(url);
    else
        link->setPageIndex(pageIndex);
    m_pageView->document()->addAnnotations({link}, m_pageView->page());
    m_pageView->addAnnotation(link, true);
    discardSelection();
    return link;
}

// Builds the article address from the language and the text. With "de" preferred and "New  York"
// selected, the host starts with "de" and the path ends in "/wiki/New York", the double space
// reduced to one.
QUrl PVTextSelectionView::wikipediaURLForText(const QString &text, const QStringList &preferredLanguages)
{
    const QString language = textSelectionArticleLanguage(preferredLanguages);
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(language + QStringLiteral(".m.wikipedia.org"));
    // setPath() takes decoded text by default, so a question mark or percent sign in the selection
    // remains part of the article's name and does not start a query or an escape.
    url.setPath(QStringLiteral("/wiki/") + text.simplified());
    return url;
}

void PVTextSelectionView::wikipedia()
{
    PVViewController *reader = m_pageView ? m_pageView->pdfController() : nullptr;
    if (!reader)
        return;
    auto *web = new PVWebViewController(wikipediaURLForText(trimmedSelectedText(), QLocale().uiLanguages()), reader);
    web->resize(600, 500);
    // The popover is anchored at the first line of the selection, converted to the reader's
    // coordinates. The selection itself is kept, unlike in search().
    const QRectF anchor = rectInReader(m_firstLineRect);
    QWidget *shown = reader->presentViewControllerModalOrPopover(web, true, true, true, reader,
                                                                  {{QStringLiteral("PVPresentOptionRect"), anchor}});
    // When presenting fails nobody shows the controller, and it would otherwise linger as a child
    // of the reader.
    if (!shown)
        web->deleteLater();
}

void PVTextSelectionView::search()
{
    PVViewController *reader = m_pageView ? m_pageView->pdfController() : nullptr;
    if (!reader)
        return;
    // Read before anything is presented: discardSelection() empties the text, and it also runs on
    // the reader's notification to hide the page's elements.
    const QString term = trimmedSelectedText();
    if (QWidget *shown = reader->bars()->searchButtonItem()->presentAnimated(true, reader)) {
        // What is presented may be the search screen itself or a widget that contains it, so both
        // cases are tried.
        PVSearchViewController *screen = qobject_cast<PVSearchViewController *>(shown);
        if (!screen)
            screen = shown->findChild<PVSearchViewController *>();
        if (screen)
            screen->setSearchText(term);
    }
    discardSelection();
}

// Maps an unzoomed view rectangle into the reader. With the page view at (40, 100) in the reader
// and zoom 2, a rectangle at (10, 20) of 30 by 5 becomes (60, 140) of 60 by 10. mapTo() requires
// the reader to be an ancestor of the page view.
QRectF PVTextSelectionView::rectInReader(const QRectF &viewRect) const
{
    PVViewController *reader = m_pageView ? m_pageView->pdfController() : nullptr;
    if (!reader || !m_pageView)
        return QRectF();
    const double zoom = m_pageView->zoomScale() > 0 ? m_pageView->zoomScale() : 1;
    return QRectF(QPointF(m_pageView->mapTo(reader, QPoint(0, 0))) + viewRect.topLeft() * zoom, viewRect.size() * zoom);
}

QString PVTextSelectionView::pictureFolder()
{
    return OVPhotoLibrary::albumFolder();
}

void PVTextSelectionView::saveSelectedImageToPictures()
{
    if (!m_selectedImage)
        return;
    // The worker gets its own copy, because the selection may be discarded or replaced before it
    // runs.
    const PVImageInfo info = *m_selectedImage;
    const QString folder = pictureFolder();
    const QPointer<PVTextSelectionView> self(this);
    // Reading and encoding a picture can take long: a worker does it, the answer comes back here.
    OVDispatch::asyncGlobal([info, folder, self] {
        // Filled in on success; after a failure it stays empty and the reason is set instead.
        QString path;
        const QString reason = textSelectionWritePicture(info, folder, &path);
        OVDispatch::async([self, path, reason] {
            // The view may have been destroyed during the save. The pointer is tested here, back
            // from the worker, just before it is used.
            if (self)
                self->pictureSaveFinished(path, reason);
        });
    });
}

void PVTextSelectionView::pictureSaveFinished(const QString &path, const QString &reason)
{
    if (!reason.isEmpty()) {
        PVLogError(QStringLiteral("Failed to save image: %1").arg(reason));
        PVViewController *reader = m_pageView ? m_pageView->pdfController() : nullptr;
        auto *alert = new PVAlertView(PVLocalize(QStringLiteral("Save To Camera Roll")), reason, reader);
        alert->setCancelButtonWithTitle(PVLocalize(QStringLiteral("OK")), {});
        alert->showOnViewController(reader);
    }
    // Sent after success and failure alike, so listeners must look at the reason: empty means that
    // the file at the path was written.
    Q_EMIT pictureSaved(path, reason);
}
