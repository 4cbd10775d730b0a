#pragma once

#include <QWidget>

// A screen that hosts declarative content, as the home screen's message-centre host does: the
// snackbar goes beside it.
class SnackbarTestHostingController : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
};
