#pragma once

#include "platform/store/OVFetchedResultsControllerDelegate.h"
#include "ui/OVFetchedList.h"
#include "ui/OVTableViewDataSource.h"
#include "ui/OVTableViewDelegate.h"

#include <QWidget>

class OVCustomSplitViewControllerProtocol;
class OVFetchedResultsController;
class OVTableView;
class QToolBar;

// The folder pane of the web-links split view: one row per category of the stored links, in the
// order of their raw names. A tap makes the folder current ("currentWeblinkFolder"), which the
// grouped list follows; the current folder's row stays selected. The first start with links
// stores the first folder. Follows synchronisations and the theme. Main thread.
class WebLinkFolderViewController : public QWidget,
                                    public OVTableViewDataSource,
                                    public OVTableViewDelegate,
                                    public OVFetchedResultsControllerDelegate
{
    Q_OBJECT
public:
    explicit WebLinkFolderViewController(QWidget *parent = nullptr);
    ~WebLinkFolderViewController() override;

    void setSplitViewControllerDelegate(OVCustomSplitViewControllerProtocol *splitView) { m_splitView = splitView; }
    OVTableView *tableView() const { return m_tableView; }
    OVFetchedResultsController *fetchedResultsController();
    void resetFetchedResultsController();
    QStringList folderNames();
    void selectFirstFolderIfNeeded();
    void selectCurrentFolderRow();
    void updateColorScheme();
    void reload();
    // In a narrow, tall window the pane takes the full width and its bar carries the split view's
    // button that brings the list back; otherwise it has no bar.
    void configureRightBarButton(bool compactWidthRegularHeight);
    QToolBar *navigationBar() const { return m_navigationBar; }

    int numberOfRowsInSection(OVTableView *tableView, int section) override;
    OVTableCell *cellForRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath) override;
    int heightForRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath) override;
    void didSelectRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath) override;
    void controllerDidChangeContent(OVFetchedResultsController *controller) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    OVCustomSplitViewControllerProtocol *m_splitView = nullptr;
    OVFetchedList m_list;
    OVTableView *m_tableView = nullptr;
    QToolBar *m_navigationBar = nullptr;
    bool m_viewLoaded = false;
};
