/*
 * Picks the title of a document view mode from a fixed table, with the operator's configured
 * titles taking precedence for modes 5 to 7.
 */
#include "preferences/screens/OVViewsMenuItem.h"

#include "core/OVLocalized.h"
#include "preferences/OVPreferences.h"

QString OVViewsMenuItem::titleForViewMode(unsigned viewMode)
{
    static const char *const titles[] = {
        "folder view",          "all documents",       "newest documents",  "expired documents",
        "future documents",     "Confirmation",        "pending confirmations", "confirmed documents",
        "missing documents",    "favorites view",      "non-searchable documents", "recent downloads",
    };
    // The table's order is the mode number: 0 to 11 have a title, 12 and up do not.
    if (viewMode >= std::size(titles))
        return QStringLiteral("Unknown");
    if (viewMode >= 5 && viewMode <= 7) {
        static const char *const operatorKeys[] = {"viewTitleConfirmation", "viewTitleConfirmationOutbox", "viewTitleConfirmed"};
        const QVariantMap operatorTitles = OVPreferences::sharedInstance()->confirmationTextDictionary();
        if (!operatorTitles.isEmpty()) {
            // Mode 6 reads index 1, "viewTitleConfirmationOutbox". Once any operator title exists,
            // a missing one gives an empty title, not the built-in one.
            const QString key = operatorTitles.value(QLatin1String(operatorKeys[viewMode - 5])).toString();
            return key.isEmpty() ? QString() : OVLocalizedString(key);
        }
    }
    return OVLocalizedString(titles[viewMode]);
}
