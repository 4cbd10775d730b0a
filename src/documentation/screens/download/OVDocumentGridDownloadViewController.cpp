/*
 * Lists the documents still to be downloaded, lets the user select and order them, and hands the
 * selection to the document manager. The filter manager at the top decides which rows exist; the
 * base grid fetches them, and its reloaded signal brings the button texts up to date. Showing the
 * list starts a metadata synchronisation, and changes of the synchronisation state arrive in
 * syncStateChanged(). The list closes itself only after a run has ended and neither its own rows
 * nor the run's context lack a document. Selection and order are kept by item identifier, because
 * row indexes change with reloads.
 */
#include "documentation/screens/download/OVDocumentGridDownloadViewController.h"

#include "core/OVLocalized.h"
#include "documentation/OVDocumentGridFilterManager.h"
#include "documentation/OVDocumentManager.h"
#include "documentation/OVDocumentViewControllerConfigurator.h"
#include "documentation/screens/list/OVDocumentContentListView.h"
#include "documentation/sync/OVSynchronizeDocuments.h"
#include "documentation/screens/list/OVDocumentViewListCell.h"
#include "model/Document.h"
#include "model/DocumentVersion.h"
#include "model/OVPersistency.h"
#include "module/OVSyncState.h"
#include "module/OVSynchronizeModule.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVFetchRequest.h"
#include "platform/store/OVManagedObjectContext.h"
#include "ui/OVCollectionView.h"
#include "ui/OVNavigationController.h"
#include "ui/OVTemplateImage.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"
#include "ui/OVUIUtilities.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QToolButton>

namespace {

// What the download list fetches: the documents still to download and shown in the menu, of
// neither the notices nor the memos, the user's order first.
class OVDocumentDownloadFilterManager : public OVDocumentGridFilterManager
{
public:
    using OVDocumentGridFilterManager::OVDocumentGridFilterManager;

    std::optional<OVFetchRequest> fetchRequestWithSearchString(const QString &searchString) override
    {
        // The grid's request over the main context, sorted by this list's order, with its own condition.
        std::optional<OVFetchRequest> request = OVDocumentGridFilterManager::fetchRequestWithSearchString(searchString);
        if (!request)
            return std::nullopt;
        request->setFetchBatchSize(20);
        // A document with no download flag counts as missing too; a comparison with false alone
        // would not cover the nil case. The menu condition below treats nil as shown in the same
        // way.
        const OVPredicate missing = OVPredicate::predicateWithFormat(
            QStringLiteral("(lastVersion.isDownloaded==%@) || (lastVersion.isDownloaded==nil)"), {false});
        const OVPredicate menu = OVPredicate::predicateWithFormat(QStringLiteral("(showInMenu ==nil) || (showInMenu == %@)"), {1});
        const OVPredicate base = OVPredicate::andPredicate({missing, menu, OVPredicate::notPredicate(noticesFolderPredicate()),
                                                            OVPredicate::notPredicate(memoFolderPredicate())});
        // Replaces the condition the grid put into the request, so what this list needs has to be
        // contained in base.
        request->setPredicate(searchPredicate(base, searchString));
        return request;
    }

    QList<OVSortDescriptor> fetchSortDescriptors() override
    {
        QList<OVSortDescriptor> sort = OVDocumentGridFilterManager::fetchSortDescriptors();
        // An empty order stays empty. Otherwise the user's order leads and the grid's own
        // descriptors decide between documents with equal numbers.
        if (sort.isEmpty())
            return sort;
        sort.prepend(OVSortDescriptor(QStringLiteral("customDownloadOrder"), true));
        return sort;
    }
};

} // namespace

OVDocumentGridDownloadViewController::OVDocumentGridDownloadViewController(QWidget *parent) : OVDocumentGridViewController(parent)
{
    OV_ASSERT_MAIN_THREAD();
    setObjectName(QStringLiteral("OVDocumentGridDownloadViewController"));
    setWindowTitle(OVLocalizedString("Download"));
    OVCollectionView *list = collectionView();
    // Rows only select; the grid's taps and long presses do not apply here.
    disconnect(list, &OVCollectionView::didSelectItem, this, nullptr);
    disconnect(list, &OVCollectionView::didLongPressItem, this, nullptr);
    list->setAllowsMultipleSelection(true);
    list->setReorderingEnabled(true);
    list->registerCell(QStringLiteral("OVDocumentDownloadListCell"), [] {
        auto *row = new OVDocumentViewListCell;
        auto *handle = new QLabel(QStringLiteral("\u2261"));
        handle->setObjectName(QStringLiteral("reorderAccessory"));
        handle->setAlignment(Qt::AlignCenter);
        handle->setMinimumSize(44, 44);
        handle->setStyleSheet(QStringLiteral("QLabel { color: lightgray; font-size: 22px; }"));
        row->setAccessoryView(handle);
        return row;
    });
    // Cells are reused, so document, index and selection are set anew each time. The selection is
    // read from the view, as a recycled row may still carry the mark of the document it showed
    // before.
    list->setCellProvider([this](OVCollectionView *view, int index, const QString &) -> OVCollectionViewCell * {
        auto *row = static_cast<OVDocumentViewListCell *>(view->dequeueReusableCell(QStringLiteral("OVDocumentDownloadListCell")));
        const QList<Document *> all = documents();
        Document *document = index >= 0 && index < all.size() ? all.at(index) : nullptr;
        if (!document) {
            OVLog::error(QStringLiteral("Managed object should be available"));
            return row;
        }
        row->setDocument(document);
        row->setIndexPath(OVIndexPath(0, index));
        row->setDelegate(this);
        row->setIsDocumentDownloadViewController(true);
        const QIcon icon = iconForDocument(document);
        if (!icon.isNull())
            row->setIcon(icon);
        row->setIsSelect(view->indexesForSelectedItems().contains(index));
        row->updateConfiguration();
        return row;
    });
    // These connections have to come after the disconnect calls above, which remove every
    // connection from the given signal to this object and would take these along.
    connect(list, &OVCollectionView::didSelectItem, this, [this](int index) { selectionChanged(index, true); });
    connect(list, &OVCollectionView::didDeselectItem, this, [this](int index) { selectionChanged(index, false); });
    // Moving C to the top of A, B, C stores C = 0, A = 1, B = 2. The reload follows whether or not
    // the save succeeded, so that the rows show the stored order, and it is posted so that it runs
    // after this signal's handlers.
    connect(list, &OVCollectionView::didMoveItem, this, [this](int, int) {
        // The rows' new order is the order of the downloads.
        const QStringList order = collectionView()->snapshot().itemIdentifiers();
        QPointer<OVDocumentGridDownloadViewController> self(this);
        applyCustomDownloadOrder(order);
        OVDispatch::async([self] {
            if (self)
                self->reloadNow();
        });
    });
    // The kit keeps the selection by item through reloads; the counts follow it.
    connect(this, &OVDocumentGridViewController::reloaded, this, [this] {
        updateDownloadButtons();
        // What a finished run brought reaches the main context after its end: the list closes
        // on the reload that shows nothing is missing.
        if (m_runEnded && documents().isEmpty() && nothingMissing())
            close(false);
    });

    // Bars: the close item at the right of the title bar; the download item in the middle of
    // the bottom bar. The edit and cancel items are kept up to date but not placed.
    m_closeButton = new QToolButton(gridBar());
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_closeButton->setIcon(OVUIUtilities::closeIcon());
    m_closeButton->setToolTip(OVLocalizedString("Close"));
    m_closeButton->setAutoRaise(true);
    m_closeButton->setMinimumSize(44, 44);
    // The grid's bar must already have its layout at this point.
    gridBar()->layout()->addWidget(m_closeButton);
    connect(m_closeButton, &QToolButton::clicked, this, &OVDocumentGridDownloadViewController::closeAction);
    m_editButton = new QToolButton(this);
    m_editButton->setObjectName(QStringLiteral("editButton"));
    m_editButton->setText(OVLocalizedString("Edit"));
    m_editButton->hide();
    connect(m_editButton, &QToolButton::clicked, this, &OVDocumentGridDownloadViewController::editAction);
    auto *toolbar = new QWidget(this);
    toolbar->setObjectName(QStringLiteral("downloadToolbar"));
    auto *toolbarLayout = new QHBoxLayout(toolbar);
    toolbarLayout->setContentsMargins(12, 4, 12, 4);
    m_downloadToolbarButton = new QToolButton(toolbar);
    m_downloadToolbarButton->setObjectName(QStringLiteral("downloadToolbarButton"));
    m_downloadToolbarButton->setMinimumHeight(44);
    m_downloadToolbarButton->setAutoRaise(true);
    toolbarLayout->addStretch(1);
    toolbarLayout->addWidget(m_downloadToolbarButton);
    toolbarLayout->addStretch(1);
    // The toolbar is appended below the grid only if the base class uses a box layout.
    if (auto *box = qobject_cast<QBoxLayout *>(layout()))
        box->addWidget(toolbar);
    connect(m_downloadToolbarButton, &QToolButton::clicked, this, &OVDocumentGridDownloadViewController::downloadAction);
    m_cancelToolbarButton = new QToolButton(this);
    m_cancelToolbarButton->setObjectName(QStringLiteral("cancelToolbarButton"));
    m_cancelToolbarButton->setText(OVLocalizedString("Cancel"));
    m_cancelToolbarButton->hide();
    connect(m_cancelToolbarButton, &QToolButton::clicked, this, &OVDocumentGridDownloadViewController::cancelAction);
    // Virtual calls made in a base constructor do not reach this class's override, so the grid's
    // items are hidden from here.
    setupNavigationBar();
    updateDownloadButtons();
}

OVDocumentGridDownloadViewController::~OVDocumentGridDownloadViewController() = default;

void OVDocumentGridDownloadViewController::useCloseButton(QToolButton *button)
{
    // Passing the present button again must not get as far as deleteLater(), which would destroy
    // the button still in use. For a new one only look and size are set here; its clicked signal
    // is not connected.
    if (!button || button == m_closeButton)
        return;
    // One close item: the sheet's; the list's own bar is not needed then.
    m_closeButton->deleteLater();
    m_closeButton = button;
    const OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    // The sheet's bar follows the theme's ground, so the mark takes the text colour.
    const QColor tint = theme ? theme->colorForName(QStringLiteral("textColor")) : QColor();
    button->setIcon(tint.isValid() ? OVTemplateImage::tinted(OVUIUtilities::closeIcon(), tint) : OVUIUtilities::closeIcon());
    button->setMinimumSize(44, 44);
    gridBar()->hide();
}

std::unique_ptr<OVDocumentGridFilterManager>
OVDocumentGridDownloadViewController::makeFilterManager(const std::shared_ptr<OVDocumentViewControllerConfigurator> &configurator)
{
    return std::make_unique<OVDocumentDownloadFilterManager>(configurator);
}

QString OVDocumentGridDownloadViewController::titleText() const { return OVLocalizedString("Download"); }

void OVDocumentGridDownloadViewController::setupNavigationBar()
{
    // Of the grid's items none: the list only closes.
    viewsButton()->hide();
    qrCodeReaderButton()->hide();
    pdfReaderButton()->hide();
}

void OVDocumentGridDownloadViewController::showEvent(QShowEvent *event)
{
    OVDocumentGridViewController::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window
    // returns, and start no new synchronisation.
    if (event->spontaneous())
        return;
    QPointer<OVDocumentGridDownloadViewController> self(this);
    OVDispatch::async([self] {
        if (self)
            self->beginSynchronize();
    });
}

// Derives texts and enabled states from the rows, the selection and the edit mode; call it after
// any of them changes. With 7 rows, 3 selected give "Download 3 of 7", while none or all 7
// selected give "Download all". The download and cancel items are always enabled in opposition,
// depending on the edit mode alone. Without a state hook the synchronisation counts as ready.
void OVDocumentGridDownloadViewController::updateDownloadButtons()
{
    const auto canSynchronize = OVDocumentManager::hooks().canSynchronizeState;
    const bool ready = !canSynchronize || canSynchronize() == OVCanSyncStateReady;
    const int total = int(documents().size());
    const int selected = int(collectionView()->indexesForSelectedItems().size());
    const int chosen = selected > 0 ? selected : total;
    m_editButton->setEnabled(total > 0 && ready);
    m_downloadToolbarButton->setEnabled(!m_editing);
    m_cancelToolbarButton->setEnabled(!m_downloadToolbarButton->isEnabled());
    m_editButton->setText(m_editing ? OVLocalizedString("Done") : OVLocalizedString("Edit"));
    if (total == 0)
        m_downloadToolbarButton->setText(OVLocalizedString("No downloads available"));
    else if (chosen < total)
        m_downloadToolbarButton->setText(OVLocalizedString("Download %1 of %2").arg(chosen).arg(total));
    else
        m_downloadToolbarButton->setText(OVLocalizedString("Download all"));
}

void OVDocumentGridDownloadViewController::selectionChanged(int index, bool selected)
{
    const QList<Document *> all = documents();
    Document *document = index >= 0 && index < all.size() ? all.at(index) : nullptr;
    if (document) {
        const QString identifier = itemIdentifierForDocument(document);
        // Removing first keeps each identifier once and moves a reselected row to the end:
        // choosing A and B, then dropping and choosing A again, gives B, A.
        m_selectionOrder.removeAll(identifier);
        if (selected)
            m_selectionOrder.append(identifier);
    }
    updateDownloadButtons();
    // Only visible rows are repainted by hand; the others get their mark from the cell provider
    // when they come into view.
    for (OVCollectionViewCell *cell : collectionView()->visibleCells())
        if (auto *row = qobject_cast<OVDocumentViewListCell *>(cell); row && document && row->document() == document) {
            row->setIsSelect(selected);
            row->applyBackground();
        }
}

// Joins the view's selection with m_selectionOrder. That list may still name documents which have
// left the list or are no longer selected; they are skipped. With no row selected the result is
// empty, although the button then reads "Download all".
QList<Document *> OVDocumentGridDownloadViewController::selectedDocuments() const
{
    const QList<Document *> all = documents();
    QHash<QString, Document *> selected;
    for (int index : collectionView()->indexesForSelectedItems())
        if (index < all.size())
            selected.insert(itemIdentifierForDocument(all.at(index)), all.at(index));
    // In the order the rows were chosen; rows selected otherwise follow.
    QList<Document *> out;
    // take() removes what it returns, so the loop after this one adds just the selected rows that
    // m_selectionOrder does not know.
    for (const QString &identifier : m_selectionOrder)
        if (Document *document = selected.take(identifier))
            out.append(document);
    for (int index : collectionView()->indexesForSelectedItems())
        if (index < all.size() && selected.contains(itemIdentifierForDocument(all.at(index))))
            out.append(all.at(index));
    return out;
}

bool OVDocumentGridDownloadViewController::applyCustomDownloadOrder(const QStringList &itemIdentifiers)
{
    QHash<QString, Document *> byIdentifier;
    for (Document *document : documents())
        byIdentifier.insert(itemIdentifierForDocument(document), document);
    qint64 position = 0;
    // Unknown identifiers are skipped without using up a number, so the numbers given stay
    // gapless. Listed documents missing from itemIdentifiers keep their old number.
    for (const QString &identifier : itemIdentifiers)
        if (Document *document = byIdentifier.value(identifier))
            document->setCustomDownloadOrder(position++);
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    // Without a context nothing is saved, and false is returned without an alert.
    if (!context)
        return false;
    OVError error;
    if (context->save(&error))
        return true;
    // The order on screen is the one stored: nothing is shown that did not reach the file.
    OVLog::error(QStringLiteral("The download order could not be saved: %1").arg(error.description()));
    context->rollback();
    OVUIUtilities::showAlertWithTitle(OVLocalizedString("Error"), OVLocalizedString("The download order could not be saved."));
    return false;
}

void OVDocumentGridDownloadViewController::beginSynchronize()
{
    const auto canSynchronize = OVDocumentManager::hooks().canSynchronizeState;
    const bool ready = !canSynchronize || canSynchronize() == OVCanSyncStateReady;
    // In edit mode, or while the synchronisation is not ready, no run is started; the refresh text
    // then just reflects the module's present state, or none if there is no module.
    if (ready && !m_editing) {
        refreshControl()->setText(OVLocalizedString("Fetching new content information"));
        refreshControl()->show();
        OVDocumentManager manager;
        manager.startDocumentMetadataSynchronisation();
        return;
    }
    const auto module = OVDocumentManager::hooks().synchronizeModule;
    OVSynchronizeModule *synchronization = module ? module() : nullptr;
    updateRefreshControl(synchronization ? synchronization->syncState() : OVSyncStateNone);
}

// Acts on entering and on leaving the synchronizing state; other changes only refresh the rows and
// buttons.
void OVDocumentGridDownloadViewController::syncStateChanged(int oldState, int newState)
{
    if (oldState == OVSyncStateSynchronizing && newState != OVSyncStateSynchronizing) {
        // Has to be set before reloadNow(): the reloaded handler reads it and may close the list
        // during that very call. A second close() below then has no effect.
        m_runEnded = true;
        refreshControl()->hide();
        reloadNow();
        if (nothingMissing()) {
            close(false);
            return;
        }
    } else if (oldState != OVSyncStateSynchronizing && newState == OVSyncStateSynchronizing) {
        m_runEnded = false;
        // A text already present, such as the one set by beginSynchronize(), is kept;
        // downloadAction() clears it so that a download run shows the text for its state.
        if (refreshControl()->text().isEmpty())
            updateRefreshControl(newState);
        refreshControl()->show();
    }
    reloadCollectionView();
    updateDownloadButtons();
}

// Tells whether the list has done its work. Rows on screen answer at once; only an empty list
// makes the run's context be counted. If there is no such context or no request, the empty list
// alone decides.
bool OVDocumentGridDownloadViewController::nothingMissing()
{
    if (!documents().isEmpty())
        return false;
    // The run's own context may hold documents the main context has not been given yet: the
    // list is done only when that one lacks nothing either.
    const auto module = OVDocumentManager::hooks().synchronizeModule;
    OVSynchronizeDocuments *synchronization = module ? module() : nullptr;
    OVManagedObjectContext *context = synchronization ? synchronization->managedObjectContext() : nullptr;
    // The empty search string makes the count cover the whole list, since rows may be absent
    // merely because of the typed search text.
    const std::optional<OVFetchRequest> request = filterManager() ? filterManager()->fetchRequestWithSearchString(QString()) : std::nullopt;
    if (!context || !request)
        return true;
    qint64 missing = 0;
    // The call waits for the block, so capturing the local variables by reference is sound.
    context->performBlockAndWait([&] { missing = context->countForFetchRequest(*request); });
    return missing <= 0;
}

// Starts the run but leaves the list open; it closes later, when the end of a run shows nothing
// missing.
void OVDocumentGridDownloadViewController::downloadAction()
{
    refreshControl()->clear();
    searchBar()->clear();
    const QList<Document *> chosen = selectedDocuments();
    OVDocumentManager manager;
    manager.startDocumentSynchronisationForDocuments(chosen);
    if (m_downloadDelegate)
        m_downloadDelegate->didStartDownloadInDownloadViewController(this);
}

void OVDocumentGridDownloadViewController::closeAction() { close(false); }

void OVDocumentGridDownloadViewController::cancelAction() { close(true); }

void OVDocumentGridDownloadViewController::close(bool cancelled)
{
    // One ended run can lead here twice, from the reloaded handler and from syncStateChanged().
    // The flag is never reset, so delegate and closed() hear of the end just once for each list
    // object.
    if (m_closing)
        return;
    m_closing = true;
    OVUIUtilities::dismiss(this);
    if (m_downloadDelegate) {
        if (cancelled)
            m_downloadDelegate->didCancelDocumentDownloadViewController(this);
        else
            m_downloadDelegate->didCloseDocumentDownloadViewController(this);
    }
    Q_EMIT closed();
}

void OVDocumentGridDownloadViewController::editAction()
{
    // Leaving the edit mode saves the context, entering it only sets the flag. While it is set,
    // the download item is disabled and beginSynchronize() starts no run.
    if (m_editing) {
        OVPersistency::sharedPersistency()->saveContext();
        m_editing = false;
    } else {
        m_editing = true;
    }
    updateDownloadButtons();
}
