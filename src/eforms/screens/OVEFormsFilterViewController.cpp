/*
 * Presents the sort and view choices for the eForms list and stores the chosen view as a
 * preference. The constructor seeds both selections, the sort row from the shared sort controller
 * and the view row from the preference, and chooseViewMode writes a tapped row back as a view
 * name. Two static mappings tie rows to names, so the titles in loadFilterViewModes have to stay
 * in the same order as those mappings.
 */
#include "eforms/screens/OVEFormsFilterViewController.h"

#include "core/OVLocalized.h"
#include "eforms/screens/eReportingViewController.h"
#include "preferences/OVPreferences.h"
#include "ui/OVSortController.h"
#include "ui/OVSortState.h"

OVEFormsFilterViewController::OVEFormsFilterViewController(OVSortController *sortController, QWidget *parent)
    : OVSortModeFilterViewController(sortController, parent)
{
    setObjectName(QStringLiteral("OVEFormsFilterViewController"));
    int sortRow = 0;
    // A sort column that is not listed gives -1 from indexOf, which qMax lifts to 0, the same row
    // as without a sort state.
    if (sortController && sortController->sortState())
        sortRow = int(qMax<qsizetype>(0, sortController->sortColums().indexOf(sortController->sortState()->sortColumn())));
    setSelection(sortRow, viewIndexOfViewName(OVPreferences::sharedInstance()->eFormsCurrentView()));
}

int OVEFormsFilterViewController::viewIndexOfViewName(const QString &viewName)
{
    if (viewName == eReportingViewController::cViewGrouped)
        return 1;
    if (viewName == eReportingViewController::cViewDraft)
        return 2;
    if (viewName == eReportingViewController::cViewOutbox)
        return 3;
    return 0;
}

// Undoes viewIndexOfViewName for 0 to 3; an index outside that, such as -1 or 7, becomes the all
// view.
QString OVEFormsFilterViewController::viewNameOfViewIndex(int index)
{
    switch (index) {
    case 3: return eReportingViewController::cViewOutbox;
    case 2: return eReportingViewController::cViewDraft;
    case 1: return eReportingViewController::cViewGrouped;
    default: return eReportingViewController::cViewAll;
    }
}

void OVEFormsFilterViewController::viewDidLoad()
{
    OVSortModeFilterViewController::viewDidLoad();
    fillSections(OVLocalizedString("Sort eForms by"), OVLocalizedString("Filter eForms by"));
}

void OVEFormsFilterViewController::loadFilterViewModes()
{
    setFilterViewModeArray({OVLocalizedString("All eForms"), OVLocalizedString("Grouped eForms"), OVLocalizedString("Draft eForms"),
                            OVLocalizedString("Outbox eForms")});
}

void OVEFormsFilterViewController::chooseViewMode(int row)
{
    OVPreferences::sharedInstance()->setEFormsCurrentView(viewNameOfViewIndex(row));
}
