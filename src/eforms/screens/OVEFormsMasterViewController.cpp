/*
 * Fills the template pane of the eForms screen and keeps its selected row in step with the
 * manager's active eForm. A tap sets the active eForm on the shared manager, and selectActiveRow
 * finds the matching row again after a view update or a store change. The pane has its own title
 * bar, whose extra item depends on the shape of the window. Hiding or widening the pane goes
 * through the split view delegate, which may be absent, so each use checks it first.
 */
#include "eforms/screens/OVEFormsMasterViewController.h"

#include "core/OVLocalized.h"
#include "eforms/record/EReportState.h"
#include "eforms/record/OVEFormsManager.h"
#include "eforms/screens/EReportViewCell.h"
#include "model/EReport.h"
#include "ui/OVCustomSplitViewControllerProtocol.h"
#include "ui/OVTableView.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUIUtilities.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

OVEFormsMasterViewController::OVEFormsMasterViewController(QWidget *parent) : eReportingViewController(parent)
{
    setObjectName(QStringLiteral("OVEFormsMasterViewController"));
    setWindowTitle(EReportState::sectionHeaderTitle(EReport::stateDefinition()));
    // Templates are never searched.
    searchBar()->hide();
    m_navigationBar = OVUIUtilities::createTitledNavigationBar(this, QStringLiteral("masterNavigationBar"), 24, 44, windowTitle(),
                                                               &m_titleLabel, &m_titleAction);
    mainLayout()->insertWidget(0, m_navigationBar);
}

OVCustomSplitViewControllerProtocol *OVEFormsMasterViewController::splitViewControllerDelegate() const
{
    // The protocol pointer cannot tell when its object is destroyed, so it is handed out only
    // while the QPointer beside it is still set.
    return m_splitViewObject ? m_splitViewControllerDelegate : nullptr;
}

void OVEFormsMasterViewController::setSplitViewControllerDelegate(OVCustomSplitViewControllerProtocol *delegate)
{
    m_splitViewControllerDelegate = delegate;
    // A delegate that is not also a QObject leaves this null, and the getter then reports no
    // delegate.
    m_splitViewObject = dynamic_cast<QObject *>(delegate);
}

void OVEFormsMasterViewController::viewDidLoad()
{
    eReportingViewController::viewDidLoad();
    updateView();
    configureToolbarItems();
    updatePaneColorScheme();
}

void OVEFormsMasterViewController::viewWillAppear()
{
    eReportingViewController::viewWillAppear();
    OVCustomSplitViewControllerProtocol *split = splitViewControllerDelegate();
    // With a template already chosen, the pane gives way to the detail list as soon as it appears
    // in a narrow window.
    if (split && isCompactWidthRegularHeight() && eFormsManager() && eFormsManager()->activeEForm())
        split->hideContentsViewAnimation();
}

bool OVEFormsMasterViewController::isCompactWidthRegularHeight() const
{
    const QWidget *screen = window();
    // The whole window is measured, not the pane: 480 by 800 counts as compact, while 500 by 800
    // and 480 by 400 do not.
    return screen && screen->width() < 500 && screen->height() >= 500;
}

void OVEFormsMasterViewController::resizeEvent(QResizeEvent *event)
{
    eReportingViewController::resizeEvent(event);
    const bool compactRegular = isCompactWidthRegularHeight();
    // The bar is rebuilt only when the window crosses the limits, not on each resize. The flag is
    // stored before the rebuild, so a resize set off by the rebuild finds it up to date and does
    // not start another.
    if (compactRegular != m_lastCompactRegular) {
        m_lastCompactRegular = compactRegular;
        configureToolbarItems();
    }
}

void OVEFormsMasterViewController::configureToolbarItems()
{
    // actions() returns its own list, so taking actions off the bar does not disturb the loop.
    // removeAction only detaches an action, which lets the split view's hide item be added again
    // later.
    for (QAction *action : m_navigationBar->actions()) {
        if (action != m_titleAction)
            m_navigationBar->removeAction(action);
    }
    OVCustomSplitViewControllerProtocol *split = splitViewControllerDelegate();
    if (!split || !isCompactWidthRegularHeight())
        return;
    if (split->isContentsVisible())
        split->showContentsFullScreen();
    if (QAction *hide = split->hideContentsButton()) {
        m_navigationBar->addAction(hide);
        // The tool button exists only once the action is on the bar, so it is named after
        // addAction.
        if (QWidget *button = m_navigationBar->widgetForAction(hide))
            button->setObjectName(hide->objectName());
    }
}

OVFetchRequest OVEFormsMasterViewController::fetchedRequest()
{
    // Only the predicate is set here; the rest of the base request stays. fetchedRequestForState
    // returns this same request whatever state it is given.
    OVFetchRequest request = baseRequest();
    request.setPredicate(OVPredicate::predicateWithFormat(QStringLiteral("(state == %@)"), {EReport::stateDefinition()}));
    return request;
}

// The section gets no title, view or height, because the bar already shows the section title of
// the definition state.
QString OVEFormsMasterViewController::titleForHeaderInSection(OVTableView *, int) { return {}; }

QWidget *OVEFormsMasterViewController::viewForHeaderInSection(OVTableView *, int) { return nullptr; }

int OVEFormsMasterViewController::heightForHeaderInSection(OVTableView *, int) { return 0; }

void OVEFormsMasterViewController::configureCell(OVTableViewCell *cell, const OVIndexPath &indexPath)
{
    eReportingViewController::configureCell(cell, indexPath);
    // The base fills the cell first, so the labels hidden here are not shown again by it.
    if (auto *reportCell = qobject_cast<EReportViewCell *>(cell)) {
        reportCell->serverPathLabel()->setHidden(true);
        reportCell->fileSizeLabel()->setHidden(true);
        // The active template's row shows that it is chosen.
        if (OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme())
            reportCell->setSelectedBackgroundColor(theme->colorForName(QStringLiteral("tableDocumentSelectedItemColor")));
    }
}

void OVEFormsMasterViewController::didSelectRowAtIndexPath(OVTableView *, const OVIndexPath &indexPath)
{
    EReport *report = eReportAtIndexPath(indexPath);
    if (!report || !eFormsManager())
        return;
    eFormsManager()->setActiveEForm(report);
    OVCustomSplitViewControllerProtocol *split = splitViewControllerDelegate();
    if (split && isCompactWidthRegularHeight())
        split->hideContentsViewAnimation();
}

void OVEFormsMasterViewController::controllerDidChangeObject(OVFetchedResultsController *controller, OVManagedObject *object,
                                                             const OVIndexPath &indexPath, ChangeType type, const OVIndexPath &newIndexPath)
{
    // A template that goes is no longer the active one.
    if (type == Delete && eFormsManager() && object && eFormsManager()->activeEForm() == object)
        eFormsManager()->setActiveEForm(nullptr);
    eReportingViewController::controllerDidChangeObject(controller, object, indexPath, type, newIndexPath);
}

void OVEFormsMasterViewController::controllerDidChangeContent(OVFetchedResultsController *controller)
{
    eReportingViewController::controllerDidChangeContent(controller);
    // Inserted, deleted or moved rows shift index paths, so the selected row is looked up anew
    // after the base has handled the change.
    selectActiveRow();
}

void OVEFormsMasterViewController::updateView()
{
    eReportingViewController::updateView();
    selectActiveRow();
}

// Compares each row's report with the active eForm by pointer and stops at the first match. The
// selection is cleared beforehand, so a missing manager, no active eForm or one that is not listed
// leaves no row selected.
void OVEFormsMasterViewController::selectActiveRow()
{
    EReport *active = eFormsManager() ? eFormsManager()->activeEForm() : nullptr;
    OVTableView *table = tableView();
    table->clearSelection();
    if (!active)
        return;
    for (int s = 0; s < table->numberOfSections(); ++s) {
        for (int r = 0; r < table->numberOfRowsInSection(s); ++r) {
            if (eReportAtIndexPath(OVIndexPath(s, r)) == active) {
                table->selectRowAtIndexPath(OVIndexPath(s, r));
                return;
            }
        }
    }
}

void OVEFormsMasterViewController::updatePaneColorScheme()
{
    if (OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme()) {
        theme->customizeNavigationBar(m_navigationBar);
        theme->customizeLabel(m_titleLabel);
    }
}
