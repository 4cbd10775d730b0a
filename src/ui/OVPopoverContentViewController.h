#pragma once

#include <QSize>
#include <QString>
#include <QWidget>

struct OVNotification;

// The base of popover screens: a popup frame anchored at a bar button or another widget,
// painted in the theme and re-painted on every "colorSchemaChanged" while it exists.
// Subclasses build their content in viewDidLoad (run once, before the first showing or on
// loadViewIfNeeded) and override updateColorScheme and contentSizeForPopover.
class OVPopoverContentViewController : public QWidget
{
    Q_OBJECT
public:
    explicit OVPopoverContentViewController(QWidget *parent = nullptr);
    ~OVPopoverContentViewController() override;

    virtual QString titleText() const { return m_titleText; }
    void setTitleText(const QString &titleText) { m_titleText = titleText; }

    // The size the popover asks for: the view's size in whole points unless a subclass knows better.
    virtual QSize contentSizeForPopover() const;
    QSize preferredContentSize() const;
    void setPreferredContentSize(const QSize &size) { m_preferredContentSize = size; }

    virtual void updateColorScheme();
    virtual void receiveColorSchemeChangedNotification(const OVNotification &notification);

    void loadViewIfNeeded();
    bool isViewLoaded() const { return m_viewLoaded; }

    // Shows the popover as a popup below the anchor (above it when there is no room below),
    // sized to the preferred content size; without an anchor it is centred on the active window.
    void presentFromAnchor(QWidget *anchor);
    void dismissPopover();

Q_SIGNALS:
    void dismissed();

protected:
    virtual void viewDidLoad();
    virtual void viewWillAppear();
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QString m_titleText;
    QSize m_preferredContentSize;
    bool m_viewLoaded = false;
    int m_observerToken = 0;
};
