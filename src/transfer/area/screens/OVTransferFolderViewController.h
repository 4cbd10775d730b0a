#pragma once

#include "transfer/area/OVFolderManager.h"
#include "ui/OVSectionHeaderViewDelegate.h"
#include "ui/OVTableViewDataSource.h"
#include "ui/OVTableViewDelegate.h"
#include "ui/SectionInfo.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <limits>
#include <memory>
#include <optional>

class OVCustomSplitViewControllerProtocol;
class OVNavigationController;
class OVTableView;

// The transfer area's folder tree, the left pane of its split view. At the top level (its
// root folder is the tree's root) every sub-folder of the root is a section that opens to show
// its own sub-folders while it or one of them is active; a deeper level is a pushed screen with
// one open section. Choosing a folder makes it the folder manager's active folder, which the file
// list shows. It follows the manager's re-read folders: a re-read of its own folder rebuilds it
// and pops what is pushed above it. Main thread.
class OVTransferFolderViewController : public QWidget,
                                       public OVTableViewDataSource,
                                       public OVTableViewDelegate,
                                       public OVSectionHeaderViewDelegate
{
    Q_OBJECT
public:
    static constexpr qint64 noSection = std::numeric_limits<qint64>::max();

    explicit OVTransferFolderViewController(QWidget *parent = nullptr);
    ~OVTransferFolderViewController() override;

    OVFolderManager *folderManager() const { return m_folderManager; }
    void setFolderManager(OVFolderManager *folderManager);
    OVCustomSplitViewControllerProtocol *splitViewControllerDelegate() const { return m_splitViewControllerDelegate; }
    void setSplitViewControllerDelegate(OVCustomSplitViewControllerProtocol *delegate) { m_splitViewControllerDelegate = delegate; }

    OVFolderTransferPtr rootFolder() const { return m_rootFolder; }
    bool isNestedMode() const { return m_rootFolder && m_rootFolder->parentFolderNode() != nullptr; }
    qint64 openSectionIndex() const { return m_openSectionIndex; }
    std::optional<OVIndexPath> openIndexPath() const { return m_openIndexPath; }
    OVTableView *tableView() const { return m_tableView; }
    QString title() const { return m_title; }
    // The sections' folders, in display order.
    QList<OVFolderTransferPtr> sectionFolders();
    QList<std::shared_ptr<SectionInfo>> sectionInfoArray();
    // The folders of a section's rows, in display order.
    QList<OVFolderTransferPtr> rowFolders(int section);

    void loadViewIfNeeded();
    void openFolder(const OVFolderTransferPtr &folder);
    virtual OVTransferFolderViewController *nextFolderViewController();
    void openSectionAtIndex(int section);
    void closeSectionAtIndex(int section);
    void updateToolBar();
    void updateViewTheme();

    // Table.
    int numberOfSectionsInTableView(OVTableView *tableView) override;
    int numberOfRowsInSection(OVTableView *tableView, int section) override;
    OVTableCell *cellForRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath) override;
    void didSelectRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath) override;
    QWidget *viewForHeaderInSection(OVTableView *tableView, int section) override;
    int heightForHeaderInSection(OVTableView *tableView, int section) override;
    void willDisplayHeaderView(OVTableView *tableView, QWidget *view, int section) override;
    int heightForRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath) override;
    // Header.
    void sectionHeaderView(OVSectionHeaderView *sectionHeaderView, int sectionIndex) override;
    void sectionHeaderViewDidOpenSectionIndex(int section);
    void sectionHeaderViewDidCloseSectionIndex(int section);

protected:
    // A section header is chosen by a click anywhere on it (its name included), a double click
    // (once) or Return, Enter or Space while it has the focus, as by its folder button.
    bool eventFilter(QObject *watched, QEvent *event) override;
    virtual void viewDidLoad();
    virtual void activeFolderDidChange();
    virtual void lastModifiedFolderDidChange(const OVFolderTransferPtr &folder);
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;
    OVNavigationController *navigationController() const;
    bool isTopOfNavigationStack() const;
    // Compact width and regular height (the split view shows one pane at a time).
    bool isCompactLayout() const;
    bool hasScreensAbove() const;
    void popBackToThis();
    void setTitle(const QString &title);
    void rebuildSections();
    void reloadTable();

private:
    static QList<OVFolderTransferPtr> sortedByName(QList<OVFolderTransferPtr> folders);
    static bool sameFolder(const OVFolderTransferPtr &a, const OVFolderTransferPtr &b);
    bool sectionShowsRows(int section) const;
    void observeFolderManager();

    QPointer<OVFolderManager> m_folderManager;
    QList<QMetaObject::Connection> m_managerConnections;
    OVCustomSplitViewControllerProtocol *m_splitViewControllerDelegate = nullptr;
    OVFolderTransferPtr m_rootFolder;
    OVTableView *m_tableView = nullptr;
    QList<OVFolderTransferPtr> m_sectionFolders;
    QList<std::shared_ptr<SectionInfo>> m_sectionInfoArray;
    bool m_sectionsBuilt = false;
    qint64 m_openSectionIndex = noSection;
    std::optional<OVIndexPath> m_openIndexPath;
    QString m_title;
    bool m_viewLoaded = false;
    bool m_wasInStack = false;
};
