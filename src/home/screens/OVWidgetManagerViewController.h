#pragma once

#include <QWidget>

// The library-information panel's strip of module widgets, one page per enabled module that
// offers one. The home screen makes it with its plain constructor and embeds it as a child.
// Main thread only.
class OVWidgetManagerViewController : public QWidget
{
    Q_OBJECT
public:
    explicit OVWidgetManagerViewController(QWidget *parent = nullptr);
    ~OVWidgetManagerViewController() override;
};
