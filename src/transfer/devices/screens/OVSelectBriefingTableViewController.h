#pragma once

#include "platform/store/OVFetchedResultsControllerDelegate.h"
#include "model/BriefingDescription.h"
#include "platform/store/OVPredicate.h"
#include "platform/store/OVStoredObjectRef.h"
#include "ui/OVNavigationController.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <memory>

class Briefing;
class OVFetchedResultsController;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QToolButton;

// A list of the versions of one briefing, to pick one: section 0 is a summary line (the
// description's name), section 1 one row per fetched briefing (its name and package date),
// kept current by a fetched-results controller. Subclasses give the title, the bar buttons, the
// predicate and what a picked row does. viewDidLoad builds the list; showFrom wraps the screen
// in a navigation stack shown as a form sheet. Main thread only.
class OVSelectBriefingTableViewController : public QWidget, public OVFetchedResultsControllerDelegate
{
    Q_OBJECT
public:
    explicit OVSelectBriefingTableViewController(QWidget *parent = nullptr);
    ~OVSelectBriefingTableViewController() override;

    // Held by identity: null once the description is gone (a synchronisation, a sign-out).
    BriefingDescription *briefingDescription() const { return m_briefingDescription.get(); }
    void setBriefingDescription(BriefingDescription *description) { m_briefingDescription = OVStoredObjectRef<BriefingDescription>(description); }
    QObject *delegate() const { return m_delegate; }
    void setDelegate(QObject *delegate) { m_delegate = delegate; }
    QToolButton *doneButton() const { return m_doneButton; }
    QListWidget *tableView() const { return m_tableView; }
    OVFetchedResultsController *fetchedResultsController();
    OVNavigationController *navigationController() const { return m_navigationController; }
    QDialog *sheet() const { return m_sheet; }

    // "ovID == <the current briefing's ovID> AND mergedBriefing == nil".
    virtual OVPredicate fetchedResultsPredicate() const;
    virtual QString titleText() const;
    // Builds the bar's buttons anew.
    virtual void setupNavigationItems();
    // Fills a row's cell; the base shows the briefing's name and date.
    virtual void configureUpdateCell(QListWidgetItem *cell, int row);
    virtual void didSelectRow(int section, int row);

    // Title, then the bar, then the list.
    void viewDidLoad();
    QDialog *showFrom(QWidget *presentingViewController);
    void dismissAnimated();
    // The briefing of a row of section 1; null outside.
    Briefing *briefingAtRow(int row);
    int selectedRow() const;
    void reloadData();
    virtual void customizeAppearance();

    void controllerDidChangeContent(OVFetchedResultsController *controller) override;

protected:
    // The bar above the list: left and right places for the buttons.
    QWidget *barWidget() const { return m_bar; }
    void setBarButtons(const QList<QToolButton *> &left, const QList<QToolButton *> &right);
    QToolButton *m_doneButton = nullptr;

private:
    OVStoredObjectRef<BriefingDescription> m_briefingDescription;
    QPointer<QObject> m_delegate;
    std::unique_ptr<OVFetchedResultsController> m_fetchedResultsController;
    QWidget *m_bar = nullptr;
    QLabel *m_titleLabel = nullptr;
    QListWidget *m_tableView = nullptr;
    QPointer<OVNavigationController> m_navigationController;
    QPointer<QDialog> m_sheet;
};
