/*
 * Fills the base class's sheet with the web-link texts and stores the chosen view mode. Row 0 is
 * the full list and row 1 the grouped one; the constructor, loadFilterViewModes and chooseViewMode
 * share that order and must change together.
 */
#include "weblinks/screens/WebLinkFilterViewController.h"

#include "core/OVLocalized.h"
#include "preferences/OVPreferences.h"
#include "ui/OVSortState.h"
#include "weblinks/screens/WebLinksSortController.h"

WebLinkFilterViewController::WebLinkFilterViewController(WebLinksSortController *sortController, QWidget *parent)
    : OVSortModeFilterViewController(sortController, parent)
{
    setObjectName(QStringLiteral("WebLinkFilterViewController"));
    // The marks start from the stored sort column and view mode.
    if (sortController && !OVPreferences::sharedInstance()->weblinksCurrentView().isNull()) {
        // indexOf gives -1 for a sort column that is not among the controller's columns; qMax
        // turns that into row 0.
        const int sortRow = int(qMax<qsizetype>(0, sortController->sortColums().indexOf(sortController->sortState()->sortColumn())));
        const int modeRow = OVPreferences::sharedInstance()->weblinksCurrentView() == QLatin1String(cViewGrouped) ? 1 : 0;
        setSelection(sortRow, modeRow);
    }
}

void WebLinkFilterViewController::viewDidLoad()
{
    OVSortModeFilterViewController::viewDidLoad();
    fillSections(OVLocalizedString("Sort weblinks by"), OVLocalizedString("Filter weblinks by"));
}

void WebLinkFilterViewController::loadFilterViewModes()
{
    setFilterViewModeArray({OVLocalizedString(cViewAll), OVLocalizedString(cViewGrouped)});
}

void WebLinkFilterViewController::chooseViewMode(int row)
{
    // Stores the raw constant, not the localized row text, so comparisons with cViewGrouped hold
    // in any language.
    OVPreferences::sharedInstance()->setWeblinksCurrentView(QString::fromLatin1(row == 0 ? cViewAll : cViewGrouped));
}
