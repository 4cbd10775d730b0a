#pragma once

#include <QWidget>

// The root view of the reader screen; a plain view other code tests for ("is this inside a
// reader?"). Main thread only.
class PVViewControllerView : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
};
