/*
 * Lets the user walk through the documents folder level by level and pick one file, whose path is
 * answered relative to that folder, or no value on cancel. Opening a folder row pushes another
 * picker onto the navigation stack, and the levels share one state object with the answer handler
 * and a finished flag. Whichever level ends the picking, and also a sheet closed from outside,
 * goes through that flag, so the handler is called at most once. A level's folder path must be set
 * before its view loads, as the folder manager is built from it.
 */
#include "transfer/area/screens/OVFilePickerViewController.h"

#include "core/OVLocalized.h"
#include "core/OVPathUtilities.h"
#include "transfer/area/OVTransferNameOrder.h"
#include "platform/foundation/OVSafePath.h"
#include "transfer/area/screens/TransferViewCell.h"
#include "ui/FolderViewCell.h"
#include "ui/OVNavigationController.h"
#include "ui/OVNavigationItem.h"
#include "ui/OVTableView.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"
#include "ui/OVUIUtilities.h"
#include "webforms/bridge/OVTransferFilePicker.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLabel>

namespace {

// Asks the file system on each call. A link to a folder counts as a folder, and a path that no
// longer exists counts as a file.
bool filePickerIsFolderItem(const OVFileItem &item)
{
    return QFileInfo(item.url().toLocalFile()).isDir();
}

} // namespace

OVFilePickerViewController::OVFilePickerViewController(QWidget *parent) : TransferViewController(parent)
{
    setObjectName(QStringLiteral("OVFilePickerViewController"));
    // The picker brings its own Cancel: the sheet shows no Done button of its own.
    setProperty("ovSheetHasCloseControl", false);
    tableView()->registerCellFactory(QStringLiteral("FolderViewCell"),
                                     [](const QString &identifier) -> OVTableCell * { return new FolderViewCell(identifier); });
    // A state of its own for a first level; didSelectRowAtIndexPath replaces it with the parent
    // level's for a pushed one.
    m_shared = std::make_shared<Shared>();
}

OVFilePickerViewController::~OVFilePickerViewController() = default;

void OVFilePickerViewController::setSelectionHandler(SelectionHandler handler)
{
    // Stored in the shared state, so a handler set on one level serves the levels pushed from it
    // too.
    m_shared->handler = std::move(handler);
}

OVNavigationController *OVFilePickerViewController::navigationController() const
{
    return OVNavigationController::navigationControllerOf(this);
}

void OVFilePickerViewController::viewDidLoad()
{
    // The unique_ptr members own the two controllers, and the setters are given plain pointers, so
    // these members must live as long as the pointers are in use. Managers and sections are set up
    // before the inherited viewDidLoad, so that it already finds them.
    m_folderManagerStrongRef = std::make_unique<OVFolderManager>(m_currentFolderPath);
    setFolderManager(m_folderManagerStrongRef.get());
    m_sortControllerStrongRef = std::make_unique<OVTransferSortController>();
    setSortController(m_sortControllerStrongRef.get());

    // Emptied first, so that loading again does not add the sections twice. Without a root folder
    // both lists stay empty.
    m_sectionInfoArray.clear();
    m_sectionFolders.clear();
    if (const OVFolderTransferPtr root = m_folderManagerStrongRef->rootFolder())
        m_sectionFolders = root->subFolderNodes();
    std::sort(m_sectionFolders.begin(), m_sectionFolders.end(),
              [&](const OVFolderTransferPtr &a, const OVFolderTransferPtr &b) { return OVTransferNameOrder::less(a->folderName(), b->folderName()); });
    for (const OVFolderTransferPtr &folder : std::as_const(m_sectionFolders)) {
        auto info = std::make_shared<SectionInfo>();
        // SectionInfo gets the plain pointer; m_sectionFolders holds on to the node itself.
        info->setFolder(folder.get());
        m_sectionInfoArray.append(info);
    }
    TransferViewController::viewDidLoad();
    configureToolbar();
}

void OVFilePickerViewController::viewWillAppear()
{
    TransferViewController::viewWillAppear();
    // Repeated here because the stack depth and the selection may have changed since the view was
    // loaded.
    configureToolbar();
}

void OVFilePickerViewController::configureToolbar()
{
    // The three buttons are made together on the first call, so testing one is enough. Later calls
    // only rearrange and enable them.
    if (!m_pickerCancelButton) {
        m_pickerCancelButton = new QAction(OVUIUtilities::iconImageWithName(QStringLiteral("closeIcon")), OVLocalizedString("Cancel"), this);
        m_pickerCancelButton->setObjectName(QStringLiteral("cancelButton"));
        connect(m_pickerCancelButton, &QAction::triggered, this, &OVFilePickerViewController::cancelAction);
        m_backButton = new QAction(OVUIUtilities::iconImageWithName(QStringLiteral("chevron.left")), OVLocalizedString("Back"), this);
        m_backButton->setObjectName(QStringLiteral("backButton"));
        connect(m_backButton, &QAction::triggered, this, &OVFilePickerViewController::backAction);
        m_doneButton = new QAction(OVLocalizedString("Select"), this);
        m_doneButton->setObjectName(QStringLiteral("doneButton"));
        connect(m_doneButton, &QAction::triggered, this, &OVFilePickerViewController::doneAction);
    }
    OVNavigationItem *item = OVNavigationItem::navigationItemOf(this);
    QList<QAction *> left{m_pickerCancelButton};
    OVNavigationController *navigation = navigationController();
    // With one level on the stack there is nothing to go back to, so Back appears from the second
    // level on. The navigation item's own back button is hidden below in favour of this one.
    if (navigation && navigation->viewControllers().size() > 1) {
        m_backButton->setEnabled(true);
        left.append(m_backButton);
    }
    item->setHidesBackButton(true);
    item->setLeftBarButtonItems(left);
    // Depends on the selection at this moment, so each change of selection has to be followed by
    // another call of this method.
    m_doneButton->setEnabled(!tableView()->indexPathsForSelectedRows().isEmpty());
    item->setRightBarButtonItems({m_doneButton});
    if (OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme())
        for (QAction *button : {m_pickerCancelButton, m_backButton, m_doneButton})
            theme->customizeBarButtonItem(button);
}

void OVFilePickerViewController::configureFileItemsAtPath(const QString &path)
{
    const QFileInfoList entries =
        QDir(path).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    const QString root = OVPathUtilities::applicationDocumentsFolderPath();
    for (const QFileInfo &entry : entries) {
        // Skipped at every depth here, unlike in the restoring of a backup, which skips the name
        // at the top level only.
        if (entry.fileName() == OVFolderManager::peerStoreFolderName())
            continue;
        // Links that lead out of the transfer area are not offered.
        if (!OVSafePath::isInside(root, entry.absoluteFilePath()))
            continue;
        mutableDocumentFileItems().append(OVFileItem(entry));
    }
}

OVTableCell *OVFilePickerViewController::cellForRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath)
{
    const OVFileItem item = documentFileItems().value(indexPath.row);
    if (!filePickerIsFolderItem(item))
        return fileCellForItem(tableView, item);
    // Null when there is no reusable cell of this class; a new one is made then.
    auto *cell = qobject_cast<FolderViewCell *>(tableView->dequeueReusableCellWithIdentifier(QStringLiteral("FolderViewCell")));
    if (!cell)
        cell = new FolderViewCell;
    cell->nameLabel()->setText(item.name());
    cell->updateColorScheme();
    // Each folder row gets its own folder's node (found by name, not by position).
    const QString name = item.name();
    for (const OVFolderTransferPtr &folder : std::as_const(m_sectionFolders)) {
        if (folder->folderName() == name) {
            cell->setNotificationName(OVFolderManager::structureDidChangeNotification());
            cell->setFolder(folder.get());
            break;
        }
    }
    cell->setBackgroundColor(tableView->palette().color(QPalette::Base));
    return cell;
}

int OVFilePickerViewController::heightForRowAtIndexPath(OVTableView *, const OVIndexPath &indexPath)
{
    // Uses the same test as cellForRowAtIndexPath, so that height and kind of cell agree.
    return filePickerIsFolderItem(documentFileItems().value(indexPath.row)) ? 70 : 104;
}

bool OVFilePickerViewController::canEditRowAtIndexPath(OVTableView *, const OVIndexPath &) { return false; }

OVTableViewRowActionList OVFilePickerViewController::editActionsForRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath)
{
    // The inherited actions work on a file item; folder rows have none.
    if (filePickerIsFolderItem(documentFileItems().value(indexPath.row)))
        return {};
    return TransferViewController::editActionsForRowAtIndexPath(tableView, indexPath);
}

OVIndexPath OVFilePickerViewController::willSelectRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath)
{
    // One row at a time.
    for (const OVIndexPath &selected : tableView->indexPathsForSelectedRows())
        if (!(selected == indexPath))
            tableView->deselectRowAtIndexPath(selected, false);
    return indexPath;
}

void OVFilePickerViewController::didSelectRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath)
{
    const OVFileItem item = documentFileItems().value(indexPath.row);
    if (filePickerIsFolderItem(item)) {
        // A folder is opened, not picked: it must not stay selected, or Select would be enabled
        // for it.
        tableView->deselectRowAtIndexPath(indexPath, false);
        if (OVNavigationController *navigation = navigationController()) {
            // Path and shared state are set before the push, since loading the view reads the
            // path. Taking over m_shared drops the state made in the constructor, so the new level
            // answers to the same handler.
            auto *next = new OVFilePickerViewController;
            next->setCurrentFolderPath(item.url().toLocalFile());
            next->m_shared = m_shared;
            navigation->pushViewController(next, true);
        }
        configureToolbar();
        return;
    }
    configureToolbar();
}

void OVFilePickerViewController::doneAction()
{
    const QList<OVFileItem> selected = selectedFileItemsFromSelectedCells();
    if (selected.isEmpty())
        return;
    // From canonical paths, so a root reached through a link still gives the path from the root.
    const QString root = QFileInfo(OVPathUtilities::applicationDocumentsFolderPath()).canonicalFilePath();
    const QString file = QFileInfo(selected.first().url().toLocalFile()).canonicalFilePath();
    // The slash after the root keeps out neighbours with the same beginning: for the root
    // "/d/Docs" the file "/d/Docs2/a.pdf" is refused. A file that has gone meanwhile has an empty
    // canonical path. Both cases answer like Cancel.
    if (root.isEmpty() || file.isEmpty() || !file.startsWith(root + QLatin1Char('/'))) {
        finish(std::nullopt);
        return;
    }
    // The answer keeps its leading slash: with the root "/d/Docs" (7 characters),
    // "/d/Docs/a/b.pdf" gives "/a/b.pdf".
    finish(file.mid(root.size()));
}

void OVFilePickerViewController::cancelAction()
{
    finish(std::nullopt);
}

void OVFilePickerViewController::backAction()
{
    if (OVNavigationController *navigation = navigationController()) {
        // The stack hands the popped level back: it goes, with its folder manager.
        if (QWidget *popped = navigation->popViewControllerAnimated(true))
            popped->deleteLater();
    }
}

void OVFilePickerViewController::finish(const std::optional<QString> &path)
{
    const std::shared_ptr<Shared> shared = m_shared;
    if (shared->finished)
        return;
    // The flag is set before the handler runs, so a handler that leads back here does nothing a
    // second time, and the sheet's destruction later finds the answer given.
    shared->finished = true;
    SelectionHandler handler = std::move(shared->handler);
    // A moved-from std::function is left in an unspecified state, so it is emptied explicitly.
    shared->handler = nullptr;
    if (handler)
        handler(path);
    OVNavigationController *navigation = navigationController();
    // The whole navigation controller is dismissed, with all its levels; without one, just this
    // view.
    OVUIUtilities::dismiss(navigation ? static_cast<QWidget *>(navigation) : this);
}

void OVFilePickerViewController::dismissSilently()
{
    // Cleared first, so finish closes the sheet without calling anyone. The flag is still set,
    // which also keeps the destroyed callback quiet.
    m_shared->handler = nullptr;
    finish(std::nullopt);
}

QDialog *OVFilePickerViewController::presentPicker(QWidget *parent, const QString &relativeFolder, SelectionHandler handler)
{
    const QString root = OVPathUtilities::applicationDocumentsFolderPath();
    QDir().mkpath(root);
    QString folder = root;
    // Brings the wanted folder into relative form: "/a/../b/" becomes "/b" and then "b", while "/"
    // becomes empty and means the root.
    QString cleaned = QDir::cleanPath(relativeFolder);
    while (cleaned.startsWith(QLatin1Char('/')))
        cleaned.remove(0, 1);
    if (!cleaned.isEmpty() && cleaned != QLatin1String(".")) {
        const QString resolved = OVSafePath::resolveUnder(root, cleaned);
        // A folder that is missing or does not resolve under the root is no error; the picker
        // opens at the root instead.
        if (!resolved.isEmpty() && QFileInfo(resolved).isDir())
            folder = resolved;
    }
    auto *picker = new OVFilePickerViewController;
    picker->setCurrentFolderPath(folder);
    picker->setSelectionHandler(std::move(handler));
    auto *navigation = new OVNavigationController(picker);
    QDialog *sheet = OVUIUtilities::showNavigationControllerAsFormSheet(navigation, parent);
    if (!sheet)
        return nullptr;
    navigation->setDoneButtonVisible(false);
    // A sheet closed from outside (Escape, its window) answers like Cancel.
    const std::shared_ptr<Shared> shared = picker->m_shared;
    // Captures the shared state and not the picker, which may be gone by the time the sheet is
    // destroyed. After a normal end the flag is set and nothing is called.
    QObject::connect(sheet, &QObject::destroyed, [shared] {
        if (shared->finished)
            return;
        shared->finished = true;
        SelectionHandler pending = std::move(shared->handler);
        if (pending)
            pending(std::nullopt);
    });
    return sheet;
}

OVFilePickerViewController *OVFilePickerViewController::topPickerOfSheet(QObject *sheet)
{
    if (!sheet)
        return nullptr;
    // Null without a sheet, without a navigation controller in it, or when the top view is not a
    // picker. After a folder was opened, this is the deepest level and not the one first
    // presented.
    auto *navigation = sheet->findChild<OVNavigationController *>();
    return navigation ? qobject_cast<OVFilePickerViewController *>(navigation->topViewController()) : nullptr;
}

