/*
 * Builds the new-content list of eForm templates by giving the base page a model that runs the
 * eForms request, watches the EReport entity and identifies objects by ovUIID.
 */
#include "home/screens/EFormsView.h"

#include "home/screens/OVNewContentEFormRow.h"
#include "home/screens/OVNewContentListModel.h"
#include "home/screens/OVNewContentModel.h"
#include "model/EReport.h"

EFormsView::EFormsView(OVManagedObjectContext *context, OVThemeColorsSwiftUI *themeColors, QWidget *parent)
    : OVNewContentPageView("eForms", themeColors, parent)
{
    setObjectName(QStringLiteral("EFormsView"));
    setListModel(new OVNewContentListModel(OVNewContentModel::newEFormsRequest(), {QStringLiteral("EReport")},
                                           context, QStringLiteral("ovUIID"),
                                           [](OVManagedObject *object) {
                                               // The cast yields null for an object of another
                                               // class, so the request has to deliver EReport
                                               // objects.
                                               return OVNewContentEFormRow(dynamic_cast<EReport *>(object)).content();
                                           },
                                           this));
}
