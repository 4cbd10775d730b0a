/*
 * Offers the eForm templates in a list and reports the chosen one to a delegate. It reuses the
 * list of the base class, replaces its query with one on the template state, and suppresses its
 * section headers. Choosing a row and cancelling both end in closeChooser, which announces the
 * closing before it happens.
 */
#include "eforms/screens/OVEFormTemplateViewController.h"

#include "core/OVLocalized.h"
#include "model/EReport.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "ui/OVKitIcons.h"
#include "ui/OVTableView.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"
#include "ui/OVUIUtilities.h"

#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

OVEFormTemplateViewController::OVEFormTemplateViewController(QWidget *parent) : eReportingViewController(parent)
{
    setObjectName(QStringLiteral("OVEFormTemplateViewController"));
    setWindowTitle(QStringLiteral("eForm Templates"));
    // The chooser lists every template: no search field.
    searchBar()->hide();
    // Comes after setWindowTitle, because the bar takes its text from windowTitle().
    configureCancelButton();
    updateView();
}

void OVEFormTemplateViewController::configureCancelButton()
{
    // The chooser's own bar, title and close button in the theme's bar colours: the sheet that
    // shows it adds neither a bar nor a "Done" of its own.
    setProperty("ovSheetHasCloseControl", true);
    m_navigationBar = OVUIUtilities::createTitledNavigationBar(this, QStringLiteral("navigationBar"), 22, 50, windowTitle(), nullptr);
    auto *close = new QAction(OVKitIcons::iconImageWithName(QStringLiteral("closeIcon")), OVLocalizedString("Close"), this);
    connect(close, &QAction::triggered, this, &OVEFormTemplateViewController::cancelAction);
    m_navigationBar->addAction(close);
    // The toolbar creates the button when the action is added, so it can be looked up only from
    // here on.
    m_cancelButton = qobject_cast<QToolButton *>(m_navigationBar->widgetForAction(close));
    if (m_cancelButton)
        m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    mainLayout()->insertWidget(0, m_navigationBar);
    OVNotificationCenter::defaultCenter()->addObserver(
        this, OVThemeManager::colorSchemaChangedNotification(), [this](const OVNotification &) { customizeNavigationBar(); });
    customizeNavigationBar();
}

void OVEFormTemplateViewController::customizeNavigationBar()
{
    if (OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme())
        theme->customizeNavigationBar(m_navigationBar);
}

// Starts from baseRequest() rather than the base class's fetchedRequest() and sets its own
// predicate, so the definition state is the condition that decides.
OVFetchRequest OVEFormTemplateViewController::fetchedRequest()
{
    OVFetchRequest request = baseRequest();
    request.setPredicate(OVPredicate::predicateWithFormat(QStringLiteral("(state == %@)"), {EReport::stateDefinition()}));
    return request;
}

// The state is ignored: whichever section state is asked for, the answer is the template query.
OVFetchRequest OVEFormTemplateViewController::fetchedRequestForState(const QString &) { return fetchedRequest(); }

// The empty title, the null view and the zero height belong together; a height left above 0 would
// keep a blank strip over the section.
QString OVEFormTemplateViewController::titleForHeaderInSection(OVTableView *, int) { return {}; }

QWidget *OVEFormTemplateViewController::viewForHeaderInSection(OVTableView *, int) { return nullptr; }

int OVEFormTemplateViewController::heightForHeaderInSection(OVTableView *, int) { return 0; }

void OVEFormTemplateViewController::didSelectRowAtIndexPath(OVTableView *, const OVIndexPath &indexPath)
{
    EReport *report = eReportAtIndexPath(indexPath);
    // The delegate hears of the choice while the chooser is still open. A row without a record
    // tells it nothing, yet the chooser closes all the same.
    if (report && m_delegate)
        m_delegate->didSelectEForm(report);
    QPointer<OVEFormTemplateViewController> guard(this);
    // Closing waits for the next turn of the event loop, so the table can finish handling the
    // selection before its window goes. The timer is bound to this object and does not fire once
    // it is destroyed.
    QTimer::singleShot(0, this, [guard] {
        if (guard)
            guard->closeChooser();
    });
}

void OVEFormTemplateViewController::cancelAction() { closeChooser(); }

void OVEFormTemplateViewController::closeChooser()
{
    // Emitted first, since closing the sheet may lead to the deletion of this object. Receivers
    // must not delete the chooser directly, as window() is still needed below.
    Q_EMIT closed();
    if (auto *sheet = qobject_cast<QDialog *>(window()))
        sheet->close();
    else
        close();
}
