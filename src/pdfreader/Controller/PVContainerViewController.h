#pragma once

#include "pdf/Helper/PVOrderedDictionary.h"
#include "pdfreader/Controller/PVStyleable.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

class OVSegmentedControl;
class PVContainerViewController;
class QLabel;

// Told of every selection of a container.
class PVContainerViewControllerDelegate
{
public:
    virtual ~PVContainerViewControllerDelegate() = default;
    virtual void containerViewControllerDidUpdateSelectedIndex(PVContainerViewController *container, quint64 index) = 0;
};

// A list screen whose rows come from work that takes time or may find nothing: it shows its
// loading view (state 0) or its empty view (state 1) centred over the list, nothing once finished
// (2). Main thread.
class PVStatefulTableViewController : public QWidget, public PVStyleable
{
    Q_OBJECT
public:
    enum State : quint64 { Loading = 0, Empty = 1, Finished = 2 };
    explicit PVStatefulTableViewController(QWidget *parent = nullptr);

    QWidget *emptyView() const { return m_emptyView; }
    void setEmptyView(QWidget *view) { m_emptyView = view; }
    QWidget *loadingView() const { return m_loadingView; }
    void setLoadingView(QWidget *view) { m_loadingView = view; }
    quint64 controllerState() const { return m_state; }
    void setControllerState(quint64 state);
    void updateEmptyStateAnimated(bool animated);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QPointer<QWidget> m_emptyView;
    QPointer<QWidget> m_loadingView;
    quint64 m_state = Loading;
};

// Several side screens in one presented screen, switched by a segmented control (only with two
// or more). The chosen index is clamped to the last screen and told to the delegate on every
// selection. Main thread.
class PVContainerViewController : public QWidget, public PVStyleable
{
    Q_OBJECT
public:
    explicit PVContainerViewController(QWidget *parent = nullptr);

    // A second screen under a title already there takes the first one's place.
    void addViewController(QWidget *controller, const QString &title);
    void removeViewController(QWidget *controller);
    quint64 visibleViewControllerIndex() const { return m_index; }
    void setVisibleViewControllerIndex(quint64 index, bool animated = false);
    QWidget *visibleViewController() const { return m_visible; }
    OVSegmentedControl *filterSegment() const { return m_filterSegment; }
    QStringList titles() const { return m_controllers.keyArray(); }
    PVContainerViewControllerDelegate *delegate() const { return m_delegate; }
    void setDelegate(PVContainerViewControllerDelegate *delegate) { m_delegate = delegate; }
    QColor tintColor() const { return m_tintColor; }
    void setTintColor(const QColor &color) override { m_tintColor = color; }
    // Builds the switch and hosts the chosen screen (once).
    void loadViewIfNeeded();
    // Before showing: a switch that, with 70 points beside it, is wider than the container takes
    // the container's width.
    void viewWillAppear();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateSelectionSegment();

    PVOrderedDictionary<QString, QPointer<QWidget>> m_controllers;
    quint64 m_index = 0;
    QPointer<QWidget> m_visible;
    OVSegmentedControl *m_filterSegment = nullptr;
    PVContainerViewControllerDelegate *m_delegate = nullptr;
    QColor m_tintColor;
    bool m_viewLoaded = false;
};
