#pragma once

#include "platform/store/OVFetchedResultsControllerDelegate.h"
#include "platform/store/OVIndexPath.h"
#include "ui/OVFetchedList.h"
#include "ui/OVTableViewDataSource.h"
#include "ui/OVTableViewDelegate.h"

#include <QPointer>
#include <QWidget>

class DeploymentItem;
class OVClockTimer;
class OVFetchedResultsController;
class OVManagedObjectContext;
class OVPopoverContentViewController;
class OVPullSynchronization;
class OVRefreshControl;
class OVTableView;
class OVTableViewCell;
class OVUTCTimeView;
class QAction;
class QHBoxLayout;
class QLabel;
class QToolBar;
class QVBoxLayout;

// The applications tab: the catalogue entries in sections (app links, policies, in-house and
// recommended apps, installed items), each section titled with its count. A tap opens the entry's
// link; for anything but a plain link the screen asks a second later whether the installation
// worked and files the entry as installed or back in its own section. Pulling the list down
// synchronises the catalogue alone, after a login when signed out. The title shows a linked crew
// device. Main thread only.
class ApplicationViewController : public QWidget,
                                  public OVTableViewDataSource,
                                  public OVTableViewDelegate,
                                  public OVFetchedResultsControllerDelegate
{
    Q_OBJECT
public:
    static constexpr int installationQuestionDelayMs = 1000;

    explicit ApplicationViewController(QWidget *parent = nullptr);
    ~ApplicationViewController() override;

    bool isStandaloneMode() const { return m_standalone; }
    void setStandaloneMode(bool standalone) { m_standalone = standalone; }

    OVFetchedResultsController *fetchedResultsController();
    OVManagedObjectContext *managedObjectContext() const { return m_list.context(); }
    OVTableView *tableView() const { return m_tableView; }
    QToolBar *navigationBar() const { return m_navigationBar; }
    QLabel *titleLabel() const { return m_titleLabel; }
    // The connected title view while a crew device is linked, else null.
    QWidget *titleView() const { return m_titleView; }
    QLabel *tableHeaderLabel() const { return m_tableHeaderLabel; }
    // Says what the list holds while the catalogue is empty.
    QLabel *emptyLabel() const { return m_emptyLabel; }
    QAction *utcTimeButton() const { return m_utcTimeButton; }
    OVUTCTimeView *utcTimeView() const { return m_utcTimeView; }
    QAction *brightnessButton() const { return m_brightnessButton; }
    QAction *favoritesButton() const { return m_favoritesButton; }
    OVRefreshControl *refreshControl() const { return m_refresh; }

    // The title of a section code; a code outside the table shows itself.
    static QString titleForSectionCode(const QString &code);
    // The image for an entry: its icon file through "fileIconsMapping.plist", else by section.
    static QPixmap imageForIconFile(const QString &iconFile);
    static QPixmap defaultImageForSection(const QString &code);

    void updateTitleView();
    void updateColorScheme();
    void showAlertForDeploymentItem(DeploymentItem *item);
    void showBrightnessPopover();
    void showFavoritesPopover();
    void dismissPopover();

    // Table.
    int numberOfSectionsInTableView(OVTableView *tableView) override;
    int numberOfRowsInSection(OVTableView *tableView, int section) override;
    OVTableCell *cellForRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath) override;
    QString titleForHeaderInSection(OVTableView *tableView, int section) override;
    QWidget *viewForHeaderInSection(OVTableView *tableView, int section) override;
    int heightForRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath) override;
    void didSelectRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath) override;

    // Store changes.
    void controllerDidChangeContent(OVFetchedResultsController *controller) override;
    void updateEmptyLabel();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void viewDidLoad();
    void viewWillAppear();
    DeploymentItem *itemAtIndexPath(const OVIndexPath &indexPath);
    void answerInstallation(DeploymentItem *item, bool installed);
    void showPopover(OVPopoverContentViewController *popover, QAction *item);

    bool m_standalone = false;
    bool m_viewLoaded = false;
    OVFetchedList m_list;
    OVPullSynchronization *m_pull = nullptr;
    QVBoxLayout *m_layout = nullptr;
    QToolBar *m_navigationBar = nullptr;
    QWidget *m_titleHost = nullptr;
    QHBoxLayout *m_titleHostLayout = nullptr;
    QLabel *m_titleLabel = nullptr;
    QPointer<QWidget> m_titleView;
    QLabel *m_tableHeaderLabel = nullptr;
    QLabel *m_emptyLabel = nullptr;
    OVTableView *m_tableView = nullptr;
    OVRefreshControl *m_refresh = nullptr;
    OVUTCTimeView *m_utcTimeView = nullptr;
    QAction *m_utcTimeButton = nullptr;
    QAction *m_brightnessButton = nullptr;
    QAction *m_favoritesButton = nullptr;
    QPointer<OVPopoverContentViewController> m_popover;
    DeploymentItem *m_selectedDeploymentItem = nullptr;
    OVIndexPath m_selectedIndexPath;
    OVClockTimer *m_questionTimer = nullptr;
};
