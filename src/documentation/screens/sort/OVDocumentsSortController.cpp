/*
 * Turns the configured sort filter into parallel lists of column keys and titles, and supplies the
 * default sort state and the key it is kept under. Both lists come from configuredColumns, so the
 * same index means the same column in each as long as the preference does not change between the
 * two calls. Nothing is cached, so a changed configuration takes effect at the next call.
 */
#include "documentation/screens/sort/OVDocumentsSortController.h"

#include "core/OVLocalized.h"
#include "preferences/OVPreferences.h"
#include "ui/OVSortState.h"

OVDocumentsSortController::OVDocumentsSortController(QObject *parent) : OVSortController(parent)
{
    setTitle(OVLocalizedString("Sort Documents by"));
}

QList<QPair<QString, QString>> OVDocumentsSortController::configuredColumns()
{
    QList<QPair<QString, QString>> columns;
    const QVariantList entries = OVPreferences::sharedInstance()->documentationSortFilter();
    for (const QVariant &entry : entries) {
        // A plain name (as the shipped configuration has them) is a column titled by itself.
        if (entry.typeId() == QMetaType::QString) {
            if (!entry.toString().isEmpty())
                columns.append({entry.toString(), entry.toString()});
            continue;
        }
        // Entries of other types are passed over without an error and leave no gap in the row
        // numbers.
        if (entry.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap dictionary = entry.toMap();
        // QVariantMap iterates in key order, not in the order written: {"b": "B", "a": "A"} yields
        // a, then b. Columns that need a particular order therefore belong in separate entries.
        for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it) {
            if (!it.key().isEmpty())
                columns.append({it.key(), it.value().toString()});
        }
    }
    return columns;
}

QStringList OVDocumentsSortController::sortColums() const
{
    QStringList keys;
    for (const auto &column : configuredColumns())
        keys << column.first;
    return keys;
}

QStringList OVDocumentsSortController::sortColumNames() const
{
    QStringList names;
    // The second half is a key for the localisation lookup; for a plain text entry that is the
    // column name itself.
    for (const auto &column : configuredColumns())
        names << OVLocalizedString(column.second);
    return names;
}

QStringList OVDocumentsSortController::viewColums() const { return {QStringLiteral("List"), QStringLiteral("Grid")}; }

QStringList OVDocumentsSortController::viewColumNames() const
{
    return {OVLocalizedString("List"), OVLocalizedString("Grid")};
}

QString OVDocumentsSortController::keyForPersistingSortState() const { return QStringLiteral("documentationSortState"); }

std::unique_ptr<OVSortState> OVDocumentsSortController::defaultSortState() const
{
    // Starts from the base state, so whatever is not set here keeps the base's default.
    auto state = OVSortController::defaultSortState();
    state->setSortColumn(QStringLiteral("fileName"));
    state->setSortOrder(1);
    state->setViewColumn(QStringLiteral("List"));
    return state;
}
