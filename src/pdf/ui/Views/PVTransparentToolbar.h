#pragma once

#include <QToolBar>

// A toolbar that draws no background, so only its items show over what lies beneath (the
// reader's pages, a web page). Main thread.
class PVTransparentToolbar : public QToolBar
{
    Q_OBJECT
public:
    explicit PVTransparentToolbar(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
