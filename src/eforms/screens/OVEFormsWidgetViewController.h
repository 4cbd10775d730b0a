#pragma once

#include <QWidget>

// The eForms module's widget on the home screen; it shows nothing yet.
class OVEFormsWidgetViewController : public QWidget
{
    Q_OBJECT
public:
    explicit OVEFormsWidgetViewController(QWidget *parent = nullptr) : QWidget(parent)
    {
        setObjectName(QStringLiteral("OVEFormsWidgetViewController"));
    }
};
