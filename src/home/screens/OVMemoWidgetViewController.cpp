/*
 * Supplies two counts for the memo folder, all memos first and those awaiting confirmation second,
 * computed by a callback that the base class runs with a context of its own.
 */
#include "home/screens/OVMemoWidgetViewController.h"

#include "core/OVLocalized.h"
#include "model/CoreDataHelper.h"
#include "preferences/OVPreferences.h"

OVMemoWidgetViewController::OVMemoWidgetViewController(QWidget *parent)
    : OVDocumentsWidgetViewController(QStringLiteral("OVMemoWidgetViewController"), 6, QStringLiteral("orvanta_icon_crewmemo_30px_09pt"), parent)
{
}

OVMemoWidgetViewController::~OVMemoWidgetViewController() = default;

void OVMemoWidgetViewController::calculateWidgetRowsWithCompletion(RowsCompletion completion)
{
    // Read before the callback is handed over and captured by value, so the callback needs no
    // access to the preferences.
    const QString memoFolderName = OVPreferences::sharedInstance()->memoFolderName();
    calculateRowsInPrivateContext(
        [memoFolderName](OVManagedObjectContext *context) {
            // Negative counts are raised to 0 before the unsigned conversion; without that, -1
            // would show as 18446744073709551615.
            return QList<OVWidgetRow>{
                OVWidgetRow(QString::number(quint64(std::max<qint64>(CoreDataHelper::countDocumentsInMemoFolder(memoFolderName, context), 0))),
                            OVLocalizedString("Released Memos")),
                OVWidgetRow(QString::number(quint64(std::max<qint64>(CoreDataHelper::countDocumentToConfirmInMemoFolder(memoFolderName, context), 0))),
                            OVLocalizedString("Confirmation required")),
            };
        },
        std::move(completion));
}
