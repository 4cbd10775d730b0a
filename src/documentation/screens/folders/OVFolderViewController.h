#pragma once

#include "documentation/OVDocumentManager.h"
#include "documentation/screens/OVDocumentPaneScreen.h"
#include "platform/store/OVFetchedResultsControllerDelegate.h"
#include "ui/OVAppliedLook.h"
#include "ui/OVSectionHeaderViewDelegate.h"
#include "ui/OVTableViewDataSource.h"
#include "ui/OVTableViewDelegate.h"
#include "ui/SectionInfo.h"

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>
#include <limits>
#include <memory>

class Document;
class Folder;
class OVDocumentViewControllerConfigurator;
class OVFetchedResultsController;
class OVManagedObjectContext;
class OVNavigationController;
class OVPredicate;
class OVTableView;

// One screen of a document module's folder browser, the contents pane of its split screen. The
// root screen lists the module's top-level folders as sections whose rows are their visible
// subfolders; a subfolder with subfolders of its own pushes a screen for it onto the pane's
// navigation stack. Its one output is the document manager's active folder, set by a tap; it also
// follows that folder, so a folder chosen elsewhere (a link, "Open containing folder") is opened
// in the tree: one level deeper pushes, anything else rebuilds the stack without animation, one
// level up pops to the screen showing it. The notices and memo modules see only their trees,
// the others never see them. Walks over names and parents stop at Folder::maxFolderDepth and
// never visit a folder twice. Main thread.
class OVFolderViewController : public QWidget,
                               public OVDocumentPaneScreen,
                               public OVTableViewDataSource,
                               public OVTableViewDelegate,
                               public OVSectionHeaderViewDelegate,
                               public OVFetchedResultsControllerDelegate
{
    Q_OBJECT
public:
    static constexpr qint64 notFound = std::numeric_limits<qint64>::max();

    explicit OVFolderViewController(QWidget *parent = nullptr);
    ~OVFolderViewController() override;


    QWidget *paneWidget() override { return this; }
    void setDocumentManager(OVDocumentManager *documentManager) override;
    void setConfigurator(const std::shared_ptr<OVDocumentViewControllerConfigurator> &configurator) override;
    OVDocumentManager *documentManager() const { return m_documentManager; }
    const std::shared_ptr<OVDocumentViewControllerConfigurator> &documentViewControllerConfigurator() const { return m_configurator; }

    Folder *currentFolder() const { return m_currentFolder; }
    OVTableView *tableView() const { return m_tableView; }
    qint64 openSectionIndex() const { return m_openSectionIndex; }
    const QList<std::shared_ptr<SectionInfo>> &sectionInfoArray() const { return m_sectionInfoArray; }
    QString title() const { return m_title; }
    // The sections' folders, in display order.
    QList<Folder *> sectionFolders();

    OVPredicate fetchPredicate() const;
    void openFolder(Folder *folder);
    void openFolderForTotalFolderPath(Folder *folder);
    static QStringList resourceComponentsOfFolder(Folder *folder);
    void openFolderPathArray(const QList<Folder *> &path);
    void openContainingFolderForDocument(Document *document);
    OVFolderViewController *folderViewControllerForFolder(Folder *folder);
    void openSectionAtIndex(int section, bool animated);
    void closeSectionAtIndex(int section, bool animated);
    void openSingleRootFolder();
    static QList<Folder *> subfoldersForFolder(Folder *folder);
    void refreshCurrentFolder();
    void updateColorScheme();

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
    void sectionHeaderViewDidTapDisclosure(OVSectionHeaderView *sectionHeaderView, int sectionIndex) override;
    void sectionHeaderViewDidOpenSectionIndex(int section);
    void sectionHeaderViewDidCloseSectionIndex(int section);
    // Store.
    void controllerWillChangeContent(OVFetchedResultsController *controller) override;
    void controllerDidChangeSection(OVFetchedResultsController *controller, const OVFetchedResultsSectionInfo &section, int sectionIndex,
                                    ChangeType type) override;
    void controllerDidChangeContent(OVFetchedResultsController *controller) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    OVFetchedResultsController *fetchedResultsController();
    void ensureSectionInfo();
    QList<Folder *> cachedSubfolders(Folder *folder);
    OVNavigationController *navigationController() const;
    int stackDepth() const;
    void openSectionsInPath(const QList<Folder *> &path);
    void rebuildStack(const QList<Folder *> &path);
    void setActiveFolder(Folder *folder);
    void updateTitle();
    void observeManager();

    std::shared_ptr<OVDocumentViewControllerConfigurator> m_configurator;
    QPointer<OVDocumentManager> m_documentManager;
    QList<QMetaObject::Connection> m_managerConnections;
    OVTableView *m_tableView = nullptr;
    std::unique_ptr<OVFetchedResultsController> m_fetchedResultsController;
    QList<std::shared_ptr<SectionInfo>> m_sectionInfoArray;
    QHash<QString, QList<Folder *>> m_subfoldersCache;
    Folder *m_currentFolder = nullptr;
    QString m_currentFolderID;
    qint64 m_openSectionIndex = notFound;
    std::optional<OVIndexPath> m_openIndexPath;
    bool m_openFolderIsAlreadySelected = false;
    bool m_sectionsChanged = false;
    // The arrow folded a lone top-level folder: it stays folded until the folders change.
    bool m_loneRootFolded = false;
    QString m_title;
    // The look the rows were last made in: a screen shown again in it shows them already.
    OVAppliedLook m_appliedLook;
    int m_colorObserverToken = 0;
    int m_confirmObserverToken = 0;
};
