#pragma once

#include "model/OVFolder.h"
#include "platform/foundation/OVClock.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/foundation/OVUserDefaults.h"
#include "platform/store/OVFetchedResultsController.h"
#include "platform/store/OVManagedObject.h"
#include "platform/store/OVManagedObjectContext.h"
#include "platform/store/OVManagedObjectModel.h"
#include "platform/store/OVPersistentStoreCoordinator.h"
#include "preferences/OVPreferences.h"
#include "ui/OVAppearance.h"
#include "ui/OVContextMenuController.h"
#include "ui/OVContextMenuDefaultHandler.h"
#include "ui/OVContextMenuDefaultHandlerDelegate.h"
#include "ui/OVCustomSplitViewController.h"
#include "ui/OVFilterViewController.h"
#include "ui/OVScreen.h"
#include "ui/OVSectionHeaderView.h"
#include "ui/OVSectionHeaderViewDelegate.h"
#include "ui/OVSortController.h"
#include "ui/OVSortObserver.h"
#include "ui/OVTableViewCellDelegate.h"
#include "ui/OVThemeManager.h"
#include "ui/UiTestHome.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QTimeZone>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

class OVTableView;
class OVTableCell;

namespace ListKit {

// Presses and releases like a person's, delivered through the application.
void send(QWidget *widget, QEvent::Type type, const QPoint &position, Qt::MouseButton button = Qt::LeftButton);
void click(QWidget *widget, const QPoint &position);
void click(QWidget *widget);
void drag(QWidget *widget, const QPoint &from, const QPoint &to);
// Types the text into the focused widget, key by key.
void keyClicks(QWidget *widget, const QString &text);
// Runs the event loop until the condition holds or five seconds pass.
bool waitFor(const std::function<bool()> &condition);
// Taps the row of a table as a person would.
void tapRow(OVTableView *table, int section, int row);
// Saves a grab of the widget under the build folder for a person to look at.
QString savePicture(QWidget *widget, const QString &name);

// A fresh app home for every test, as for the theme tests; windows a test left open are closed
// before the home goes.
class ListKitTest : public UiTestHome
{
protected:
    void TearDown() override;
    // Drops the settings objects so the next reads come from the file, as after a restart.
    static void restartPreferences();
    static OVThemeManager *themes() { return OVThemeManager::sharedThemeManager(); }
};

// A folder of the sample store: counts the sample documents filed under its id.
class SampleFolder : public OVManagedObject, public OVFolder
{
public:
    QString folderID() const override { return stringValue(QStringLiteral("folderID")); }
    QString folderName() const override { return stringValue(QStringLiteral("folderName")); }
    QList<OVFolder *> subFolders() const override;
    QList<qint64> countItemsInFolderRec() const override;
};

// The sample store: documents ("Item": displayName, fileName, lastChange, folderID) each with
// its favourite record ("Favorite"), and folders, in a real SQLite file.
class SampleStore
{
public:
    explicit SampleStore(const QString &path);
    ~SampleStore();
    OVManagedObjectContext *context() const { return m_context.get(); }
    OVManagedObject *addItem(const QString &displayName, const QString &fileName, const QString &folderID = QString());
    SampleFolder *addFolder(const QString &folderID, const QString &name, const QString &parentID = QString());
    OVManagedObject *itemNamed(const QString &displayName) const;
    bool save();

private:
    std::shared_ptr<OVManagedObjectModel> m_model;
    std::shared_ptr<OVPersistentStoreCoordinator> m_coordinator;
    std::unique_ptr<OVManagedObjectContext> m_context;
};

// The sort controller of the sample documents: by name or file name, as a list or a grid.
class SampleSortController : public OVSortController
{
public:
    SampleSortController() { setTitle(QStringLiteral("Sort Documents by")); }
    QStringList sortColums() const override { return {QStringLiteral("displayName"), QStringLiteral("fileName"), QStringLiteral("lastChange")}; }
    QStringList sortColumNames() const override { return {QStringLiteral("Name"), QStringLiteral("File name"), QStringLiteral("Last change")}; }
    QString keyForPersistingSortState() const override { return QStringLiteral("documentationSortState"); }
    std::unique_ptr<OVSortState> defaultSortState() const override;
    QStringList viewColums() const override { return m_withViews ? QStringList{QStringLiteral("List"), QStringLiteral("Grid")} : QStringList(); }
    QStringList viewColumNames() const override { return m_withViews ? QStringList{QStringLiteral("List"), QStringLiteral("Grid")} : QStringList(); }
    bool m_withViews = true;
};

// A module list screen built from the kit: a table of the store's documents in the order the
// sort controller's state gives, a folder header, and long-press context menus.
class SampleListViewController : public QWidget, public OVSortObserver, public OVTableViewCellDelegate,
                                 public OVContextMenuDefaultHandlerDelegate
{
public:
    SampleListViewController(OVManagedObjectContext *context, OVSortController *sortController, QWidget *parent = nullptr);
    ~SampleListViewController() override;

    OVTableView *tableView() const { return m_tableView; }
    OVSectionHeaderView *folderHeader() const { return m_folderHeader; }
    OVFetchedResultsController *fetchedResultsController() const { return m_controller.get(); }
    QStringList shownTitles() const;
    void reload();

    void sortDidChange(const QString &sortColumn, uint sortOrder, const QString &viewColumn) override;
    void executeLongPressForCell(OVTableViewCell *cell) override;
    void willCloseContextMenu(OVContextMenu *contextMenu) override;

    OVContextMenuController *contextMenu() const { return m_contextMenu.get(); }
    OVContextMenuDefaultHandler *menuHandler() const { return m_menuHandler.get(); }
    int willCloseCount = 0;

private:
    class Source;
    std::unique_ptr<Source> m_source;
    OVSortController *m_sortController = nullptr;
    OVTableView *m_tableView = nullptr;
    OVSectionHeaderView *m_folderHeader = nullptr;
    std::unique_ptr<OVFetchedResultsController> m_controller;
    std::unique_ptr<OVContextMenuDefaultHandler> m_menuHandler;
    std::unique_ptr<OVContextMenuController> m_contextMenu;
};

// The documentation's filter sheet in small: one row per sort column; choosing the sorted
// column again turns the order round.
class SampleFilterViewController : public OVFilterViewController
{
public:
    using OVFilterViewController::OVFilterViewController;
    void layoutTableView() override;
    void loadSortOptions() override;
    OVTableCell *filterCell(OVTableView *tableView, const OVIndexPath &indexPath) override;
    void didSelectFilterRow(const OVIndexPath &indexPath) override;
};

// A two-pane screen whose main screen is 1024 points wide, as on the tablet.
class TabletSplitViewController : public OVCustomSplitViewController
{
public:
    using OVCustomSplitViewController::OVCustomSplitViewController;

protected:
    qint64 mainScreenWidth() const override { return 1024; }
};

}
