/*
 * Keeps the list's sort choice on one of five known column keys and pairs each key with a display
 * name. sortState() repairs an unknown column in place from defaultSortState(), and
 * sortColumnName() reads through it, so the name shown matches the order in use.
 */
#include "transfer/area/screens/OVTransferSortController.h"

#include "core/OVLocalized.h"
#include "ui/OVSortState.h"

OVTransferSortController::OVTransferSortController(QObject *parent) : OVSortController(parent)
{
    setTitle(OVLocalizedString("Sort Documents by"));
}

QStringList OVTransferSortController::sortColums() const
{
    // The keys pair by position with sortColumNames(): "type" is index 2 in both lists, so a new
    // column goes at the same place in each.
    return {QStringLiteral("name"), QStringLiteral("size"), QStringLiteral("type"), QStringLiteral("creationDate"),
            QStringLiteral("modificationDate")};
}

QStringList OVTransferSortController::sortColumNames() const
{
    return {OVLocalizedString("Name"), OVLocalizedString("Size"), OVLocalizedString("Type"), OVLocalizedString("Creation Date"),
            OVLocalizedString("Modification Date")};
}

std::unique_ptr<OVSortState> OVTransferSortController::defaultSortState() const
{
    auto state = OVSortController::defaultSortState();
    state->setSortColumn(QStringLiteral("name"));
    state->setSortOrder(1);
    return state;
}

OVSortState *OVTransferSortController::sortState()
{
    OVSortState *state = OVSortController::sortState();
    // A null state is passed on as null.
    if (state && !sortColums().contains(state->sortColumn())) {
        const auto fallback = defaultSortState();
        state->setSortColumn(fallback->sortColumn());
        state->setSortOrder(fallback->sortOrder());
    }
    return state;
}

QString OVTransferSortController::sortColumnName()
{
    const qsizetype index = sortColums().indexOf(sortState()->sortColumn());
    return sortColumNames().value(index < 0 ? 0 : int(index));
}
