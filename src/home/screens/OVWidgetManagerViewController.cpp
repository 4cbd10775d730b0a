#include "home/screens/OVWidgetManagerViewController.h"

OVWidgetManagerViewController::OVWidgetManagerViewController(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("widgetManager"));
}

OVWidgetManagerViewController::~OVWidgetManagerViewController() = default;
