/*
 * Gives the eForms list its two sortable columns and its starting order; the key list and the
 * title list are parallel, so entries must be added or moved in both.
 */
#include "eforms/screens/OVEReportsSortController.h"

#include "ui/OVSortState.h"

OVEReportsSortController::OVEReportsSortController(QObject *parent) : OVSortController(parent)
{
    setTitle(tr("Sort eForms by"));
}

QStringList OVEReportsSortController::sortColums() const
{
    return {QStringLiteral("displayName"), QStringLiteral("submittedDate")};
}

QStringList OVEReportsSortController::sortColumNames() const
{
    return {tr("Name"), tr("Submitted Date")};
}

std::unique_ptr<OVSortState> OVEReportsSortController::defaultSortState() const
{
    auto state = OVSortController::defaultSortState();
    state->setSortColumn(QStringLiteral("displayName"));
    // The list treats 2 as descending, so 1 sorts ascending.
    state->setSortOrder(1);
    return state;
}
