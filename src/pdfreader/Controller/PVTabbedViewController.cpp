/*
 * Shows the container's documents as tabs over the embedded reader and turns taps on them into
 * changes of the shown document or of the list. The tab bar asks this class for its count and
 * titles, both read from documents(), so a changed list is followed by a reload and then by
 * selecting the visible document's tab. Taps and closes ask the tabbed delegate first, go through
 * setVisibleDocument() or setDocuments(), and report afterwards. The class is also the container's
 * own delegate; m_closingTab keeps that second route quiet while a close is under way.
 */
#include "pdfreader/Controller/PVTabbedViewController.h"

#include "pdfreader/Controller/PVReaderBars.h"
#include "pdf/Helper/PVUtilities.h"
#include "pdf/PVDocument.h"
#include "pdfreader/Controller/PVReaderHUD.h"
#include "pdfreader/PVHUDView.h"
#include "platform/foundation/OVDispatch.h"
#include "ui/OVNavigationController.h"

#include <QFileInfo>

namespace {

// The band above the embedded screen starts this far below the window's top (where a status bar
// would be), so that the tab bar sits inside it.
constexpr double kTabbedTopInset = 10;

} // namespace

PVTabbedViewController::PVTabbedViewController(PVViewController *pdfController, QWidget *parent)
    : PVMultiDocumentViewController(pdfController, parent)
{
    setStatePersistanceKey(QStringLiteral("kPVTabbedDocumentsPersistKey"));
    // From here on the container's questions about list changes come back to this object, which
    // passes them to the tabbed delegate.
    setDelegate(this);
    setMultiDocumentThumbnails(false);
    setShowTitle(false);
    this->pdfController()->hud()->setDocumentLabelEnabled(false);
    // The reader's bars stand in the tabbed screen's navigation bar.
    this->pdfController()->bars()->setUseParentNavigationBar(true);
    // In the embedded screen's HUD, over the band above the pages: it hides and shows with the HUD.
    m_tabBar = new PVTabBarView(this->pdfController()->HUDView());
    m_tabBar->setDelegate(this);
    // The data source has to be in place before reloadData() below, which fills the tabs from it.
    m_tabBar->setDataSource(this);
    m_tabBar->setMinTabWidth(m_minTabWidth);
    updateTabBarFrame();
    m_tabBar->reloadData();
    m_tabBar->raise();
}

PVTabbedViewController::~PVTabbedViewController()
{
    // The tab bar is a child of the HUD view, so it may be gone already (the QPointer is then
    // null) or live longer than this object; cleared pointers keep it from calling into a
    // destroyed one.
    if (m_tabBar) {
        m_tabBar->setDelegate(nullptr);
        m_tabBar->setDataSource(nullptr);
    }
}

void PVTabbedViewController::setMinTabWidth(double width)
{
    if (m_minTabWidth == width)
        return;
    m_minTabWidth = width;
    if (m_tabBar) {
        m_tabBar->setMinTabWidth(width);
        m_tabBar->reloadData();
        selectCurrentDocumentInTabBarAnimated(false, false);
    }
}

void PVTabbedViewController::setDocuments(const PVDocumentList &documents, bool animated)
{
    // The qualified call matters: the one-argument override leads back to this method, so a plain
    // setDocuments(documents) would recurse without end.
    PVMultiDocumentViewController::setDocuments(documents);
    if (m_tabBar)
        m_tabBar->reloadData();
    selectCurrentDocumentInTabBarAnimated(animated, true);
}

void PVTabbedViewController::setVisibleDocument(const std::shared_ptr<PVDocument> &document, bool animated, bool scrollToPosition)
{
    // Qualified for the same reason as in setDocuments(). The list stays as it is, so the
    // selection moves without a reload.
    PVMultiDocumentViewController::setVisibleDocument(document);
    selectCurrentDocumentInTabBarAnimated(animated, scrollToPosition);
}

void PVTabbedViewController::selectCurrentDocumentInTabBarAnimated(bool animated, bool scrollToPosition)
{
    // Without a visible document in the list the index is negative and the selection is left
    // alone; the check has to come before the cast, which would turn -1 into a huge tab index.
    const qsizetype index = indexOfDocument(documents(), visibleDocument());
    if (index < 0 || !m_tabBar)
        return;
    m_tabBar->selectTabAtIndex(quint64(index), animated);
    if (scrollToPosition)
        m_tabBar->scrollToTabAtIndex(quint64(index), animated);
}

double PVTabbedViewController::tabBarAnchorY() const
{
    // Only a navigation bar that lies over the container counts; one above it leaves the band free.
    if (auto *navigation = OVNavigationController::navigationControllerOf(this)) {
        if (QWidget *bar = navigation->navigationBar(); bar && bar->isVisible()) {
            // The bar's bottom edge in this container's coordinates, by way of the navigation
            // controller both sit in. A bar ending at 64 gives 64 for a container starting at 0,
            // but 0 for one starting at 64, which then uses the fixed anchor below.
            const double bottom = bar->mapTo(navigation, QPoint(0, bar->height())).y() - mapTo(navigation, QPoint(0, 0)).y();
            if (bottom > 0)
                return bottom;
        }
    }
    return kTabbedTopInset + 44;
}

void PVTabbedViewController::updateTabBarFrame()
{
    if (!m_tabBar)
        return;
    // With the fixed anchor of 10 + 44 = 54 the tab bar starts at 54 - 48 = 6 for platform 18 and
    // later, or at 54 - 46 = 8 before, and is 36 high.
    const double y = tabBarAnchorY() - (m_layoutPlatformVersion >= 18 ? 48 : 46);
    m_tabBar->setGeometry(0, int(std::round(y)), width(), 36);
    m_tabBar->raise();
}

void PVTabbedViewController::layoutEmbeddedScreen()
{
    PVMultiDocumentViewController::layoutEmbeddedScreen();
    updateTabBarFrame();
}

void PVTabbedViewController::showEvent(QShowEvent *event)
{
    PVMultiDocumentViewController::showEvent(event);
    // The frame is set again asynchronously, as the anchor depends on whether the navigation bar
    // is visible and where it stands. The QPointer covers a container destroyed before the block
    // runs.
    const QPointer<PVTabbedViewController> self(this);
    OVDispatch::async([self] {
        if (self)
            self->updateTabBarFrame();
    });
}

// ---- Tab bar ----

quint64 PVTabbedViewController::numberOfTabsInTabBarView(PVTabBarView *)
{
    return quint64(documents().size());
}

QString PVTabbedViewController::tabBarViewTitleForTabAtIndex(PVTabBarView *, quint64 index)
{
    if (index >= quint64(documents().size()))
        return {};
    const std::shared_ptr<PVDocument> &document = documents()[qsizetype(index)];
    // A title of nothing but spaces counts as none, and the tab shows the file name instead. For a
    // URL that is not a local file toLocalFile() is empty, so there is no file name to show
    // either.
    const QString title = document->title().trimmed();
    if (!title.isEmpty())
        return title;
    return PVStripPDFFileEnding(QFileInfo(document->fileURL().toLocalFile()).fileName());
}

void PVTabbedViewController::tabBarViewDidSelectTabAtIndex(PVTabBarView *, quint64 index)
{
    if (index >= quint64(documents().size()))
        return;
    // A copy, not a reference into documents(), so the document stays alive whatever the delegate
    // or the switch does to the list.
    const std::shared_ptr<PVDocument> document = documents()[qsizetype(index)];
    if (m_tabbedDelegate && !m_tabbedDelegate->tabbedPDFControllerShouldChangeVisibleDocument(this, document)) {
        // The tap was refused, so the selection goes back to the tab of the document still shown.
        selectCurrentDocumentInTabBarAnimated(false, false);
        return;
    }
    // Read before the switch, since the delegate is told which document was shown before.
    const std::shared_ptr<PVDocument> previous = visibleDocument();
    setVisibleDocument(document, true, false);
    if (m_tabbedDelegate)
        m_tabbedDelegate->tabbedPDFControllerDidChangeVisibleDocument(this, previous);
}

void PVTabbedViewController::tabBarViewDidSelectCloseButtonOfTabAtIndex(PVTabBarView *, quint64 index)
{
    if (index >= quint64(documents().size()))
        return;
    // Works on a copy, so the delegate can judge the list as it would become while the real one is
    // untouched: closing tab 1 of A, B, C proposes A, C.
    PVDocumentList list = documents();
    const std::shared_ptr<PVDocument> closed = list.takeAt(qsizetype(index));
    // The list change is asked first and the close second, and just when the first was allowed;
    // either refusal leaves all tabs as they are.
    if (m_tabbedDelegate
        && (!m_tabbedDelegate->tabbedPDFControllerShouldChangeDocuments(this, list)
            || !m_tabbedDelegate->tabbedPDFControllerShouldCloseDocument(this, closed)))
        return;
    const PVDocumentList old = documents();
    // The flag must enclose this one call: multiPDFControllerShouldChangeDocuments() then agrees
    // without asking again, and the matching "did change" is left to the lines below.
    m_closingTab = true;
    setDocuments(list, false);
    m_closingTab = false;
    if (m_tabbedDelegate) {
        m_tabbedDelegate->tabbedPDFControllerDidChangeDocuments(this, old);
        m_tabbedDelegate->tabbedPDFControllerDidCloseDocument(this, closed);
    }
}

// ---- The container's questions ----

bool PVTabbedViewController::multiPDFControllerShouldChangeDocuments(PVMultiDocumentViewController *, const PVDocumentList &documents)
{
    if (m_closingTab || !m_tabbedDelegate)
        return true;
    return m_tabbedDelegate->tabbedPDFControllerShouldChangeDocuments(this, documents);
}

void PVTabbedViewController::multiPDFControllerDidChangeDocuments(PVMultiDocumentViewController *, const PVDocumentList &old)
{
    if (!m_closingTab && m_tabbedDelegate)
        m_tabbedDelegate->tabbedPDFControllerDidChangeDocuments(this, old);
}

// ---- The embedded screen ----

bool PVTabbedViewController::pdfControllerShouldOpenLinkedDocument(PVViewController *, const std::shared_ptr<PVDocument> &document,
                                                                   qint64 targetPage, bool modal)
{
    Q_UNUSED(targetPage);
    // False declines the link here: for a modal one, with new tabs switched off, or without a
    // document.
    if (modal || !m_openDocumentActionInNewTab || !document)
        return false;
    // A document open in a tab already is shown there.
    const qsizetype existing = indexOfDocument(documents(), document);
    // For a document found in the list, the list's own object is shown and not the one the link
    // brought.
    const std::shared_ptr<PVDocument> shown = existing >= 0 ? documents()[existing] : document;
    if (existing < 0) {
        // The new tab goes right of the current one: with A, B, C and B shown (index 1) it is
        // inserted at 2, giving A, B, new, C. Without a current tab it goes to the end.
        const qsizetype current = indexOfDocument(documents(), visibleDocument());
        const quint64 at = current < 0 ? quint64(documents().size()) : quint64(current + 1);
        addDocuments({document}, at);
    }
    setVisibleDocument(shown, true, true);
    return true;
}

void PVTabbedViewController::pdfControllerDidOpenLinkedDocument(PVViewController *controller, const std::shared_ptr<PVDocument> &previous)
{
    // The embedded screen has already replaced its document, so the tab of the previous one is
    // looked up to take the new one over. If A in A, B gives way to C, the list becomes C, B; if
    // it gives way to B, the list stays and B's tab is selected.
    const qsizetype index = indexOfDocument(documents(), previous);
    if (index < 0 || !controller->document())
        return;
    // A document that has a tab already keeps it: the list holds each document once.
    if (indexOfDocument(documents(), controller->document()) >= 0) {
        selectCurrentDocumentInTabBarAnimated(false, true);
        return;
    }
    PVDocumentList list = documents();
    list[index] = controller->document();
    setDocuments(list, false);
}

void PVTabbedViewController::pdfControllerDidChangeHUDVisibility(PVViewController *controller)
{
    Q_UNUSED(controller);
    // The anchor counts a navigation bar just while it is visible, so the place is worked out
    // again when the HUD comes or goes.
    updateTabBarFrame();
}

QString PVTabbedViewController::description() const
{
    return QStringLiteral("<%1: %2 minTabWidth:%3>")
        .arg(QString::fromLatin1(metaObject()->className()))
        .arg(quintptr(this), 0, 16)
        .arg(m_minTabWidth, 0, 'f', 6);
}
