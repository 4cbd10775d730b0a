/*
 * Runs the eForms list as a detail pane: it builds the toolbar, narrows the list to one form group
 * in single mode, and opens and closes form pages. Pages go through the navigation controller of
 * the split screen when there is one, and through the base class otherwise. The active eForm held
 * by the manager drives the query, the title and the add button alike. The chooser and the filter
 * sheet report back through the delegate and observer interfaces, and guarded pointers track both
 * because they can vanish on their own.
 */
#include "eforms/screens/OVEFormsDetailViewController.h"

#include "core/OVLocalized.h"
#include "eforms/record/OVEFormsManager.h"
#include "eforms/screens/OVEFormsFilterViewController.h"
#include "eforms/screens/OVEReportsSortController.h"
#include "model/EReport.h"
#include "preferences/OVPreferences.h"
#include "ui/OVCustomSplitViewControllerProtocol.h"
#include "ui/OVKitIcons.h"
#include "ui/OVNavigationController.h"
#include "ui/OVSortState.h"
#include "ui/OVThemeFonts.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUIUtilities.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

OVEFormsDetailViewController::OVEFormsDetailViewController(QWidget *parent) : eReportingViewController(parent)
{
    setObjectName(QStringLiteral("OVEFormsDetailViewController"));
    // Made here and not in viewDidLoad, because setSplitViewControllerDelegate configures the
    // toolbar and may be called earlier. The call also fills in the title label and its action,
    // which later serves as the fixed point for placing the other items.
    m_navigationBar = OVUIUtilities::createTitledNavigationBar(this, QStringLiteral("detailNavigationBar"), 24, 44, QString(),
                                                               &m_titleLabel, &m_titleAction);
    mainLayout()->insertWidget(0, m_navigationBar);
}

OVEFormsDetailViewController::~OVEFormsDetailViewController()
{
    // The chooser sits in a sheet, so its window is what has to go. deleteLater leaves the
    // deletion to the event loop, which matters if one of the sheet's own handlers is still
    // running.
    if (m_eFormTemplateViewController)
        m_eFormTemplateViewController->window()->deleteLater();
    if (m_filterViewController)
        m_filterViewController->deleteLater();
}

OVCustomSplitViewControllerProtocol *OVEFormsDetailViewController::splitViewControllerDelegate() const
{
    // A module screen that went first is no module screen any more.
    return m_splitViewObject ? m_splitViewControllerDelegate : nullptr;
}

void OVEFormsDetailViewController::setSplitViewControllerDelegate(OVCustomSplitViewControllerProtocol *delegate)
{
    m_splitViewControllerDelegate = delegate;
    // The protocol pointer cannot tell when its object dies, so the QObject behind it is watched
    // as well. A delegate that is not a QObject gives null here and is treated as no delegate.
    m_splitViewObject = dynamic_cast<QObject *>(delegate);
    configureToolbarItems();
}

void OVEFormsDetailViewController::viewDidLoad()
{
    eReportingViewController::viewDidLoad();
    configureToolbarItems();
    updateView();
    updatePaneColorScheme();
}

// May be called repeatedly. It empties the bar down to the title and fills it again in the order
// contents button, title, add, filter. The add action survives each call, while the filter action
// is replaced, so a pointer from filterButton() should not be kept across calls.
void OVEFormsDetailViewController::configureToolbarItems()
{
    if (!m_addEformButton) {
        m_addEformButton = new QAction(OVKitIcons::iconImageWithName(QStringLiteral("text.badge.plus")), OVLocalizedString("New eForm"), this);
        m_addEformButton->setObjectName(QStringLiteral("addEformButton"));
        connect(m_addEformButton, &QAction::triggered, this, [this] { addEformAction(); });
    }
    // The filter item is made afresh, as a button with its symbol and title.
    if (m_filterButton)
        m_filterButton->deleteLater();
    m_filterButton = new QAction(OVKitIcons::iconImageWithName(QStringLiteral("line.3.horizontal.decrease")),
                                 QStringLiteral(" ") + OVLocalizedString("Filters"), this);
    m_filterButton->setObjectName(QStringLiteral("filterButton"));
    m_filterButton->setEnabled(true);
    connect(m_filterButton, &QAction::triggered, this, [this] { filterButtonAction(); });

    // actions() returns a copy of the list, so removing items does not disturb the loop. The title
    // action stays in place as the anchor for insertAction below.
    for (QAction *action : m_navigationBar->actions()) {
        if (action != m_titleAction)
            m_navigationBar->removeAction(action);
    }
    OVCustomSplitViewControllerProtocol *split = splitViewControllerDelegate();
    // The contents button belongs to the split screen and may be absent; it is placed before the
    // title, at the leading side.
    m_shownContentsButton = split ? split->showContentsButton() : nullptr;
    if (m_shownContentsButton)
        m_navigationBar->insertAction(m_titleAction, m_shownContentsButton);
    m_navigationBar->addAction(m_addEformButton);
    m_navigationBar->addAction(m_filterButton);
    if (auto *button = m_navigationBar->widgetForAction(m_filterButton))
        static_cast<QToolButton *>(button)->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The toolbar makes new button widgets whenever actions are added again, so they need the
    // object names of their actions each time.
    for (QAction *item : m_navigationBar->actions()) {
        if (QWidget *button = m_navigationBar->widgetForAction(item); button && item != m_titleAction)
            button->setObjectName(item->objectName());
    }
}

// Outside single mode the base query is used unchanged. In single mode the guid of the active
// eForm is added to whatever the base query already demands: a base predicate P becomes "P AND
// guid == active guid", and without a base predicate the guid stands alone.
OVFetchRequest OVEFormsDetailViewController::fetchedRequest()
{
    OVFetchRequest request = eReportingViewController::fetchedRequest();
    if (!m_isSingleEFormMode)
        return request;
    EReport *active = eFormsManager() ? eFormsManager()->activeEForm() : nullptr;
    if (!active) {
        // No template chosen: only forms without a template, and no search.
        request.setPredicate(OVPredicate::predicateWithFormat(QStringLiteral("(guid == %@)"), {QVariant()}));
        return request;
    }
    const OVPredicate guid = OVPredicate::predicateWithFormat(QStringLiteral("(guid == %@)"), {active->guid()});
    request.setPredicate(request.predicate().isNull() ? guid : OVPredicate::andPredicate({request.predicate(), guid}));
    return request;
}

// Built from baseRequest(), so the guid condition of single mode does not reach it.
OVFetchRequest OVEFormsDetailViewController::fetchedRequestForTemplates() const
{
    OVFetchRequest request = baseRequest();
    request.setPredicate(OVPredicate::predicateWithFormat(QStringLiteral("(state==%@)"), {EReport::stateDefinition()}));
    return request;
}

// Null without a living split screen or when that screen has no navigation controller. Callers
// then fall back to the base class.
OVNavigationController *OVEFormsDetailViewController::pageNavigationController() const
{
    OVCustomSplitViewControllerProtocol *split = splitViewControllerDelegate();
    return split ? split->splitViewNavigationController() : nullptr;
}

void OVEFormsDetailViewController::showWebFormViewController(OVEFormsWebFormViewController *controller)
{
    if (OVNavigationController *navigation = pageNavigationController()) {
        navigation->pushViewController(controller, true);
        return;
    }
    eReportingViewController::showWebFormViewController(controller);
}

void OVEFormsDetailViewController::dismissEForm(OVEFormsWebFormViewController *finished)
{
    OVNavigationController *navigation = pageNavigationController();
    if (!navigation) {
        eReportingViewController::dismissEForm(finished);
        return;
    }
    // Must be read before forgetWebFormViewController drops the reference. The page held by the
    // base class wins; the finished argument counts only when none is held.
    QWidget *page = eFormsWebViewController() ? static_cast<QWidget *>(eFormsWebViewController()) : finished;
    forgetWebFormViewController();
    // Only the page goes: the stack may show something else on top by now.
    if (page && navigation->topViewController() == page)
        navigation->popViewControllerAnimated(true);
    else if (page && navigation->viewControllers().contains(page))
        page->close();
}

void OVEFormsDetailViewController::updateView()
{
    eReportingViewController::updateView();
    EReport *active = eFormsManager() ? eFormsManager()->activeEForm() : nullptr;
    // The pane has a title only in single mode with an active eForm. Otherwise the empty string
    // clears what an earlier eForm left in the label and the window title.
    const QString title = m_isSingleEFormMode && active ? active->displayName() : QString();
    m_titleLabel->setText(title);
    setWindowTitle(title);
}

void OVEFormsDetailViewController::updateSelection() { Q_EMIT selectionChanged(); }

void OVEFormsDetailViewController::addEformAction()
{
    // The grouped view already has its template chosen, so the active eForm opens directly and no
    // chooser appears. Without an active eForm, or outside single mode, the button does nothing
    // there.
    if (OVPreferences::sharedInstance()->eFormsCurrentView() == cViewGrouped) {
        EReport *active = eFormsManager() ? eFormsManager()->activeEForm() : nullptr;
        if (m_isSingleEFormMode && active)
            openEReport(active);
        return;
    }
    auto *chooser = new OVEFormTemplateViewController();
    chooser->setDelegate(this);
    // The chooser is created without a manager or sort order, so both are handed over before it is
    // shown.
    chooser->setEFormsManager(eFormsManager());
    chooser->setEReportsSortController(eReportsSortController());
    m_eFormTemplateViewController = chooser;
    if (QDialog *sheet = OVUIUtilities::showControllerAsFormSheet(chooser, this))
        sheet->setAttribute(Qt::WA_DeleteOnClose);
}

// Called by the chooser before it closes, so the new form starts to open while the sheet is still
// up.
void OVEFormsDetailViewController::didSelectEForm(EReport *report) { openEReport(report); }

void OVEFormsDetailViewController::filterButtonAction()
{
    auto *sheet = new OVEFormsFilterViewController(eReportsSortController());
    // The sheet deletes itself on closing, which also turns m_filterViewController null.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setSortObserver(this);
    m_filterViewController = sheet;
    sheet->presentAsFormSheet(this);
}

// Copies the chosen sorting into the sort state of the controller that the list and the chooser
// share. Without a controller or a state the choice is dropped; the method itself reloads nothing.
void OVEFormsDetailViewController::sortDidChange(const QString &sortColumn, uint sortOrder, const QString &viewColumn)
{
    OVEReportsSortController *controller = eReportsSortController();
    OVSortState *state = controller ? controller->sortState() : nullptr;
    if (!state)
        return;
    state->setSortColumn(sortColumn);
    state->setSortOrder(sortOrder);
    state->setViewColumn(viewColumn);
}

// Closes whichever sheet is still open. The chooser goes through its cancel path, so closed() is
// emitted and no template is reported.
void OVEFormsDetailViewController::dismissPopover()
{
    if (m_filterViewController)
        m_filterViewController->close();
    if (m_eFormTemplateViewController)
        m_eFormTemplateViewController->cancelAction();
}

void OVEFormsDetailViewController::updatePaneColorScheme()
{
    // Without a current theme the bar and the title keep the look they have.
    if (OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme()) {
        theme->customizeNavigationBar(m_navigationBar);
        theme->customizeLabel(m_titleLabel);
    }
}
