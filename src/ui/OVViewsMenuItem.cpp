/*
 * Maps a view mode number to its translated title, preferring the operator's dictionary for the
 * confirmation modes.
 */
#include "ui/OVViewsMenuItem.h"

#include "preferences/OVPreferences.h"

#include <QCoreApplication>

#include <iterator>

QString OVViewsMenuItem::titleForViewMode(quint64 viewMode)
{
    static const char *const titles[] = {"folder view",      "all documents",         "newest documents",    "expired documents",
                                         "future documents", "Confirmation",          "pending confirmations", "confirmed documents",
                                         "missing documents", "favorites view",       "non-searchable documents", "recent downloads"};
    // The mode is unsigned, so this one check guards the array index; 12 already gives the
    // untranslated "Unknown".
    if (viewMode >= std::size(titles))
        return QStringLiteral("Unknown");
    if (viewMode >= 5 && viewMode <= 7) {
        const QVariantMap operatorTexts = OVPreferences::sharedInstance()->confirmationTextDictionary();
        if (!operatorTexts.isEmpty()) {
            // The order must follow modes 5 to 7: mode 6 reads index 1,
            // "viewTitleConfirmationOutbox".
            static const char *const keys[] = {"viewTitleConfirmation", "viewTitleConfirmationOutbox", "viewTitleConfirmed"};
            const QString text = operatorTexts.value(QString::fromLatin1(keys[viewMode - 5])).toString();
            // A missing or empty entry gives an empty title, not the built-in one.
            return text.isEmpty() ? QString() : QCoreApplication::translate("Localizable", text.toUtf8().constData());
        }
    }
    return QCoreApplication::translate("Localizable", titles[viewMode]);
}
