/*
 * Offers the sort columns for the confirmation documents, depending on the view mode. Keys and
 * titles both come from columns(), in the same order, so an index into one list fits the other.
 */
#include "home/screens/OVConfirmationsSortController.h"

#include "core/OVLocalized.h"
#include "documentation/OVDocumentViewMode.h"

QList<QPair<QString, QString>> OVConfirmationsSortController::columns() const
{
    static const QList<QPair<QString, QString>> all = {
        {QStringLiteral("fileName"), QStringLiteral("File Name")},
        {QStringLiteral("displayName"), QStringLiteral("Name")},
        {QStringLiteral("lastVersion.confirmationDate"), QStringLiteral("Confirmation Date")},
        {QStringLiteral("lastVersion.modifiedDate"), QStringLiteral("Modification Date")},
        {QStringLiteral("appType"), QStringLiteral("Type")},
        {QStringLiteral("validityDate"), QStringLiteral("Validity Date")},
        {QStringLiteral("confirmBy"), QStringLiteral("Confirm by Date")},
        {QStringLiteral("priority"), QStringLiteral("Priority")},
    };
    if (documentViewMode() != DocumentViewModeConfirmation)
        return all;
    QList<QPair<QString, QString>> offered = all;
    // Index 2 is the confirmation date, so that leaves seven of the eight columns. A column added
    // or moved ahead of it changes what is dropped here. The removal works on a copy; the static
    // list stays whole.
    offered.removeAt(2);
    return offered;
}

QStringList OVConfirmationsSortController::sortColums() const
{
    QStringList keys;
    for (const auto &column : columns())
        keys << column.first;
    return keys;
}

QStringList OVConfirmationsSortController::sortColumNames() const
{
    QStringList names;
    // Titles are translated at each call, so the static list holds the untranslated title keys.
    for (const auto &column : columns())
        names << OVLocalizedString(column.second);
    return names;
}
