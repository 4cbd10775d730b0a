/*
 * Adapts the general sort controller to web links, changing only column and order in the base
 * class's default state.
 */
#include "weblinks/screens/WebLinksSortController.h"

#include "ui/OVSortState.h"

WebLinksSortController::WebLinksSortController(QObject *parent) : OVSortController(parent)
{
    setTitle(tr("Sort Weblinks by"));
}

QStringList WebLinksSortController::sortColumNames() const
{
    return {tr("Name")};
}

std::unique_ptr<OVSortState> WebLinksSortController::defaultSortState() const
{
    auto state = OVSortController::defaultSortState();
    // The untranslated key from sortColums(), not the label shown, so it doesn't vary with the
    // language.
    state->setSortColumn(QStringLiteral("displayName"));
    state->setSortOrder(1);
    return state;
}
