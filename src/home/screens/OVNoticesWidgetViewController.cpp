/*
 * Supplies two counted rows to the documents widget it derives from, both read from the one
 * context that calculateRowsInPrivateContext() hands to the block.
 */
#include "home/screens/OVNoticesWidgetViewController.h"

#include "core/OVLocalized.h"
#include "model/CoreDataHelper.h"

OVNoticesWidgetViewController::OVNoticesWidgetViewController(QWidget *parent)
    : OVDocumentsWidgetViewController(QStringLiteral("OVNoticesWidgetViewController"), 5, QStringLiteral("orvanta_icon_notices_30px_09pt"), parent)
{
}

OVNoticesWidgetViewController::~OVNoticesWidgetViewController() = default;

void OVNoticesWidgetViewController::calculateWidgetRowsWithCompletion(RowsCompletion completion)
{
    calculateRowsInPrivateContext(
        [](OVManagedObjectContext *context) {
            // A negative count is raised to 0 before the cast; -1 as quint64 would otherwise show
            // as 18446744073709551615.
            return QList<OVWidgetRow>{
                OVWidgetRow(QString::number(quint64(std::max<qint64>(CoreDataHelper::countNoticesInContext(context), 0))),
                            OVLocalizedString("Released Notices")),
                OVWidgetRow(QString::number(quint64(std::max<qint64>(CoreDataHelper::countNoticesToConfirmInContext(context), 0))),
                            OVLocalizedString("Confirmation required")),
            };
        },
        std::move(completion));
}
