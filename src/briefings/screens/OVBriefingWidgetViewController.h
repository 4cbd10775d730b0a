#pragma once

#include "module/OVModule.h"
#include "ui/OVWidgetTableViewController.h"

#include <QPointer>


// The briefing module's home widget: the active, recent (under the configured title when there
// is one), finalised and archived briefings. It recalculates at every change of the briefing
// synchronisation's state and progress, and at login and logout. The registry's factory hands
// it its module. Main thread only.
class OVBriefingWidgetViewController : public OVWidgetTableViewController
{
    Q_OBJECT
public:
    explicit OVBriefingWidgetViewController(OVModule *moduleBriefing, QWidget *parent = nullptr);
    ~OVBriefingWidgetViewController() override;

    OVModule *moduleBriefing() const { return m_moduleBriefing; }
    void calculateWidgetRowsWithCompletion(RowsCompletion completion) override;
    static QList<OVWidgetRow> widgetRowsFor(OVManagedObjectContext *context, const QString &recentBriefingTitle);

private:
    QPointer<OVModule> m_moduleBriefing;
};
