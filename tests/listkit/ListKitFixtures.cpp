#include "ListKitFixtures.h"

#include "platform/foundation/OVNotificationCenter.h"
#include "ui/OVSortState.h"
#include "ui/OVTableCell.h"
#include "ui/OVTableView.h"
#include "ui/OVTableViewCell.h"
#include "ui/OVTableViewDataSource.h"
#include "ui/OVTableViewDelegate.h"
#include "ui/OVFilterCellView.h"
#include "ui/OVKitIcons.h"
#include "support/TestWait.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QDir>
#include <QLabel>
#include <QUuid>
#include <QVBoxLayout>

namespace ListKit {

void send(QWidget *widget, QEvent::Type type, const QPoint &position, Qt::MouseButton button)
{
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(position), QPointF(widget->mapToGlobal(position)), type == QEvent::MouseMove ? Qt::NoButton : button,
                      buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

void click(QWidget *widget, const QPoint &position)
{
    send(widget, QEvent::MouseButtonPress, position);
    send(widget, QEvent::MouseButtonRelease, position);
}

void click(QWidget *widget) { click(widget, widget->rect().center()); }

void drag(QWidget *widget, const QPoint &from, const QPoint &to)
{
    send(widget, QEvent::MouseButtonPress, from);
    send(widget, QEvent::MouseMove, (from + to) / 2);
    send(widget, QEvent::MouseMove, to);
    send(widget, QEvent::MouseButtonRelease, to);
}

void keyClicks(QWidget *widget, const QString &text)
{
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &release);
    }
}

bool waitFor(const std::function<bool()> &condition)
{
    return TestWait::until(condition, 5000);
}

void tapRow(OVTableView *table, int section, int row)
{
    OVTableCell *cell = table->cellForRowAtIndexPath(OVIndexPath(section, row));
    ASSERT_NE(cell, nullptr) << "no row " << section << "." << row;
    // The press lands on the cell and goes on to the table, as a finger's would.
    click(cell);
}

QString savePicture(QWidget *widget, const QString &name)
{
    const QString folder = QDir::current().absoluteFilePath(QStringLiteral("listkit-screens"));
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    widget->grab().save(path);
    return path;
}

void ListKitTest::TearDown()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible())
            widget->close();
    }
    QCoreApplication::processEvents();
    UiTestHome::TearDown();
}

void ListKitTest::restartPreferences()
{
    TestAppHome::runResetHooks();
}

// Sample store.

QList<OVFolder *> SampleFolder::subFolders() const
{
    QList<OVFolder *> folders;
    for (OVManagedObject *object : managedObjectContext()->fetchObjectsForEntityName(
             QStringLiteral("Folder"), QStringLiteral("parentID == %@"), {folderID()}))
        folders.append(static_cast<SampleFolder *>(object));
    return folders;
}

QList<qint64> SampleFolder::countItemsInFolderRec() const
{
    OVManagedObjectContext *context = managedObjectContext();
    qint64 documents = 0, confirm = 0, confirmByDate = 0;
    const QList<OVFolder *> folders = subFolders();
    for (OVManagedObject *item : context->fetchObjectsForEntityName(QStringLiteral("Item"), QStringLiteral("folderID == %@"), {folderID()})) {
        ++documents;
        if (item->valueForKey(QStringLiteral("needsConfirmation")).toBool())
            ++confirm;
        if (item->valueForKey(QStringLiteral("confirmBy")).isValid())
            ++confirmByDate;
    }
    qint64 subfolders = folders.size();
    for (OVFolder *folder : folders) {
        const QList<qint64> below = folder->countItemsInFolderRec();
        documents += below.value(0);
        subfolders += below.value(1);
        confirm += below.value(2);
        confirmByDate += below.value(3);
    }
    return {documents, subfolders, confirm, confirmByDate};
}

SampleStore::SampleStore(const QString &path)
{
    using Type = OVAttributeDescription::Type;
    using Kind = OVRelationshipDescription::Kind;
    m_model = std::make_shared<OVManagedObjectModel>(QStringLiteral("1"));
    m_model->addEntity(QStringLiteral("Favorite"))
        .addAttribute(QStringLiteral("isFavorite"), Type::Number)
        .addAttribute(QStringLiteral("lastOpened"), Type::Date)
        .addAttribute(QStringLiteral("type"), Type::String)
        .addAttribute(QStringLiteral("ovUUID"), Type::String)
        .addRelationship(QStringLiteral("refEntity"), Kind::ToOne, QStringLiteral("Item"), QStringLiteral("favorite"));
    m_model->addEntity(QStringLiteral("Item"))
        .addAttribute(QStringLiteral("displayName"), Type::String)
        .addAttribute(QStringLiteral("fileName"), Type::String)
        .addAttribute(QStringLiteral("lastChange"), Type::Date)
        .addAttribute(QStringLiteral("folderID"), Type::String)
        .addAttribute(QStringLiteral("needsConfirmation"), Type::Boolean)
        .addAttribute(QStringLiteral("confirmBy"), Type::Date)
        .addRelationship(QStringLiteral("favorite"), Kind::ToOne, QStringLiteral("Favorite"), QStringLiteral("refEntity"));
    m_model->addEntity(QStringLiteral("Folder"))
        .addAttribute(QStringLiteral("folderID"), Type::String)
        .addAttribute(QStringLiteral("folderName"), Type::String)
        .addAttribute(QStringLiteral("parentID"), Type::String)
        .setFactory([]() { return new SampleFolder; });
    m_model->finalize();
    m_coordinator = std::make_shared<OVPersistentStoreCoordinator>(m_model);
    // Without a path the store has no file, and every save fails (a store that cannot be written).
    if (!path.isEmpty())
        m_coordinator->addSQLiteStore(path, OVPersistentStoreCoordinator::JournalMode::WAL, true);
    m_context = std::make_unique<OVManagedObjectContext>();
    m_context->setPersistentStoreCoordinator(m_coordinator);
}

SampleStore::~SampleStore() { m_context.reset(); }

OVManagedObject *SampleStore::addItem(const QString &displayName, const QString &fileName, const QString &folderID)
{
    OVManagedObject *item = m_context->insertNewObjectForEntityForName(QStringLiteral("Item"));
    item->setValueForKey(displayName, QStringLiteral("displayName"));
    item->setValueForKey(fileName, QStringLiteral("fileName"));
    item->setValueForKey(QDateTime(QDate(2026, 1, 1), QTime(8, 0), Qt::UTC), QStringLiteral("lastChange"));
    if (!folderID.isEmpty())
        item->setValueForKey(folderID, QStringLiteral("folderID"));
    // Every item is born with its favourite record, unmarked.
    OVManagedObject *favorite = m_context->insertNewObjectForEntityForName(QStringLiteral("Favorite"));
    favorite->setValueForKey(QStringLiteral("Item"), QStringLiteral("type"));
    favorite->setValueForKey(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), QStringLiteral("ovUUID"));
    item->setObjectForKey(favorite, QStringLiteral("favorite"));
    return item;
}

SampleFolder *SampleStore::addFolder(const QString &folderID, const QString &name, const QString &parentID)
{
    auto *folder = static_cast<SampleFolder *>(m_context->insertNewObjectForEntityForName(QStringLiteral("Folder")));
    folder->setValueForKey(folderID, QStringLiteral("folderID"));
    folder->setValueForKey(name, QStringLiteral("folderName"));
    if (!parentID.isEmpty())
        folder->setValueForKey(parentID, QStringLiteral("parentID"));
    return folder;
}

OVManagedObject *SampleStore::itemNamed(const QString &displayName) const
{
    const QList<OVManagedObject *> found =
        m_context->fetchObjectsForEntityName(QStringLiteral("Item"), QStringLiteral("displayName == %@"), {displayName});
    return found.value(0);
}

bool SampleStore::save() { return m_context->save(); }

std::unique_ptr<OVSortState> SampleSortController::defaultSortState() const
{
    std::unique_ptr<OVSortState> state = OVSortController::defaultSortState();
    state->setSortColumn(QStringLiteral("fileName"));
    state->setSortOrder(1);
    if (m_withViews)
        state->setViewColumn(QStringLiteral("List"));
    return state;
}

// Sample list screen.

class SampleListViewController::Source : public OVTableViewDataSource, public OVTableViewDelegate
{
public:
    explicit Source(SampleListViewController *owner) : m_owner(owner) {}
    int numberOfSectionsInTableView(OVTableView *) override { return int(m_owner->m_controller->sections().size()); }
    int numberOfRowsInSection(OVTableView *, int section) override
    {
        return m_owner->m_controller->sections().value(section).numberOfObjects();
    }
    OVTableCell *cellForRowAtIndexPath(OVTableView *, const OVIndexPath &indexPath) override
    {
        OVManagedObject *item = m_owner->m_controller->objectAtIndexPath(indexPath);
        auto *cell = new OVTableViewCell(QStringLiteral("DocumentCell"));
        cell->setCellEntityObject(item);
        cell->setDelegate(m_owner);
        cell->setText(item->valueForKey(QStringLiteral("displayName")).toString());
        cell->detailTextLabel()->setText(item->valueForKey(QStringLiteral("fileName")).toString());
        cell->detailTextLabel()->show();
        cell->setImage(OVKitIcons::iconImageWithName(QStringLiteral("doc.text")));
        if (OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme()) {
            theme->customizeLabel(cell->textLabel());
            theme->customizeLabel(cell->detailTextLabel());
            cell->setBackgroundColor(theme->colorForName(QStringLiteral("tableDocumentItemColor")));
            cell->setSelectedBackgroundColor(theme->colorForName(QStringLiteral("tableDocumentSelectedItemColor")));
            cell->setSeparatorColor(theme->colorForName(QStringLiteral("tableDocumentSeperatorColor")));
        }
        cell->updateCell();
        return cell;
    }
    // The row's trailing actions: delete the document, or everything else its menu offers.
    OVTableViewRowActionList editActionsForRowAtIndexPath(OVTableView *table, const OVIndexPath &indexPath) override
    {
        auto remove = OVTableViewRowAction::rowActionWithStyle(
            OVTableViewRowAction::StyleDestructive, QStringLiteral("Delete"), [this](OVTableViewRowAction *, const OVIndexPath &row) {
                if (OVManagedObject *item = m_owner->m_controller->objectAtIndexPath(row)) {
                    m_owner->m_controller->managedObjectContext()->deleteObject(item);
                    m_owner->m_controller->managedObjectContext()->save();
                }
            });
        remove->setIdentifier(QStringLiteral("DeleteAction"));
        auto more = OVTableViewRowAction::rowActionWithStyle(
            OVTableViewRowAction::StyleNormal, QStringLiteral("More"), [this, table](OVTableViewRowAction *, const OVIndexPath &row) {
                if (auto *cell = qobject_cast<OVTableViewCell *>(table->cellForRowAtIndexPath(row)))
                    m_owner->executeLongPressForCell(cell);
            });
        more->setIdentifier(QStringLiteral("MoreAction"));
        Q_UNUSED(indexPath);
        return {remove, more};
    }

private:
    SampleListViewController *m_owner;
};

SampleListViewController::SampleListViewController(OVManagedObjectContext *context, OVSortController *sortController, QWidget *parent)
    : QWidget(parent)
    , m_source(std::make_unique<Source>(this))
    , m_sortController(sortController)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_folderHeader = new OVSectionHeaderView(QRect(0, 0, 320, 50), QStringLiteral("Operations Manual"), 0, true, nullptr, this);
    m_folderHeader->setFixedHeight(50);
    layout->addWidget(m_folderHeader);
    m_tableView = new OVTableView(this);
    m_tableView->setObjectName(QStringLiteral("documentTable"));
    m_tableView->setDataSource(m_source.get());
    m_tableView->setDelegate(m_source.get());
    layout->addWidget(m_tableView, 1);
    OVFetchRequest request(QStringLiteral("Item"));
    m_controller = std::make_unique<OVFetchedResultsController>(request, context);
    QObject::connect(m_controller.get(), &OVFetchedResultsController::contentChanged, this, [this]() { m_tableView->reloadData(); });
    reload();
    if (OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme())
        theme->customizeTableView(m_tableView, OVUITheme::TableStyleDocument);
}

SampleListViewController::~SampleListViewController()
{
    m_tableView->setDataSource(nullptr);
    m_tableView->setDelegate(nullptr);
}

void SampleListViewController::reload()
{
    OVSortState *state = m_sortController->sortState();
    OVFetchRequest request(QStringLiteral("Item"));
    request.setSortDescriptors({OVSortDescriptor(state->sortColumn(), state->ascending())});
    m_controller->setFetchRequest(request);
    m_controller->performFetch();
    m_tableView->reloadData();
}

QStringList SampleListViewController::shownTitles() const
{
    QStringList titles;
    for (OVTableCell *cell : m_tableView->visibleCells())
        titles << cell->text();
    return titles;
}

void SampleListViewController::sortDidChange(const QString &sortColumn, uint sortOrder, const QString &viewColumn)
{
    OVSortState *state = m_sortController->sortState();
    state->setSortColumn(sortColumn);
    state->setSortOrder(sortOrder);
    state->setViewColumn(viewColumn);
    reload();
}

void SampleListViewController::executeLongPressForCell(OVTableViewCell *cell)
{
    m_menuHandler = std::make_unique<OVContextMenuDefaultHandler>();
    m_menuHandler->setMenuHandlerDelegate(this);
    m_contextMenu = OVContextMenuController::contextMenuWithMenuHandler(m_menuHandler.get(), cell);
    m_contextMenu->showContextMenuWithPresenter(this);
}

void SampleListViewController::willCloseContextMenu(OVContextMenu *) { ++willCloseCount; }

// Sample filter sheet.

void SampleFilterViewController::layoutTableView() { bodyView()->layout()->addWidget(tableView()); }

void SampleFilterViewController::loadSortOptions() { setSortArray(sortController()->sortColumNames()); }

OVTableCell *SampleFilterViewController::filterCell(OVTableView *table, const OVIndexPath &indexPath)
{
    OVSortState *state = sortController()->sortState();
    const bool chosen = sortController()->indexForSortColumn(state->sortColumn()) == indexPath.row;
    OVTableCell *row = OVFilterViewController::filterCell(table, indexPath);
    if (auto *rowCell = qobject_cast<OVFilterCellView *>(row); rowCell && chosen) {
        rowCell->setAscending(state->ascending());
        rowCell->setSelected(true, false);
        rowCell->setCheckmarkImage(OVKitIcons::iconImageWithName(QStringLiteral("checkmark.circle.fill")));
        rowCell->setSortDirectionImage(OVKitIcons::iconImageWithName(state->ascending() ? QStringLiteral("ascendingIcon")
                                                                                        : QStringLiteral("descendingIcon")));
    }
    return row;
}

void SampleFilterViewController::didSelectFilterRow(const OVIndexPath &indexPath)
{
    OVSortState *state = sortController()->sortState();
    const QString column = sortController()->sortColums().value(indexPath.row);
    if (column.isEmpty())
        return;
    if (column == state->sortColumn())
        state->setSortOrder(state->sortOrder() == 2 ? 1 : 2);
    else
        state->setSortColumn(column);
    tableView()->reloadData();
    if (sortObserver())
        sortObserver()->sortDidChange(state->sortColumn(), state->sortOrder(), state->viewColumn());
}

}
