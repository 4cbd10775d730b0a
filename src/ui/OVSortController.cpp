/*
 * Keeps a module's sort choice in the preferences and turns its column lists into menu items. The
 * first sortState call reads the stored archive, or falls back to the module's default, and hands
 * the result to setSortState, which takes ownership and connects its three change signals. From
 * then on each signalled change is encoded and written under the module's key. Loading writes
 * nothing back, since the signals are connected only afterwards.
 */
#include "ui/OVSortController.h"

#include "preferences/OVPreferences.h"
#include "platform/logging/OVLog.h"
#include "ui/OVSortState.h"

namespace {

// Pairs ids with names up to the shorter list, so that a module whose lists differ in length
// never reads past either of them.
OVMenuItemList menuItemsFor(const QStringList &ids, const QStringList &names)
{
    OVMenuItemList items;
    const qsizetype count = qMin(ids.size(), names.size());
    for (qsizetype i = 0; i < count; ++i)
        items.append(OVMenuItem::menuItemWithItemId(ids.at(i), names.at(i)));
    return items;
}

}

OVSortController::OVSortController(QObject *parent)
    : QObject(parent)
{
}

OVSortController::~OVSortController()
{
    // The state is a child and lives on until QObject's own destructor deletes it; a signal sent
    // meanwhile must find no slot here.
    if (m_sortState)
        disconnect(m_sortState, nullptr, this, nullptr);
}

std::unique_ptr<OVSortState> OVSortController::defaultSortState() const { return std::make_unique<OVSortState>(); }

OVSortState *OVSortController::sortState()
{
    if (!m_loaded) {
        m_loaded = true;
        setSortState(readStateFromUserDefaults().release());
    }
    return m_sortState;
}

void OVSortController::setSortState(OVSortState *sortState)
{
    // A state set before the first read counts as loaded, so sortState does not replace it with
    // the stored one.
    m_loaded = true;
    // Setting the same state again must stop here, or it would be scheduled for deletion below
    // while still in use.
    if (m_sortState == sortState)
        return;
    if (m_sortState) {
        disconnect(m_sortState, nullptr, this, nullptr);
        if (m_sortState->parent() == this)
            m_sortState->deleteLater();
    }
    m_sortState = sortState;
    if (!sortState)
        return;
    sortState->setParent(this);
    connect(sortState, &OVSortState::sortColumnChanged, this, &OVSortController::sortStateDidChange);
    connect(sortState, &OVSortState::sortOrderChanged, this, &OVSortController::sortStateDidChange);
    connect(sortState, &OVSortState::viewColumnChanged, this, &OVSortController::sortStateDidChange);
}

void OVSortController::sortStateDidChange() { writeStateToUserDefaults(m_sortState); }

std::unique_ptr<OVSortState> OVSortController::readStateFromUserDefaults() const
{
    const QString key = keyForPersistingSortState();
    const QVariant stored = key.isEmpty() ? QVariant() : OVPreferences::sharedInstance()->objectForKey(key);
    std::unique_ptr<OVSortState> defaultState = defaultSortState();
    if (!defaultState)
        defaultState = std::make_unique<OVSortState>();
    if (!stored.isValid())
        return defaultState;
    OVError error;
    // Only a stored byte array is decoded; toByteArray alone would also convert a string.
    std::unique_ptr<OVSortState> state = stored.typeId() == QMetaType::QByteArray ? OVSortState::decode(stored.toByteArray(), &error) : nullptr;
    if (!state) {
        if (error.title().isEmpty())
            error = OVError(OVError::appDomain(), 4864, QStringLiteral("The stored sort state is not data."));
        // A damaged entry must not leave the list without a sort: the module's default takes over
        // and the entry is replaced at the next change.
        OVLog::info(QStringLiteral("SortState could not be unarchivedObjectOfClass with error: %1").arg(error.title()));
        return defaultState;
    }
    return state;
}

void OVSortController::writeStateToUserDefaults(const OVSortState *state) const
{
    if (!state)
        return;
    const QString key = keyForPersistingSortState();
    if (key.isEmpty())
        return;
    const QByteArray archive = state->encode();
    // An empty archive is not written, so the entry already stored stays.
    if (archive.isEmpty()) {
        OVLog::info(QStringLiteral("SortState could not be archivedObjectOfClass with error: %1").arg(QStringLiteral("empty archive")));
        return;
    }
    OVPreferences::sharedInstance()->setObject(archive, key);
}

OVMenuItemList OVSortController::sortColumnsAsMenuItems() const { return menuItemsFor(sortColums(), sortColumNames()); }

OVMenuItemList OVSortController::viewColumsAsMenuItems() const { return menuItemsFor(viewColums(), viewColumNames()); }

qint64 OVSortController::indexForSortColumn(const QString &sortColumn) const
{
    // The index is also the row among the menu items, which are built in the same order: with
    // columns A, B and C, B gives 1 and D gives notFound. Of duplicates the first counts.
    const qsizetype index = sortColums().indexOf(sortColumn);
    return index < 0 ? notFound : qint64(index);
}

qint64 OVSortController::indexForViewColumn(const QString &viewColumn) const
{
    const qsizetype index = viewColums().indexOf(viewColumn);
    return index < 0 ? notFound : qint64(index);
}
