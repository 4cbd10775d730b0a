#pragma once

#include "sync/OVServerStatus.h"
#include "ui/OVWidgetTableViewController.h"

#include <optional>

// The home module's widget: what the latest server status announces (a diamond row, then one
// count row per module with new content, the notifications and a required app update), or,
// without new content, a hint: nothing new, or log in, or synchronise. A server-status change
// with new content turns the strip to this widget. Made by the registry's factory while the
// server status is checked. Main thread only.
class OVHomeWidgetViewController : public OVWidgetTableViewController
{
    Q_OBJECT
public:
    explicit OVHomeWidgetViewController(QWidget *parent = nullptr);
    ~OVHomeWidgetViewController() override;

    void calculateWidgetRowsWithCompletion(RowsCompletion completion) override;
    void serverStatusDidChange();

    // Everything the rows are made of, read on the main thread.
    struct Inputs
    {
        std::optional<OVServerStatus> latestServerStatus;
        bool isOrvanta20 = false;
        bool hasSynchronized = false;
        bool hasCredentials = false;
        bool isAppUpdateAvailable = false;
        QString memoTabTitle;
    };
    static Inputs currentInputs();
    static QList<OVWidgetRow> widgetRowsFor(const Inputs &inputs);

private:
    void addObservers();
    void removeObservers();
};
