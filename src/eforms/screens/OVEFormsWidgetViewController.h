#pragma once

#include "module/OVModule.h"
#include "ui/OVWidgetTableViewController.h"

#include <QPointer>


// The eForms module's home widget: templates, outbox, drafts and archive, and a
// "Synchronization Error" row while the eForms synchronisation has an error. It follows that
// synchronisation's progress and its state entering or leaving synchronising, and login and
// logout. The registry's factory hands it its module. Main thread only.
class OVEFormsWidgetViewController : public OVWidgetTableViewController
{
    Q_OBJECT
public:
    explicit OVEFormsWidgetViewController(OVModule *moduleEForms = nullptr, QWidget *parent = nullptr);
    ~OVEFormsWidgetViewController() override;

    OVModule *moduleEForms() const { return m_moduleEForms; }
    void calculateWidgetRowsWithCompletion(RowsCompletion completion) override;
    static QList<OVWidgetRow> widgetRowsFor(OVManagedObjectContext *context, bool synchronizationError);

private:
    QPointer<OVModule> m_moduleEForms;
};
