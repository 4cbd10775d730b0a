#pragma once

#include "briefings/OVBriefingScreenProtocols.h"
#include "briefings/screens/OVBriefingSplitViewController.h"
#include "model/BriefingState.h"
#include "platform/store/OVFetchedResultsControllerDelegate.h"
#include "ui/OVMenuItem.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class Briefing;
class OVError;
class OVActivityIndicatorView;
class OVBriefingSynchronizerUpload;
class QAction;
class OVFetchedResultsController;
class OVOperationQueue;
class QListWidget;
class QListWidgetItem;

// The briefings of the device, grouped as the states order them (active, recent, finalised,
// closed copies, archived), newest departure first; copies merged into another briefing are not
// listed. A tap opens the briefing: its package unpacked when it is not yet, its sections made
// from its definition when it has none, then the briefing screen (sections and page) pushed on
// the tab's navigation stack. The list carries out what the pages ask of it: activation and
// finalisation, each after the crew's confirmation. A row's secondary click offers the actions
// the hand-over screens install (they live above this folder). Main thread only.
class BriefingListViewController : public QWidget, public OVFetchedResultsControllerDelegate, public OVBriefingActionManagerProtocol
{
    Q_OBJECT
public:
    explicit BriefingListViewController(QWidget *parent = nullptr);
    ~BriefingListViewController() override;

    QListWidget *tableView() const { return m_tableView; }
    // The briefing of a row; null for a group's title.
    Briefing *briefingForItem(const QListWidgetItem *item) const;
    QListWidgetItem *itemForBriefing(const Briefing *briefing) const;

    // Unpacks and prepares the briefing and pushes its screen; false (the crew told why) when it
    // cannot be opened.
    bool openBriefing(Briefing *briefing);
    OVBriefingSplitViewController *openedBriefingScreen() const { return m_opened; }

    // Archives the briefing's working folder and sends it to a first-generation server for
    // troubleshooting; the crew is told the result. False (and told why) when it cannot start.
    bool uploadBriefing(Briefing *briefing);
    // Whether the row offers the troubleshooting upload: a first-generation server and a stored
    // briefing.
    static bool canUploadBriefingForTroubleshooting(const Briefing *briefing);

    void activateMasterBriefing(Briefing *briefing, Completion completion) override;
    void activateSecondaryBriefing(Briefing *briefing, Completion completion) override;
    void finalizeBriefing(Briefing *briefing, Completion completion) override;

    // The row actions of the hand-over screens, which live above this folder: "Copy data from other
    // OFP version" and "Transfer active briefing to other device" (the latter only while the store
    // is enabled). The app core installs them.
    struct Hooks
    {
        std::function<OVMenuItemList(Briefing *briefing)> menuItems;
        std::function<void(const OVMenuItem &item, Briefing *briefing, QWidget *from)> perform;
        // An activation was saved: the hand-over sends the briefing to the connected peers.
        std::function<void(Briefing *briefing)> briefingActivated;
        // The hand-over's bar items of an opened briefing's screen (device connection, store
        // peers, connected peer), made with the screen as their parent.
        std::function<QList<QAction *>(QWidget *screen)> barItems;
    };
    static void setHooks(Hooks hooks);
    // The hand-over's bar items for a briefing screen's bar (the tab's list or an opened
    // briefing), parented to the screen; none when no hook is installed.
    static QList<QAction *> handOverBarItems(QWidget *screen);

    // The row's actions in the order the menu shows them (titles; the hand-over's follow).
    QStringList rowActionTitles(Briefing *briefing) const;

    void reloadData();
    void controllerDidChangeContent(OVFetchedResultsController *controller) override;

    // What is said of a briefing under its name: flight, departure (UTC) and state word, each
    // only when there is one.
    static QStringList detailsOfBriefing(const Briefing *briefing);
    // A row's text: the name, the departure (UTC), then the flight and the state word.
    static QString rowTextOfBriefing(const Briefing *briefing);

    // The briefing screens' lists in the theme's colours (also after a theme change).
    static void customizeListAppearance(QListWidget *list);

Q_SIGNALS:
    void briefingsReloaded();

private:
    static QString departureTextOfBriefing(const Briefing *briefing);
    void activate(Briefing *briefing, const QString &title, BriefingState state, Completion completion);
    void informServerOfActivation(Briefing *briefing);
    void signThenFinalize(Briefing *briefing, Completion completion);
    // sentUnsigned: signing was asked for, but the crew chose to send without a certificate.
    void finalizeAndUpload(Briefing *briefing, Completion completion, bool sentUnsigned = false);
    void showValidationFailure(const std::optional<OVError> &error, const QString &validationSection);
    void updateOpenedBriefingActions();
    void showRowMenu(QListWidgetItem *item, const QPoint &globalPosition);
    void customizeAppearance();

    std::unique_ptr<OVFetchedResultsController> m_fetched;
    QListWidget *m_tableView = nullptr;
    QPointer<OVBriefingSplitViewController> m_opened;
    std::shared_ptr<OVOperationQueue> m_uploads;
    std::unique_ptr<OVBriefingSynchronizerUpload> m_activationUpload;
    std::unique_ptr<OVActivityIndicatorView> m_uploadOverlay;
};
