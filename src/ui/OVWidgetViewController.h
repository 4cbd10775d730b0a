#pragma once

#include "ui/OVAppliedLook.h"
#include "ui/OVWidgetViewControllerProtocol.h"

#include <QColor>
#include <QWidget>

// The base of every home widget: a page of the widget strip in the theme's news-ticker colour,
// re-coloured at every theme switch (and when shown after a switch it did not see, or on a screen
// of another pixel density). The strip becomes its delegate when it takes the widget in
// and forgets that again when it goes (it clears the delegate). Main thread only.
class OVWidgetViewController : public QWidget, public OVWidgetViewControllerProtocol
{
    Q_OBJECT
public:
    explicit OVWidgetViewController(QWidget *parent = nullptr);
    ~OVWidgetViewController() override;

    WidgetViewControllerDelegate *delegate() const override { return m_delegate; }
    void setDelegate(WidgetViewControllerDelegate *delegate) override { m_delegate = delegate; }
    qint64 sortID() const override { return m_sortID; }
    void setSortID(qint64 sortID) override { m_sortID = sortID; }

    virtual void updateColorScheme();

    // A plain painted background in that colour (nothing for an invalid colour).
    static void applyBackgroundColor(QWidget *view, const QColor &color);
    // The current theme's colour of that name; invalid without a theme.
    static QColor themeColor(const char *name);

protected:
    void showEvent(QShowEvent *event) override;

private:
    WidgetViewControllerDelegate *m_delegate = nullptr;
    qint64 m_sortID = 0;
    OVAppliedLook m_appliedLook;
};
