/*
 * Shows one document in a two-section table, the document itself above its versions, and opens a
 * tapped version once its file is known to be on the device. setDocument takes and sorts a
 * snapshot of the version list, from which the version rows are answered. An opened version is
 * remembered in m_selectedVersion until the screen is shown again, when the delegate hears that it
 * was closed. A long press on a version row brings up a context menu whose objects live here until
 * it reports closing.
 */
#include "documentation/screens/versions/DetailDocumentViewController.h"

#include "core/OVAlertPresenter.h"
#include "core/OVLocalized.h"
#include "documentation/screens/OVContextMenuDetailVersionHandler.h"
#include "documentation/screens/OVDocumentViewControllerDelegate.h"
#include "documentation/screens/versions/DetailDocumentViewControllerDelegate.h"
#include "documentation/screens/versions/DocumentViewCell.h"
#include "documentation/screens/versions/VersionTableViewCell.h"
#include "model/Document.h"
#include "model/DocumentVersion.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "ui/OVContextMenuController.h"
#include "ui/OVNavigationController.h"
#include "ui/OVTableView.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// Used for both the header widget's size and the height reported to the table, so the two agree.
constexpr int cVersionsHeaderHeight = 30;
} // namespace

DetailDocumentViewController::DetailDocumentViewController(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DetailDocumentViewController"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 49);
    m_tableView = new OVTableView(this);
    m_tableView->setObjectName(QStringLiteral("tblView"));
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    layout->addWidget(m_tableView);
    // The callback captures this; the destructor removes it by the token.
    m_observerToken = OVNotificationCenter::defaultCenter()->addObserver(this, OVThemeManager::colorSchemaChangedNotification(),
                                                                        [this](const OVNotification &) { updateColorScheme(); });
}

DetailDocumentViewController::~DetailDocumentViewController() { OVNotificationCenter::defaultCenter()->removeObserver(m_observerToken); }

void DetailDocumentViewController::setDocument(Document *document)
{
    m_document = document;
    // The list is a copy, so sorting leaves the document's own order alone. It does not follow
    // later changes: setDocument has to be called again for added or removed versions to appear in
    // the rows.
    m_sortedVersions = document ? document->versions() : QList<DocumentVersion *>();
    // Dates of May, none and June come out as June, May, none. The sort is stable, so versions
    // with equal dates, or with none, keep the document's order among themselves.
    std::stable_sort(m_sortedVersions.begin(), m_sortedVersions.end(), [](DocumentVersion *a, DocumentVersion *b) {
        // Newest first; a version without a date goes last.
        if (a->modifiedDate().isValid() != b->modifiedDate().isValid())
            return a->modifiedDate().isValid();
        return a->modifiedDate() > b->modifiedDate();
    });
    m_tableView->reloadData();
}

void DetailDocumentViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Coming back from the viewer the screen shows again: the version opened from it has closed.
    if (m_selectedVersion) {
        DocumentVersion *closed = m_selectedVersion;
        // Cleared before the delegate is called, so one opening is reported closed only once, even
        // if the call leads to another showing or opens a further version. On the first showing it
        // is null and nothing is reported.
        m_selectedVersion = nullptr;
        if (m_delegate)
            m_delegate->didCloseVersion(closed);
    }
    updateColorScheme();
}

QString DetailDocumentViewController::versionsHeaderTitle() const
{
    // Counts distinct revision numbers, not versions, so it can be lower than the badge beside it:
    // three versions with two revision numbers give a title for 2 and a badge of 3.
    const unsigned revisions = m_document ? m_document->distinctRevisionNumberCount() : 0;
    if (revisions == 0)
        return OVLocalizedString("No Revision");
    if (revisions == 1)
        return OVLocalizedString("One Revision");
    return OVLocalizedString("%d Revisions").replace(QStringLiteral("%d"), QString::number(revisions));
}

int DetailDocumentViewController::numberOfSectionsInTableView(OVTableView *) { return 2; }

int DetailDocumentViewController::numberOfRowsInSection(OVTableView *, int section)
{
    // The document row exists only while a document is set; the versions section may be empty.
    return section == 0 ? (m_document ? 1 : 0) : int(m_sortedVersions.size());
}

OVTableCell *DetailDocumentViewController::cellForRowAtIndexPath(OVTableView *, const OVIndexPath &indexPath)
{
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    const QColor background = theme ? theme->colorForName(QStringLiteral("tableDocumentBackgroundColor")) : QColor();
    if (indexPath.section == 0) {
        auto *cell = new DocumentViewCell;
        cell->setDocument(m_document, m_documentIcon);
        cell->setBackgroundColor(background);
        return cell;
    }
    auto *cell = new VersionTableViewCell;
    cell->setDelegate(this);
    // Yields null for a row outside the snapshot, which then gives a disabled cell.
    DocumentVersion *version = m_sortedVersions.value(indexPath.row);
    cell->setVersion(version);
    cell->setEnabled(version && version->isDownloaded().toBool());
    cell->setBackgroundColor(background);
    return cell;
}

OVIndexPath DetailDocumentViewController::willSelectRowAtIndexPath(OVTableView *, const OVIndexPath &indexPath)
{
    // A version that is not on the device takes no tap and shows no highlight.
    if (indexPath.section == 1) {
        DocumentVersion *version = m_sortedVersions.value(indexPath.row);
        // An empty index path refuses the selection. The document row is let through unchecked
        // here, as openVersion tests its last version later.
        if (!version || !version->isDownloaded().toBool())
            return OVIndexPath();
    }
    return indexPath;
}

void DetailDocumentViewController::didSelectRowAtIndexPath(OVTableView *, const OVIndexPath &indexPath)
{
    // The document row stands for the document's last version; the other rows index the sorted
    // snapshot.
    DocumentVersion *version = indexPath.section == 0 ? (m_document ? m_document->lastVersion() : nullptr) : m_sortedVersions.value(indexPath.row);
    // Deselected before opening, so the row is not left highlighted whether a viewer, an alert or
    // nothing follows.
    m_tableView->deselectRowAtIndexPath(indexPath, true);
    openVersion(version, indexPath);
}

void DetailDocumentViewController::openVersion(DocumentVersion *version, const OVIndexPath &indexPath)
{
    if (!version || !version->isDownloaded().toBool())
        return;
    // Marked downloaded is not enough: the file must be there too, for the document row as well.
    if (!QFileInfo::exists(version->filePath())) {
        if (OVAlertPresenter *alerts = OVAlertPresenter::current())
            alerts->showAlertWithTitle(QString(), OVLocalizedString("Document cannot be opened, it has to be downloaded first"));
        return;
    }
    // Set only after all checks have passed, so a refused version is never reported as closed, and
    // before the delegates run, so it is in place if they cause this screen to be shown again.
    m_selectedVersion = version;
    if (m_documentViewControllerDelegate) {
        OVNavigationController *navigation = nullptr;
        // Walks up the parents to the nearest navigation controller; if there is none, the
        // delegate receives null.
        for (QWidget *widget = parentWidget(); widget && !navigation; widget = widget->parentWidget())
            navigation = qobject_cast<OVNavigationController *>(widget);
        m_documentViewControllerDelegate->didSelectDocumentVersion(version, navigation, m_tableView->cellForRowAtIndexPath(indexPath), QString());
    }
    if (m_delegate)
        m_delegate->didOpenVersion(version);
}

QWidget *DetailDocumentViewController::viewForHeaderInSection(OVTableView *tableView, int section)
{
    const QString title = section == 0 ? (m_document ? m_document->totalPath() : QString()) : versionsHeaderTitle();
    // Only the document section can go without a header view; the versions section shows one even
    // with no versions.
    if (title.isEmpty() && section == 0)
        return nullptr;
    auto *header = new QWidget;
    header->setObjectName(section == 0 ? QStringLiteral("documentHeader") : QStringLiteral("versionsHeader"));
    header->resize(tableView->width(), cVersionsHeaderHeight);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(10);
    auto *label = new QLabel(title, header);
    label->setObjectName(QStringLiteral("titleLabel"));
    QFont bold = label->font();
    bold.setBold(true);
    bold.setPixelSize(16);
    label->setFont(bold);
    row->addWidget(label);
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    if (theme)
        theme->customizeLabel(label);
    if (section == 1) {
        // Counts the document's current versions rather than the sorted snapshot.
        auto *badge = new QLabel(QString::number(m_document ? m_document->versions().size() : 0), header);
        badge->setObjectName(QStringLiteral("countLabel"));
        // The style sheet's radius of 10 is half this side, which makes the badge a circle; the
        // two must change together.
        badge->setFixedSize(20, 20);
        badge->setAlignment(Qt::AlignCenter);
        QFont small = badge->font();
        small.setBold(true);
        small.setPixelSize(11);
        badge->setFont(small);
        const QColor ground = theme ? theme->colorForName(QStringLiteral("synchronizeButtonColor")) : QColor(Qt::gray);
        badge->setStyleSheet(QStringLiteral("QLabel { background-color: %1; color: white; border-radius: 10px; }").arg(ground.name()));
        row->addWidget(badge);
    }
    row->addStretch(1);
    if (theme)
        theme->customizeView(header);
    return header;
}

int DetailDocumentViewController::heightForHeaderInSection(OVTableView *, int) { return cVersionsHeaderHeight; }

void DetailDocumentViewController::executeLongPressForCell(OVTableViewCell *cell)
{
    // Long presses from other kinds of cell are ignored.
    if (!qobject_cast<VersionTableViewCell *>(cell))
        return;
    // The menu works with a plain pointer to this handler, so the handler is kept in a member for
    // as long as the menu is in use.
    m_contextMenuHandler = std::make_unique<OVContextMenuDetailVersionHandler>();
    m_contextMenuHandler->setMenuHandlerDelegate(this);
    m_contextMenu = OVContextMenuController::contextMenuWithMenuHandler(m_contextMenuHandler.get(), cell);
    if (m_contextMenu)
        m_contextMenu->showContextMenuWithPresenter(this);
    m_tableView->reloadData();
}

void DetailDocumentViewController::didCloseContextMenu(OVContextMenu *)
{
    // Released after the menu finished with them.
    QMetaObject::invokeMethod(this, [this] {
        m_contextMenu.reset();
        m_contextMenuHandler.reset();
    }, Qt::QueuedConnection);
}

void DetailDocumentViewController::updateColorScheme()
{
    if (OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme()) {
        theme->customizeDocumentTableView(m_tableView);
        theme->customizeView(this);
    }
    // Cells and headers take their theme colours when they are created, so they have to be made
    // again. As showEvent ends here too, each showing also picks up versions downloaded meanwhile.
    m_tableView->reloadData();
}
