// The reader screen's PDF actions and links.
#include "pdfreader/Controller/PVReaderLinks.h"

#include "core/OVDeviceIdiom.h"
#include "core/OVLocalized.h"
#include "pdf/Cache/PVCache.h"
#include "pdf/Helper/PVColor.h"
#include "pdf/Helper/PVImage.h"
#include "pdf/Helper/PVUtilities.h"
#include "pdf/Model/PVAction.h"
#include "pdf/PVDocumentController.h"
#include "pdf/PVDocumentProvider.h"
#include "pdf/PVGlobals.h"
#include "pdf/PVPageInfo.h"
#include "pdfreader/Annotations/PVVideoAnnotationView.h"
#include "pdfreader/Controller/PVBrightnessViewController.h"
#include "pdfreader/Controller/PVContentScrollView.h"
#include "pdfreader/Controller/PVContinuousScrollViewController.h"
#include "pdfreader/Controller/PVMultiDocumentThumbnailViewController.h"
#include "pdfreader/Controller/PVNavigationAppearanceSnapshot.h"
#include "pdfreader/Controller/PVOutlineViewController.h"
#include "pdfreader/Controller/PVPageScrollViewController.h"
#include "pdfreader/Controller/PVPageViewController.h"
#include "pdfreader/Controller/PVPopoverController.h"
#include "pdfreader/Controller/PVReaderBars.h"
#include "pdfreader/Controller/PVReaderSearch.h"
#include "pdfreader/Controller/PVSearchViewController.h"
#include "pdfreader/Controller/PVShareBarButtonItems.h"
#include "pdfreader/Controller/PVSideScreenHost.h"
#include "pdfreader/Controller/PVStyleable.h"
#include "pdfreader/Controller/PVViewController.h"
#include "pdfreader/Controller/PVViewControllerDelegate.h"
#include "pdfreader/Controller/PVViewControllerView.h"
#include "pdfreader/Controller/PVWebViewController.h"
#include "pdfreader/PVAnnotationBarButtonItem.h"
#include "pdfreader/PVBarButtonItems.h"
#include "pdfreader/PVHUDView.h"
#include "pdfreader/PVLabelViews.h"
#include "pdfreader/PVPageLabelView.h"
#include "pdfreader/Selection/PVAnnotationMenu.h"
#include "pdfreader/Toolbar/PVAnnotationToolbar.h"
#include "pdfreader/Views/PVBarLongPressRecognizer.h"
#include "pdfreader/Views/PVFadeTransition.h"
#include "pdfreader/Views/PVPageView.h"
#include "pdfreader/Views/PVScrobbleBar.h"
#include "pdfreader/Views/PVScrollView.h"
#include "pdfreader/Views/PVSearchHighlightView.h"
#include "pdfreader/Views/PVTransparentToolbar.h"
#include "platform/application/OVAccessibility.h"
#include "platform/application/OVApplication.h"
#include "platform/application/OVURLOpener.h"
#include "platform/foundation/OVClockTimer.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/foundation/OVSafePath.h"
#include "platform/media/OVVideoPlayer.h"
#include "preferences/OVMailComposer.h"
#include "ui/OVAlertAction.h"
#include "ui/OVAlertController.h"
#include "ui/OVNavigationController.h"
#include "ui/OVNavigationItem.h"
#include "ui/OVPopoverContentViewController.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"
#include "ui/OVUIUtilities.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPainter>
#include <QResizeEvent>
#include <QShowEvent>
#include <QStringList>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWidgetAction>
#include <limits>
#include <mutex>
#include <set>

PVReaderLinks::PVReaderLinks(PVViewController *reader) : QObject(reader), m_reader(reader) {}

PVReaderLinks::~PVReaderLinks() = default;

// The answer is that of the first action; the actions chained behind it run for their effect and
// do not change it.
bool PVReaderLinks::executePDFAction(const std::shared_ptr<PVAction> &action, const QRectF &targetRect, quint64 page)
{
    if (!action)
        return false;
    bool stop = false;
    const bool result = executeSingleAction(action, targetRect, page, &stop);
    // The first action sets stop when it has put a question about leaving the app to the user. The
    // rest of the chain is then dropped, since the answer is still open.
    if (stop)
        return result;
    // Every action of the chain once: a chain that loops back ends where it began.
    std::set<const PVAction *> done{action.get()};
    // insert() reports false for an action already in the set, which ends the loop. For a chain A,
    // B, A the set starts with A, B runs, and the second A stops it. Actions are compared by
    // address, not by content.
    for (std::shared_ptr<PVAction> next = action->nextAction(); next && done.insert(next.get()).second; next = next->nextAction()) {
        bool nextStop = false;
        executeSingleAction(next, targetRect, page, &nextStop);
    }
    return result;
}

// A file another link names: only inside the folder of the shown document. The link's text
// comes from the file, so "../" or a link out of the folder opens nothing.
bool PVReaderLinks::openLinkedPDF(const QString &relativePath, qint64 targetPage, bool modal)
{
    // The delegate is asked first and gets the path as the link gave it. A document it supplies is
    // shown without the folder test below, and its page is only kept from being negative.
    if (m_reader->delegate()) {
        if (std::shared_ptr<PVDocument> document = m_reader->delegate()->pdfViewControllerDocumentForRelativePath(m_reader, relativePath))
            return showLinkedDocument(document, std::max<qint64>(targetPage, 0), modal);
    }
    QString folder;
    if (m_reader->document()) {
        // The document's base path counts if it is a local folder; otherwise the folder of the
        // document's own file is used. Without a document the folder stays empty and nothing is
        // resolved.
        const QUrl base = m_reader->document()->basePath();
        folder = base.isLocalFile() && !base.toLocalFile().isEmpty() ? base.toLocalFile()
                                                                       : QFileInfo(m_reader->document()->fileURL().toLocalFile()).absolutePath();
    }
    QString path = relativePath;
    if (path.startsWith(QLatin1String("file:")))
        path = QUrl(path).toLocalFile();
    // An absolute path inside the folder is made relative so that it can go through the same
    // resolving step: with the folder /docs, /docs/a/b.pdf becomes a/b.pdf. An absolute path
    // elsewhere is passed on as it is.
    if (!folder.isEmpty() && QFileInfo(path).isAbsolute() && OVSafePath::isInside(folder, path))
        path = QDir(folder).relativeFilePath(path);
    const QString resolved = folder.isEmpty() || path.isEmpty() ? QString() : OVSafePath::resolveSteppedUnder(folder, path);
    // canonicalFilePath follows symbolic links, so the folder test is made on the file's real
    // place, and that same path is the one opened below.
    if (!resolved.isEmpty() && QFileInfo(resolved).isFile() && OVSafePath::isInside(folder, QFileInfo(resolved).canonicalFilePath())) {
        std::shared_ptr<PVDocument> document = m_reader->makeDocumentWithURL(QUrl::fromLocalFile(QFileInfo(resolved).canonicalFilePath()));
        if (document && document->isValid())
            return showLinkedDocument(document, std::clamp<qint64>(targetPage, 0, qint64(document->pageCount()) - 1), modal);
    }
    // A file that exists but does not load as a valid document also ends here and gets the same
    // message.
    PVLogWarning(QStringLiteral("Linked file not found or outside the document's folder: %1").arg(relativePath));
    OVUIUtilities::showAlertWithTitle(OVLocalizedString(QStringLiteral("File Not Found")),
                                      OVLocalizedString(QStringLiteral("%1 could not be found.")).arg(relativePath));
    return false;
}

bool PVReaderLinks::showLinkedDocument(const std::shared_ptr<PVDocument> &document, qint64 targetPage, bool modal)
{
    // The hook can take the document over completely; its true is then the answer and the reader
    // is left as it is.
    if (m_reader->hooks() && m_reader->hooks()->pdfControllerShouldOpenLinkedDocument(m_reader, document, targetPage, modal))
        return true;
    if (modal) {
        // On a sheet of its own over m_reader reader, with Done so the crew can always come back.
        auto *holder = new OVPopoverContentViewController(m_reader);
        // The holder is a child of the reader, so it is kept hidden until the presentation shows
        // it.
        holder->hide();
        holder->setObjectName(QStringLiteral("PVLinkedDocumentSheet"));
        holder->setTitleText(document->title());
        auto *layout = new QVBoxLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
        std::unique_ptr<PVViewController> reader = m_reader->createNewControllerForDocument(document);
        // Ownership passes from the unique_ptr to Qt: adding the reader to the layout makes the
        // holder its parent, so the two are deleted together.
        PVViewController *shown = reader.release();
        layout->addWidget(shown);
        shown->setPage(quint64(std::max<qint64>(targetPage, 0)), false);
        // Deleted later and not at once, because the signal comes from the holder itself, which is
        // still running its own code.
        connect(holder, &OVPopoverContentViewController::dismissed, holder, &QObject::deleteLater);
        // If the sheet was not presented there will be no dismissal to delete the holder, so it is
        // deleted here, together with the reader inside it.
        if (!m_reader->presentModalViewController(holder, true, true, true, {})) {
            delete holder;
            return false;
        }
        return true;
    }
    // The copy of the shared pointer keeps the old document alive across setDocument, for the
    // comparison and for the hook, which can use it to offer a way back.
    const std::shared_ptr<PVDocument> previous = m_reader->document();
    m_reader->setDocument(document);
    m_reader->setPage(quint64(std::max<qint64>(targetPage, 0)), false);
    // The hook is told only when the reader really holds another document; a link to the document
    // already shown passes without it.
    if (m_reader->hooks() && m_reader->document() != previous)
        m_reader->hooks()->pdfControllerDidOpenLinkedDocument(m_reader, previous);
    return true;
}

bool PVReaderLinks::executeSingleAction(const std::shared_ptr<PVAction> &action, const QRectF &targetRect, quint64 page,
                                           bool *stop)
{
    Q_UNUSED(targetRect);
    const auto *url = dynamic_cast<const PVActionURL *>(action.get());
    // The ending is compared in lower case, so PLAN.PDF counts as well. The test looks at the name
    // only; whether the content is a document shows when it is opened.
    const bool linkedFile = url && url->URL().isLocalFile() && url->URL().path().toLower().endsWith(QLatin1String("pdf"));
    // Links to files are sorted out before the rest, so that a file address ending in pdf goes
    // through openLinkedPDF and its folder test and does not reach the general address handling
    // below.
    if (action->type() == PVActionTypeRemoteGoTo || action->type() == 4 || linkedFile) {
        const bool modal = action->options().value(QStringLiteral("modal")).toBool();
        if (const auto *remote = dynamic_cast<const PVActionRemoteGoTo *>(action.get()))
            return openLinkedPDF(remote->relativePath(), remote->pageIndex(), modal);
        if (linkedFile)
            return openLinkedPDF(url->URL().toLocalFile(), action->optionPageIndex() == PVAction::kNotFound ? 0 : action->optionPageIndex(),
                                 modal);
        return openLinkedPDF(QString(), 0, modal);
    }
    // Without a document the count is 0, so the range tests below refuse whatever target they get.
    const qint64 pageCount = m_reader->document() ? qint64(m_reader->document()->pageCount()) : 0;
    if (const auto *named = dynamic_cast<const PVActionNamed *>(action.get())) {
        // The action works out its target from the current page and the page count; a result
        // outside the document turns no page, and the action is then tried as a request for a
        // screen.
        const qint64 target = named->pageIndexWithCurrentPage(qint64(page), pageCount);
        if (target != PVAction::kNotFound && target >= 0 && target < pageCount) {
            m_reader->setPage(quint64(target), true);
            return true;
        }
        // True from presentScreenForNamedAction means the type was known, even if there was
        // nothing to show, so only unknown types are logged. The answer of this method is still
        // false: it is true only for a page turn.
        if (!presentScreenForNamedAction(named->namedActionType(), targetRect))
            PVLogWarning(QStringLiteral("Named action %1 not recognized.").arg(named->namedAction()));
        return false;
    }
    if (const auto *goTo = dynamic_cast<const PVActionGoTo *>(action.get())) {
        // pageWithPageRange translates the action's page index into the page the reader uses, so
        // the index must not be passed to setPage directly. A negative index is raised to 0 before
        // the cast to unsigned, which would otherwise make it huge.
        if (m_reader->document())
            m_reader->setPage(m_reader->document()->pageWithPageRange(quint64(std::max<qint64>(goTo->pageIndex(), 0))), true);
        return true;
    }
    // The script is not run here; it is only asked for a target page. The action counts as handled
    // even when it gives none.
    if (const auto *script = dynamic_cast<const PVActionJavaScript *>(action.get())) {
        const qint64 target = script->pageIndexWithCurrentPage(qint64(page));
        if (target != PVAction::kNotFound && target >= 0 && target < pageCount)
            m_reader->setPage(quint64(target), true);
        return true;
    }
    if (const auto *media = dynamic_cast<const PVActionMedia *>(action.get())) {
        // A media action reports false even when a player was found and told what to do.
        runMediaAction(*media, page);
        return false;
    }
    // The kinds above have returned by now, so what is left is either an address or something this
    // method does not handle.
    if (!url)
        return false;
    const QUrl link = url->URL();
    // Kept fully encoded because writeMailForLink does the percent-decoding itself, once.
    const QString absolute = link.toString(QUrl::FullyEncoded);
    // Mail links are handled before linkAction is looked at, so they make a message whatever that
    // setting says.
    if (absolute.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
        return writeMailForLink(absolute);
    if (link.isLocalFile() || link.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) == 0) {
        // A file that is not a PDF never leaves the app: opening it could run it.
        PVLogWarning(QStringLiteral("Ignoring tap to %1 - files are not opened.").arg(link.path()));
        return false;
    }
    if (!OVURLOpener::canOpenURL(link)) {
        PVLogWarning(QStringLiteral("Ignoring tap to %1 - No system handler registered.").arg(link.path()));
        // An empty address is only logged, as the message would have nothing to name.
        if (!link.toString().isEmpty())
            OVUIUtilities::showAlertWithTitle(PVAppName(), OVLocalizedString(QStringLiteral("No handler found for %1")).arg(link.toString()));
        return false;
    }
    // handleExternalURL asks the user about schemes other than web and file ones, and declines
    // those with false. A tel: link therefore ends here with a question, while an https: link goes
    // on below.
    if (m_reader->documentController()->linkAction() == PVLinkAction::Ask || m_reader->documentController()->linkAction() == PVLinkAction::OpenInApp) {
        if (handleExternalURL(link)) {
            *stop = true;
            return true;
        }
    }
    // A link marked as modal opens in the reader's own browser with the other settings too,
    // DoNothing included.
    if (url->isModal() || m_reader->documentController()->linkAction() == PVLinkAction::OpenInApp)
        return presentWebViewForLink(*url, targetRect);
    switch (m_reader->documentController()->linkAction()) {
    case PVLinkAction::DoNothing:
        return true;
    case PVLinkAction::OpenWithSystem:
        OVURLOpener::openURL(link);
        return true;
    // A web link comes here when the setting is Ask. The title shows its full address, and nothing
    // opens until the user picks Open. The true returned means the question was put, not that the
    // link was opened.
    default: {
        const QString text = link.toString();
        OVUIUtilities::showAlertWithTitle(text, QString(),
                                          {OVAlertAction::actionWithTitle(OVLocalizedString(QStringLiteral("Cancel")), OVAlertAction::Style::Cancel),
                                           OVAlertAction::actionWithTitle(OVLocalizedString(QStringLiteral("Open")), OVAlertAction::Style::Default,
                                                                          [link] { OVURLOpener::openURL(link); })});
        return true;
    }
    }
}

// A mail link becomes a message for the desktop's mail program (written as an .eml file first):
// the address, and the subject after the first "?subject=" in any case, once percent-decoded.
bool PVReaderLinks::writeMailForLink(const QString &absoluteString)
{
    // The first 7 characters are "mailto:", which the caller has checked. With
    // "mailto:a?subject=Fuel%20plan" the rest decodes to "a?subject=Fuel plan", which gives the
    // address "a" and the subject "Fuel plan".
    const QString rest = QUrl::fromPercentEncoding(absoluteString.mid(7).toUtf8());
    QString address = rest;
    QString subject;
    const qsizetype marker = rest.indexOf(QLatin1String("?subject="), 0, Qt::CaseInsensitive);
    if (marker >= 0) {
        address = rest.left(marker);
        // 9 is the length of "?subject=".
        subject = rest.mid(marker + 9);
    }
    OVMailComposer composer;
    composer.setToRecipients({address});
    if (!subject.isEmpty())
        composer.setSubject(subject);
    QString saved;
    OVError error;
    // Only Failed counts as a failure; the other outcomes of the composer leave the link handled.
    if (composer.send(&saved, &error) == OVMailComposer::Outcome::Failed) {
        OVUIUtilities::showAlertWithTitle(PVAppName(), OVLocalizedString(QStringLiteral("Your %1 is not configured to send emails."))
                                                           .arg(OVLocalizedString(QStringLiteral("computer"))));
        return false;
    }
    return true;
}

// A web link in the reader's own browser: a sheet over the reader, or on the tablet a popover or
// form sheet when the link asks for one (each side at least 400). File addresses load only inside
// the document's folder, as linked files do; what the browser does not load comes back here.
bool PVReaderLinks::presentWebViewForLink(const PVActionURL &action, const QRectF &targetRect)
{
    auto *screen = new PVWebViewController(action.URL(), m_reader);
    // The browser is made as a child of the reader and must not appear on it before it is
    // presented.
    screen->hide();
    screen->setDelegate(m_reader);
    // The folder is worked out just as in openLinkedPDF; a change to one has to be made in the
    // other, or the two kinds of link would reach different files.
    if (m_reader->document()) {
        const QUrl base = m_reader->document()->basePath();
        screen->setFileConfinementFolder(base.isLocalFile() && !base.toLocalFile().isEmpty()
                                             ? base.toLocalFile()
                                             : QFileInfo(m_reader->document()->fileURL().toLocalFile()).absolutePath());
    }
    // A link that says nothing about controls keeps the browser's own actions. Only an explicit
    // false takes them away.
    const QVariant controls = action.options().value(QStringLiteral("controls"));
    if (controls.isValid() && !controls.toBool())
        screen->setAvailableActions(0);
    // The screen goes with its sheet.
    connect(screen, &OVPopoverContentViewController::dismissed, screen, &QObject::deleteLater);
    const QSizeF size = action.size();
    // A size counts as given when one side is positive: 500 by 0 is not a zero size, and its
    // height becomes 400 below.
    const bool zeroSize = size.width() <= 0 && size.height() <= 0;
    if (!OVIsPadIdiom() || (!action.isPopover() && zeroSize)) {
        // A screen that was not presented gets no dismissal, so it is deleted here. The link still
        // counts as handled, so true is returned either way.
        if (!m_reader->presentModalViewController(screen, true, true, true, {}))
            delete screen;
        return true;
    }
    const QSizeF content(std::max<qreal>(size.width(), 400), std::max<qreal>(size.height(), 400));
    // A link with a size that does not ask for a popover gets style 2 and goes to the modal sheet
    // below; the others get 0 and go to the popover. A popover link without a size is shown at 400
    // by 400.
    const qint64 style = !zeroSize && !action.isPopover() ? 2 : 0;
    const QVariantMap options{{QStringLiteral("PVPresentOptionRect"), targetRect},
                              {QStringLiteral("PVPresentOptionPopoverContentSize"), content},
                              {QStringLiteral("PVPresentOptionAllowedPopoverArrowDirections"), 15u},
                              {QStringLiteral("PVPresentOptionModalPresentationStyle"), style}};
    if (style == 2) {
        if (!m_reader->presentModalViewController(screen, true, true, true, options))
            delete screen;
        return true;
    }
    screen->resize(content.toSize());
    if (!m_reader->presentViewControllerModalOrPopover(screen, true, true, true, nullptr, options))
        delete screen;
    return true;
}

bool PVReaderLinks::handleExternalURL(const QUrl &url, const std::function<void()> &done)
{
    // Lower case makes the scheme tests work for "HTTP:" as well. The message shows this
    // lower-case text, while the address that is opened is the untouched url.
    const QString text = url.toString().toLower();
    // False tells the caller that no question was asked and that it has to deal with the link
    // itself.
    if (text.startsWith(QLatin1String("http:")) || text.startsWith(QLatin1String("https:")) || text.startsWith(QLatin1String("file:")))
        return false;
    if (!OVURLOpener::canOpenURL(url))
        return false;
    QString target = OVLocalizedString(QStringLiteral("an external application"));
    if (text.startsWith(QLatin1String("mailto:")))
        target = OVLocalizedString(QStringLiteral("Mail"));
    // The line break at the end separates the two sentences of the message, which has no space
    // after its %1. For tel:123 it reads "an external application. (tel:123)", followed by the
    // question on a new line.
    target += QStringLiteral(". (%1)\n").arg(text);
    const QString message = OVLocalizedString(QStringLiteral("The link is requesting to open %1Would you like to continue?")).arg(target);
    // This method returns while the question is still open. The address and done are therefore
    // captured by value, and done runs for both answers; with Open it runs before the address is
    // opened.
    OVUIUtilities::showAlertWithTitle(OVLocalizedString(QStringLiteral("Leave %1?")).arg(PVAppName()), message,
                                      {OVAlertAction::actionWithTitle(OVLocalizedString(QStringLiteral("Cancel")), OVAlertAction::Style::Cancel,
                                                                      [done] {
                                                                          if (done)
                                                                              done();
                                                                      }),
                                       OVAlertAction::actionWithTitle(OVLocalizedString(QStringLiteral("Open")), OVAlertAction::Style::Default,
                                                                      [url, done] {
                                                                          if (done)
                                                                              done();
                                                                          OVURLOpener::openURL(url);
                                                                      })});
    return true;
}
bool PVReaderLinks::presentScreenForNamedAction(quint64 type, const QRectF &targetRect)
{
    OVPopoverContentViewController *screen = nullptr;
    // This is passed on when the screen is presented; search is the one screen here that is
    // presented without embedding.
    bool embedded = true;
    QVariantMap options{{QStringLiteral("PVPresentOptionRect"), targetRect}};
    switch (type) {
    case PVNamedActionTypeBrightness:
        screen = m_reader->makeBrightnessViewController();
        options.insert(QStringLiteral("PVPresentOptionAlwaysPopover"), true);
        break;
    case PVNamedActionTypeSearch:
        // Without a document the screen stays null, and the request ends quietly below with true.
        if (m_reader->document())
            screen = m_reader->makeSearchViewController();
        embedded = false;
        break;
    case PVNamedActionTypeOutline: {
        // The outline is looked up in the document's first provider only. An empty list, also the
        // case without a document, gives no parser and ends in the log line.
        const auto providers = m_reader->document() ? m_reader->document()->documentProviders() : QList<std::shared_ptr<PVDocumentProvider>>{};
        PVOutlineParser *parser = providers.isEmpty() ? nullptr : providers.first()->outlineParser();
        if (!parser || !parser->isOutlineAvailable()) {
            PVLog(QStringLiteral("Ignoring request to show outline controller since there's no outline to show."));
            return true;
        }
        PVOutlineViewController *outline = m_reader->makeOutlineViewController();
        // The host wraps the outline so that it can be presented like the other screens. Its size
        // and the popover size in the options are the same 480 by 720 and should be changed
        // together.
        screen = new PVSideScreenHost(outline, QSize(480, 720));
        screen->setTitleText(PVLocalize(QStringLiteral("Outline")));
        options.insert(QStringLiteral("PVPresentOptionPopoverContentSize"), QSize(480, 720));
        break;
    }
    default:
        return false;
    }
    if (!screen)
        return true;
    // Connected before the screen is presented, so that even an early dismissal deletes it.
    connect(screen, &OVPopoverContentViewController::dismissed, screen, &QObject::deleteLater);
    // A refused screen is deleted here, unless the reader is still busy presenting a controller:
    // then the screen is left alone, and its dismissal deletes it.
    if (!m_reader->presentViewControllerModalOrPopover(screen, embedded, true, true, nullptr, options) && !m_reader->isTryingToPresentController())
        screen->deleteLater();
    return true;
}

void PVReaderLinks::runMediaAction(const PVActionMedia &action, quint64 page)
{
    const bool rendition = action.type() == PVActionTypeRendition;
    const std::shared_ptr<PVAnnotation> annotation = action.annotation();
    // The annotation is the only link between the action and a player on the page, so nothing can
    // be done without it.
    if (!annotation) {
        PVLogWarning(rendition ? QStringLiteral("Ignoring rendition action, no screenAnnotation attached.")
                               : QStringLiteral("Ignoring richMedia action, no richMedia annotation attached."));
        return;
    }
    OVVideoPlayer *player = nullptr;
    // Only annotation views now visible on the given page are searched, and the match is by the
    // same annotation object, not by equal content. A page that is not on screen gives no view and
    // so no player.
    if (PVPageView *pageView = m_reader->pageViewForPage(page))
        for (PVLinkAnnotationBaseView *view : pageView->visibleAnnotationViews())
            if (auto *video = qobject_cast<PVVideoAnnotationView *>(view); video && video->annotation() == annotation)
                player = video->player();
    // The command is tested before the player, so an unknown command is logged as such even when
    // no video view was found.
    if (!rendition && action.command() != QLatin1String("multimedia_play") && action.command() != QLatin1String("multimedia_pause")
        && action.command() != QLatin1String("multimedia_rewind")) {
        PVLogWarning(QStringLiteral("RichMediaExecute action %1 not supported.").arg(action.command()));
        return;
    }
    if (!player) {
        PVLogWarning(QStringLiteral("Could not find matching video view for %1").arg(annotation->description()));
        return;
    }
    if (rendition) {
        // Operations 0, 3 and 4 start playback, 1 pauses and goes back to the beginning, and 2
        // pauses at the current time. Other values leave the player as it is.
        switch (action.operation()) {
        case 0:
        case 3:
        case 4:
            player->play();
            break;
        case 1:
            player->pause();
            player->setCurrentPlaybackTime(0);
            break;
        case 2:
            player->pause();
            break;
        default:
            break;
        }
        return;
    }
    // The test above let three commands through, so the last branch can only be the rewind. It
    // sets the time to 0 and, unlike operation 1, sends no pause.
    if (action.command() == QLatin1String("multimedia_play"))
        player->play();
    else if (action.command() == QLatin1String("multimedia_pause"))
        player->pause();
    else
        player->setCurrentPlaybackTime(0);
}
