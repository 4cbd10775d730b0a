#pragma once

#include "module/OVModule.h"
#include "ui/OVWidgetTableViewController.h"

#include <QPointer>

class OVSynchronizeModule;

// The confirmation module's home widget: documents to confirm, confirmed and pending, and a
// "Synchronization Error" row while the confirmation synchronisation has an error. It follows
// the confirmation and documentation synchronisations (their progress, and their state entering
// or leaving synchronising), and login and logout. Made by the registry's factory with its
// module; it finds the documentation module when it is first shown. Main thread only.
class OVConfirmationWidgetViewController : public OVWidgetTableViewController
{
    Q_OBJECT
public:
    explicit OVConfirmationWidgetViewController(OVModule *moduleConfirmation, QWidget *parent = nullptr);
    ~OVConfirmationWidgetViewController() override;

    OVModule *moduleConfirmation() const { return m_moduleConfirmation; }
    OVModule *documentationModule() const { return m_documentationModule; }
    void calculateWidgetRowsWithCompletion(RowsCompletion completion) override;
    static QList<OVWidgetRow> widgetRowsFor(OVManagedObjectContext *context, bool synchronizationError);

    // Recalculates on progress and on a state entering or leaving synchronising.
    static void followSynchronization(OVWidgetTableViewController *widget, OVSynchronizeModule *module);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QPointer<OVModule> m_moduleConfirmation;
    QPointer<OVModule> m_documentationModule;
    bool m_modulesFound = false;
};
