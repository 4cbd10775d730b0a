#pragma once

#include "module/OVModule.h"
#include "ui/OVWidgetTableViewController.h"

#include <QPointer>

// What the notices and memo widgets share: their documents come with the documentation
// synchronisation, which the widget follows (progress, and the state entering or leaving
// synchronising) from its first showing, and it counts again on login and logout. Main thread only.
class OVDocumentsWidgetViewController : public OVWidgetTableViewController
{
    Q_OBJECT
protected:
    OVDocumentsWidgetViewController(const QString &name, qint64 sortID, const QString &iconName, QWidget *parent);
    ~OVDocumentsWidgetViewController() override;

    void showEvent(QShowEvent *event) override;

private:
    QPointer<OVModule> m_documentationModule;
    bool m_modulesFound = false;
};
