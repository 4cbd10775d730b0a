/*
 * Builds the new-content list of briefings by giving the base page one list model. The model runs
 * the request for new briefings, watches the Briefing entity, tells objects apart by ovID and
 * turns each into row content through a small callback.
 */
#include "home/screens/BriefingView.h"

#include "core/OVDateFormatter.h"
#include "home/screens/OVNewContentBriefingRow.h"
#include "home/screens/OVNewContentListModel.h"
#include "home/screens/OVNewContentModel.h"
#include "model/Briefing.h"

BriefingView::BriefingView(OVManagedObjectContext *context, OVThemeColorsSwiftUI *themeColors, QWidget *parent)
    : OVNewContentPageView("Briefings", themeColors, parent)
{
    setObjectName(QStringLiteral("BriefingView"));
    setListModel(new OVNewContentListModel(OVNewContentModel::newBriefingsRequest(), {QStringLiteral("Briefing")},
                                           context, QStringLiteral("ovID"),
                                           [](OVManagedObject *object) {
                                               // The cast yields null for an object of another
                                               // class, so the request and this callback have to
                                               // agree on Briefing. The row borrows the address of
                                               // a shared UTC formatter.
                                               return OVNewContentBriefingRow(dynamic_cast<Briefing *>(object),
                                                                              &OVDateFormatter::utcDateTimeFormatter())
                                                   .content();
                                           },
                                           this));
}
