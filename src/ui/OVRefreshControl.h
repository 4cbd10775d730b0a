#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

class OVActivityIndicator;
class OVTableView;
class QBoxLayout;

// Pull-to-refresh over a table: a press on a list scrolled to its top that is dragged down past
// pullDistance starts refreshing at once (the spinner shows in a row above the table) and calls
// the pull handler; the rows under the pointer see nothing of the pull once it took over. The
// owner ends refreshing when its work is done, and may start it itself (a run someone else began).
class OVRefreshControl : public QObject
{
    Q_OBJECT
public:
    // How far a pull must go before it starts, in points.
    static constexpr int pullDistance = 60;

    // The spinner row goes into the layout just above the table.
    OVRefreshControl(OVTableView *table, QBoxLayout *layout, QWidget *owner);
    ~OVRefreshControl() override;

    void setPullHandler(std::function<void()> handler) { m_pullHandler = std::move(handler); }

    OVActivityIndicator *indicator() const { return m_indicator; }
    bool isRefreshing() const { return m_refreshing; }
    // A tenth of a second later (an end in the meantime wins): the spinner shows, tinted for the
    // theme, and the table goes to its top.
    void beginRefreshing();
    void endRefreshing();
    // Follows a synchronisation's state: refreshing while it runs (restarted when asked), else not;
    // then the spinner takes the theme's text colour.
    void followSynchronization(bool synchronizing, bool restart);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void handlePullEvent(QEvent *event);

    QPointer<OVTableView> m_table;
    // The widget the filter watches, kept for itself: while the table is being destroyed its
    // viewport still gets events, and the table may no longer be called then.
    QPointer<QWidget> m_viewport;
    QWidget *m_row = nullptr;
    OVActivityIndicator *m_indicator = nullptr;
    std::function<void()> m_pullHandler;
    bool m_refreshing = false;
    int m_generation = 0;
    int m_pullStartY = -1;
    bool m_pullFired = false;
};
